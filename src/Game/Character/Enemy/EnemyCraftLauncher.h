#pragma once
// The craft launcher: a carrier that flies from the middle of the screen to one of the four
// corners, hangs there and, each time the stage script changes the launcher pattern counter,
// launches a wave of interceptors in a formation and sprays a fan of bullets, until it withdraws.
// The same kind key makes the twin rotor on stage index 4.
//
// Spawn tokens: kind key, instance name, corner 0 to 3 (a difficulty tag may follow).
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

#include <array>
#include <cstdint>

class EnemyCraftLauncher : public Enemy {
public:
    // Stage 4: a twin rotor unless the last token is difficulty tag 2 below difficulty 2. Elsewhere a
    // launcher while the launcher block counter is 0; null for a command without a corner 0 to 3.
    static Character* Create(const SpawnParameters& params);
    explicit EnemyCraftLauncher(const SpawnParameters& params);

    bool Update() override;
    bool OnKilled() override;

    std::int32_t GetCorner() const { return corner; }
    std::int32_t GetLastPattern() const { return lastPattern; }
    std::int32_t GetLaunchCount() const { return launchCount; }

    struct Corner {
        plat::Vec3 station;
        plat::Vec3 exit;
        float sx;
        float sy;
    };
    static constexpr std::array<Corner, 4> kCorners = {{
        {{610.0f, 30.0f, 0.0f}, {790.0f, 240.0f, 0.0f}, -1.0f, 1.0f},
        {{610.0f, 450.0f, 0.0f}, {320.0f, 590.0f, 0.0f}, -1.0f, -1.0f},
        {{30.0f, 30.0f, 0.0f}, {320.0f, -150.0f, 0.0f}, 1.0f, 1.0f},
        {{30.0f, 450.0f, 0.0f}, {-150.0f, 240.0f, 0.0f}, 1.0f, -1.0f},
    }};
    static constexpr std::int32_t kEntryFrames = 120;
    static constexpr std::int32_t kWithdrawFrame = 1280;
    static constexpr std::int32_t kExitFrames = 180;
    static constexpr float kCoreRadius = 45.0f;

private:
    void Attack(std::int32_t pattern);
    // One launch of the pattern's wave: the cue, and from difficulty 1 an interceptor leaving this
    // launcher's node by the offset (a, r), then along b at speed v.
    void Launch(std::int32_t pattern, float a, float r, float b, float v);
    void LaunchPattern1();
    void LaunchPattern2();
    void LaunchPattern3();
    void LaunchPattern4();
    void LaunchPattern5();
    // Launch towards `target` from the point the offset reaches, in `frames` frames.
    void LaunchTowards(std::int32_t pattern, float a, float r, const plat::Vec3& target, float frames);
    void Fan();
    void AimedShots();
    void Withdraw();

    MotionTrack path;
    std::int32_t launchCount = 0;
    std::int32_t corner = 0;
    std::int32_t lastPattern = 0;
    plat::Vec3 station{};
};
