#pragma once
// The middle escort: a heavy craft with three attackers on its mounts, which it leads through
// counters named after itself (engaged, withdraw, release). The stage-index-2 class waits far
// back until its mode's counters release it, dives and attacks; the stage-index-5 class attacks
// from its entry while the player is ahead and releases its attackers as it passes.
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

#include <cstdint>
#include <string>

Character* CreateEnemyMiddleEscort(const SpawnParameters& params);

class EnemyMiddleEscort : public Enemy {
public:
    // The tumble of the wreck, the debris and the release announced.
    bool OnKilled() override;

    float GetSpread() const { return spread; }
    float GetBurstSpeed() const { return burstSpeed; }
    std::int32_t GetBurstCount() const { return burstCount; }
    // The counter of the escort's name with the suffix.
    std::string PhaseCounter(TextId suffix) const;

protected:
    // The three attackers on the mounts, with the class value.
    void PlaceAttackers(std::int32_t classValue);
    void AddHitSegment();
    // Pairs at growing spread every `interval` frames, wrapping past `limit`.
    void SpreadPairs(std::int32_t interval, float step, float limit, float speed, TextId cue);
    // Aimed singles, then widening pairs; faster singles each cycle.
    void AimedCycle(std::int32_t interval, std::int32_t singles, TextId cue);
    // Keys from here: the planar movement as tangent now, `to` with `tangent` `frames` later.
    void Rekey(const plat::Vec3& from, float frames, const plat::Vec3& to, const plat::Vec3& tangent);
    // The wreck's frames: tumbling on the path, the debris line and removal at 30.
    void Wreck(TextId cue);
    // Path time to the frame and the planar position from the track.
    plat::Vec3 FollowPath();

    MotionTrack path;
    float spread = 0.0f;
    float aim = 0.0f;
    std::int32_t burstCount = 0;
    float burstSpeed = 2.0f;
};

class EnemyMiddleEscortStage2 : public EnemyMiddleEscort {
public:
    explicit EnemyMiddleEscortStage2(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    std::int32_t GetMode() const { return mode; }

private:
    bool Released() const;
    bool Withdraws() const;
    void Attack();

    float diveFrames = 0.0f;
    float entryFrames = 150.0f;
    std::int32_t mode = 0;
};

class EnemyMiddleEscortStage5 : public EnemyMiddleEscort {
public:
    explicit EnemyMiddleEscortStage5(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

private:
    bool PlayerInFront() const;
    void Withdraw();
};
