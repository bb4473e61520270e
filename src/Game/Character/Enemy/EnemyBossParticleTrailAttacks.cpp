// The particle-trail boss's flight keys between its attack states and the attacks themselves.
#include "Game/Character/Enemy/EnemyBossParticleTrail.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/GameSession.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Fourth argument of FireBulletFromPart in the attacks below. With kAimed the angle is an offset
// from the player's direction, so 0 flies straight at them; with kAbsolute it is a screen
// direction. Angles count in half-turns, so 2.0 is a full circle, unlike the radians that Facing
// takes.
constexpr float kAimed = 1.0f;
constexpr float kAbsolute = -1.0f;

// Yaw stays at a quarter turn and pitch at zero, so poses built from this differ in roll alone.
plat::Quat Facing(float roll) {
    return MakeRotationYawPitchRoll(-kPi / 2.0f, 0.0f, roll);
}

// A threshold the state frame must pass before the fans start.
std::int32_t FanStart() {
    // Entries run from difficulty 0 to 3. Callers return while stateFrames is at or below the
    // value, so 100 makes frame 101 the earliest.
    return enemykind::PerDifficulty<std::int32_t>({100, 95, 110, 100});
}

// Velocity ranges with both ends included, and the number of samples taken across each.
struct GridShape {
    float x0, x1;
    std::int32_t nx;
    float y0, y1;
    std::int32_t ny;
};

// Both ends are hit: -2.8 to -1.8 with n = 3 gives -2.8, -2.3 and -1.8. A single sample returns
// from, which also avoids dividing by zero.
float EvenStep(float from, float to, std::int32_t n, std::int32_t i) {
    return n > 1 ? from + (to - from) * static_cast<float>(i) / static_cast<float>(n - 1) : from;
}

} // namespace

// The loop starts and ends at the present position, dipping 70 units in y halfway, so the flight
// adds no drift from one cycle to the next.
void EnemyBossParticleTrail::StartCycle() {
    const plat::Vec3 p = position;
    track.ClearPositionKeys();
    track.AddPositionTangentKey(0.0f, p, {0.0f, -0.5f, 0.0f});
    track.AddPositionKey(360.0f, {p.x, p.y - 70.0f, p.z});
    track.AddPositionTangentKey(720.0f, p, {0.0f, 0.3f, 0.0f});
    // Starting gap between aimed fans; AimedFan shortens it with each volley, so it has to be set
    // afresh for every cycle.
    interval = enemykind::PerDifficulty<std::int32_t>({80, 80, 65, 50});
    intervalCounter = 0;
    // Serves as the aimed fan's width.
    volleyCounter = 1;
    SetState(kAimedFans);
}

// Swings over to a fixed x and back to the starting point. At difficulty 3 the hull also rolls
// level at the far end; below that the roll stays at a tenth of pi.
void EnemyBossParticleTrail::StartSweep() {
    const plat::Vec3 p = position;
    track.ClearPositionKeys();
    track.AddPoseTangentKey(0.0f, p, {0.0f, 0.3f, 0.0f}, Facing(kPi / 10.0f));
    const float x = enemykind::PerDifficulty<float>({320.0f, 320.0f, 300.0f, 200.0f});
    track.AddPoseKey(250.0f, {x, p.y, p.z}, Facing(enemykind::Difficulty() == 3 ? 0.0f : kPi / 10.0f));
    track.AddPoseTangentKey(500.0f, p, {1.0f, 0.0f, 0.0f}, Facing(kPi / 10.0f));
    // Base direction of the spiral, which Spiral turns further with each volley. AimAtPlayer later
    // reuses the same field for gun B's bearing.
    spin = 0.75f;
    SetState(kSpiral);
}

void EnemyBossParticleTrail::StartDrift() {
    const plat::Vec3 p = position;
    track.AddPoseTangentKey(350.0f, {p.x + 80.0f, p.y, p.z}, {0.0f, 0.0f, 0.0f}, Facing(kPi / 4.0f));
    track.AddPoseTangentKey(700.0f, p, {0.0f, -0.5f, 0.0f}, Facing(kPi / 10.0f));
    SetState(kGrid);
}

// The first finished grid leads to kPause and the second to kFinalApproach. The test is an
// equality, so completedGrids must go up exactly once per grid.
void EnemyBossParticleTrail::EndGrid() {
    volleyCounter = 0;
    ++completedGrids;
    SetState(completedGrids == 2 ? kFinalApproach : kPause);
}

// The first key takes over the current position, screen velocity and rotation, so the boss bends
// into the approach without a jump and comes to rest at (500, 240) after 200 frames. The state is
// left unchanged here.
void EnemyBossParticleTrail::StartFinalApproach() {
    track.ClearPositionKeys();
    track.ClearRotationKeys();
    track.AddPoseTangentKey(0.0f, position, {screenDelta.x, screenDelta.y, 0.0f}, rotation_);
    track.AddPoseTangentKey(200.0f, {500.0f, 240.0f, position.z}, {0.0f, 0.0f, 0.0f}, Facing(kPi / 2.0f));
    if (gGameSession != nullptr)
        gGameSession->SetScriptTime(kFinalScriptTime);
}

// Spreads the flight to x = 600 over the frames left in countdown, in thirds. From x = 300 with
// 3000 left, the keys are 400 at 1000, 500 at 2000 and 600 at 3000. Height swings a above and
// below 240 on the way; a is 0 at difficulty 0, which gives a level line.
void EnemyBossParticleTrail::StartBeamPhase() {
    const plat::Vec3 p = position;
    const auto t = static_cast<float>(countdown);
    const float a = enemykind::PerDifficulty<float>({0.0f, 10.0f, 30.0f, 50.0f});
    track.AddPositionKey(t / 3.0f, {p.x + (600.0f - p.x) / 3.0f, 240.0f + a, p.z});
    track.AddPositionKey(2.0f * t / 3.0f, {p.x + 2.0f * (600.0f - p.x) / 3.0f, 240.0f - a, p.z});
    track.AddPoseTangentKey(t, {600.0f, 240.0f, p.z}, {0.0f, 0.0f, 0.0f}, Facing(kPi / 2.0f));
    volleyCounter = 0;
    interval = enemykind::PerDifficulty<std::int32_t>({15, 9, 4, 4});
    intervalCounter = 0;
    // SpriteShots re-aims only at the end of a burst, so the first burst needs its bearings now;
    // spin would otherwise still hold the spiral's angle.
    AimAtPlayer();
    SetState(kBeams);
}

// Each gun keeps its own bearing, spin for B and aimA for A, because they sit at different places
// on the hull. The bearings stay frozen until the next call.
void EnemyBossParticleTrail::AimAtPlayer() {
    spin = DirectionFromPart(Txt(txt::TrailGunB), enemykind::PlayerX(), enemykind::PlayerY());
    aimA = DirectionFromPart(Txt(txt::TrailGunA), enemykind::PlayerX(), enemykind::PlayerY());
}

// The counter starts once FanStart has passed. At difficulty 1, called once a frame, it reaches 80
// on frame 175, and the next volley follows 79 frames later.
void EnemyBossParticleTrail::AimedFan() {
    if (stateFrames <= FanStart())
        return;
    ++intervalCounter;
    const std::int32_t difficulty = enemykind::Difficulty();
    // Difficulty 0 never fires; its counter runs on.
    if (difficulty == 0 || intervalCounter != interval)
        return;
    // interval changes only in the same call as this reset, so the counter cannot step over it and
    // the equality test above holds.
    intervalCounter = 0;
    const float step = enemykind::PerDifficulty<float>({0.0f, 0.01f, 0.01f, 0.015f});
    const float base = enemykind::PerDifficulty<float>({0.0f, 3.5f, 4.5f, 4.0f});
    const float slow = enemykind::PerDifficulty<float>({0.0f, 30.0f, 40.0f, 20.0f});
    const std::string gunA = Txt(txt::TrailGunA);
    const std::string gunB = Txt(txt::TrailGunB);
    // volleyCounter is the odd number of bullets per gun: j walks the side pairs and the centre
    // shot follows the loop. Bullets further out are slower, which bends the fan into a wedge. At
    // difficulty 1 a count of 3 gives a = 0.01 and speed 3.5 - 0.01 * 30 = 3.2 beside the centre's
    // 3.5.
    for (std::int32_t j = volleyCounter / 2; j >= 1; --j) {
        const float a = static_cast<float>(j) * step;
        const float speed = base - a * slow;
        FireBulletFromPart(gunA, 22, 0, kAimed, -a, speed, 0.0f, 0.0f);
        FireBulletFromPart(gunB, 22, 0, kAimed, -a, speed, 0.0f, 0.0f);
        FireBulletFromPart(gunB, 22, 0, kAimed, a, speed, 0.0f, 0.0f);
        FireBulletFromPart(gunA, 22, 0, kAimed, a, speed, 0.0f, 0.0f);
    }
    FireBulletFromPart(gunA, 22, 0, kAimed, 0.0f, base, 0.0f, 0.0f);
    FireBulletFromPart(gunB, 22, 0, kAimed, 0.0f, base, 0.0f, 0.0f);
    PlaySound(Txt(txt::TrailFanCue));
    // Steps of two keep the count odd, so there is a centre bullet; difficulty 2 runs 1, 3, 5, 7,
    // 9 and stays there. The gap shrinks by a frame per volley, down to 20.
    volleyCounter = std::min(volleyCounter + 2, enemykind::PerDifficulty<std::int32_t>({3, 5, 9, 11}));
    interval = std::max(interval - 1, 20);
}

// Runs on the state frame rather than a counter, so its beat stays fixed while the aimed fans
// speed up. Difficulty 3 fires at frames 110, 160, 210 and so on. Difficulty 0 fires here too.
void EnemyBossParticleTrail::WideFan() {
    const std::int32_t period = enemykind::PerDifficulty<std::int32_t>({80, 80, 65, 50});
    const std::int32_t phase = enemykind::PerDifficulty<std::int32_t>({30, 20, 5, 10});
    if (stateFrames <= FanStart() || stateFrames % period != phase)
        return;
    const std::int32_t count = enemykind::PerDifficulty<std::int32_t>({8, 10, 12, 20});
    const float width = enemykind::PerDifficulty<float>({0.2f, 0.3f, 0.4f, 0.5f});
    const float speed = enemykind::PerDifficulty<float>({3.0f, 3.5f, 4.0f, 5.0f});
    const float acceleration = enemykind::PerDifficulty<float>({-0.02f, -0.03f, -0.03f, -0.06f});
    const float limit = enemykind::PerDifficulty<float>({2.4f, 2.7f, 3.5f, 3.5f});
    for (std::int32_t i = 0; i < count; ++i) {
        // Maps i to -width through +width, so count must be at least 2. All four counts are even,
        // which leaves no bullet dead centre: with 8 bullets and width 0.2 the middle two go about
        // 0.029 to either side of the player.
        const float angle = (2.0f * static_cast<float>(i) / static_cast<float>(count - 1) - 1.0f) * width;
        FireBulletFromPart(Txt(txt::TrailGunA), 11, 1, kAimed, angle, speed, acceleration, limit);
        FireBulletFromPart(Txt(txt::TrailGunB), 11, 1, kAimed, angle, speed, acceleration, limit);
    }
    PlaySound(Txt(txt::TrailWideFanCue));
}

// At difficulty 0 the first volley comes at frame 121, at difficulty 3 at frame 31. Difficulty 0
// adds nothing to spin, so its arms stand still instead of turning.
void EnemyBossParticleTrail::Spiral() {
    const std::int32_t period = enemykind::PerDifficulty<std::int32_t>({8, 8, 4, 2});
    const std::int32_t start = enemykind::PerDifficulty<std::int32_t>({120, 120, 30, 30});
    if (stateFrames % period != 1 || stateFrames <= start)
        return;
    spin += enemykind::PerDifficulty<float>({0.0f, 0.007f, 0.006f, 0.009f});
    const std::int32_t count = enemykind::PerDifficulty<std::int32_t>({4, 2, 4, 4});
    // count times spacing must stay 2.0 so that the arms divide the full circle evenly.
    const float spacing = enemykind::PerDifficulty<float>({0.5f, 1.0f, 0.5f, 0.5f});
    const float speed = enemykind::PerDifficulty<float>({1.25f, 1.25f, 2.5f, 5.0f});
    const bool even = volleyCounter % 2 == 0;
    // The colour follows the direction, so that the two arms read apart.
    const auto type = [even](float d) {
        // Even volleys split the circle at 1.0, odd ones at 0.5 and 1.5. Direction 0.75 thus gives
        // 1001, then 1002. The tests expect d between 0 and 2, which the fmod below provides.
        if (even)
            return d < 1.0f ? 1001 : 1003;
        return d > 0.5f && d < 1.5f ? 1002 : 1000;
    };
    for (std::int32_t j = 0; j < count; ++j) {
        const float a1 = std::fmod(static_cast<float>(j) * spacing + spin, 2.0f);
        // Gun B is turned a quarter circle. With two arms per gun, at difficulty 1, its arms fall
        // between those of gun A.
        const float a2 = std::fmod(static_cast<float>(j) * spacing + spin + 0.5f, 2.0f);
        FireBulletFromPart(Txt(txt::TrailGunA), type(a1), 0, kAbsolute, a1, speed, 0.0f, 0.0f);
        FireBulletFromPart(Txt(txt::TrailGunB), type(a2), 0, kAbsolute, a2, speed, 0.0f, 0.0f);
    }
    PlaySound(Txt(txt::TrailSpiralCue));
    ++volleyCounter;
}

// Fires a block of bullets whose velocity components form a lattice, so the block spreads as it
// flies. Guns take turns by the parity of volleyCounter.
void EnemyBossParticleTrail::Grid() {
    const std::int32_t period = enemykind::PerDifficulty<std::int32_t>({60, 50, 40, 50});
    const std::int32_t start = enemykind::PerDifficulty<std::int32_t>({70, 60, 40, 40});
    if (stateFrames % period != 1 || stateFrames <= start)
        return;
    // One shape per difficulty. The slow-bullet test below takes effect in the last two:
    // difficulty 3 samples 9 by 7 velocities and drops vx -0.375 and 0.25 at vy 0, firing 61 of
    // 63.
    static constexpr GridShape kShapes[4] = {{-2.8f, -1.8f, 3, -1.0f, 1.0f, 3},
                                             {-3.2f, -1.6f, 3, -1.8f, 1.8f, 5},
                                             {-3.2f, 1.1f, 7, -1.2f, 1.2f, 5},
                                             {-3.5f, 1.5f, 9, -2.0f, 2.0f, 7}};
    const GridShape& g = enemykind::PerDifficulty<GridShape>({kShapes[0], kShapes[1], kShapes[2], kShapes[3]});
    const std::string gun = Txt(volleyCounter % 2 == 0 ? txt::TrailGunA : txt::TrailGunB);
    for (std::int32_t ix = 0; ix < g.nx; ++ix) {
        const float vx = EvenStep(g.x0, g.x1, g.nx, ix);
        for (std::int32_t iy = 0; iy < g.ny; ++iy) {
            const float vy = EvenStep(g.y0, g.y1, g.ny, iy);
            // No slow bullets near the gun.
            if (std::fabs(vx) <= 0.5f && std::fabs(vy) <= 0.5f)
                continue;
            FireBulletFromPart(gun, 1023, 2, kAbsolute, vx, vy, 0.0f, 0.0f);
        }
    }
    ++volleyCounter;
    PlaySound(Txt(txt::TrailGridCue));
}

// Fills whichever slots are empty, so it can be called repeatedly: live beams are left alone, and
// a failed creation is tried again on the next call.
void EnemyBossParticleTrail::BeamSlots() {
    static constexpr TextId kSources[2] = {txt::TrailEmitterA, txt::TrailEmitterB};
    static constexpr TextId kTips[2] = {txt::TrailBeamTipA, txt::TrailBeamTipB};
    for (std::size_t i = 0; i < beams.size(); ++i) {
        if (beams[i].Get() != nullptr)
            continue;
        TimedBeamParams params;
        params.sourceNode = FindPart(Txt(kSources[i]));
        params.gatherNode = FindPart(Txt(kTips[i]));
        params.colour = 0xFF802020u;
        params.chargeFrames = enemykind::PerDifficulty<std::int32_t>({120, 120, 90, 60});
        params.growFrames = enemykind::PerDifficulty<std::int32_t>({60, 40, 30, 30});
        // Longer than the whole kTimeLimit, so a beam does not burn out by itself during the
        // fight.
        params.fireFrames = 10000;
        params.fadeFrames = 50;
        params.width = enemykind::PerDifficulty<float>({30.0f, 40.0f, 55.0f, 65.0f});
        params.angle = 0.0f;
        params.spreadFactor = 0.25f;
        params.particleLife = 30;
        params.particleCount = 85;
        params.particleSize = 0.05f;
        TimedBeam* beam = TimedBeam::Create(params);
        if (beam == nullptr)
            continue;
        AddChild(beam);
        beams[i] = beam;
        beamCue = PlaySound(Txt(txt::TrailBeamChargeCue));
    }
}

// The comparison is >= because the counter also runs before start and interval shrinks
// independently of it. At difficulty 1 the counter can reach 9 while stateFrames has not yet
// passed 10; an equality test would miss it.
void EnemyBossParticleTrail::Scatter() {
    ++intervalCounter;
    const std::int32_t difficulty = enemykind::Difficulty();
    const std::int32_t start = enemykind::PerDifficulty<std::int32_t>({15, 10, 0, 0});
    // Difficulty 0 never fires; its counter runs on.
    if (difficulty >= 1 && intervalCounter >= interval && stateFrames > start) {
        const std::int32_t count = difficulty == 3 ? 2 : 1;
        const float speed = enemykind::PerDifficulty<float>({1.5f, 1.4f, 1.3f, 1.3f});
        for (std::int32_t n = 0; n < count; ++n) {
            FireBulletFromPart(Txt(txt::TrailGunB), 211, 0, kAbsolute, gGameRandom.NextFloat(-0.45f, 0.45f), speed,
                               0.0f, 0.0f);
            FireBulletFromPart(Txt(txt::TrailGunA), 211, 0, kAbsolute, gGameRandom.NextFloat(-0.45f, 0.45f), speed,
                               0.0f, 0.0f);
        }
        intervalCounter = 0;
        PlaySound(Txt(txt::TrailScatterCue));
    }
    if (stateFrames % enemykind::PerDifficulty<std::int32_t>({500, 400, 300, 250}) == 0)
        interval = std::max(interval - 1, enemykind::PerDifficulty<std::int32_t>({10, 5, 3, 2}));
}

void EnemyBossParticleTrail::SpriteShots() {
    const std::int32_t difficulty = enemykind::Difficulty();
    if (difficulty < 2 || stateFrames % (difficulty == 2 ? 4 : 3) != 1)
        return;
    ++volleyCounter;
    if (volleyCounter >= 0) {
        const std::int32_t count = difficulty == 2 ? 3 : 5;
        const float spacing = difficulty == 2 ? 0.025f : 0.03f;
        const auto c = static_cast<float>(volleyCounter);
        const float speed = difficulty == 2 ? 1.5f + 0.2f * c : 1.0f + 0.25f * c;
        for (std::int32_t b = 0; b < count; ++b) {
            // Integer division centres the row: three shots use -1, 0 and 1 times the spacing.
            const float offset = static_cast<float>(b - count / 2) * spacing;
            FireSpriteShotFromPart(Txt(txt::TrailGunB), 0, kAbsolute, spin + offset, speed, 0.0f, 0.0f);
            FireSpriteShotFromPart(Txt(txt::TrailGunA), 0, kAbsolute, aimA + offset, speed, 0.0f, 0.0f);
        }
        const std::int32_t rhythm = difficulty == 2 ? 15 : 20;
        if (volleyCounter == rhythm) {
            // A pause of as many rhythm steps, then aimed again.
            volleyCounter = -rhythm;
            // Bearings are taken as the pause begins, so the next burst heads for where the player
            // was then. From -15 the counter passes 14 silent steps and fires again on reaching 0.
            AimAtPlayer();
        }
    }
    // Outside the firing branch, so the cue keeps the beat through the silent steps as well.
    PlaySound(Txt(txt::TrailSpriteCue));
}
