#pragma once
// The player's charge weapon: holds one charge shot, runs the charge cycle (start, charging,
// release, cooldown), launches and replaces the shot, and draws the ball and the launch guide. The
// player owns and steps it; the weapon layer draws it (it registers itself as that layer's actor).
#include "Game/Character/ChargeShot.h"
#include "Game/Character/ChargeWeaponSnapshot.h"
#include "Graphics/TextureRef.h"
#include "Visual/VisualActor.h"

#include <cstdint>

class ChargeWeapon : public Character, public VisualActor {
public:
    // A charge takes 90 frames; below 0.2 a release launches nothing.
    static constexpr std::int32_t kFullChargeFrames = 90;
    static constexpr float kLaunchLevel = 0.2f;
    static constexpr std::int32_t kMaxCooldown = 30;
    static constexpr float kLastLaunchX = 15.0f;
    static constexpr float kLastLaunchY = 0.0f;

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
    // A replay is outside input: a state that fails IsValidState is refused, the weapon goes back
    // to a fresh idle shot with its initial cooldown and launch direction, and the answer is false.
    virtual bool RestoreState(const ChargeWeaponSnapshot& snapshot);
    virtual ChargeShot* GetShot() const { return shot; }
    virtual float GetChargeLevel() const;
    virtual void Disable() { enabled = 0; }
    virtual void Enable() { enabled = 1; }

    // State 0, 1, 2, 3 or 5; level finite in 0..1; age not negative; cooldown 0..30; positions
    // finite and on the 640 x 480 field; the last launch finite and long enough to give a
    // direction.
    static bool IsValidState(const ChargeWeaponSnapshot& snapshot);

    void SetShotState(std::int32_t state);
    void CancelCharge();

    ChargeShot* shot = nullptr;
    std::int32_t cooldown = kMaxCooldown;
    std::uint8_t enabled = 1;
    float lastLaunchX = kLastLaunchX;
    float lastLaunchY = kLastLaunchY;
    std::int32_t loopSound = -1;
    std::int32_t guideFrames = 0;
    TextureSlot guideTexture = -1;
    std::uint8_t full = 0;

private:
    void StepCharging();
    void Release();
    // Hands the held bonus back as one score item at the charge origin and empties both counters.
    void DropHeldBonus(float spreadX, float spreadY);
    void StopLoopSound();
    void DrawGuide();
};
