/*
 * Holds the per-frame work of the phases in which the boss is fought. The turning and spinning
 * phases watch the kill counters of the mounted units and end in Kill once a group is down. The
 * orb, beam and last-stand phases turn the boss's hit points into a share that sets how dense,
 * fast or large their attacks are. Timing comes mostly from remainders of the frames spent in the
 * phase, and the orb and beam phases share one routine for their lines of sprite shots. Where a
 * rig is there, each phase but the reinforcing one also steers its spin or roll.
 */
#include "Game/Character/Enemy/TwinUnits/EnemyBossTwinUnits.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/ChargeShot.h"
#include "Game/Character/ChargeWeapon.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Enemy/TwinUnits/TwinUnit.h"
#include "Game/Character/EnergyOrb.h"
#include "Game/Character/Player.h"
#include "Game/Character/SparkBeam.h"
#include "Game/GameSession.h"
#include "Game/StageTimeline.h"
#include "Game/TokenList.h"
#include "Visual/StageTimelineRig.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using enemykind::D;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

std::int32_t Count(TextId counter) {
    return enemykind::Counter(Txt(counter));
}

// A unit counts as lost once its own counter is anything but zero.
bool Lost(TextId format, std::int32_t n) {
    return enemykind::Counter(TwinCounter(format, n)) != 0;
}

} // namespace

// Works on six slots of 60 degrees. Each slot s from 0 to 5 holds B unit s + 1, and the even ones
// also A unit s / 2 + 1. At angle 0 with A1, B1 and B2 lost, slots 0 and 1 are passed over and
// slot 2 still has B3, so the result is 3.
std::int32_t EnemyBossTwinUnits::PositionWorthTurning(float angle) {
    const auto n = static_cast<std::int32_t>((angle + 0.01f) * 3.0f / kPi);
    for (std::int32_t j = 1; j <= 5; ++j) {
        // The remainder keeps the sign of a negative slot number; the counters it then names are
        // never written, so such a slot reads as holding a live unit.
        const std::int32_t s = (j - 1 - n) % 6;
        const bool bAlive = !Lost(txt::TwinUnitBLostFormat, s + 1);
        const bool worth = s % 2 == 0 ? !Lost(txt::TwinUnitALostFormat, s / 2 + 1) || bAlive : bAlive;
        if (worth)
            return j;
    }
    return 0;
}

// Turns the rig in moves of whole slots with a rest after each. A move takes 240, 200, 165 or 135
// frames by difficulty and a new one starts every 300, 250, 205 or 165, which leaves 60, 50, 40 or
// 30 frames standing still. The move has to stay shorter than the interval.
void EnemyBossTwinUnits::UpdateTurnPhase(const TimelineRig& timeline) {
    const std::int32_t f = stateFrames;
    const auto now = static_cast<float>(frame);
    turnTrack.SetTime(now);
    if (timeline && f % D(300, 250, 205, 165) == 1) {
        const float a = timeline.rig->GetOrbitAngle();
        // The rig follows only the track's speed, so its angle can drift from the track's.
        // Starting each move from the real angle keeps such errors from adding up, and with no
        // position worth turning to this key alone holds the rig still.
        turnTrack.AddPositionTangentKeyAt(now, {a, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
        if (const std::int32_t j = PositionWorthTurning(a)) {
            const auto moveTime = static_cast<float>(D(240, 200, 165, 135));
            turnTrack.AddPositionTangentKeyAt(now + moveTime, {a - static_cast<float>(j) * kPi / 3.0f, 0.0f, 0.0f},
                                              {0.0f, 0.0f, 0.0f});
        }
    }
    if (timeline)
        timeline.rig->SetSpinTarget(turnTrack.GetVelocity().x, 0.0f);
    if (f == 100) {
        for (std::int32_t i = D(0, 0, 1, 2); i > 0; --i)
            SpawnNoArgs(Txt(txt::KindFighter), Txt(txt::UnnamedInstance));
    }
    // All three A units and six B units of the first group are down. Kill leads through OnKilled
    // to phase 4, so it comes last.
    if (Count(txt::TwinUnitA) == 3 && Count(txt::TwinUnitB) == 6) {
        SetCounter(Txt(txt::TwinFirstFormDown), 1);
        if (timeline)
            timeline.rig->RestoreSpin(120.0f);
        Kill();
    }
}

// Brings in the second group once, on one exact frame, while 410 frames of the phase are left. The
// rig's unit parts are switched off just before the real units take the mounts.
void EnemyBossTwinUnits::UpdateReinforcePhase(const TimelineRig& timeline) {
    if (stateFrames != 1090)
        return;
    if (timeline)
        timeline.rig->ShowUnitParts(false, false);
    SpawnUnits(false);
}

void EnemyBossTwinUnits::UpdateSpinPhase(const TimelineRig& timeline) {
    const std::int32_t f = stateFrames;
    const std::int32_t difficulty = enemykind::Difficulty();
    if (f == 15) {
        // Releases the second group, which has been mounted since the phase before.
        SetCounter(Txt(txt::TwinGroup2Go), 1);
        SetHitShapes(3);
        SetProperty(Txt(txt::EnemyPropertyCountdown), "3600");
        enemykind::SetHitPointsProperty(*this, 12000);
    }
    // Every 240 frames the spin target moves one step further from the rig's home speed. On
    // difficulty 3 the third step, at frame 720, adds -0.00225 before the sign for a reversed spin
    // is applied.
    if (timeline && f % 240 == 0) {
        StageTimelineRig& rig = *timeline.rig;
        const float g = Count(txt::TwinSpinReversed) == 1 ? -1.0f : 1.0f;
        const float t = g * (static_cast<float>(f / 240) * D(-0.0004f, -0.0005f, -0.0006f, -0.00075f) + rig.GetSpinHome());
        // Only a larger target is taken, so that a rig already sped up by other means is not
        // slowed down again.
        if (std::fabs(rig.GetSpinTarget()) < std::fabs(t))
            rig.SetSpinTarget(t, 120.0f);
    }
    if (timeline && (difficulty == 1 || difficulty == 3))
        TurnHub(timeline, std::min(static_cast<float>(f) / 240.0f, 1.0f));
    if (f >= 16 && difficulty != 0) {
        const std::int32_t aKills = Count(txt::TwinUnitA);
        // The A kills still include the three of the first group. The limit thus starts at 5 on
        // all three difficulties and grows with each A unit shot down: by 1 to 8 on difficulty 1,
        // by 2 to 11 above it.
        const std::int32_t limit = difficulty == 1 ? aKills + 2 : 2 * aKills - 1;
        const std::string sent = Txt(txt::TwinSnipersSent);
        // The first sniper comes at frame 30. When the limit is reached the later turns pass
        // without one until another A unit falls.
        if (f % D(9999, 600, 360, 240) == 30 && GetCounter(sent) < limit) {
            PlaySound(Txt(txt::CueSniper));
            SpawnNoArgs(Txt(txt::KindSniper), Txt(txt::UnnamedInstance));
            SetCounter(sent, GetCounter(sent) + 1);
        }
    }
    if (Count(txt::TwinUnitA) == 6 && Count(txt::TwinUnitB) == 12) {
        // The second form down: the snipers its phase sends stop coming.
        SetCounter(Txt(txt::SniperStop), 1);
        Kill();
    }
}

// Turns the share of hit points into one line of shots: the lower v, the closer the shots, the
// sooner the next line and the higher the levels. On difficulty 2 with v = 0.5 the spacing is
// 17.5, the delay 40 and the count 13, and both level bounds are 3.
EnemyBossTwinUnits::ShotLine EnemyBossTwinUnits::OrbPhaseLine(float v, std::int32_t volleyCounter) {
    // Damage in one frame can take the share far below the phase's end: below 0 the spacing would
    // reach zero (a division by it) or turn negative.
    const float w = std::max(v, 0.0f);
    const bool easy = enemykind::Difficulty() <= 1;
    ShotLine line;
    line.spacing = easy ? 20.0f + 20.0f * w : 10.0f + 15.0f * w;
    line.nextDelay = static_cast<std::int32_t>(easy ? 30.0f + 50.0f * w : 20.0f + 40.0f * w);
    std::int32_t lo = 3;
    std::int32_t hi = 3;
    if (w > 0.8f)
        lo = hi = 1;
    else if (w > 0.6f)
        lo = 1, hi = 2;
    else if (w > 0.4f)
        lo = hi = 2;
    else if (w > 0.2f)
        lo = 2, hi = 3;
    // Moves the bounds down by one on difficulty 0 and up by one or two on 2 and 3. The clamp
    // catches the ends: 1 - 1 stays 1 and 3 + 2 becomes 4.
    const std::int32_t shift = enemykind::Difficulty() - 1;
    line.lowLevel = std::clamp(lo + shift, 1, 4);
    line.highLevel = std::clamp(hi + shift, 1, 4);
    // Keeps the line within a length of 240 whatever the spacing, from 6 shots at 40 apart to 24
    // at 10.
    line.count = static_cast<std::int32_t>(240.0f / line.spacing);
    // Shifts the line by less than one gap, so that the holes are not in the same place each time.
    // With a spacing of 17.5 the counter values 13 and 26 give 13 and 9.
    line.offset = volleyCounter % static_cast<std::int32_t>(line.spacing);
    return line;
}

// Directions are in half-turns, hence the factor of pi. The vector points against the measured
// direction: 0 gives (-1, 0) and 0.5 gives (0, -1).
plat::Vec3 EnemyBossTwinUnits::FacingVector(float* facing) {
    *facing = DirectionBetweenParts(Txt(txt::CoreAxisFrom), Txt(txt::CoreAxisTo));
    return {-std::cos(kPi * *facing), -std::sin(kPi * *facing), 0.0f};
}

// When this returns false the position must not be used.
bool EnemyBossTwinUnits::SideNode(std::int32_t side, plat::Vec3* at) {
    return GetPartPositionVec(TwinCounter(txt::SideNodeBFormat, side), at);
}

// Lays count shots outwards from a side's node, side 1 along the given vector and side 2 against
// it. With offset 9 and spacing 17.5 they stand at 9, 26.5 and 44 from the node and so on. Without
// the node there is neither shot nor sound.
void EnemyBossTwinUnits::SpawnSpriteShotLine(std::int32_t side, const plat::Vec3& along, float spacing,
                                             std::int32_t count, float offset, float direction, float speed,
                                             std::int32_t level, const ShotLine& line) {
    plat::Vec3 p;
    if (!SideNode(side, &p))
        return;
    const plat::Vec3 step = side == 1 ? along : along * -1.0f;
    const std::string kind = Txt(txt::KindSpriteShot);
    for (std::int32_t k = 0; k < count; ++k) {
        const plat::Vec3 at = p + step * (offset + static_cast<float>(k) * spacing);
        TokenList tokens;
        // The order of the tokens is what the shot is built from, and the position loses its
        // fraction here.
        tokens.AddInt(static_cast<std::int32_t>(at.x))
            .AddInt(static_cast<std::int32_t>(at.y))
            .AddInt(0)
            .AddFloat(direction)
            .AddFloat(speed)
            .AddInt(0)
            .AddInt(0)
            .AddInt(level != 0 ? level : gGameRandom.NextInt(line.lowLevel, line.highLevel));
        Spawn(kind, kind, tokens);
    }
    PlaySound(Txt(txt::CueShotLine));
}

void EnemyBossTwinUnits::FireOrb(float v) {
    // The same values as the threshold in UpdateOrbPhase, so q - v is above zero whenever an orb
    // is fired. Change both together, or a radius could fall below b.
    const float q = D(0.25f, 0.6f, 1.0f, 1.0f);
    const float b = D(60.0f, 55.0f, 60.0f, 65.0f);
    const float m = D(60.0f, 90.0f, 105.0f, 120.0f);
    EnergyOrbParams params;
    params.sourceNode = FindPart(Txt(txt::BlastLineStart));
    params.duration = 9999;
    params.growFrames = 60;
    // Grows from b at the threshold to m once v is 0.5 below it. On difficulty 1 an orb has 55 at
    // v = 0.6, 72.5 at 0.35 and 90 from 0.1 down. On difficulty 0 both bounds are 60 and the size
    // never changes.
    params.radius = std::min(b + 2.0f * (m - b) * (q - v), m);
    params.acceleration = D(0.2f, 0.2f, 0.3f, 0.2f);
    params.speedLimit = D(8.0f, 10.0f, 12.0f, 5.0f);
    // The slowest orbs, on the hardest difficulty, come at the player. The direction goes to the
    // travel angle, which is what it is: the field after the speed limit is the billboard size,
    // which an orb drawn as sprites never reads, so the direction there would change nothing.
    if (enemykind::Difficulty() == 3)
        params.travelAngle = DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY());
    params.ringFactor = 0.0012f;
    if (EnergyOrb* orb = EnergyOrb::Create(params))
        AddChild(orb);
    PlaySound(Txt(txt::CueOrb));
}

// Covers the upper half of the boss's hit points, so v runs from 1 at full to 0 at half. It ends
// below half or after 1800 frames, whichever comes first.
void EnemyBossTwinUnits::UpdateOrbPhase(const TimelineRig& timeline) {
    const std::int32_t f = stateFrames;
    const float h = static_cast<float>(hitPoints) / static_cast<float>(kOwnHitPoints);
    const float v = 2.0f * h - 1.0f;
    // Makes the first line come on the first frame, as the countdown drops below zero right after.
    if (f == 1)
        volleyCountdown = 0;
    // In terms of hit points, orbs begin below 62.5 percent on difficulty 0, below 80 percent on
    // 1, and with the first damage on 2 and 3.
    if (f % D(300, 180, 120, 120) == 1 && v < D(0.25f, 0.6f, 1.0f, 1.0f))
        FireOrb(v);
    float facing = 0.0f;
    const plat::Vec3 u = FacingVector(&facing);
    --volleyCountdown;
    if (volleyCountdown <= 0 && spriteShotEnable != 0) {
        const ShotLine line = OrbPhaseLine(v, volleyCounter);
        const float speed = enemykind::Difficulty() <= 1 ? 2.5f : 3.2f;
        for (std::int32_t side = 1; side <= 2; ++side)
            SpawnSpriteShotLine(side, u, line.spacing, line.count, static_cast<float>(line.offset), 0.0f, speed, 0,
                                line);
        // The larger step on the upper difficulties makes the line jump about instead of creeping
        // along by one.
        volleyCounter += enemykind::Difficulty() <= 1 ? 1 : 13;
        volleyDelay = volleyCountdown = line.nextDelay;
    }
    if (timeline)
        timeline.rig->SetRollSpeed(0.0f);
    if (h < 0.5f || f >= 1800)
        SetPhase(10);
}

// Adds a beam that answers the player's charging on difficulties 2 and 3, next to regular lines of
// shots. The phase has no end of its own: it lasts until the life is lost.
void EnemyBossTwinUnits::UpdateBeamPhase(const TimelineRig& timeline) {
    const std::int32_t f = stateFrames;
    const std::int32_t difficulty = enemykind::Difficulty();
    const float h = static_cast<float>(hitPoints) / static_cast<float>(kOwnHitPoints);
    float facing = 0.0f;
    const plat::Vec3 u = FacingVector(&facing);
    const Player* player = gGameSession != nullptr ? gGameSession->player : nullptr;
    const ChargeWeapon* weapon = player != nullptr ? player->Weapon() : nullptr;
    if (difficulty >= 2 && weapon != nullptr) {
        const float charge = weapon->GetChargeLevel();
        const std::string start = Txt(txt::BlastLineStart);
        const ChargeShot* shot = weapon->GetShot();
        // Without a charge shot the beam looks at the player.
        const float targetX = shot != nullptr ? shot->GetX() : enemykind::PlayerX();
        const float targetY = shot != nullptr ? shot->GetY() : enemykind::PlayerY();
        // One beam at a time: while one exists it is only fired, aimed or stopped. A new one can
        // start after Update has released the finished one.
        if (SparkBeam* b = beam.Get()) {
            if (b->GetState() == SparkBeam::kReady) {
                PlaySound(Txt(txt::CueBossBeamFire));
                b->Fire();
            }
            // Relies on the order of the beam's states: up to and including firing it can still be
            // turned or stopped. Letting the charge fall below 0.2 stops it.
            if (b->GetState() <= SparkBeam::kFiring) {
                if (charge < 0.2f)
                    b->Stop();
                else
                    b->SetAngle(DirectionFromPart(start, targetX, targetY));
            }
        } else if (f > 5 && killed == 0 && charge > 0.2f) {
            SparkBeamParams params;
            params.sourceNode = FindPart(start);
            params.angle = DirectionFromPart(start, targetX, targetY);
            params.appearFrames = 30.0f;
            if (SparkBeam* made = SparkBeam::Create(params)) {
                PlaySound(Txt(txt::CueBossBeamStart));
                AddChild(made);
                beam = made;
            }
        }
    }
    if (f % D(30, 30, 25, 20) == 5 && spriteShotEnable != 0) {
        // Only fills the parameter. The level passed is difficulty + 1, never 0, so no bounds are
        // read from it.
        const ShotLine none;
        for (std::int32_t side = 1; side <= 2; ++side)
            SpawnSpriteShotLine(side, u, D(40.0f, 40.0f, 50.0f, 40.0f), D(10, 10, 8, 10), 0.0f, facing - 0.5f,
                                difficulty <= 1 ? 2.5f : 3.2f, difficulty + 1, none);
    }
    if (timeline) {
        const float r = std::min(h, 0.5f);
        const float p = D(0.003f, 0.004f, 0.005f, 0.006f);
        const float q = D(0.001f, 0.002f, 0.002f, 0.003f);
        // Faster as hit points fall below half: q at half or more, p at zero. On difficulty 3 a
        // share of 0.25 gives 0.0045.
        timeline.rig->SetRollSpeed(p - 2.0f * (p - q) * r);
    }
}

// Takes whichever is further on, the time used or the damage done, ignores the first 30 percent
// and stretches the rest to 0 to 1. With 1800 frames left and a share of 0.8 the time counts, and
// (0.5 - 0.3) / 0.7 gives about 0.29. The 3600 must match the countdown set on entering phase 14.
float EnemyBossTwinUnits::StormIntensity(std::int32_t countdown, float hitPointShare) {
    const float pressed = std::max(1.0f - static_cast<float>(countdown) / 3600.0f, 1.0f - hitPointShare);
    return std::max(0.0f, pressed - 0.3f) / 0.7f;
}

// Runs two patterns side by side, a turning storm from the core and rows of bullets from the side
// nodes. The storm waits 600, 450, 180 or 60 frames by difficulty; the rows start at frame 10.
void EnemyBossTwinUnits::UpdateLastStand(const TimelineRig& timeline) {
    const std::int32_t f = stateFrames;
    const std::int32_t difficulty = enemykind::Difficulty();
    const float rho = static_cast<float>(hitPoints) / static_cast<float>(LastStandHitPoints());
    float facing = 0.0f;
    const plat::Vec3 u = FacingVector(&facing);
    const std::string start = Txt(txt::BlastLineStart);
    if (spriteShotEnable != 0 && f > D(600, 450, 180, 60) && f % D(10, 6, 4, 3) == 0) {
        const float i = StormIntensity(countdown, rho);
        const float u1 = gGameRandom.NextFloat(-1.0f, 1.0f);
        const float u2 = gGameRandom.NextFloat(-1.0f, 1.0f);
        const float u3 = gGameRandom.NextFloat(-1.0f, 1.0f);
        const float u4 = gGameRandom.NextFloat(0.0f, difficulty == 0 ? 0.04f : 0.05f);
        // At intensity 0 these three have fixed values, and the random spread around them widens
        // as i grows. The spread of a3 stays nil on difficulty 0.
        const float a1 = -3.0f + u1 * D(-2.5f, -2.0f, -2.0f, -2.0f) * i;
        const float a2 = D(4.0f, 3.5f, 3.0f, 3.0f) + u2 * D(1.0f, 1.5f, 2.0f, 2.5f) * i;
        const float a3 = D(0.3f, 0.2f, 0.2f, 0.2f) + u3 * D(0.0f, 0.1f, 0.15f, 0.2f) * i;
        const float w = D(0.005f, 0.01f, 0.008f, 0.006f) + D(0.003f, 0.01f, 0.004f, 0.003f) * i;
        // The frame number makes the angle turn from volley to volley. On difficulty 3 at
        // intensity 0 that is 3 * 0.006 = 0.018 half-turns, or about 3.2 degrees, plus the small
        // random part.
        const float angle = static_cast<float>(f) * w + u4;
        if (f % 3 == 0)
            PlaySound(Txt(txt::CueStorm));
        const std::int32_t type = difficulty <= 1 ? 33 : 353;
        const float g = D(0.0f, 0.04f, 0.06f, 0.08f);
        for (std::int32_t n = 0; n < D(1, 2, 3, 5); ++n) {
            // Starting speed and acceleration grow by the same factor, so the bullets of a volley
            // back away by different distances but turn round together. The final speed shrinks
            // instead: the fifth bullet on difficulty 3 has s = 2.2 and m = 0.68.
            const float s = 1.0f + 0.3f * static_cast<float>(n);
            const float m = 1.0f - g * static_cast<float>(n);
            // The speed starts negative: the bullets back away, stop, then fly along their angle.
            FireBulletFromPart(start, type, 1, -1.0f, angle, s * a1, s * a3, m * a2);
            // One whole unit is half a turn, so this bullet goes the opposite way.
            FireBulletFromPart(start, type, 1, -1.0f, angle + 1.0f, s * a1, s * a3, m * a2);
        }
    }
    if (spriteShotEnable != 0 && f % D(60, 80, 50, 30) == 10) {
        const std::int32_t count = D(8, 6, 12, 16);
        const float spacing = D(50.0f, 70.0f, 35.0f, 25.0f);
        for (std::int32_t side = 1; side <= 2; ++side) {
            PlaySound(Txt(txt::CueStorm2));
            plat::Vec3 p;
            if (!SideNode(side, &p))
                continue;
            const plat::Vec3 step = side == 1 ? u : u * -1.0f;
            for (std::int32_t k = 0; k < count; ++k) {
                const plat::Vec3 at = p + step * (static_cast<float>(k) * spacing);
                FireBullet(at.x, at.y, 228, 1, -1.0f, facing - 0.5f, 0.2f, 0.1f, D(2.0f, 2.0f, 1.8f, 1.5f), 150.0f);
            }
        }
    }
    if (timeline) {
        const float low = D(0.003f, 0.004f, 0.005f, 0.006f);
        const float high = D(0.008f, 0.008f, 0.006f, 0.006f);
        // Goes from low at full hit points to high at none, so 0.0055 at half on difficulty 0,
        // while on difficulty 3 both are equal and the roll is steady. Low is also the speed
        // UpdateBeamPhase approaches as its hit points run out.
        timeline.rig->SetRollSpeed(high - (high - low) * rho);
    }
}
