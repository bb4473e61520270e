#pragma once
// The player's ship drawn as a 3-D model on its own camera at the ship's screen position, with its
// aura, glow and targeting marker. The player drives it every frame.
#include "Platform/GfxMath.h"
#include "Visual/VisualCamera.h"

#include <cstdint>

class VisualPlayerModel : public VisualCamera {
public:
    VisualPlayerModel();
    ~VisualPlayerModel() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;
    bool Command(const VisualCommand& command) override;
    bool OnDeviceReset() override;
    bool OnDeviceLost() override;

    // Bank in units of 3 degrees; the extra rotation (or null) is applied before the current one.
    virtual void SetAttitude(std::int32_t bank, const plat::Quat* extraRotation, float markerFade);
    virtual void SetScreenPosition(float x, float y);
    virtual void SetAuraScale(float scale);
    // Node id of the ship model: the player's hit box and effects are placed at its screen position.
    virtual std::int32_t GetModelNode() const;
    virtual void Show();
    virtual void Hide();
    virtual void FadeGlow(bool up);
    virtual void SetEffectMode(std::int32_t mode);
    virtual void SetEffectColor(std::int32_t index);
};
