#pragma once
// The player's charge weapon: holds one charge shot, runs the charge cycle (start, charging,
// release, cooldown), launches and replaces the shot, and draws the ball and the launch guide. The
// player owns and steps it; the weapon layer draws it (it registers itself as that layer's actor).
#include "Game/Character/ChargeShot.h"
#include "Game/Character/ChargeWeaponSnapshot.h"
#include "Visual/VisualActor.h"

#include <cstdint>

class ChargeWeapon : public Character, public VisualActor {
public:
    static ChargeWeapon* Create();
    ChargeWeapon();
    ~ChargeWeapon() override;

    void Draw2D() override;
    void DrawActor() override { Draw2D(); }

    virtual bool ResetShot();
    virtual bool Step(Character* owner);
    using Character::Step;
    // 1: the held shot is idle; 2: it is charging.
    virtual bool IsChargeState(std::int32_t which) const;
    // 1 start, 2 release (only while charging), anything else cancels.
    virtual void SetChargeState(std::int32_t which);
    virtual ChargeWeaponSnapshot SaveState() const;
    virtual void RestoreState(const ChargeWeaponSnapshot& snapshot);
    virtual ChargeShot* GetShot() const { return shot; }
    virtual float GetChargeLevel() const;
    virtual void Disable() { enabled = 0; }
    virtual void Enable() { enabled = 1; }

    void SetShotState(std::int32_t state);
    void CancelCharge();

    ChargeShot* shot = nullptr;
    std::int32_t cooldown = 30;
    std::uint8_t enabled = 1;
    float lastLaunchX = 15.0f;
    float lastLaunchY = 0.0f;
    std::int32_t loopSound = -1;
    std::int32_t guideFrames = 0;
    std::int32_t guideTexture = -1;
    std::uint8_t full = 0;
};
