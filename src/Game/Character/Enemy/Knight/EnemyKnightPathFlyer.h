#pragma once
// A pod the Knight carries on one arm in its flyer phase: flyer B sprays bullets along its nose,
// flyer A launches homing shots. It fires only while the Knight says so; recalled, it takes its
// damage away in a counter under its instance name. Destroyed, it tumbles away from the Knight's
// chest for 60 frames. It publishes the node ids of its rear and nose for the Knight to aim by.
#include "Game/Character/Enemy.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/Knight/KnightWreck.h"

Character* CreateEnemyKnightPathFlyer(const SpawnParameters& params);

class EnemyKnightPathFlyer : public Enemy {
public:
    static constexpr std::int32_t kWreckFrames = 60;

    explicit EnemyKnightPathFlyer(const SpawnParameters& params);
    ~EnemyKnightPathFlyer() override;
    bool Update() override;
    bool OnKilled() override;

    bool IsSideB() const { return sideB; }
    std::int32_t GetMount() const { return mount; }
    std::int32_t GetCore() const { return core; }
    plat::Vec3 GetWreckVelocity() const { return wreck.Velocity(); }
    // The counter under the instance name followed by the suffix.
    std::string CounterName(TextId suffix) const;

private:
    void SprayFrame();
    void HomingFrame();

    std::int32_t mount = -1;
    std::int32_t core = -1;
    bool sideB = false;
    knight::Wreck wreck;
    // The node ids published for the Knight.
    std::int32_t rearNode = -1;
    std::int32_t noseNode = -1;
};
