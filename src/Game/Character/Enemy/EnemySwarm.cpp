/*
 * Chooses one of four small spinning craft by stage and runs its flight and fire. The craft share
 * setup, spin, shooting and edge tests through EnemySwarmCraft, and differ in how they move:
 * straight flight, a launch at the player, a flight that loops back, or a random path from a
 * launcher. Their updates move first and then fire, so shots leave from the new position.
 * Difficulty selects speeds, timing and bullet patterns throughout.
 */
#include "Game/Character/Enemy/EnemySwarm.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Compared for equality when a spray craft is killed, so only a counter of exactly 12 reports the
// wave as destroyed.
constexpr std::int32_t kEscortedWave = 12;

} // namespace

// Null comes back for a barred difficulty, a stopped spawn, a carrier signal still at zero, a
// launcher node that is not found, or a failed allocation. Stages without a case of their own get
// the shooter with no difficulty check.
Character* EnemySwarm::Create(const SpawnParameters& params) {
    switch (enemykind::Stage()) {
    case 0:
        if (!enemykind::AllowedAtLeast(params, enemykind::Difficulty()))
            return nullptr;
        return new (std::nothrow) EnemySwarmShooter(params);
    case 2:
        // The stop counter holds back only spawns whose last token is this tag; other spawns on
        // the stage go ahead regardless.
        if (enemykind::LastToken(params) == Txt(txt::SwarmSpawnedByEnemyTag) &&
            enemykind::Counter(Txt(txt::SwarmSpawnStop)) != 0)
            return nullptr;
        return new (std::nothrow) EnemySwarmSpray(params);
    case 3:
        if (enemykind::Counter(Txt(txt::SwarmCarrierSignal)) == 0)
            return nullptr;
        return new (std::nothrow) EnemySwarmAimer(params);
    case 4: {
        // The path starts at the launcher's node; without that node there is nowhere to start.
        float x = 0.0f;
        float y = 0.0f;
        if (!enemykind::NodeScreenPosition(enemykind::Number(params, 1, -1), &x, &y))
            return nullptr;
        return new (std::nothrow) EnemySwarmPath(params, x, y);
    }
    default:
        return new (std::nothrow) EnemySwarmShooter(params);
    }
}

// The constructors call this right after Initialize. The single hit segment runs the length of the
// hull, from front to back.
void EnemySwarmCraft::SetupCommon(float scale, std::int32_t hitPoints, std::int32_t score) {
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KindSwarmSecond));
    enemykind::SetScaleProperty(*this, scale);
    enemykind::SetHitPointsProperty(*this, hitPoints);
    SetProperty(Txt(txt::CharacterPropertyScore), std::to_string(score));
    AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::SwarmHullFront), Txt(txt::SwarmHullBack), 12);
}

void EnemySwarmCraft::Spin() {
    RotateY(3.0f);
    RotateZ(2.0f);
}

// For an aimed shot the angle is an offset from the direction to the player; otherwise it is the
// direction itself. Both are in half-turns.
void EnemySwarmCraft::Shoot(std::int32_t type, bool aimed, float angle, float speed, std::int32_t mode,
                            float acceleration, float limit) {
    FireBulletFromPart(Txt(txt::SwarmGun), type, mode, aimed ? 1.0f : -1.0f, angle, speed, acceleration, limit);
}

bool EnemySwarmCraft::Gone() const {
    // The right edge is not tested, because craft start there at x = 700. The spray craft, which
    // can fly back to the right, adds its own test.
    return position.x < -100.0f || position.y < -100.0f || position.y > 580.0f;
}

bool EnemySwarmCraft::Burst(TextId cue) {
    return BurstAway(Txt(cue), 2, 0, 0.5f);
}

EnemySwarmShooter::EnemySwarmShooter(const SpawnParameters& params) {
    Initialize(params);
    SetupCommon(0.25f, 20, 100);
    variant = enemykind::Number(params, 1);
    SetXY(700.0f, static_cast<float>(enemykind::Number(params, 2) + gGameRandom.NextInt(-5, 5)));
    RotateY(90.0f);
    RotateZ(20.0f);
    SetAnimationTime(0.0f);
    shotsFired = 0;
    RefreshNode();
}

bool EnemySwarmShooter::Update() {
    Spin();
    const float v = enemykind::PerDifficulty<float>({-2.8f, -3.0f, -3.5f, -3.8f});
    MoveBy(v, 0.0f, 0.0f);
    switch (enemykind::Difficulty()) {
    case 0:
        // This second move doubles the speed of variant 1 on the lowest difficulty, from 2.8 to
        // 5.6 per frame.
        if (variant == 1) {
            MoveBy(v, 0.0f, 0.0f);
            if (frame == 10) {
                Shoot(2, true, 0.0f, 4.0f);
                PlaySound(Txt(txt::CueSwarmShooterShot));
            }
        }
        break;
    case 1:
        if (variant == 0) {
            // The roll is drawn before position and shot count are checked, so the shared
            // generator advances every frame. Moving it into the condition would shift all later
            // random results.
            const std::int32_t r = gGameRandom.NextUpTo(100);
            const bool onField = position.x > 300.0f && position.x < 640.0f && position.y > 0.0f && position.y < 480.0f;
            if (r < 10 && onField && shotsFired < 1) {
                Shoot(2, true, 0.0f, 2.0f);
                PlaySound(Txt(txt::CueSwarmShooterShot));
                ++shotsFired;
            }
        } else if (variant == 1 && stateFrames % 60 == 10) {
            // An even chance of firing, as the upper bound is included. The three offsets lie on
            // one side of the aim, with the last bullet going straight at the player.
            if (gGameRandom.NextUpTo(1) == 1) {
                for (const float angle : {0.1f, 0.05f, 0.0f})
                    Shoot(2, true, angle, 3.5f);
                PlaySound(Txt(txt::CueSwarmShooterShot));
            }
        }
        break;
    default: {
        const bool hardest = enemykind::Difficulty() == 3;
        const std::int32_t interval = hardest ? 30 : 80;
        // On the top difficulty this gives volleys at 3, 33 and 63, each with offsets -0.01, 0 and
        // 0.01. On difficulty 2 the interval of 80 leaves one volley at 3, with only -0.01 and 0.
        if (stateFrames % interval == 3 && frame < 70) {
            const std::int32_t last = hardest ? 1 : 0;
            for (std::int32_t k = -1; k <= last; ++k)
                Shoot(2, true, static_cast<float>(k) * 0.01f, hardest ? 3.2f : 3.0f);
            PlaySound(Txt(txt::CueSwarmShooterShot));
        }
        break;
    }
    }
    if (Gone())
        SetDead();
    RefreshNode();
    return true;
}

bool EnemySwarmShooter::OnKilled() {
    return Burst(txt::CueSwarmShooterBurst);
}

EnemySwarmAimer::EnemySwarmAimer(const SpawnParameters& params) {
    Initialize(params);
    SetupCommon(0.25f, 50, 300);
    aimOffset = 0.0f;
    SetXY(700.0f, static_cast<float>(enemykind::Number(params, 2)));
    RotateY(90.0f);
    RotateZ(20.0f);
    velocityX = 0.0f;
    velocityY = 0.0f;
    SetAnimationTime(0.0f);
    RefreshNode();
}

bool EnemySwarmAimer::Update() {
    const float dx = enemykind::PlayerX() - position.x;
    const float dy = enemykind::PlayerY() - position.y;
    const float d = std::hypot(dx, dy);
    // State 0 waits at the right edge and keeps re-aiming the launch velocity; state 1 flies with
    // it.
    if (state == 0) {
        // On the player's very spot there is no direction: the velocity stays as it was.
        if (d > 0.0f) {
            // Dividing by the distance makes the speed 3 in every direction: dx = -400 and dy =
            // 300 give d = 500 and a velocity of (-2.4, 1.8).
            velocityX = 3.0f * dx / d;
            velocityY = 3.0f * dy / d;
        }
        if (stateFrames > 30) {
            aimOffset = gGameRandom.NextFloat(-0.05f, 0.05f);
            SetState(1);
        }
    } else if (state == 1) {
        // Only the vertical speed is steered after launch, so the craft bends towards the player's
        // row but keeps its horizontal speed.
        if (d > 0.0f)
            velocityY += 0.04f * dy / d;
        Spin();
        MoveBy(velocityX, velocityY, 0.0f);
        Volley();
    }
    if (Gone())
        SetDead();
    RefreshNode();
    return true;
}

void EnemySwarmAimer::Volley() {
    const std::int32_t period = enemykind::PerDifficulty<std::int32_t>({30, 15, 22, 20});
    const std::int32_t low = enemykind::PerDifficulty<std::int32_t>({40, 40, 40, 30});
    const std::int32_t high = enemykind::PerDifficulty<std::int32_t>({100, 80, 100, 100});
    // Two clocks are combined: the period counts from the start of state 1, while the window
    // counts from spawning and excludes both of its ends. On difficulty 1 a volley needs a frame
    // from 41 to 79.
    if (stateFrames % period != 0 || frame <= low || frame >= high)
        return;
    switch (enemykind::Difficulty()) {
    case 0:
        // Four bullets spread evenly over 0.2 half-turns about the aim.
        for (int i = 0; i < 4; ++i)
            Shoot(2, true, -0.1f + static_cast<float>(i) * (0.2f / 3.0f), 4.0f);
        break;
    case 1: {
        // The offset shrinks by 0.05 per frame: 2.0 half-turns, a full circle, at frame 60, then
        // 1.5 at frame 70. Each pair therefore leaves at different angles from the last.
        const float f = 0.05f * static_cast<float>(std::max(0, 60 - (frame - 40)));
        Shoot(224, true, aimOffset + f, 7.0f, 1, -0.2f, 4.0f);
        Shoot(224, true, aimOffset - f, 7.0f, 1, -0.2f, 4.0f);
        if (stateFrames % 90 == 0)
            PlaySound(Txt(txt::CueSwarmAimerShot));
        break;
    }
    case 2:
        // These bullets start fast and brake from 7.5 towards 4.0.
        for (const float angle : {0.12f, 0.0f, -0.12f})
            Shoot(224, true, angle, 7.5f, 1, -0.15f, 4.0f);
        PlaySound(Txt(txt::CueSwarmAimerShot));
        break;
    default:
        for (int i = 0; i < 10; ++i)
            Shoot(224, true, gGameRandom.NextFloat(0.05f, -0.05f), 5.0f, 1, 0.0f, 0.0f);
        PlaySound(Txt(txt::CueSwarmAimerShot));
        break;
    }
}

bool EnemySwarmAimer::OnKilled() {
    return Burst(txt::CueSwarmAimerBurst);
}

EnemySwarmSpray::EnemySwarmSpray(const SpawnParameters& params) {
    Initialize(params);
    SetupCommon(0.25f, 20, 100);
    variant = enemykind::Number(params, 1);
    std::int32_t y = enemykind::Number(params, 2);
    // Only the cruising variant gets a scattered row; the looping one starts exactly on the row it
    // was given.
    if (variant == 1)
        y += gGameRandom.NextInt(-20, 20);
    SetXY(700.0f, static_cast<float>(y));
    RotateY(90.0f);
    RotateZ(20.0f);
    SetAnimationTime(0.0f);
    shotsFired = 0;
    RefreshNode();
}

bool EnemySwarmSpray::Update() {
    Spin();
    if (variant == 0)
        UpdateLoop();
    else if (variant == 1)
        UpdateCruise();
    RefreshNode();
    return true;
}

void EnemySwarmSpray::UpdateLoop() {
    const float v = enemykind::PerDifficulty<float>({-3.5f, -3.75f, -4.0f, -4.2f});
    bool changed = false;
    if (state == 0) {
        MoveBy(v, 0.0f, 0.0f);
        if (position.x < 200.0f) {
            // The path time must be set to the present frame before the keys are added. The first
            // key repeats the current position and velocity, so the change from straight flight
            // shows no jump.
            path.SetTime(static_cast<float>(frame));
            path.AddPositionTangentKey(0.0f, {position.x, position.y, 0.0f}, {v, 0.0f, 0.0f});
            // The player's row is read once, at the turn; the craft does not follow later
            // movement.
            path.AddPositionTangentKey(120.0f, {400.0f, enemykind::PlayerY(), 0.0f}, {-5.0f, 0.0f, 0.0f});
            SetState(1);
            changed = true;
        }
    } else if (state == 1) {
        path.SetTime(static_cast<float>(frame));
        const plat::Vec3 here = path.GetPosition();
        SetXYZ(here.x, here.y, here.z);
    }
    // Shots are possible only on the straight run in; once the path takes over, the craft holds
    // its fire.
    if (state == 0 && !changed) {
        const std::int32_t r = gGameRandom.NextInt(0, 100);
        const std::int32_t chance = enemykind::PerDifficulty<std::int32_t>({5, 3, 2, 3});
        const std::int32_t most = enemykind::PerDifficulty<std::int32_t>({1, 3, 10, 100});
        // The roll is repeated each frame, so shots come at irregular times, while the cap limits
        // the total: one on difficulty 0, three on difficulty 1.
        if (r < chance && shotsFired < most) {
            ++shotsFired;
            Fire();
        }
    }
    if (Gone() || position.x > 740.0f)
        SetDead();
}

void EnemySwarmSpray::UpdateCruise() {
    MoveBy(-3.5f, 0.0f, 0.0f);
    const std::int32_t period = enemykind::PerDifficulty<std::int32_t>({140, 75, 65, 60});
    // On difficulty 3 the craft fires at frames 1, 61 and 121. By frame 181 it has reached about x
    // = 66, and the test on x stops the fourth volley.
    if (frame % period == 1 && position.x > 100.0f)
        Fire();
    if (Gone() || position.x > 740.0f)
        SetDead();
}

void EnemySwarmSpray::Fire() {
    const auto wide = [] { return gGameRandom.NextFloat(-0.03f, 0.03f); };
    const auto narrow = [] { return gGameRandom.NextFloat(-0.01f, 0.01f); };
    const std::int32_t difficulty = enemykind::Difficulty();
    // The cruising variant scatters its shots by up to 0.03 half-turns, the looping one by at most
    // 0.01.
    if (variant != 0) {
        switch (difficulty) {
        case 0:
            Shoot(4, true, wide(), 2.5f);
            break;
        case 1:
            Shoot(14, true, wide(), 2.0f);
            break;
        default:
            // Difficulty 2 fires one pair and difficulty 3 two, each bullet with its own scatter.
            for (int pair = 0; pair < (difficulty == 3 ? 2 : 1); ++pair) {
                Shoot(4, true, wide(), 3.0f);
                Shoot(14, true, wide(), 3.0f);
            }
            break;
        }
    } else {
        switch (difficulty) {
        case 0:
            Shoot(4, true, 0.0f, 4.0f);
            break;
        case 1:
            // The only shot here that ignores the player: its direction is close to 0, which is
            // straight left.
            Shoot(14, false, narrow(), 4.0f);
            break;
        default:
            // The bullets travel at 3.6, 3.3 and 3.0 on nearly the same line, so they string out;
            // difficulty 2 leaves out the fastest.
            if (difficulty == 3)
                Shoot(304, true, narrow(), 3.0f * 1.2f);
            Shoot(14, true, narrow(), 3.0f * 1.1f);
            Shoot(4, true, narrow(), 3.0f);
            break;
        }
    }
    PlaySound(Txt(txt::CueSwarmSprayShot));
}

bool EnemySwarmSpray::OnKilled() {
    Burst(txt::CueSwarmSprayBurst);
    // The counter is read at the moment of the kill, so a craft that merely flies off screen never
    // sets the signal.
    if (enemykind::Counter(Txt(txt::SwarmEscortedName)) == kEscortedWave)
        SetCounter(Txt(txt::SwarmWaveDestroyed), 1);
    return true;
}

EnemySwarmPath::EnemySwarmPath(const SpawnParameters& params, float launchX, float launchY) {
    Initialize(params);
    SetupCommon(0.25f, 50, 200);
    RotateY(90.0f);
    RotateZ(20.0f);
    SetXY(launchX + 30.0f, launchY);
    const float row = gGameRandom.NextFloat(40.0f, 440.0f);
    // The distance between the first two keys: 150 across, and down or up to the random row.
    const float length = std::hypot(150.0f, launchY - row);
    // The factor is 1 / 3.5, which matches the tangent's speed. A row 200 away gives a length of
    // 250 and about 71 frames; the last stretch keeps the pace with 350 in 100 frames.
    const float t1 = length * 0.2857143f;
    const plat::Vec3 tangent{-3.5f, 0.0f, 0.0f};
    path.SetTime(0.0f);
    path.AddPositionTangentKeyAt(0.0f, {launchX + 30.0f, launchY, 0.0f}, tangent);
    path.AddPositionTangentKeyAt(t1, {launchX - 120.0f, row, 0.0f}, tangent);
    path.AddPositionTangentKeyAt(t1 + 100.0f, {launchX - 470.0f, row, 0.0f}, tangent);
    const plat::Vec3 here = path.GetPositionAt(0.0f);
    SetXYZ(here.x, here.y, here.z);
    SetAnimationTime(0.0f);
    volleysFired = 0;
    RefreshNode();
}

bool EnemySwarmPath::Update() {
    Spin();
    path.SetTime(static_cast<float>(frame));
    const plat::Vec3 here = path.GetPosition();
    SetXYZ(here.x, here.y, here.z);
    // Firing is held back until the craft is left of x = 640, and the volley timing counts from
    // that moment.
    if (state == 0 && position.x < 640.0f)
        SetState(1, 0);
    // The period of 1 for difficulty 0 keeps the remainder below from dividing by zero; the cap of
    // 0 is what prevents firing there.
    const std::int32_t period = enemykind::PerDifficulty<std::int32_t>({1, 20, 20, 10});
    const std::int32_t most = enemykind::PerDifficulty<std::int32_t>({0, 2, 2, 3});
    if (state == 1 && stateFrames % period == 1 && volleysFired < most) {
        const std::int32_t n = enemykind::PerDifficulty<std::int32_t>({0, 3, 3, 5});
        const float step = enemykind::PerDifficulty<float>({0.0f, 0.1f, 0.05f, 0.04f});
        const float centre = enemykind::PerDifficulty<float>({0.0f, 5.0f, 2.8f, 2.5f});
        const float gain = enemykind::PerDifficulty<float>({0.0f, 12.0f, 35.0f, 8.0f});
        const std::int32_t type = enemykind::Difficulty() == 3 ? 0 : 10;
        // Pairs are fired from the outside in, faster the wider they are. On difficulty 3 the
        // offsets 0.08 and 0.04 give speeds 3.14 and 2.82 around a centre bullet at 2.5. The count
        // must be odd, since the centre bullet is added after the pairs.
        for (std::int32_t k = n / 2; k >= 1; --k) {
            const float a = static_cast<float>(k) * step;
            Shoot(type, true, -a, centre + gain * a);
            Shoot(type, true, a, centre + gain * a);
        }
        Shoot(type, true, 0.0f, centre);
        ++volleysFired;
    }
    if (Gone())
        SetDead();
    RefreshNode();
    return true;
}

bool EnemySwarmPath::OnKilled() {
    return Burst(txt::CueSwarmPathBurst);
}
