#pragma once
// Key state from SDL. SDL only keeps the state of now, so a press that is released before the
// next query is remembered from the key-down event the window's event loop passes to NotePressed.
#include "Platform/Keyboard.h"

#include <bitset>

namespace plat {

class KeyboardSdl : public Keyboard {
public:
    bool Query(int virtualKey) override;
    // Called with an SDL scancode for every key-down event.
    void NotePressed(int scancode);

    static KeyboardSdl& Instance();

private:
    bool TakeLatched(int scancode);

    static constexpr int kScancodes = 512;
    std::bitset<kScancodes> latched_;
};

} // namespace plat
