// The column barrage with energy orbs, the laser sweep, the splitting seeds and the arm volleys
// with the counter-beam.
#include "Game/Character/Enemy/Delegator/EnemyBossDelegator.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/ChargeShot.h"
#include "Game/Character/ChargeWeapon.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/EnergyOrb.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Runs the special attacks, each of which lays its body path on frame 1 and returns to the hub
// with SetState(1). Columns queues delayed shots and calls Orb for extra orbs, Sweep puts out
// mirrored lasers whose tracks are fixed at launch, SeedsState moves points that fire and
// multiply, and ArmVolleys fires from the body's parts while CounterBeam answers the player's
// charge. In Orb and the arm volleys, DamageShare() and hubVisits raise the pressure by shortening
// waits or adding shots.
constexpr float kPi = std::numbers::pi_v<float>;
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};

using enemykind::D;

} // namespace

void EnemyBossDelegator::Columns() {
    const std::int32_t span = D(800, 805, 940, 1000);
    if (stateFrames == 1) {
        orbDelay = 0;
        volleyCounter = 0;
        // Shots still queued by the hub must go, or they would be fired here as type 42.
        delayedShots.clear();
        RestartPath();
        body.AddPositionTangentKey(120.0f, {580.0f, 240.0f, 0.0f}, kStill);
        body.AddPositionTangentKey(600.0f, {500.0f, 240.0f, 0.0f}, kStill);
        return;
    }
    // The hand-over frame still fires and serves, with the state frame then 0.
    if (stateFrames == span)
        SetState(1);
    // On the hand-over frame the count is 0, which divides evenly, so one more batch is queued and
    // its later shots stay in the queue.
    if (stateFrames % D(10, 6, 4, 3) == 0) {
        const float n = static_cast<float>(volleyCounter);
        const float turn = n * D(0.25f, 0.2f, 0.05f, 0.02f);
        const std::int32_t count = D(2, 3, 2, 2);
        const float reach = D(90.0f, 60.0f, 60.0f, 50.0f);
        const std::int32_t step = D(10, 8, 4, 3);
        const bool easiest = enemykind::Difficulty() == 0;
        const float speed = easiest ? 4.0f : 6.0f;
        const float limit = easiest ? 3.0f : 2.0f;
        const float toPlayer = ToPlayer();
        // The height wraps after eight volleys: 0, 60 and so on to 420, then 0 again. The second
        // column mirrors it from 480 downwards and turns the other way.
        const float down = std::fmod(60.0f * n, 480.0f);
        const struct {
            float y;
            float angle;
        } columns[2] = {{down, toPlayer - 0.5f + turn}, {480.0f - down, toPlayer + 0.5f - turn}};
        for (const auto& column : columns)
            for (std::int32_t j = 0; j < count; ++j) {
                const float factor = reach / (reach - static_cast<float>(j * step));
                DelegatorDelayedShot shot;
                shot.x = trackPosition.x;
                shot.y = column.y;
                shot.angle = column.angle;
                shot.delay = j * step;
                shot.speed = speed * factor;
                shot.acceleration = -0.1f * factor;
                shot.limit = limit * factor;
                delayedShots.push_back(shot);
            }
        ++volleyCounter;
    }
    const float h = DamageShare();
    // Orb itself counts orbDelay down, so the wait stands still while none of these conditions
    // holds. hubVisits is already 1 in the first attack, so the last test first passes in the
    // second.
    if (h > 0.25f || stateFrames > span / 2 || hubVisits > 1)
        Orb();
    if (ServeDelayedShots(42))
        PlaySound(Txt(txt::DelegatorBurstCue));
}

// A call either counts orbDelay down or launches, so after a wait of 60 the next orb comes on the
// 61st call. Difficulty 0 gets none.
void EnemyBossDelegator::Orb() {
    const std::int32_t wait = D(999, 90, 60, 50);
    if (orbDelay > 0 || enemykind::Difficulty() < 1) {
        --orbDelay;
        return;
    }
    EnergyOrbParams params;
    params.sourceNode = FindPart(Txt(txt::DelegatorCore));
    params.duration = D(900, 900, 1200, 1800);
    params.growFrames = 30;
    params.radius = D(40.0f, 40.0f, 55.0f, 70.0f);
    params.travelAngle = ToPlayer();
    params.startSpeed = 0.0f;
    params.acceleration = 0.1f;
    params.speedLimit = D(4.0f, 4.0f, 4.5f, 4.0f);
    if (EnergyOrb* orb = EnergyOrb::Create(params)) {
        AddChild(orb);
        PlaySound(Txt(txt::DelegatorOrbCue));
    }
    const float h = DamageShare();
    // The wait is set even when no orb could be made, so a failure is not retried on the next
    // frame. On difficulty 2 it is 30, 45 or 60; the cast drops fractions, so 67.5 becomes 67.
    if (h > 0.75f || hubVisits > 3)
        orbDelay = static_cast<std::int32_t>(static_cast<float>(wait) * 0.5f);
    else if (h > 0.5f || hubVisits > 2)
        orbDelay = static_cast<std::int32_t>(static_cast<float>(wait) * 0.75f);
    else
        orbDelay = wait;
}

void EnemyBossDelegator::Sweep() {
    if (stateFrames == 1) {
        RestartPath();
        const bool below = enemykind::PlayerY() > 240.0f;
        body.AddPositionTangentKey(30.0f, {480.0f, below ? 120.0f : 360.0f, 0.0f}, kStill);
        body.AddPositionTangentKey(930.0f, {400.0f, below ? 360.0f : 120.0f, 0.0f}, kStill);
        sweepAim = kPi * DirectionTo(trackPosition.x, trackPosition.y, enemykind::PlayerX(), enemykind::PlayerY());
    }
    if (stateFrames >= 930) {
        repeatCounter = 0;
        SetState(1);
        return;
    }
    const std::int32_t v = stateFrames - 30;
    if (v < 0 || v >= 800 || v % 3 != 0)
        return;
    // v / 3 is the number of the pair, 0 to 266. The offset from the aim taken on frame 1 starts
    // at 48 radians, falls by 0.32 a pair, passes zero at pair 150 and ends near -37.1.
    const float sweep = (1.0f - 2.0f * static_cast<float>(v / 3) / 300.0f) * 48.0f;
    const plat::Vec3 p = trackPosition;
    for (float s : {1.0f, -1.0f}) {
        const float beta = sweepAim + s * sweep;
        const auto turned = [beta](float x, float y) { return RotateVec2({x, y, 0.0f}, beta); };
        TrackLaserParams params = LaserParams(false, false, 250.0f, 15.0f, 6, 7.5f, 0.9f, 1, 30);
        params.track.AddPositionTangentKeyAt(0.0f, p, turned(-0.1f, -0.1f * s));
        // Key time, then x and y: the whip's points at four times its key times, so 20 becomes 80.
        // p is added because these lasers are not anchored and stay where they were fired.
        const float keys[5][3] = {{80, 50, 150}, {120, 100, 125}, {160, 0, 75}, {200, -300, 20}, {240, -600, -20}};
        for (const auto& key : keys)
            params.track.AddPositionKeyAt(key[0], p + turned(key[1], key[2] * s));
        params.track.AddPositionTangentKeyAt(4800.0f, p + turned(-1000.0f, 0.0f), turned(-5.0f, 0.0f));
        if (TrackLaser* laser = TrackLaser::Create(params))
            AddChild(laser);
    }
    PlaySound(Txt(txt::DelegatorWaveCue));
}

// Moves the seeds and lets those that are due fire a bullet and leave a child on the same course.
// A seed holds no link to its bullet: they share start, direction, acceleration and limit, so a
// change to one must be made to the other.
void EnemyBossDelegator::StepSeeds() {
    const bool hardest = enemykind::Difficulty() == 3;
    // Indexed by kind, difficulty and generation. With 999 a seed gets a single shot, since firing
    // stops at age 1000.
    static constexpr std::int32_t kIntervals[2][2][4] = {{{25, 35, 999, 60}, {20, 30, 100, 60}},
                                                         {{50, 70, 999, 60}, {45, 65, 100, 60}}};
    // Children wait here because adding to seeds inside the loop could reallocate it and leave the
    // iterator and the reference dangling. They take their first step on the next call.
    std::vector<DelegatorSeed> children;
    bool fired = false;
    for (auto it = seeds.begin(); it != seeds.end();) {
        DelegatorSeed& seed = *it;
        seed.Step();
        if (!seed.IsOnScreen() || seed.age >= 2000) {
            it = seeds.erase(it);
            continue;
        }
        const std::int32_t kindIndex = seed.kind == 2 ? 1 : 0;
        const std::int32_t interval =
            kIntervals[kindIndex][hardest ? 1 : 0][std::clamp(seed.generation, 0, 3)];
        if (seed.age % interval != 0 || seed.age >= 1000) {
            ++it;
            continue;
        }
        std::int32_t type = 10;
        float acceleration = hardest ? 0.01f : 0.02f;
        float limit = 2.0f;
        float angle = seed.branch;
        if (seed.generation == 0) {
            type = 21;
            acceleration = 0.03f;
            limit = hardest ? 2.75f : 3.0f;
        } else if (seed.generation == 1) {
            type = 22;
            limit = hardest ? 2.25f : 2.5f;
        }
        float spread = seed.spread;
        const bool odd = (seed.age / interval) % 2 == 1;
        if (seed.kind == 1) {
            if (seed.generation == 0) {
                type = odd ? 34 : 43;
                // A kind 1 seed launched along d has branch d - 0.5, so odd shots go to d + 0.5
                // and even ones to d - 0.5. Their children get branches d and d - 1.
                if (odd) {
                    angle += 1.0f;
                    spread = -spread;
                }
            } else if (seed.generation == 1) {
                type = seed.shotType == 34 ? 22 : (seed.shotType == 43 ? 21 : type);
            }
        } else {
            if (seed.generation == 0) {
                type = odd ? 34 : 43;
            } else if (seed.generation == 1) {
                // The type inherited from the parent picks the side: 34 fires along seedTurn and
                // 43 opposite to it, so these shots ignore branch.
                if (seed.shotType == 34) {
                    type = 22;
                    angle = seedTurn;
                } else if (seed.shotType == 43) {
                    type = 21;
                    angle = seedTurn + 1.0f;
                }
            } else if (seed.generation == 2) {
                type = seed.shotType;
            }
        }
        FireBullet(seed.x, seed.y, type, 1, -1.0f, angle, 0.0f, acceleration, limit, 100.0f);
        fired = true;
        // Ends the splitting at generation 1 for kind 1 and generation 2 for kind 2; otherwise the
        // seeds would keep multiplying.
        if (seed.generation < (seed.kind == 1 ? 1 : 2)) {
            DelegatorSeed child;
            child.x = seed.x;
            child.y = seed.y;
            child.direction = angle;
            child.spread = seed.spread;
            child.branch = spread + seed.branch;
            child.acceleration = acceleration;
            child.limit = limit;
            child.generation = seed.generation + 1;
            child.kind = seed.kind;
            child.shotType = type;
            children.push_back(child);
        }
        ++it;
    }
    seeds.insert(seeds.end(), children.begin(), children.end());
    if (fired)
        PlaySound(Txt(txt::DelegatorSeedShotCue));
}

void EnemyBossDelegator::LaunchSeed(std::int32_t kind, float direction, float spread, float branch,
                                    std::int32_t shotType) {
    const float limit = enemykind::Difficulty() == 3 ? 4.0f : 4.5f;
    DelegatorSeed seed;
    seed.kind = kind;
    seed.x = trackPosition.x;
    seed.y = trackPosition.y;
    seed.direction = direction;
    seed.spread = spread;
    seed.branch = branch;
    seed.acceleration = 0.05f;
    seed.limit = limit;
    seed.shotType = shotType;
    seeds.push_back(seed);
    FireBullet(trackPosition.x, trackPosition.y, 30, 1, -1.0f, direction, 0.0f, 0.05f, limit, 100.0f);
}

// seedClock is not reset on frame 1, so the attack spans visits. Kind 1 seeds are launched until v
// = 959, v = 960 returns to the hub, and the next visit goes on from 961, with kind 2 seeds after
// 1060.
void EnemyBossDelegator::SeedsState() {
    const bool hardest = enemykind::Difficulty() == 3;
    StepSeeds();
    if (stateFrames == 1) {
        seedTurn = 0.0f;
        seeds.clear();
        RestartPath();
        body.AddPositionKey(120.0f, {600.0f, 240.0f, 0.0f});
        const float step = hardest ? 90.0f : 180.0f;
        const float reach = hardest ? 15.0f : 0.0f;
        for (int k = 0; k < 100; ++k) {
            const float r1 = gGameRandom.NextFloat(-1.0f, 1.0f);
            const float r2 = gGameRandom.NextFloat(-1.0f, 1.0f);
            body.AddPositionKey(120.0f + static_cast<float>(k) * step, {600.0f + reach * r2, 240.0f + reach * r1, 0.0f});
        }
        body.AddPositionTangentKey(120.0f + 100.0f * step, {600.0f, 240.0f, 0.0f}, kStill);
    }
    ++seedClock;
    // Picks the sense in which seedTurn follows the player: 0.1 to the plus side gives u = 0.6 and
    // adds rate, 0.1 to the minus side gives 0.4 and subtracts it. With no dead band it keeps
    // moving even on target.
    const float u = std::fabs(std::fmod(ToPlayer() - seedTurn + 0.5f, 2.0f));
    const float rate = hardest ? 0.005f : 0.004f;
    seedTurn += u > 0.5f ? rate : -rate;
    if (seedClock <= 120)
        return;
    const std::int32_t v = seedClock - 60;
    if (v >= 0 && v <= 959) {
        if (seedClock % (hardest ? 90 : 80) == 0) {
            const float direction = ToPlayer();
            LaunchSeed(1, direction, -0.5f, direction - 0.5f, 22);
            PlaySound(Txt(txt::DelegatorSeedLaunchCue));
        }
    } else if (v == 960) {
        seeds.clear();
        SetState(1);
    } else if (v > 1060 && seedClock % (hardest ? 12 : 13) == 0) {
        const float fv = static_cast<float>(v);
        // The fan breathes faster on the hardest difficulty.
        const float w = (std::sin(fv * (hardest ? 0.2f : 0.1f)) + 1.0f) * 0.25f;
        // The two seeds leave in opposite directions, which turn by 0.13 half-turns between
        // launches (0.12 on difficulty 3). w lies between 0 and 0.5 and is applied with opposite
        // signs.
        const float first = 0.5f + 0.01f * fv;
        const float second = 0.01f * fv - 0.5f;
        LaunchSeed(2, first, -w, first - w, 22);
        LaunchSeed(2, second, w, second + w, 21);
        PlaySound(Txt(txt::DelegatorSeedLaunchCue));
    }
}

void EnemyBossDelegator::ArmVolleys() {
    if (stateFrames == 1) {
        RestartPath();
        body.AddPositionTangentKey(30.0f, {580.0f, 240.0f, 0.0f}, kStill);
        body.AddPositionTangentKey(900.0f, {500.0f, 240.0f, 0.0f}, kStill);
        const plat::Quat r = rotation_;
        // RestartPath clears position keys but not rotation keys, so those go here, after r has
        // been read as the base of the new roll.
        body.ClearRotationKeys();
        body.AddRotationKey(0.0f, r);
        const float phase = gGameRandom.NextFloat(0.0f, kPi / 6.0f);
        const std::int32_t start = D(100, 80, 80, 70);
        const float omega = D(0.01f, 0.015f, 0.03f, 0.05f);
        const float size = D(0.7f, 0.8f, 0.8f, 1.0f);
        const auto roll = [&](float t, float u) {
            body.AddRotationKey(t, plat::quat_multiply(
                                       r, MakeRotationYawPitchRoll(0.0f, 0.0f, std::sin(u * omega + phase) * size * kPi)));
        };
        // Keys 10 frames apart trace a sine. From 450 on, u is 900 - t, which joins at 450 and
        // replays the curve backwards: t = 460 uses u = 440.
        for (std::int32_t t = start; t < 450; t += 10)
            roll(static_cast<float>(t), static_cast<float>(t));
        // The roll runs back.
        for (std::int32_t t = 450; t < 1350; t += 10)
            roll(static_cast<float>(t), static_cast<float>(900 - t));
        return;
    }
    // The beam has to be told to vanish here, because CounterBeam, which would stop it, is no
    // longer called once the state changes.
    if (stateFrames == 900) {
        if (SparkBeam* b = beam.Get())
            b->Vanish();
        SetState(1);
        return;
    }
    if (stateFrames <= D(100, 80, 80, 70))
        return;
    ArmVolleyStep();
    CounterBeam();
}

void EnemyBossDelegator::ArmVolleyStep() {
    if (stateFrames % D(30, 20, 10, 7) != 0)
        return;
    // The larger of the two counts: a DamageShare() of 0.4 gives 1 and 0.7 gives 2, while a
    // hubVisits of 3 gives 2 whatever the damage. The six parts fire 12, 18 or 24 bullets
    // accordingly.
    const std::int32_t l = std::max(static_cast<std::int32_t>(3.0f * DamageShare()), hubVisits - 1);
    const std::string core = Txt(txt::DelegatorCore);
    static constexpr TextId kParts[6] = {txt::DelegatorArm3,    txt::DelegatorArm2,    txt::DelegatorArm1,
                                         txt::DelegatorArmTip3, txt::DelegatorArmTip2, txt::DelegatorArmTip1};
    for (TextId id : kParts) {
        const std::string part = Txt(id);
        const float d = DirectionBetweenParts(core, part);
        if (l >= 2)
            FireBulletFromPart(part, 200, 0, -1.0f, d, D(2.0f, 2.0f, 3.0f, 3.0f), 0.0f, 0.0f);
        if (l >= 1)
            FireBulletFromPart(part, 22, 0, -1.0f, d, D(3.0f, 3.0f, 4.0f, 5.0f), 0.0f, 0.0f);
        FireBulletFromPart(part, 202, 0, -1.0f, d + 0.1f, D(2.0f, 2.0f, 3.0f, 3.0f), 0.0f, 0.0f);
        FireBulletFromPart(part, 202, 0, -1.0f, d - 0.1f, D(2.0f, 2.0f, 3.0f, 3.0f), 0.0f, 0.0f);
        PlaySound(Txt(txt::DelegatorArmCue));
    }
}

void EnemyBossDelegator::CounterBeam() {
    const Player* player = gGameSession != nullptr ? gGameSession->player : nullptr;
    const ChargeWeapon* weapon = player != nullptr ? player->Weapon() : nullptr;
    if (weapon == nullptr)
        return;
    const float charge = weapon->GetChargeLevel();
    const std::string core = Txt(txt::DelegatorCore);
    plat::Vec3 from = position;
    GetPartPositionVec(core, &from);
    // Without a charge shot the beam follows the player.
    const ChargeShot* shot = weapon->GetShot();
    const float targetX = shot != nullptr ? shot->GetX() : enemykind::PlayerX();
    const float targetY = shot != nullptr ? shot->GetY() : enemykind::PlayerY();
    const float aim = DirectionTo(from.x, from.y, targetX, targetY);
    if (SparkBeam* b = beam.Get()) {
        const std::int32_t s = b->GetState();
        if (s <= SparkBeam::kFiring) {
            if (s == SparkBeam::kReady) {
                PlaySound(Txt(txt::DelegatorBeamFireCue));
                b->Fire();
            }
            // Stopping needs a charge below 0.2 and starting one above it, so at exactly 0.2 a
            // running beam goes on but no new one starts.
            if (charge < 0.2f)
                b->Stop();
            // Stopped after so many frames of firing, not after so many wraps of its texture: a
            // beam wraps a few times a second only once its head is past the screen, so a wrap
            // count of 300 or 180 would never be reached within the attack and the beam would last
            // as long as the charge does.
            else if (b->GetFiringFrames() > D(300, 180, 120, 90))
                b->Stop();
            else
                b->SetAngle(aim);
            return;
        }
        // A beam past firing but not yet finished blocks a new one. Once finished it is released
        // and control falls through, so its successor can start on the same frame.
        if (s != SparkBeam::kFinished)
            return;
        b->SetDead();
        beam.Reset();
    }
    if (IsKilled() || charge <= 0.2f || enemykind::Difficulty() < 1)
        return;
    SparkBeamParams params;
    params.sourceNode = FindPart(core);
    params.angle = aim;
    params.growth = D(10.0f, 10.0f, 12.5f, 15.0f);
    params.appearFrames = D(75.0f, 75.0f, 40.0f, 30.0f);
    // If creation fails, beam stays empty and the next frame with enough charge tries again.
    if (SparkBeam* made = SparkBeam::Create(params)) {
        beam = made;
        PlaySound(Txt(txt::DelegatorBeamChargeCue));
        AddChild(made);
    }
}
