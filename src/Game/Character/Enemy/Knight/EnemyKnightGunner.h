#pragma once
// The gun the Knight mounts on its arm: it rides the arm's node and fires what the Knight orders
// through a counter (fans, then rings). Dismissed by the Knight or destroyed, it tells the Knight
// it is gone and its wreck drifts off for 100 frames before it bursts.
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

Character* CreateEnemyKnightGunner(const SpawnParameters& params);

class EnemyKnightGunner : public Enemy {
public:
    static constexpr std::int32_t kWreckFrames = 100;

    explicit EnemyKnightGunner(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    std::int32_t GetMount() const { return mount; }
    MotionTrack& Track() { return track; }

private:
    void Fans();
    void Rings();
    void WreckFrame();

    std::int32_t mount = -1;
    MotionTrack track;
};
