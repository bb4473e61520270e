#pragma once
// Joysticks through SDL, numbered by SDL device index.
#include "Platform/Joystick.h"

#include <map>

struct _SDL_Joystick;

namespace plat {

class JoystickSdl : public Joystick {
public:
    JoystickSdl() = default;
    ~JoystickSdl() override;
    JoystickSdl(const JoystickSdl&) = delete;
    JoystickSdl& operator=(const JoystickSdl&) = delete;

    int Count() override;
    bool Caps(int id, JoystickCaps& caps) override;
    bool Read(int id, JoystickState& state) override;

    // The process-wide instance the input manager uses unless told otherwise.
    static JoystickSdl& Instance();

private:
    bool Ready();
    _SDL_Joystick* Opened(int id);

    bool initTried_ = false;
    bool initOk_ = false;
    std::map<int, _SDL_Joystick*> open_;
};

} // namespace plat
