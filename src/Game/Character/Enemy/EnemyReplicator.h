#pragma once
// The replicator kind. On stages 0 and 7 the triangle craft of EnemyReplicatorStage0; on every
// other stage the spinning replicator that crosses the field firing spiral volleys and, when it
// is killed or escapes, schedules one or two successors of its own kind until the stage script
// raises the stop counter.
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

#include <string>

Character* CreateEnemyReplicator(const SpawnParameters& params);

class EnemyReplicator : public Enemy {
public:
    explicit EnemyReplicator(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    // One successor at height 240, a pair at 80 and 400, or none, by difficulty and by the parity
    // of the chain's kill counter.
    void ScheduleSuccessors();

    std::int32_t GetInterval() const { return interval; }
    std::int32_t GetTimer() const { return timer; }
    // Part name of gun 1 to 3.
    static std::string GunPart(std::int32_t gun);

private:
    void Setup();
    void FireVolley();

    MotionTrack path;
    std::int32_t timer = 0;
    std::int32_t interval = 12;
};
