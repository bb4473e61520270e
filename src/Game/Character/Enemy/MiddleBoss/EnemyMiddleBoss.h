#pragma once
// The middle boss of stage index 1 and of index 3: one model, two forms on index 1. The
// first form is driven by the stage script through named counters (six attack channels, turns, its
// leave into the stand-in scene); the second appears out of a flat scene effect with the damage the
// first published, fights on its own timetable and breaks apart in timed blasts. Both forms share
// the model's parts, the five hit segments and the wreck sequence that ends the middle section.
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

#include <array>
#include <string>

Character* CreateEnemyMiddleBoss(const SpawnParameters& params);

class EnemyMiddleBossForm : public Enemy {
public:
    // The script clock the section hands back at.
    static constexpr std::int32_t kSectionEndTime = 20000;
    static constexpr std::int32_t kWreckFrames = 180;

    struct Blast {
        std::int32_t frame = 0;
        // -1 when the model lacks the part.
        std::int32_t node = -1;
    };

    // Gun n (1..8): the template with its number digit advanced by n.
    static std::string GunPart(std::int32_t n);
    static std::string BlastPart(std::int32_t n);

    const std::array<Blast, 8>& BlastSchedule() const { return blasts; }
    float GetYaw() const { return yaw; }

protected:
    void AddHitSegments(std::int32_t bodyWidth, std::int32_t armWidth);
    // Both tracks at `time`: the planar position placed, the rotation and yaw applied unless asked not.
    void FollowTracks(float time, bool turn);
    // The kill: cue, debris, no hit area, every other enemy and enemy-side object ended.
    void EndFight();
    // The screen effect and the eight blasts in a shuffled order, drawn from the looks' generator.
    void StartWreck();
    void StartScreenEffect(std::int32_t frames);
    void CentreScreenEffect();
    void ScheduleBlasts();
    // The blasts scheduled for this state frame, each with the cue.
    void PlayBlasts(const std::string& cue);
    // One frame of state -1: tumbling away, blasts, and at its end the script clock and removal.
    void StepWreck();
    // The path from its current position and velocity on.
    void RekeyFromHere();

    MotionTrack path;
    MotionTrack yawTrack;
    plat::Vec3 pathPosition;
    plat::Vec3 pathVelocity;
    float yaw = 0.0f;
    std::array<Blast, 8> blasts{};
};

class EnemyMiddleBossStage1A : public EnemyMiddleBossForm {
public:
    static constexpr std::int32_t kChannels = 6;
    static constexpr std::int32_t kHitPoints = 25000;

    explicit EnemyMiddleBossStage1A(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    bool IsDocked() const { return docked; }
    // Frames since the channel started; -1 off.
    std::int32_t ChannelFrames(std::int32_t c) const { return channelFrames[static_cast<std::size_t>(c)]; }
    std::int32_t ChannelValue(std::int32_t c) const { return channelValues[static_cast<std::size_t>(c)]; }
    static std::string AttackOnCounter(std::int32_t channel);
    static std::string AttackOffCounter(std::int32_t channel);

private:
    void EntryVolley();
    void SwitchChannels();
    void RunChannel(std::int32_t channel, std::int32_t n);
    void AimedTriple();
    void MissilePair();
    void LaserPair();
    void Spray();
    void Radial();
    void Wall();
    void Sway();
    void Turn();
    void Leave();
    void MissileCommand(const plat::Vec3& from, float tx, float ty, float tz, const plat::Vec3& to,
                        std::int32_t aim, std::int32_t arrival);
    void DropPairItems(float x, float y);

    float entryEnd = 900.0f;
    float clock = 0.0f;
    std::int32_t initialHitPoints = kHitPoints;
    bool docked = false;
    std::array<std::int32_t, kChannels> channelValues{};
    std::array<std::int32_t, kChannels> channelFrames{};
};

class EnemyMiddleBossStage1B : public EnemyMiddleBossForm {
public:
    static constexpr std::int32_t kTimeOut = 3000;

    explicit EnemyMiddleBossStage1B(const SpawnParameters& params);
    ~EnemyMiddleBossStage1B() override;
    bool Update() override;
    bool OnKilled() override;

    std::int32_t GetAimedInterval() const { return aimedInterval; }
    bool HoldsAppearScene() const { return appearHeld; }

private:
    void Appear();
    void StartFight();
    void Fight();
    void Launch();
    void Reposition();
    void Fighters();
    void ReleaseAppearScene();

    // The flat scene it fades in from, held (looked up by name on each use) until it is solid.
    bool appearHeld = false;
    std::int32_t aimedInterval = 120;
};

// The middle boss of stage index 3: the same model smaller and spinning, hopping about the right of
// the field and launching fighter pairs whose pattern escalates as it is hurt or as windows pass.
class EnemyMiddleBossStage3 : public EnemyMiddleBossForm {
public:
    static constexpr std::int32_t kTimeOut = 3000;
    static constexpr std::int32_t kDeathFrames = 120;

    explicit EnemyMiddleBossStage3(const SpawnParameters& params);
    ~EnemyMiddleBossStage3() override;
    bool Update() override;
    bool OnKilled() override;

    std::int32_t GetPattern() const { return pattern; }
    std::int32_t GetWindowsDone() const { return windowsDone; }
    std::int32_t GetLaunchInterval() const { return launchInterval; }
    std::int32_t GetLaunchCountdown() const { return launchCountdown; }

private:
    void Reposition();
    void Attack();
    void LaunchPair();
    void Recoil();
    void Leave();
    void ResetLaunches();

    float playerX = 0.0f;
    std::int32_t windowsDone = 0;
    std::int32_t pattern = 0;
    std::int32_t launchInterval = 60;
    std::int32_t launchCountdown = 60;
};
