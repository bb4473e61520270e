/*
 * Builds and flies the escort craft: each constructor keys a path, and each update samples that
 * path at the craft's frame count, places the model and then runs whatever the craft does on the
 * way. The creator chooses the class from the stage and the last spawn token, and may return null.
 * Constructors call Initialize before they read arguments or set properties. The leader differs
 * from the rest in that it continues itself: when it is killed or flies off, it spawns another
 * escort with the same three arguments, and the tens digit of the squadron number carries the
 * strength of the attack from one to the next.
 */
#include "Game/Character/Enemy/EnemyEscort.h"

#include "Data/NumberText.h"
#include "Data/RandomGenerator.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/SpawnArguments.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Where planar offsets from the screen centre are twice the screen offsets.
constexpr float kFarDepth = 1158.8048f;
// One fifth of kFarDepth on the near side of the zero plane; the next constant is two fifths, so
// the decoy comes closer while it crosses.
constexpr float kDecoyNearDepth = -231.76097f;
constexpr float kDecoyNearerDepth = -463.52194f;
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};

// Name, scale, hit points and score, in the order the escorts set them.
void SetEscortProperties(Enemy& escort, TextId name, float scale, std::int32_t hitPoints,
                         std::int32_t score) {
    escort.SetProperty(Txt(txt::CharacterPropertyName), Txt(name));
    enemykind::SetScaleProperty(escort, scale);
    enemykind::SetHitPointsProperty(escort, hitPoints);
    escort.SetProperty(Txt(txt::CharacterPropertyScore), std::to_string(score));
}

void AddEscortHitSegment(Enemy& escort, std::int32_t width) {
    escort.AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::EscortMuzzlePart), Txt(txt::EscortHullEndPart),
                                   width);
}

// The limits leave 200 units around a 640 by 480 field, so a craft may start or turn a little
// outside it without being dropped. The comparisons are strict: x of exactly -200 is still on the
// field.
bool OffField(const Enemy& escort) {
    return escort.GetX() < -200.0f || escort.GetX() > 840.0f || escort.GetY() < -200.0f ||
           escort.GetY() > 680.0f;
}

// Counts from 1, and an argument missing from the spawn command reads as 0 instead of running past
// the vector. With three numbers, n = 3 reads numbers[2] and n = 4 gives 0.
float Arg(const Enemy& enemy, std::size_t n) {
    const std::vector<std::int32_t>& numbers = enemy.GetArguments();
    return n >= 1 && n <= numbers.size() ? static_cast<float>(numbers[n - 1]) : 0.0f;
}

} // namespace

Character* EnemyEscort::Create(const SpawnParameters& params) {
    const std::string& last = enemykind::LastToken(params);
    switch (enemykind::Stage()) {
    case 1:
        if (last == Txt(txt::EscortDecoyTag))
            return new (std::nothrow) EnemyEscortDecoy(params);
        return new (std::nothrow) EnemyEscortGunner(params);
    case 2: {
        const std::int32_t difficulty = enemykind::Difficulty();
        // A tag sets the lowest difficulty its craft appears on. On difficulty 1 a craft with the
        // first tag is dropped and one with the second is built; the null return means nothing was
        // spawned.
        if ((last == Txt(txt::EnemyTagDifficulty2) && difficulty < 2) ||
            (last == Txt(txt::EnemyTagDifficulty1) && difficulty < 1))
            return nullptr;
        return new (std::nothrow) EnemyEscortHatch(params, last == Txt(txt::EscortRandomRowTag));
    }
    default:
        return new (std::nothrow) EnemyEscortLeader(params);
    }
}

EnemyEscortLeader::EnemyEscortLeader(const SpawnParameters& params) {
    Initialize(params);
    SetEscortProperties(*this, txt::EscortLeaderName, 0.4f, 240, 800);
    const float row = Arg(*this, 1);
    const float start = Arg(*this, 2);
    path.AddRotationKeyAt(0.0f, MakeRotationAxis({0.0f, 1.0f, 0.0f}, kPi / 2.0f));
    path.AddPositionTangentKeyAt(0.0f, {start, row, kFarDepth}, {7.0f, 0.0f, 0.0f});
    // 770 units in 110 frames is exactly the tangent of 7 per frame, so the craft crosses the
    // distance at an even speed. The next key then brings it to depth 0 and to rest at the x of
    // the third argument.
    path.AddPositionTangentKeyAt(110.0f, {start + 770.0f, row, kFarDepth}, {7.0f, 0.0f, 0.0f});
    path.AddPositionTangentKeyAt(230.0f, {Arg(*this, 3), row, 0.0f}, kStill);
    // Must equal the time of the last path key: the animation, the hit segment and the start of
    // the attack are all timed from it.
    arrivalFrame = 230;
    // The instance name numbers the squadron; a script writes it, so it is read as an argument.
    squadron = params.tokens.size() >= 2 ? SpawnArgumentInt(params, 1) : ReadLeadingInt(GetKillCounterName());
    // From difficulty 2 no leader starts with the silent pattern: 105 becomes 115, which fires
    // single shots, while 125 is left as it is.
    if (enemykind::Difficulty() >= 2 && (squadron % 100) / 10 == 0)
        squadron += 10;
    SetPlanarPosition(path.GetPositionAt(0.0f));
    SetRotation(path.GetRotationAt(0.0f));
    AddAnimationKey(0, 0.0f, 0.0f);
    // Holds the pose at 0 until frame 170, then moves it to 30 just as the craft reaches its
    // station at frame 230.
    AddAnimationKey(arrivalFrame - 60, 0.0f, 0.0f);
    AddAnimationKey(arrivalFrame, 30.0f, 0.0f);
    RefreshNode();
}

std::int32_t EnemyEscortLeader::Pattern(std::int32_t squadron) {
    return (squadron % 100) / 10;
}

// Adds a bob of 10 units with a period of 100 frames to the keyed position: +10 at frame 25, -10
// at frame 75. It runs on the craft's frame, not the state's, so a change of state does not
// restart the wave.
plat::Vec3 EnemyEscortLeader::PathPosition() {
    path.SetTime(static_cast<float>(frame));
    plat::Vec3 at = path.GetPosition();
    at.y += 10.0f * std::sin(2.0f * kPi * static_cast<float>(frame) / 100.0f);
    return at;
}

bool EnemyEscortLeader::Update() {
    const plat::Vec3 planar = PathPosition();
    SetPlanarPosition(planar);
    SetRotation(path.GetRotation());
    UpdateAnimation();
    switch (state) {
    case 0: {
        const std::int32_t early = enemykind::PerDifficulty<std::int32_t>({30, 20, 10, 0});
        // The constructor adds no hit segment; it comes here, shortly before arrival. On
        // difficulty 0 that is frame 200, on difficulty 3 frame 230, where it still precedes the
        // change of state below. The equality test adds it once.
        if (stateFrames == arrivalFrame - early)
            AddEscortHitSegment(*this, 30);
        if (stateFrames >= arrivalFrame)
            SetState(1);
        break;
    }
    case 1:
        Attack();
        // A script can call the leaders off early by setting this counter to 1; otherwise the
        // attack lasts 450 frames.
        if (stateFrames >= 450 || enemykind::Counter(Txt(txt::EscortRetreatCounter)) == 1) {
            SetState(2, 0);
            path.AddPositionTangentKey(0.0f, planar, kStill);
            path.AddPositionTangentKey(180.0f, {-200.0f, planar.y, planar.z}, {-10.0f, 0.0f, 0.0f});
            RestartAnimationCurve();
            AddAnimationKey(60, 0.0f, 0.0f);
        }
        break;
    default:
        break;
    }
    if (OffField(*this)) {
        SetDead();
        // A leader that escapes hands on its number unchanged below difficulty 2, so there only a
        // kill makes the next one stronger.
        SpawnSuccessor(enemykind::Difficulty() >= 2);
    }
    RefreshNode();
    return true;
}

void EnemyEscortLeader::Attack() {
    const std::string muzzle = Txt(txt::EscortMuzzlePart);
    const std::int32_t pattern = Pattern(squadron);
    switch (pattern) {
    case 0:
        return;
    case 1:
        // Comparing the remainder with 1 puts the first shot on the first frame of the attack
        // state: on difficulty 0 the shots fall on frames 1, 21, 41 and so on. The other patterns
        // keep time the same way.
        if (stateFrames % enemykind::PerDifficulty<std::int32_t>({20, 18, 12, 10}) != 1)
            return;
        FireBulletFromPart(muzzle, 212, 1, 1.0f, 0.0f,
                           enemykind::PerDifficulty<float>({3.2f, 3.8f, 4.0f, 4.2f}), 0.0f, 0.0f);
        PlaySound(Txt(txt::CueEscortLeaderShot));
        return;
    case 2: {
        if (stateFrames % enemykind::PerDifficulty<std::int32_t>({40, 30, 20, 15}) != 1)
            return;
        const float d = enemykind::PerDifficulty<float>({0.1f, 0.07f, 0.04f, 0.03f});
        const float limit = enemykind::PerDifficulty<float>({3.0f, 3.5f, 3.9f, 4.2f});
        FireBulletFromPart(muzzle, 233, 1, 1.0f, d, 2.0f, 0.0f, 0.0f);
        FireBulletFromPart(muzzle, 233, 1, 1.0f, 0.0f, 2.0f, 0.01f, limit);
        FireBulletFromPart(muzzle, 233, 1, 1.0f, -d, 2.0f, 0.0f, 0.0f);
        PlaySound(Txt(txt::CueEscortLeaderFan));
        return;
    }
    case 3: {
        if (stateFrames % enemykind::PerDifficulty<std::int32_t>({20, 10, 6, 4}) != 1)
            return;
        const float w = enemykind::PerDifficulty<float>({0.0f, 0.1f, 0.15f, 0.2f});
        const auto r = static_cast<float>(gGameRandom.NextUpTo(100));
        // Maps r evenly onto the range from w down to -w. With w = 0.2, r = 0 gives 0.2, r = 25
        // gives 0.1 and r = 50 gives 0. On difficulty 0 w is 0, so the shots do not scatter.
        FireBulletFromPart(muzzle, 232, 0, 1.0f, w - w * r / 50.0f,
                           enemykind::PerDifficulty<float>({3.0f, 3.3f, 3.5f, 4.0f}), 0.0f, 0.0f);
        PlaySound(Txt(txt::CueEscortLeaderSpread));
        return;
    }
    default: {
        if (stateFrames % enemykind::PerDifficulty<std::int32_t>({60, 60, 40, 25}) != 1)
            return;
        const std::int32_t n = enemykind::PerDifficulty<std::int32_t>({8, 12, 16, 24});
        const float s = enemykind::PerDifficulty<float>({2.5f, 2.0f, 1.8f, 1.5f});
        const float h = enemykind::PerDifficulty<float>({2.5f, 2.5f, 3.0f, 3.5f});
        const float g = enemykind::PerDifficulty<float>({0.01f, 0.02f, 0.05f, 0.1f});
        for (std::int32_t i = 0; i < n; ++i) {
            const float share = static_cast<float>(i) / static_cast<float>(n);
            // The limit follows a cosine around the ring, from h at i = 0 down to s on the
            // opposite side. On difficulty 3 bullet 0 gets 3.5, bullet 6 gets 2.5 and bullet 12
            // gets 1.5, which stretches the ring; on difficulty 0 s equals h and it stays even.
            const float limit = s + (h - s) * (1.0f + std::cos(2.0f * kPi * share)) / 2.0f;
            FireBulletFromPart(muzzle, 44, 1, 1.0f, 2.0f * share, s, g, limit);
        }
        PlaySound(Txt(txt::CueEscortLeaderRing));
        return;
    }
    }
}

void EnemyEscortLeader::SpawnSuccessor(bool boost) {
    // A nonzero counter ends the chain here, whether the leader was killed or left.
    if (enemykind::Counter(Txt(txt::EscortsSuppressed)) != 0)
        return;
    // The tens digit stops rising at 4, the first ring pattern: 135 becomes 145, and 145 is passed
    // on as it is. The hundreds and the last digit survive.
    const std::int32_t next = boost && squadron % 100 < 40 ? squadron + 10 : squadron;
    TokenList arguments;
    arguments.AddInt(static_cast<std::int32_t>(Arg(*this, 1)))
        .AddInt(static_cast<std::int32_t>(Arg(*this, 2)))
        .AddInt(static_cast<std::int32_t>(Arg(*this, 3)));
    // The number travels in the instance name, which is where the new leader's constructor looks
    // for it.
    Spawn(Txt(txt::KindEscort), FormatString(Txt(txt::EscortNumberFormat), next), arguments);
}

bool EnemyEscortLeader::OnKilled() {
    BurstAway(Txt(txt::CueEscortDeath), 3, 0, 0.65f);
    SpawnSuccessor(true);
    return true;
}

EnemyEscortHatch::EnemyEscortHatch(const SpawnParameters& params, bool randomRow) {
    Initialize(params);
    SetEscortProperties(*this, txt::EscortHatchName, 0.35f, 100, 600);
    // The random row starts at 40, which keeps the craft clear of the top edge, and the first
    // argument is then ignored.
    const float row = randomRow ? static_cast<float>(gGameRandom.NextUpTo(360) + 40) : Arg(*this, 1);
    path.AddRotationKeyAt(0.0f, MakeRotationAxis({0.0f, 1.0f, 0.0f}, -kPi / 2.0f));
    path.AddPositionTangentKeyAt(0.0f, {740.0f, row, 0.0f}, {-5.0f, 0.0f, 0.0f});
    path.AddPositionTangentKeyAt(150.0f, {-100.0f, row, 0.0f}, {-8.0f, 0.0f, 0.0f});
    interval = enemykind::PerDifficulty<std::int32_t>({25, 18, 15, 15});
    // The random part shifts the releases so that hatches spawned together do not all open on the
    // same frame. The value lies near the end of the interval, from interval - 8 upwards.
    phase = interval - 8 + static_cast<std::int32_t>(gGameRandom.NextUpTo(8));
    const plat::Vec3 start = path.GetPositionAt(0.0f);
    SetXY(start.x, start.y);
    SetRotation(path.GetRotationAt(0.0f));
    AddEscortHitSegment(*this, 35);
    RefreshNode();
}

bool EnemyEscortHatch::Update() {
    path.SetTime(static_cast<float>(frame));
    const plat::Vec3 at = path.GetPosition();
    SetXY(at.x, at.y);
    SetRotation(path.GetRotation());
    // Releases happen only between frames 21 and 79. With an interval of 15 and a phase of 7 they
    // fall on frames 22, 37, 52 and 67.
    if (frame > 20 && frame < 80 && frame % interval == phase) {
        TokenList arguments;
        arguments.AddInt(0).AddFloat(at.x).AddFloat(at.y);
        Spawn(Txt(txt::KindSmallCraft), Txt(txt::EnemyKillCounterDefault), arguments);
        PlaySound(Txt(txt::CueEscortHatchLaunch));
    }
    // Plays the animation backwards, from 110 down to 31 at frame 79, and then rests at 30, so
    // there is no jump. The turn to rest comes as the release window closes.
    SetAnimationTime(frame < 80 ? static_cast<float>(110 - frame) : 30.0f);
    if (OffField(*this))
        SetDead();
    RefreshNode();
    return true;
}

bool EnemyEscortHatch::OnKilled() {
    return BurstAway(Txt(txt::CueEscortDeath), 3, 0, 0.5f);
}

EnemyEscortGunner::EnemyEscortGunner(const SpawnParameters& params) {
    Initialize(params);
    SetEscortProperties(*this, txt::EscortGunnerName, 0.35f, 80, 600);
    const float hold = Arg(*this, 2);
    const float row = Arg(*this, 3);
    path.AddPositionTangentKeyAt(0.0f, {750.0f, Arg(*this, 1), 0.0f}, {-10.0f, 0.0f, 0.0f});
    path.AddPositionTangentKeyAt(300.0f, {hold, row, 0.0f}, kStill);
    // Two equal keys with zero tangents keep the gunner still from frame 300 to 500; the last key
    // then carries it out to the left.
    path.AddPositionTangentKeyAt(500.0f, {hold, row, 0.0f}, kStill);
    path.AddPositionTangentKeyAt(600.0f, {-400.0f, row, 0.0f}, {-10.0f, 0.0f, 0.0f});
    AddAnimationKey(0, 0.0f, 0.0f);
    AddAnimationKey(100, 0.0f, 0.0f);
    AddEscortHitSegment(*this, 30);
    // The attitude is set once, since Update changes only the position. The two turns must stay in
    // this order, because rotations about different axes do not commute.
    RotateZ(20.0f);
    RotateY(-90.0f);
    SetPositionVec(path.GetPositionAt(0.0f));
    RefreshNode();
}

bool EnemyEscortGunner::Update() {
    path.SetTime(static_cast<float>(frame));
    SetPositionVec(path.GetPosition());
    UpdateAnimation();
    const std::int32_t difficulty = enemykind::Difficulty();
    switch (state) {
    case 0:
        if (difficulty >= 2 && stateFrames % (difficulty == 2 ? 30 : 20) == 1) {
            const float e = difficulty == 2 ? 0.1f : 0.05f;
            FireBulletFromPart(Txt(txt::GunnerGunPart), 4, 0, 1.0f, e, 2.0f, 0.0f, 0.0f);
            FireBulletFromPart(Txt(txt::GunnerGunPart), 4, 0, 1.0f, -e, 2.0f, 0.0f, 0.0f);
            PlaySound(Txt(txt::CueEscortGunnerShot));
        }
        if (frame > 100)
            SetState(1);
        break;
    case 1: {
        if (stateFrames == 1) {
            RestartAnimationCurve();
            AddAnimationKey(30, 30.0f, 0.0f);
        }
        // Launch frames and the (a, b) of each, by difficulty.
        struct Launch {
            std::int32_t frame;
            float a;
            float b;
        };
        static const Launch kNormal[] = {{5, 400.0f, -400.0f}};
        static const Launch kHard[] = {{5, 400.0f, -400.0f}, {45, 600.0f, -200.0f}};
        static const Launch kLunatic[] = {
            {5, 400.0f, -400.0f}, {20, 600.0f, -200.0f}, {35, 700.0f, -100.0f}, {45, 400.0f, -400.0f}};
        const Launch* launches = difficulty == 1 ? kNormal : difficulty == 2 ? kHard : kLunatic;
        // On difficulty 0 the count is 0, so although the pointer above falls through to the last
        // table, none of it is read. The counts must match the table lengths.
        const std::size_t count = difficulty <= 0 ? 0 : difficulty == 1 ? 1 : difficulty == 2 ? 2 : 4;
        for (std::size_t i = 0; i < count; ++i)
            if (stateFrames == launches[i].frame)
                LaunchMissiles(launches[i].a, launches[i].b);
        if (stateFrames > 80)
            SetState(2);
        break;
    }
    case 2:
        if (stateFrames == 1) {
            RestartAnimationCurve();
            AddAnimationKey(0, 30.0f, 0.0f);
        }
        break;
    default:
        break;
    }
    // Only x is checked. The right limit has to stay above 750, where the path begins, or the
    // gunner would die on its first frame.
    if (position.x < -200.0f || position.x > 800.0f)
        SetDead();
    RefreshNode();
    return true;
}

void EnemyEscortGunner::LaunchMissiles(float a, float b) {
    float px = 0.0f;
    float py = 0.0f;
    // Without its launcher there is nowhere to launch from.
    if (!GetPartXY(Txt(txt::GunnerLauncherPart), &px, &py))
        return;
    const float z = position.z;
    const auto command = [&](float sign, std::int32_t startAngle) {
        TokenList arguments;
        arguments.AddFloat(px).AddFloat(py).AddFloat(z).AddFloat(a).AddFloat(sign * b).AddInt(0);
        // The sign mirrors the pair vertically. For a = 400 and b = -400 the first missile gets a
        // point 40 right of the launcher and 40 greater in y, the second one 40 right and 40 less
        // in y.
        arguments.AddFloat(px + a / 10.0f).AddFloat(py - sign * b / 10.0f).AddInt(0);
        arguments.AddInt(30).AddInt(120).AddInt(startAngle).AddInt(0);
        Spawn(Txt(txt::KindTrailMissile), Txt(txt::EnemyKillCounterDefault), arguments);
    };
    command(1.0f, -170);
    if (enemykind::Difficulty() >= 1)
        command(-1.0f, 170);
    PlaySound(Txt(txt::CueEscortGunnerMissile));
}

bool EnemyEscortGunner::OnKilled() {
    return BurstAway(Txt(txt::CueEscortDeath), 3, 0, 0.5f);
}

EnemyEscortDecoy::EnemyEscortDecoy(const SpawnParameters& params) {
    Initialize(params);
    SetEscortProperties(*this, txt::EscortDecoyName, 0.35f, 60, 0);
    const auto r = static_cast<float>(gGameRandom.NextUpTo(480));
    path.AddPositionTangentKeyAt(0.0f, {-50.0f, r, kDecoyNearDepth}, {10.0f, 0.0f, 0.0f});
    // Halving r and adding 120 draws the flight towards the middle row: a start at 0 ends at 120,
    // one at 480 ends at 360, and 240 stays level.
    path.AddPositionTangentKeyAt(400.0f, {Arg(*this, 1), r / 2.0f + 120.0f, kDecoyNearerDepth},
                                 {20.0f, 0.0f, 0.0f});
    RotateZ(20.0f);
    RotateY(-90.0f);
    SetPositionVec(path.GetPositionAt(0.0f));
    RefreshNode();
}

bool EnemyEscortDecoy::Update() {
    path.SetTime(static_cast<float>(frame));
    SetPositionVec(path.GetPosition());
    if (position.x > 900.0f)
        SetDead();
    RefreshNode();
    return true;
}

bool EnemyEscortDecoy::OnKilled() {
    // The decoy just disappears, with none of the burst or sound the other escorts have, and its
    // score is 0.
    SetDead();
    return true;
}
