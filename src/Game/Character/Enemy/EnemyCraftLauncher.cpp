/*
 * Flies a launcher into a corner, fires one attack per change of a stage counter and flies it out
 * again. Update is a small state machine: 0 is the entry, 10 waits at the corner, the numbers from
 * 1 hold the pattern last seen, and 11 is the exit. Attack runs a whole wave within one frame,
 * with launchCount telling each pattern method which craft of the wave it is placing. The fan and
 * the aimed shots follow once per wave. The corner, fixed at creation, selects the station, the
 * exit and the directions throughout.
 */
#include "Game/Character/Enemy/EnemyCraftLauncher.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Enemy/EnemyTwinRotor.h"
#include "Game/Character/EnemyBullet.h"
#include "Game/Character/HitShape.h"
#include "Game/GameSession.h"
#include "Game/TokenList.h"

#include <cmath>
#include <new>

namespace {

constexpr std::int32_t kTwinRotorStage = 4;
constexpr float kNotAimed = -1.0f;
constexpr float kAimed = 0.0f;
constexpr float kQuarterTurn = 1.5707964f;
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};
const plat::Vec3 kCentre{320.0f, 240.0f, 0.0f};
constexpr TextId kWaveNames[5] = {txt::LaunchWaveName1, txt::LaunchWaveName2, txt::LaunchWaveName3,
                                  txt::LaunchWaveName4, txt::LaunchWaveName5};

// Difficulties 0 and 1 share the slower craft, the wider spacing and the faster fan.
bool Low() {
    return enemykind::Difficulty() < 2;
}

// Launches of each pattern per difficulty.
std::int32_t Launches(std::int32_t pattern) {
    switch (pattern) {
    case 1:
        return enemykind::D(1, 3, 5, 5);
    case 2:
        return enemykind::D(1, 4, 5, 5);
    case 3:
    case 4:
        return enemykind::D(1, 3, 4, 4);
    default:
        return enemykind::D(1, 5, 7, 7);
    }
}

bool Attacking(std::int32_t state) {
    return state == 10 || (state >= 1 && state <= 8);
}

} // namespace

Character* EnemyCraftLauncher::Create(const SpawnParameters& params) {
    if (enemykind::Stage() == kTwinRotorStage) {
        // The tag is only honoured on this stage; elsewhere the counter and the corner decide.
        if (enemykind::LastToken(params) == Txt(txt::EnemyTagDifficulty2) && enemykind::Difficulty() < 2)
            return nullptr;
        return EnemyTwinRotor::Create(params);
    }
    if (enemykind::Counter(Txt(txt::LauncherBlock)) != 0)
        return nullptr;
    // The corner picks a row of the table; any other value would read past it.
    const std::int32_t c = enemykind::Number(params, 1, -1);
    if (params.tokens.size() < 3 || c < 0 || c > 3) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) EnemyCraftLauncher(params);
}

EnemyCraftLauncher::EnemyCraftLauncher(const SpawnParameters& params) {
    Initialize(params);
    enemykind::SetCommonProperties(*this, Txt(txt::CraftLauncherName), enemykind::D(850, 1700, 1700, 1700), 3000,
                                   1.0f);
    enemykind::SetBossGauge(*this, true);
    // Create has refused anything outside 0 to 3, which matters because the corner indexes several
    // tables unchecked.
    corner = enemykind::Number(params, 1);
    station = kCorners[static_cast<std::size_t>(corner)].station;
    path.SetTime(0.0f);
    path.AddPositionTangentKeyAt(0.0f, {320.0f, 240.0f, 350.0f}, kStill);
    // In x and y this is 70 percent of the way from the centre to the station, but the depth is
    // still 350 or more. Corner 0 passes (523, 93, 350) at frame 50 and covers the depth in the
    // remaining 70 frames.
    path.AddPositionKeyAt(50.0f, {0.7f * station.x + 96.0f, 0.7f * station.y + 72.0f, 0.7f * station.z + 350.0f});
    path.AddPositionTangentKeyAt(static_cast<float>(kEntryFrames), station, kStill);
    SetState(0);
    PlaySound(Txt(txt::CueCraftLauncherEntry));
    SetAnimationTime(60.0f);
    RotateX(90.0f);
    SetScale({2.4f, 0.8f, 2.4f});
    // Places the launcher at the track's start before its first Update.
    SetPlanarPosition(path.GetPositionAt(0.0f));
    RefreshNode();
}

bool EnemyCraftLauncher::Update() {
    path.SetTime(static_cast<float>(frame));
    if (state == 0) {
        SetPlanarPosition(path.GetPosition());
        if (stateFrames > kEntryFrames - 1) {
            SetState(10);
            // The core gets its hit shape only on arrival, so the entry runs without one.
            AddHitShapeAtPart(0, kHitCircle, Txt(txt::CraftLauncherCorePart), static_cast<std::int32_t>(kCoreRadius), 0);
        }
    } else if (Attacking(state)) {
        const std::int32_t pattern = enemykind::Counter(Txt(txt::LauncherPattern));
        // The change of the counter is the trigger: a value that stays the same launches nothing
        // more, and since lastPattern starts at 0, a counter still at 0 starts no attack.
        if (pattern != lastPattern) {
            lastPattern = pattern;
            launchCount = 0;
            SetState(pattern);
            Attack(pattern);
        }
        // This counts the frames since the spawn, not those of the state, so pattern changes
        // cannot postpone the exit.
        if (frame >= kWithdrawFrame)
            Withdraw();
    } else if (state == 11) {
        SetPlanarPosition(path.GetPosition());
        if (stateFrames > kExitFrames - 1)
            SetDead();
    }
    RefreshNode();
    return true;
}

void EnemyCraftLauncher::Withdraw() {
    ClearHitArea();
    const Corner& c = kCorners[static_cast<std::size_t>(corner)];
    // These keys count from the track's current time, which Update has just set, whereas the At
    // forms in the constructor take absolute frames.
    path.AddPositionTangentKey(0.0f, station, kStill);
    // The way out first swings back 40 percent towards the middle of the screen at depth 140;
    // corner 0 passes (494, 114, 140) before it heads for its exit.
    path.AddPositionKey(54.0f, {0.6f * station.x + 128.0f, 0.6f * station.y + 96.0f, 0.6f * station.z + 140.0f});
    path.AddPositionTangentKey(static_cast<float>(kExitFrames), c.exit, kStill);
    SetState(11);
}

void EnemyCraftLauncher::Attack(std::int32_t s) {
    // Any number outside 1 to 4 runs the fifth pattern, so the counter values 5 to 8 all give the
    // same wave.
    const std::int32_t pattern = s >= 1 && s <= 4 ? s : 5;
    const std::int32_t n = Launches(pattern);
    for (std::int32_t i = 0; i < n; ++i) {
        switch (pattern) {
        case 1:
            LaunchPattern1();
            break;
        case 2:
            LaunchPattern2();
            break;
        case 3:
            LaunchPattern3();
            break;
        case 4:
            LaunchPattern4();
            break;
        default:
            LaunchPattern5();
            break;
        }
        // Counted after the launch, so the pattern methods see 0 for the first craft.
        launchCount += 1;
    }
    Fan();
    AimedShots();
}

void EnemyCraftLauncher::Launch(std::int32_t pattern, float a, float r, float b, float v) {
    PlaySound(Txt(txt::CueCraftLauncherLaunch));
    if (enemykind::Difficulty() < 1)
        return;
    TokenList arguments;
    arguments.AddInt(nodeId).AddFloat(a).AddFloat(r).AddFloat(b).AddFloat(v);
    Spawn(Txt(txt::KindInterceptor), Txt(kWaveNames[pattern - 1]), arguments);
}

void EnemyCraftLauncher::LaunchTowards(std::int32_t pattern, float a, float r, const plat::Vec3& target, float frames) {
    const plat::Vec3 p = station + PolarToVec3(a, r);
    float direction = 0.0f;
    float distance = 0.0f;
    XYToPolar(target.x - p.x, target.y - p.y, &direction, &distance);
    // Dividing by the frames makes the farther craft faster: 700 pixels in 70 frames gives a speed
    // of 10. Craft of one wave with the same target are thus timed to meet there.
    Launch(pattern, a, r, direction, distance / frames);
}

void EnemyCraftLauncher::LaunchPattern1() {
    // The left-hand corners launch nothing in this pattern.
    if (corner > 1)
        return;
    const float c = static_cast<float>(2 * launchCount + 1);
    // The craft line up at even steps: from difficulty 2 the five radii are 190, 150, 110, 70 and
    // 30. The test below drops a craft whose radius would no longer be positive.
    const float r = 210.0f - (Low() ? 60.0f : 40.0f) * c / 2.0f;
    if (r > 0.0f)
        Launch(1, corner == 0 ? -0.5f : 0.5f, r, 0.0f, Low() ? 5.0f : 6.0f);
}

void EnemyCraftLauncher::LaunchPattern2() {
    const float c = static_cast<float>(2 * launchCount + 1);
    const float a = corner < 2 ? 0.0f : 1.0f;
    const float b = corner % 2 == 0 ? -0.5f : 0.5f;
    // Radii run 265, 215, 165, 115, 65 from difficulty 2, and 260, 200, 140, 80 at difficulty 1.
    Launch(2, a, 290.0f - (Low() ? 60.0f : 50.0f) * c / 2.0f, b, Low() ? 5.0f : 6.0f);
}

void EnemyCraftLauncher::LaunchPattern3() {
    static constexpr float kDirections[4] = {-0.5f, 0.0f, 1.0f, 0.5f};
    const float c = static_cast<float>(2 * launchCount + 1);
    const bool near = corner == 0 || corner == 3;
    // Corners 1 and 2 start farther out with wider gaps: 520, 400, 280, 160 from difficulty 2,
    // against 370, 270, 170, 70 for the other two.
    const float r = near ? 420.0f - (Low() ? 120.0f : 100.0f) * c / 2.0f
                         : 580.0f - (Low() ? 160.0f : 120.0f) * c / 2.0f;
    LaunchTowards(3, kDirections[corner], r, kCentre, 70.0f);
}

void EnemyCraftLauncher::LaunchPattern4() {
    const float c = static_cast<float>(2 * launchCount + 1);
    const float e = Low() ? 40.0f : 30.0f;
    const float longer = 290.0f - e * c / 2.0f;
    const float shorter = 210.0f - e * c / 2.0f;
    struct Offset {
        float a;
        bool longer;
    };
    // By corner, for an even and an odd launch.
    static constexpr Offset kOffsets[4][2] = {
        {{0.0f, true}, {-0.5f, false}},
        {{0.5f, false}, {0.0f, true}},
        {{-0.5f, false}, {1.0f, true}},
        {{1.0f, true}, {0.5f, false}},
    };
    const Offset& o = kOffsets[corner][launchCount % 2];
    const float n = static_cast<float>(Launches(4));
    // The four corners share one column of evenly spaced targets. With four launches there are 15
    // gaps of 32 pixels: corner 0 aims at rows 0, 128, 256 and 384, and corner 3 ends at 480. One
    // launch still divides by 3, not by zero.
    const plat::Vec3 target{320.0f, static_cast<float>(corner + 4 * launchCount) * 480.0f / (4.0f * n - 1.0f), 0.0f};
    LaunchTowards(4, o.a, o.longer ? longer : shorter, target, 60.0f);
}

void EnemyCraftLauncher::LaunchPattern5() {
    static constexpr float kRanges[4][2] = {{-0.5f, 0.0f}, {0.0f, 0.5f}, {1.0f, 1.5f}, {0.5f, 1.0f}};
    const float lo = kRanges[corner][0];
    const float hi = kRanges[corner][1];
    const float r = gGameRandom.NextFloat(40.0f, 100.0f);
    const float a = gGameRandom.NextFloat(lo, hi);
    // A wave of one launch leaves along the low end of the range, with no spread to divide.
    const std::int32_t n = Launches(5);
    // With five launches, corner 0 leaves along -0.5, -0.375, -0.25, -0.125 and 0, while the
    // starting points are random.
    const float b = n > 1 ? lo + (hi - lo) * static_cast<float>(launchCount) / static_cast<float>(n - 1) : lo;
    Launch(5, a, r, b, Low() ? 5.0f : 6.0f);
}

void EnemyCraftLauncher::Fan() {
    const std::int32_t n = enemykind::D(12, 0, 10, 10);
    const float g = Low() ? 3.0f : 2.5f;
    const Corner& c = kCorners[static_cast<std::size_t>(corner)];
    for (std::int32_t i = 0; i < n; ++i) {
        // Difficulty 1 has a count of 0 and skips the loop; the other counts are at least 10, so n
        // - 1 is not zero.
        const float alpha = kQuarterTurn * static_cast<float>(i) / static_cast<float>(n - 1);
        // The end bullets run along the screen's axes at full speed and those between are slower,
        // which bows the fan inward. For corner 0 at g 2.5 the first is (0, 2.5), the last (-2.5,
        // 0), and one at 45 degrees would be about (-0.73, 0.73).
        const float vx = c.sx * (1.0f - std::cos(alpha)) * g;
        const float vy = c.sy * (1.0f - std::sin(alpha)) * g;
        if (EnemyBullet* bullet =
                FireBulletFromPart(Txt(txt::CraftLauncherCorePart), 23, 2, kNotAimed, vx, vy, 0.0f, 0.0f))
            bullet->SetSerial(serial);
    }
}

void EnemyCraftLauncher::AimedShots() {
    const std::int32_t n = enemykind::D(0, 0, 3, 5);
    for (std::int32_t i = 0; i < n; ++i) {
        const float drawn = gGameRandom.NextFloat(-0.01f, 0.01f);
        // The first shot has no offset, yet its number is drawn all the same, so each shot takes
        // two from the shared generator.
        const float offset = i == 0 ? 0.0f : drawn;
        const float speed = gGameRandom.NextFloat(4.0f, 4.1f);
        if (EnemyBullet* bullet =
                FireBulletFromPart(Txt(txt::CraftLauncherCorePart), 234, 0, kAimed, offset, speed, 0.0f, 0.0f))
            bullet->SetSerial(serial);
    }
}

bool EnemyCraftLauncher::OnKilled() {
    SetDead();
    PlaySound(Txt(txt::CueCraftLauncherDeath));
    BurstDebrisAtNode(10, 0, 0.5f, nodeId);
    if (gGameSession != nullptr)
        gGameSession->CancelObjects(0, true);
    return true;
}
