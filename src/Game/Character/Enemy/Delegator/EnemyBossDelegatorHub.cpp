// The hub, to which every attack returns, and the two whip attacks.
#include "Game/Character/Enemy/Delegator/EnemyBossDelegator.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/GameSession.h"

#include <numbers>
#include <utility>

namespace {

// Runs the hub and both whip attacks as scripts timed by stateFrames: the first frame of a state
// lays keys into the body track, and later frames fire from wherever that track has carried the
// boss. The hub hands over to the state of the current attack code, and the whip attacks come back
// through SetState(1). A whip lives on as a record of one laser and two key tracks, from which the
// laser's shape is rebuilt frame by frame.
constexpr float kPi = std::numbers::pi_v<float>;
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};

using enemykind::D;

plat::Vec3 Local(float x, float y) {
    return {x, y, 0.0f};
}

} // namespace

void EnemyBossDelegator::Hub(std::int32_t code) {
    if (stateFrames == 1) {
        StopAttachedAttacks();
        if (enemykind::Difficulty() != 3 && gGameSession != nullptr)
            gGameSession->CancelObjects(-1, true);
        ClearHitArea();
        const plat::Quat now = rotation_;
        const plat::Vec3 p = trackPosition;
        const plat::Vec3 v = trackVelocity;
        // Code 1 drops just the position keys, so its rotation keys survive the glide home. The
        // other codes clear the whole track and must therefore lay rotation keys again below.
        if (code == 1) {
            body.ClearPositionKeys();
            body.AddPositionTangentKey(0.0f, p, v);
            body.AddPositionTangentKey(120.0f, home, kStill);
        } else {
            const bool near = code == 2;
            body.Clear();
            body.AddPositionTangentKey(0.0f, p, v);
            // Twenty random points, 60 frames apart, the last at frame 1200, which leaves 30
            // frames to reach the closing key at 1230. Code 2 keeps to a box of 40 by 40.
            for (int i = 0; i < 10; ++i)
                for (float at : {120.0f * static_cast<float>(i) + 60.0f, 120.0f * static_cast<float>(i) + 120.0f}) {
                    const float y = near ? gGameRandom.NextFloat(220.0f, 260.0f) : gGameRandom.NextFloat(160.0f, 320.0f);
                    const float x = near ? gGameRandom.NextFloat(520.0f, 560.0f) : gGameRandom.NextFloat(360.0f, 480.0f);
                    body.AddPositionKey(at, {x, y, 0.0f});
                }
            body.AddRotationKey(0.0f, now);
            if (near) {
                body.AddPositionTangentKey(1230.0f, home, kStill);
                body.AddRotationKey(120.0f, homeRotation);
            } else {
                // The wander ends where it began.
                body.AddPositionTangentKey(1230.0f, p, v);
                body.AddRotationKey(240.0f, now);
                body.AddRotationKey(241.0f, homeRotation);
            }
        }
        hubVolleys = 0;
    }
    if (killCount >= 3)
        LaserWaves();
    HubVolley(code);
    // Tested for equality, so a tuned length that stateFrames has already passed would hold the
    // boss in the hub. hubVisits rises on leaving: it is 0 during the first stay and 1 in the
    // attack after it.
    if (stateFrames == TweakFor(txt::DelegatorHubFramesKey, code, true)) {
        SetState(AttackState(code));
        ++hubVisits;
    }
}

// Fires up to four waves, at frame 30 and then one interval apart; on difficulty 3 that is 30, 90,
// 150 and 210. A shorter hub cuts off the later ones.
void EnemyBossDelegator::LaserWaves() {
    const std::int32_t interval = D(120, 90, 75, 60);
    const std::int32_t f = stateFrames - 30;
    if (f < 0 || f % interval != 0 || f / interval > 3)
        return;
    const bool fourth = killCount == 3;
    const std::int32_t n = fourth ? D(6, 8, 10, 12) : D(4, 6, 8, 10);
    const float length = D(20.0f, 15.0f, 15.0f, 13.0f);
    const float startSpeed = D(4.0f, 4.0f, 5.0f, 5.0f);
    const float speed = D(4.0f, 4.0f, 5.0f, 5.5f);
    const float fan = fourth ? D(1.0f, 2.0f, 1.0f, 1.0f) : 1.0f;
    const float bend = fourth ? 0.5f : (hubVisits <= 0 ? 1.0f : 0.0f);
    const plat::Vec3 p = trackPosition;
    const float psi = kPi * DirectionTo(p.x, p.y, enemykind::PlayerX(), enemykind::PlayerY());
    for (std::int32_t j = 0; j < n; ++j) {
        // u runs from 0 to 1 across the wave; n is at least 4, so n - 1 cannot be zero. With fan 1
        // the headings go from psi + 0.5 to psi - 0.5 radians.
        const float u = static_cast<float>(j) / static_cast<float>(n - 1);
        const float alpha = psi + fan * (1.0f - 2.0f * u) / 2.0f;
        // The life is the 120 frames of turning plus the time to cover 640 units at the final
        // speed: 280 frames at speed 4.
        TrackLaserParams params = LaserParams(true, false, 640.0f / speed + 120.0f, length, 4, 7.5f, 0.9f, 7, 11);
        // The laser sets out along psi but has the opposite sign of speed at frame 120, so its
        // path doubles back. The second keys, spread over 120 units by u, keep the lasers apart.
        params.track.AddPositionTangentKeyAt(0.0f, p, RotateVec2(Local(startSpeed, 0.0f), psi));
        params.track.AddPositionTangentKeyAt(120.0f, p + u * RotateVec2(Local(120.0f, 0.0f), psi + bend * kPi),
                                             RotateVec2(Local(-speed, 0.0f), alpha));
        if (TrackLaser* laser = TrackLaser::Create(params))
            AddChild(laser);
    }
    PlaySound(Txt(txt::DelegatorWaveCue));
}

void EnemyBossDelegator::HubVolley(std::int32_t code) {
    const std::int32_t f = stateFrames;
    const std::string core = Txt(txt::DelegatorCore);
    const std::int32_t q = D(30, 24, 16, 12);
    const std::int32_t k = D(15, 15, 30, 30);
    const auto ring = [&](std::int32_t count, float aim, float turn, float speed) {
        // Angles are half-turns, so a circle is 2. i / count stops short of 1, which keeps the
        // last bullet from landing on the first.
        for (std::int32_t i = 0; i < count; ++i)
            FireBulletFromPart(core, 44, 0, aim, 2.0f * static_cast<float>(i) / static_cast<float>(count) - 1.0f + turn,
                               speed, 0.0f, 0.0f);
        PlaySound(Txt(txt::DelegatorVolleyCue));
    };
    switch (code) {
    case 0:
        if (f > 10 && f % q == 0)
            ring(k, 1.0f, 0.0f, 4.0f);
        break;
    case 1:
        if (f > 10 && f % q == 0) {
            const float sense = hubVisits % 2 == 0 ? 1.0f : -1.0f;
            ring(k, -1.0f, sense * static_cast<float>(hubVolleys) * D(0.08f, 0.08f, 0.1f, 0.12f), 4.0f);
            ++hubVolleys;
        }
        break;
    case 2:
        if (f == 30)
            hubAim = ToPlayer();
        if (f > 30 && f % D(15, 10, 8, 6) == 0) {
            // The aim taken at frame 30 is kept for a run of volleys. On difficulty 3 three
            // volleys share it, the fourth moves it by 0.05 and resets the count, and from then on
            // it moves at every fourth volley.
            if (hubVolleys == D(12, 8, 5, 3)) {
                hubAim += D(0.0f, 0.1f, 0.0333f, 0.05f);
                hubVolleys = 0;
            } else {
                ++hubVolleys;
            }
            ring(D(8, 12, 16, 20), -1.0f, hubAim, D(3.5f, 4.0f, 7.0f, 6.0f));
        }
        break;
    case 3:
        if (f > 10 && f % q == 0)
            ring(D(20, 20, 20, 28), 1.0f, 0.0f, 2.0f);
        break;
    default: {
        if (f % D(12, 10, 8, 7) == 0) {
            // volleyCounter is not reset on entering the hub, so this turning pattern picks up
            // where the counter was left.
            const float a = ToPlayer() - 0.5f + static_cast<float>(volleyCounter) * D(0.25f, 0.2f, 0.15f, 0.125f);
            const std::int32_t pairs = D(3, 4, 8, 10);
            const float reach = D(100.0f, 90.0f, 90.0f, 80.0f);
            const std::int32_t step = D(8, 5, 5, 4);
            for (std::int32_t j = 0; j < pairs; ++j) {
                // Later shots are faster so that the line closes up by frame reach, leaving
                // acceleration aside. On difficulty 0 the shot with j = 2 starts 16 frames late
                // with factor 100 / 84, and over its 84 frames covers the same 400 units as the
                // first. The largest j * step must stay below reach, or the divisor hits zero.
                const float factor = reach / (reach - static_cast<float>(j * step));
                for (float angle : {a, a + 1.0f}) {
                    DelegatorDelayedShot shot;
                    shot.angle = angle;
                    shot.delay = j * step;
                    shot.relative = true;
                    shot.speed = D(4.0f, 6.0f, 6.0f, 4.0f) * factor;
                    shot.acceleration = D(-0.05f, -0.1f, -0.1f, -0.05f) * factor;
                    shot.limit = D(3.5f, 4.0f, 4.0f, 3.5f) * factor;
                    delayedShots.push_back(shot);
                }
            }
            ++volleyCounter;
        }
        if (ServeDelayedShots(44))
            PlaySound(Txt(txt::DelegatorVolleyCue));
        break;
    }
    }
}

void EnemyBossDelegator::WhipTimes(bool second, std::int32_t* first, std::int32_t* life, std::int32_t* launches,
                                   std::int32_t* interval, std::int32_t* length) {
    *first = second ? 30 : 60;
    *life = D(120, 105, 80, 80);
    *launches = second ? D(4, 6, 8, 10) : D(8, 8, 14, 16);
    *interval = second ? D(8, 6, 5, 4) : D(100, 80, 60, 40);
    *length = *first + *life + *interval * *launches;
}

void EnemyBossDelegator::WhipState(bool second) {
    const std::int32_t f = stateFrames;
    std::int32_t first = 0, life = 0, launches = 0, interval = 0, length = 0;
    WhipTimes(second, &first, &life, &launches, &interval, &length);
    if (second && enemykind::Difficulty() >= 2 && (f == 12 || f == 24)) {
        const bool hardest = enemykind::Difficulty() == 3;
        for (std::int32_t i = 0; i < (hardest ? 10 : 5); ++i) {
            const float angle = gGameRandom.NextFloat(-1.0f, 1.0f) * (hardest ? 0.01f : 0.004f);
            const float speed = hardest ? gGameRandom.NextFloat(7.5f, 10.0f) : gGameRandom.NextFloat(7.0f, 9.0f);
            FireBulletFromPart(Txt(txt::DelegatorCore), 42, 0, 1.0f, angle, speed, 0.0f, 0.0f);
        }
        PlaySound(Txt(txt::DelegatorBurstCue));
    }
    if (f == 1)
        WhipPath(second);
    if (f >= length) {
        // From a repeatCounter of 0 the second attack enters state 3 again three times; its fourth
        // end goes to the hub. The reset there gives the next run its full number of repeats.
        if (second && repeatCounter < 3) {
            ++repeatCounter;
            SetState(3);
        } else {
            repeatCounter = 0;
            StopAttachedAttacks();
            SetState(1);
        }
        return;
    }
    const std::int32_t w = f - first;
    // Must come before the modulo: in the second attack on difficulty 0, w = -24 divides evenly by
    // 8 and its quotient -3 is below launches, so a whip would start too early.
    if (w < 0)
        return;
    // The last whip has time to finish: on difficulty 0 the first attack launches at w = 0 to 700
    // and ends at w = 920, when that whip is 220 frames old against a life of 120.
    if (w % interval == 0 && w / interval < launches)
        LaunchWhip(second, w, w / interval);
    ServeWhips(second, w);
}

void EnemyBossDelegator::WhipPath(bool second) {
    std::int32_t first = 0, life = 0, launches = 0, interval = 0, length = 0;
    WhipTimes(second, &first, &life, &launches, &interval, &length);
    const float f0 = static_cast<float>(first);
    const float z = static_cast<float>(length);
    const float py = enemykind::PlayerY();
    const bool below = py > 240.0f;
    const plat::Quat r = rotation_;
    body.Clear();
    body.AddPositionTangentKey(0.0f, trackPosition, trackVelocity);
    if (!second) {
        body.AddPositionTangentKey(f0, {500.0f, below ? 120.0f : 360.0f, 0.0f}, kStill);
        body.AddPositionTangentKey(z, {540.0f, below ? 360.0f : 120.0f, 0.0f}, kStill);
        return;
    }
    body.AddRotationKey(0.0f, r);
    const float y0 = enemykind::Difficulty() >= 2 ? py : (py + 240.0f) / 2.0f;
    const float dy = D(45.0f, 45.0f, 67.5f, 90.0f);
    const std::int32_t variant = gGameRandom.NextUpTo(2);
    if (variant == 2) {
        if (below) {
            body.AddPositionTangentKey(f0, {500.0f, y0 + dy, 0.0f}, kStill);
            body.AddPositionKey(60.0f, {580.0f, py - dy, 0.0f});
            body.AddPositionTangentKey(z, {580.0f, y0 - dy, 0.0f}, kStill);
        } else {
            body.AddPositionTangentKey(f0, {500.0f, y0 - dy, 0.0f}, kStill);
            body.AddPositionKey(60.0f, {580.0f, y0 + dy, 0.0f});
            body.AddPositionTangentKey(z, {580.0f, y0 + dy, 0.0f}, kStill);
        }
    } else if (variant == 1) {
        body.AddPositionTangentKey(f0, {500.0f, y0, 0.0f}, kStill);
        body.AddPositionKey(60.0f, {500.0f, y0, 0.0f});
        body.AddPositionTangentKey(z, {580.0f, below ? y0 - dy : y0 + dy, 0.0f}, kStill);
    } else {
        const float y1 = below ? y0 - 2.0f * dy : y0 + 2.0f * dy;
        body.AddPositionTangentKey(f0, {580.0f, y1, 0.0f}, kStill);
        body.AddPositionKey(60.0f, {580.0f, y1, 0.0f});
        body.AddPositionTangentKey(z, {500.0f, y0, 0.0f}, kStill);
    }
    // A scratch track serves as an easing curve, with the roll angle held in x. Its samples from
    // frame 30 to 90 become rotation keys, each built on the starting rotation r and not on the
    // key before it.
    MotionTrack roll;
    roll.AddPositionTangentKeyAt(0.0f, kStill, kStill);
    roll.AddPositionKeyAt(30.0f, {kPi / 4.0f, 0.0f, 0.0f});
    roll.AddPositionTangentKeyAt(60.0f, {kPi / 2.0f, 0.0f, 0.0f}, kStill);
    for (int i = 0; i <= 16; ++i) {
        const float t = 30.0f + 3.75f * static_cast<float>(i);
        const float angle = roll.GetPositionAt(t).x;
        body.AddRotationKey(t, plat::quat_multiply(r, MakeRotationYawPitchRoll(0.0f, 0.0f, angle)));
    }
}

void EnemyBossDelegator::LaunchWhip(bool second, std::int32_t w, std::int32_t q) {
    // Stretches the key times: at 1.4 the key for 20 falls on frame 28. It must not drop below 1,
    // because ServeWhips reads the whip at time 1200 and the last key stands at 1200 * k.
    const float k = D(1.4f, 1.15f, 1.0f, 1.0f);
    const float side = q % 2 == 0 ? 1.0f : -1.0f;
    // Aims from where the body track will be some frames ahead, since the boss keeps moving while
    // the whip unfolds.
    const plat::Vec3 ahead = body.GetPositionAfter(second ? 15.0f : 60.0f);
    const float psi = kPi * DirectionTo(ahead.x, ahead.y, enemykind::PlayerX(), enemykind::PlayerY());
    const auto turned = [psi](float x, float y) { return RotateVec2(Local(x, y), psi); };
    DelegatorWhipRecord record;
    record.launchOffset = w;
    record.whip.AddPositionTangentKeyAt(0.0f, turned(-50.0f, 0.0f), turned(-0.1f, -0.1f * side));
    const std::pair<float, plat::Vec3> whipKeys[] = {{20.0f, Local(50.0f, 150.0f)},  {30.0f, Local(100.0f, 125.0f)},
                                                     {40.0f, Local(0.0f, 75.0f)},    {50.0f, Local(-300.0f, 20.0f)},
                                                     {60.0f, Local(-600.0f, -20.0f)}};
    for (const auto& [t, at] : whipKeys)
        record.whip.AddPositionKeyAt(t * k, turned(at.x, at.y * side));
    record.whip.AddPositionTangentKeyAt(1200.0f * k, turned(-1000.0f, 0.0f), turned(-10.0f, 0.0f));
    record.lag.AddPositionTangentKeyAt(0.0f, turned(-25.0f, 0.0f), turned(-0.1f, -0.1f * side));
    const std::pair<float, plat::Vec3> lagKeys[] = {{20.0f, Local(75.0f, 40.0f)},
                                                    {30.0f, Local(0.0f, 20.0f)},
                                                    {40.0f, Local(-100.0f, 30.0f)},
                                                    {50.0f, Local(-150.0f, 10.0f)}};
    for (const auto& [t, at] : lagKeys)
        record.lag.AddPositionKeyAt(t * k, turned(at.x, at.y * side));
    record.lag.AddPositionTangentKeyAt(60.0f * k, turned(-300.0f, 0.0f), turned(-10.0f, 0.0f));
    TrackLaserParams params = LaserParams(false, true, static_cast<float>(D(120, 105, 80, 80)), 1.0f, 16, 10.5f,
                                          1.0f, 25, second ? 5 : 25);
    params.track = record.whip;
    TrackLaser* laser = TrackLaser::Create(params);
    if (laser == nullptr)
        return;
    AddChild(laser);
    record.laser = laser;
    whips.push_back(std::move(record));
    PlaySound(Txt(txt::DelegatorWhipCue));
}

void EnemyBossDelegator::ServeWhips(bool second, std::int32_t w) {
    const std::int32_t life = D(120, 105, 80, 80);
    for (auto it = whips.begin(); it != whips.end();) {
        TrackLaser* laser = it->laser.Get();
        if (laser == nullptr) {
            it = whips.erase(it);
            continue;
        }
        const std::int32_t age = w - it->launchOffset;
        // Age 0 is the launch frame; rebuilding then would put three keys at time 0.
        if (age > 0 && age < life) {
            const float a = static_cast<float>(age);
            TrackLaserParams params = LaserParams(false, true, static_cast<float>(life), static_cast<float>(w), 16,
                                                  10.5f, 1.0f, 25, second ? 8 : 10);
            // Keys are relative to the boss, because the laser is anchored to its node. The root
            // stays at the origin, the middle comes from lag and the head from whip, both read at
            // the current age: at age 40 the keys at 20 and 40 hold the two tracks' places at 40.
            params.track.AddPositionTangentKeyAt(0.0f, kStill, it->whip.GetVelocityAt(0.0f));
            params.track.AddPositionKeyAt(a / 2.0f, it->lag.GetPositionAt(a));
            params.track.AddPositionKeyAt(a, it->whip.GetPositionAt(a));
            params.track.AddPositionTangentKeyAt(1200.0f, it->whip.GetPositionAt(1200.0f),
                                                 it->whip.GetVelocityAt(1200.0f));
            laser->SetParams(params);
        }
        if (laser->GetState() == TrackLaser::kFinished) {
            laser->SetDead();
            it = whips.erase(it);
            continue;
        }
        if (age > life)
            laser->Vanish();
        ++it;
    }
}
