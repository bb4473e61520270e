#pragma once
// The twin rotor, the stage-4 form of the craft launcher's kind key: a large machine with two
// four-bladed rotors that rises out of the depth into the tracked floor's scene and drifts with the
// scrolling ground. Every hit winds its rotors up, and while they are wound up past a threshold it
// fires back; left alone it winds down. Its blades are armour; only its core takes damage. A
// destroyed machine shakes its rotors and explodes after a delay that grows with the difficulty.
//
// Spawn tokens: kind key, instance name, x, start y, end y, start y-tangent, arrival frame T
// (integers), then an optional difficulty tag.
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

#include <array>
#include <cstdint>

class EnemyTwinRotor : public Enemy {
public:
    // Null for a command short of its five numbers or a stage without the tracked floor.
    static Character* Create(const SpawnParameters& params);
    explicit EnemyTwinRotor(const SpawnParameters& params);
    // Lowers the live-machine count if neither the explosion nor the exit has.
    ~EnemyTwinRotor() override;

    bool Update() override;
    bool OnKilled() override;
    // Every hit, damaging or stopped by the blades, raises the charge the rotors wind towards.
    void OnShot(Character* shot) override;

    float GetChargeTarget() const { return chargeTarget; }
    std::int32_t GetIdleFrames() const { return idleFrames; }
    std::int32_t GetVolleys() const { return volleys; }
    std::int32_t GetArrivalFrame() const { return arrivalFrame; }

    static constexpr float kFiringCharge = 60.0f;
    static constexpr std::int32_t kIdleLimit = 120;
    static constexpr std::int32_t kWindDownFrames = 240;
    static constexpr float kLeftEdge = -85.0f;
    static constexpr float kCoreRadius = 40.0f;
    static constexpr float kBladeWidth = 8.0f;
    static constexpr std::int32_t kBladeTips = 4;

private:
    void AddHitShapes(bool withCore);
    void Volley();
    void Explode();
    // Lowers the live-machine count the first time only.
    void Leave();

    MotionTrack path;
    float chargeTarget = 0.0f;
    float previousCharge = 0.0f;
    std::int32_t idleFrames = 0;
    std::int32_t rotorA = -1;
    std::int32_t rotorB = -1;
    std::int32_t volleys = 0;
    std::int32_t arrivalFrame = 1;
    bool counted = false;
};
