// The stage-set laser unit of stage index 1.
#include "Data/RandomGenerator.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Enemy/EnemyStageSet.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Depth of the far row, on which the unit crosses for its first 120 frames before it comes forward
// to depth 0 at frame 200.
constexpr float kBackgroundDepth = 463.5219f;
// Matches the path key that reaches depth 0, so the unit can't be hit while it is in the
// background. From here on the rotation also comes from the aim and not from the path.
constexpr std::int32_t kHitFrame = 200;
// Both frames must lie inside the laser phase below, since Update only looks at them there.
constexpr std::int32_t kLaserFrames[2] = {305, 710};
constexpr std::int32_t kLaserPhaseEnd = 1150;
constexpr std::int32_t kLaserPhaseStart = 300;

// The absolute value is needed because the remainder of a negative odd number is -1 in C++, not 1.
bool IsOdd(float value) {
    return std::abs(static_cast<long long>(value)) % 2 == 1;
}

} // namespace

std::string EnemyStageSetLaser::FinRootPart(std::int32_t n) {
    return FormatString(Txt(txt::StageSetFinRootPattern), n);
}

std::string EnemyStageSetLaser::FinTipPart(std::int32_t n) {
    return FormatString(Txt(txt::StageSetFinTipPattern), n);
}

EnemyStageSetLaser::EnemyStageSetLaser(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::StageSetLaserName));
    enemykind::SetBossGauge(*this, true);
    enemykind::SetHitPointsProperty(*this, 500);
    SetProperty(Txt(txt::CharacterPropertyScore), "1000");
    SetState(0);
    RotateZ(-90.0f);
    enemykind::SetScaleProperty(*this, 0.1f);
    const auto entryX = static_cast<float>(enemykind::Number(params, 1));
    const auto approachX = static_cast<float>(enemykind::Number(params, 2));
    const auto y = static_cast<float>(enemykind::Number(params, 3));
    const std::int32_t stop = enemykind::Number(params, 4);
    const auto stopX = static_cast<float>(stop);
    // A unit that stops right of x = 400 makes a half turn on its way in and starts with aim 0;
    // the others start with aim 1. A stop at exactly 400 counts as not turned.
    turnedAbout = stop > 400;
    const plat::Vec3 still{0.0f, 0.0f, 0.0f};
    // Halfway between the unit's own row and 240: for y = 400 the far row is 320.
    const float farRow = y / 2.0f + 120.0f;
    path.AddPositionTangentKeyAt(0.0f, {-100.0f, farRow, kBackgroundDepth}, {2.0f, 0.0f, 0.0f});
    path.AddPositionTangentKeyAt(120.0f, {entryX, farRow, kBackgroundDepth}, {2.0f, 0.0f, 0.0f});
    path.AddPositionKeyAt(200.0f, {approachX, y, 0.0f});
    path.AddPositionTangentKeyAt(300.0f, {stopX, y, 0.0f}, still);
    path.AddPositionTangentKeyAt(1000.0f, {stopX, y, 0.0f}, still);
    path.AddPositionTangentKeyAt(1200.0f, {-200.0f, y, 0.0f}, {-10.0f, 0.0f, 0.0f});
    const plat::Quat q1 = MakeRotationAxis({0.0f, 0.0f, -1.0f}, kPi / 2.0f);
    path.AddRotationKeyAt(0.0f, q1);
    path.AddRotationKeyAt(160.0f, q1);
    if (turnedAbout) {
        path.AddRotationKeyAt(180.0f,
                              plat::quat_multiply(q1, MakeRotationAxis({0.0f, 1.0f, 0.0f}, kPi / 2.0f)));
        path.AddRotationKeyAt(200.0f, plat::quat_multiply(q1, MakeRotationAxis({0.0f, 1.0f, 0.0f}, kPi)));
    }
    path.AddRotationKeyAt(300.0f, q1);
    aim = turnedAbout ? 0.0f : 1.0f;
    SetPositionVec(path.GetPositionAt(static_cast<float>(frame)));
    chain = enemykind::LastToken(params) == Txt(txt::StageSetChainTag);
    RefreshNode();
}

EnemyStageSetLaser::~EnemyStageSetLaser() {
    laser.VanishAndDrop(*this);
}

// The rotation is rebuilt from nothing each frame: from the path before frame 200, later from the
// aim, with a spin added during the laser phase.
bool EnemyStageSetLaser::Update() {
    const std::int32_t f = frame;
    path.SetTime(static_cast<float>(f));
    SetPositionVec(path.GetPosition());
    plat::Quat rotation = plat::quat_identity();
    if (f < kHitFrame)
        rotation = path.GetRotation();
    if (f == kHitFrame) {
        aim = turnedAbout ? 0.0f : 1.0f;
        EnemyStageSet::AddStandardHitArea(*this);
    }
    if (f > kLaserPhaseStart && f < kLaserPhaseEnd) {
        Aim();
        // A laser still held at the second frame blocks a new one, so there is never more than
        // one.
        if ((f == kLaserFrames[0] || f == kLaserFrames[1]) && laser.Get() == nullptr) {
            BendingLaserParams params;
            params.startAngle = -aim;
            params.growth = 48.0f;
            params.width = 8.0f;
            params.chargeFrames = 80;
            params.colour = 0xFF00FF00u;
            params.trailNodeB = FindPart(Txt(txt::StageSetGlow));
            params.trailSpread = 100;
            params.trailLife = 20;
            params.trailCount = 50;
            laser.Make(*this, FindPart(Txt(txt::StageSetGun)), params, Txt(txt::CueStageSetLaserCharge));
        }
        DriveLaser();
        // The angle comes whole from the frame count, 0.1 radians per frame, because no earlier
        // rotation is carried over that it could be added to.
        rotation =
            plat::quat_multiply(rotation, MakeRotationAxis({0.0f, 1.0f, 0.0f}, 0.1f * static_cast<float>(f)));
    }
    // Aim counts in half turns. An aim of 1 gives 270 degrees, the same as the path's -90, so an
    // unturned unit doesn't jump when the aim takes over.
    if (f >= kHitFrame)
        rotation = plat::quat_multiply(rotation, MakeRotationAxis({0.0f, 0.0f, 1.0f}, (aim + 0.5f) * kPi));
    SetRotation(rotation);
    if (position.x < -200.0f)
        SetDead();
    RefreshNode();
    return true;
}

void EnemyStageSetLaser::Aim() {
    const float limit = enemykind::PerDifficulty<float>({0.0f, 0.0003f, 0.0006f, 0.0008f});
    const float t = DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY());
    // The beam's angle is -aim, so the sum of t and aim shows which way to turn. With t = 0.2 and
    // aim = 0.3 the sum is 0.5, its ceiling 1 is odd, and aim goes down towards -0.2.
    const float sign = IsOdd(std::ceil(t + aim)) ? 1.0f : -1.0f;
    const float r = std::fabs(std::fmod(t - aim + 3.0f, 2.0f) - 1.0f);
    const float step = sign * std::fmin(limit, r);
    switch (enemykind::Difficulty()) {
    case 2:
    case 3:
        // Wraps aim into the range from -1 up to 1; adding 3 keeps the remainder's input positive.
        // A value of 1.0004 becomes -0.9996.
        aim = std::fmod(aim - step + 3.0f, 2.0f) - 1.0f;
        break;
    // Half the limit is 0.00015 a frame, at most about 0.13 half turns over the whole phase.
    // Turned units between y = 180 and 300 keep their aim.
    case 1:
        // A sweep by the unit's height rather than towards the player.
        if (!turnedAbout)
            aim += position.y > 240.0f ? limit / 2.0f : -limit / 2.0f;
        else if (position.y > 300.0f)
            aim -= limit / 2.0f;
        else if (position.y < 180.0f)
            aim += limit / 2.0f;
        break;
    default:
        break;
    }
}

// Moves the laser on by its own state: fire when charged, stop after its time or past the left
// edge, drop when finished. The angle is set first, so a laser fires along the current aim.
void EnemyStageSetLaser::DriveLaser() {
    BendingLaser* beam = laser.Get();
    if (beam == nullptr)
        return;
    beam->SetAngle(-aim);
    switch (beam->GetState()) {
    case BendingLaser::kCharged:
        laser.Fire(*this, Txt(txt::CueStageSetLaserFire));
        break;
    case BendingLaser::kFiring: {
        // With 80 frames of charge, a laser made at 305 fires from about 385. A limit of 250 ends
        // it near 635, in time for the second at 710; a limit of 480 lasts to about 865, so the
        // second is left out.
        const std::int32_t longest = enemykind::Difficulty() >= 2 ? 480 : 250;
        if (beam->GetStateFrames() > longest || position.x < 0.0f)
            laser.FadeAndStop(*this, 30);
        if (enemykind::Difficulty() == 3 && stateFrames % 6 == 1)
            FinShot();
        break;
    }
    case BendingLaser::kFinished:
        laser.Drop(*this, true);
        break;
    default:
        break;
    }
}

// Takes fins 1, 2 and 3 in turn. The counter isn't reset between lasers, so the order carries on.
void EnemyStageSetLaser::FinShot() {
    const std::int32_t n = finCounter % 3 + 1;
    ++finCounter;
    const std::string root = FinRootPart(n);
    const std::string tip = FinTipPart(n);
    const float angle = DirectionBetweenParts(root, tip);
    const float limit = gGameRandom.NextFloat(3.0f, 7.0f);
    FireBulletFromPart(tip, 226, 1, -1.0f, angle, 0.0f, 0.08f, limit);
    PlaySound(Txt(txt::CueStageSetLaserSpark));
}

bool EnemyStageSetLaser::OnKilled() {
    BurstAway(Txt(txt::CueStageSetDeath), 5, 1, 0.8f);
    const std::int32_t difficulty = enemykind::Difficulty();
    // Only a tagged unit on difficulty 2 or 3 has a successor, and a chain stop counter other than
    // 0 ends the chain.
    if (difficulty < 2 || !chain || enemykind::Counter(Txt(txt::StageSetChainStop)) != 0)
        return true;
    // The successor enters from the left edge and stops where this one stood.
    const auto number = [this](std::size_t n) { return n <= arguments.size() ? arguments[n - 1] : 0; };
    // Missing arguments count as 0. The approach point moves 50 to the left with each link, while
    // the height and the stop stay the same. Only difficulty 3 passes the tag on, so on difficulty
    // 2 the chain ends after one successor.
    TokenList successor;
    successor.AddInt(0).AddInt(number(2) - 50).AddInt(number(3)).AddInt(number(4));
    if (difficulty == 3)
        successor.AddText(Txt(txt::StageSetChainTag));
    Spawn(Txt(txt::KindStageSet), Txt(txt::EnemyKillCounterDefault), successor);
    return true;
}
