#pragma once
// The darter: small fast craft placed in numbers. The creator picks by stage and last token: the
// small darter on one of four scripted paths (a row, a line, two U-turns out of the deep), and on
// stage index 3 the plain darter that dashes left or the path darter that comes down to the
// player's plane and attacks with pairs unless a carrier is present.
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

#include <cstdint>

class EnemyDarter : public Enemy {
public:
    static Character* Create(const SpawnParameters& params);

    explicit EnemyDarter(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;
};

class EnemyDarterSmall : public Enemy {
public:
    explicit EnemyDarterSmall(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    std::int32_t GetPathType() const { return type; }

private:
    void Fire();

    MotionTrack path;
    std::int32_t type = 0;
};

class EnemyDarterPath : public Enemy {
public:
    EnemyDarterPath(const SpawnParameters& params, const plat::Vec3& a, const plat::Vec3& b, const plat::Vec3& c,
                    const plat::Vec3& d, std::int32_t attackFlag);
    bool Update() override;
    bool OnKilled() override;

    std::int32_t GetHitStage() const { return hitStage; }
    std::int32_t GetShots() const { return shots; }

private:
    void Rekey(const plat::Vec3& at, const plat::Vec3& velocity, const plat::Quat& rotation);
    void Attack();

    std::int32_t hitStage = 0;
    MotionTrack path;
    plat::Vec3 a{};
    plat::Vec3 b{};
    plat::Vec3 c{};
    plat::Vec3 d{};
    std::int32_t attackFlag = 0;
    std::int32_t shots = 0;
};
