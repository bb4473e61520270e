#pragma once
// The escort carrier: it rides a node of a stage scene until the script sets its launch counter,
// then holds one screen edge and runs an endless attack cycle there (the right edge: fan, gun
// salvos, trail missiles, bending lasers; the left edge: sprite-shot salvos, a sweeping spread, a
// timed beam) until it is destroyed or its countdown runs out. Its wreck sinks away through five
// timed explosions and may send a squadron of escorts after it.
//
// Spawn tokens: kind key, instance name, side (0 the right edge), anchor-node name [skip tag].
#include "Data/ObjectRef.h"
#include "Game/Character/BendingLaser.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/TimedBeam.h"
#include "Graphics/MotionTrack.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class EnemyEscortCarrier : public Enemy {
public:
    static constexpr std::int32_t kHitPoints = 8000;
    static constexpr std::int32_t kTimeLimit = 3600;
    static constexpr std::int32_t kDeathFrames = 180;

    struct Explosion {
        std::int32_t frame = 0;
        std::int32_t node = -1;
        bool big = false;
    };

    // Declines on difficulty 0 under the skip tag, and a command without its anchor (too short, or
    // no such camera or node): the carrier would have nothing to ride.
    static Character* Create(const SpawnParameters& params);
    EnemyEscortCarrier(const SpawnParameters& params, std::int32_t anchor);
    // Marks the beam and every laser it still holds dead; the session deletes them.
    ~EnemyEscortCarrier() override;

    bool Update() override;
    bool OnKilled() override;

    // The glide to the other end of its edge (y = span or 480 - span) over the next 300 frames.
    void Reposition(std::int32_t span);
    void AddHitShapes();
    void ScheduleEscorts();

    // The guns (1..9) taking part on the session's difficulty.
    static const std::vector<std::int32_t>& GunTable();
    static std::string GunPart(std::int32_t gun);
    // The five odd guns in the order their explosions come: list i swapped with list
    // draw(i, 4) for i = 0..4; a draw outside 0..4 is held to the list's end.
    static std::array<std::int32_t, 5> ShuffledWreckGuns(const std::function<std::int32_t(std::int32_t, std::int32_t)>& draw);

    bool IsRightSide() const { return rightSide; }
    bool IsLow() const { return low; }
    std::int32_t GetAnchorNode() const { return anchorNode; }
    std::int32_t GetAttackCount() const { return attackCount; }
    std::int32_t GetSalvoCount() const { return salvoCount; }
    std::int32_t GetLoopSound() const { return loopSound; }
    const std::array<Explosion, 5>& GetExplosions() const { return explosions; }
    TimedBeam* GetBeam() const { return beam.Get(); }
    BendingLaser* GetLaser(std::int32_t gun) const { return lasers[static_cast<std::size_t>(gun - 1)].Get(); }
    float GetRoll() { return roll.GetPosition().x; }

private:
    void Setup(const SpawnParameters& params);
    void Wait();
    void Launch();
    void Dying();
    void StartWreckPath();
    void Leaving();
    void KeepBeam();
    void KeepLasers();
    // Gating on difficulty 1 by the full-fire counters and the attack count's parity.
    bool Fires(bool rightCycle) const;
    void EndAttack(std::int32_t next);
    void RollKeys(float from, float to, std::int32_t frames);
    void AnimationKeys(float from, float to, std::int32_t frames);

    // The attack states.
    void Attack();
    void Fan();
    void Salvos();
    void Missiles();
    void Lasers();
    void SpriteSalvos();
    void Spread();
    void Beam();

    MotionTrack path;
    MotionTrack roll;
    ObjectRef<TimedBeam> beam;
    std::array<ObjectRef<BendingLaser>, 9> lasers;
    std::int32_t loopSound = -1;
    bool rightSide = true;
    bool low = false;
    std::int32_t salvoCount = 0;
    std::int32_t anchorNode = -1;
    std::int32_t attackCount = 0;
    std::array<Explosion, 5> explosions{};
    bool stopLasers = true;
    bool stopBeam = true;
    // This frame's path reading, kept for the death and leave keys.
    plat::Vec3 pathPosition;
    plat::Vec3 pathVelocity;
    plat::Vec3 rollValue;
};
