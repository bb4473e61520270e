#pragma once
// The heavy launcher of stage index 3: a huge slow ship carrying eight children on sites of its
// model, which fall when it is destroyed. The riding class comes in on a node of a stage scene's
// camera, then flies a long fixed path and fires pairs of curved lasers at fixed moments of the
// script clock; the other class crosses the field at a height the script gives and only carries.
#include "Game/Character/Enemy.h"
#include "Data/ObjectRef.h"
#include "Data/TextTable.h"
#include "Game/Character/TrackLaser.h"
#include "Graphics/MotionTrack.h"

#include <string>
#include <vector>

Character* CreateEnemyHeavyLauncher(const SpawnParameters& params);

class EnemyHeavyLauncherBase : public Enemy {
public:
    static constexpr std::int32_t kDeathState = 3;

    static std::string BayPart(std::int32_t n);
    static std::string MountPart(std::int32_t n);

protected:
    void SetLauncherProperties(float scale);
    // A child riding on the site part, watching this launcher's kill counter; w is its side.
    void SpawnChild(TextId kind, const std::string& site, std::int32_t w);
    void AddHitSegments();
    // One frame of the glide into the distance after the kill, from (p, v, r) at its start.
    void StepDeathGlide(const plat::Vec3& p, const plat::Vec3& v, const plat::Quat& r);

    MotionTrack path;
};

class EnemyHeavyLauncher : public EnemyHeavyLauncherBase {
public:
    // The script clock its volleys count from.
    static constexpr std::int32_t kVolleyClock = 6600;
    // The anchor camera's time (seconds) past which it leaves the node.
    static constexpr float kDepartureTime = 36.0f;

    struct LaserSlot {
        ObjectRef<TrackLaser> laser;
        TrackLaserParams record;
        std::int32_t age = 0;
        plat::Vec3 start;
        float bend = 0.0f;
        std::int32_t sound = -1;
    };

    EnemyHeavyLauncher(const SpawnParameters& params, std::int32_t anchor);
    ~EnemyHeavyLauncher() override;
    bool Update() override;
    bool OnKilled() override;
    void EndLasers();

    bool IsRiding() const { return riding; }
    const std::vector<LaserSlot>& Lasers() const { return lasers; }
    // Brightness of a laser of that age.
    static float Brightness(std::int32_t age);

private:
    void Depart(const plat::Vec3& p, const plat::Vec3& v, const plat::Quat& r);
    void Volley(const plat::Vec3& p);
    void KeepLasers();
    void DropFinishedLasers();

    bool riding = true;
    std::int32_t anchorNode = -1;
    std::vector<LaserSlot> lasers;
};

class EnemyHeavyLauncherB : public EnemyHeavyLauncherBase {
public:
    explicit EnemyHeavyLauncherB(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;
};
