#pragma once
// The darkness layer of the stages that use it: a persistent mask that lights clear and darkness
// sources fill. Game objects add this frame's lights; the player clears them each frame.
#include "Visual/VisualCamera.h"
#include "Visual/VisualScriptLine.h"

#include <cstdint>

class VisualDarkness : public VisualCamera {
public:
    explicit VisualDarkness(const VisualScriptLine& tokens);
    ~VisualDarkness() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;
    bool Command(const VisualCommand& command) override;

    void ClearLights();
    void AddLight(float x, float y, float radius, std::uint8_t spreadsDarkness);
    void SetFade(std::int32_t frames);
};
