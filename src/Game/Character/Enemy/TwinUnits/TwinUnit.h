#pragma once
// What both kinds of the twin-unit boss's mounted units share: they ride a mount node of the rig,
// report their hit points to their group's counter, die with the boss's next life, open (take a hit
// circle) only while the barrel turns to face the camera side, re-arm on the boss's turn period and
// time out after 3600 frames.
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"

#include <string>

class TwinUnit : public Enemy {
public:
    static constexpr std::int32_t kTimeOut = 3600;
    // Tokens: kind, instance, tag, boss kill counter, mount node, group, mount index.
    static constexpr std::size_t kTokens = 7;

    std::int32_t GetGroup() const { return group; }
    std::int32_t GetMountIndex() const { return mountIndex; }
    std::int32_t GetMountNode() const { return mountNode; }
    bool IsOpen() const { return open != 0; }
    bool HasFired() const { return fired != 0; }
    float GetPreviousFacing() const { return previousFacing; }

    // How much a barrel lies in the screen plane: 1 across it, 0 along the view; the sign of the
    // depth step says which way the tip points.
    struct Facing {
        float c = 0.0f;
        float depthStep = 0.0f;
    };
    static Facing MeasureFacing(const plat::Vec3& base, const plat::Vec3& tip);

protected:
    struct Gate {
        float openBelow = 0.0f;
        float closeAbove = 0.0f;
        TextId weakPoint = 0;
        std::int32_t radius = 0;
    };

    // The common setup; the unit's own part is the name, score and hit points.
    void SetupUnit(const SpawnParameters& params, TextId namePrefix, std::int32_t score);
    // Rides the mount; true when the boss's life ended and the unit killed itself.
    bool FollowMount();
    void ReportHitPoints() const;
    // The facing of the barrel from base to tip in view space; zero without the parts.
    Facing BarrelFacing(TextId base, TextId tip);
    // Opens and closes by the facing, then keeps it as the previous one.
    void Gatekeep(const Facing& facing, const Gate& gate);
    // Group 1: whether it may fire now.
    bool ReadyToFire() const;
    void AfterFiring();
    // Group 1: re-arms on the boss's turn period; kills itself at the time-out.
    void RearmAndTimeOut();
    void TimeOutBy(std::int32_t frames, TextId counter);
    void CountLoss(TextId lostFormat) const;

    std::int32_t bossDeathsAtSpawn = 0;
    std::uint8_t open = 0;
    std::int32_t mountNode = -1;
    std::string bossName;
    std::int32_t group = 1;
    std::uint8_t fired = 0;
    float previousFacing = 0.0f;
    std::int32_t mountIndex = 1;
};

// The twin-unit boss's named counters with a number.
std::string TwinCounter(TextId format, std::int32_t n);
