// Form 1: the appearance in the stage scene, then aimed fans, sprite-burst volleys, slow traps with
// pattern rings, and rows of stage-set units with pod rings.
#include "Game/Character/Enemy/ThreeForms/EnemyBossThreeForms.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/GameSession.h"
#include "Game/TokenList.h"
#include "Game/VisualLookup.h"
#include "Visual/VisualEffects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Runs the boss's first form as a state machine on state, timed by stateFrames. Stage counters
// release the entrance and the first attack; the shooting states 2, 5 and 8 then end on time or on
// hit points falling to 30000, 21000 and 10000, with banner and set-up states between them. States
// 11 to 13 repeat as a loop. counterA, counterB, interval and intervalCounter are reused with a
// different meaning in each phase, so the set-up states must load them before the next phase reads
// them.
constexpr float kPi = std::numbers::pi_v<float>;
// Longest run of a shooting phase. The progress formulas of the second and third phases spell out
// 1800.0f themselves, so a change here must be made there too.
constexpr std::int32_t kPhaseFrames = 1800;

std::int32_t Count(TextId counter) {
    return enemykind::Counter(Txt(counter));
}

// The level from K to J as the phase's progress I runs from 0 to 1.
std::int32_t Shrink(std::int32_t k, std::int32_t j, float i) {
    // The cast drops the fraction: from 8 to 3 at i = 0.5 gives 5.5 and so 5. i is not clamped, so
    // a value above 1 would go past j.
    return static_cast<std::int32_t>(static_cast<float>(k) + i * static_cast<float>(j - k));
}

} // namespace

// Takes the higher of two levels, one per eight shots and one per quarter of the hit points lost
// above 30000. With a maximum of 40000, 32500 hit points give level 3, as do 25 shots. The lower
// limit of 1 on the span prevents a division by zero.
std::int32_t EnemyBossThreeForms::FanLevel(std::int32_t shots, std::int32_t hitPoints, std::int32_t maxHitPoints) {
    const float span = static_cast<float>(std::max(maxHitPoints - 30000, 1));
    const auto byHitPoints =
        static_cast<std::int32_t>((1.0f - static_cast<float>(hitPoints - 30000) / span) * 4.0f);
    return std::max((shots - 1) / 8, byHitPoints);
}

// Sets the boss up for the fight and leaves state 0, so it runs once per entrance. The later
// thresholds of 30000, 21000 and 10000 are steps down from the 40000 set here.
void EnemyBossThreeForms::StartFormOne() {
    SetHitShape(0);
    enemykind::SetHitPointsProperty(*this, 40000);
    SetProperty(Txt(txt::EnemyPropertyCountdown), "7800");
    SetProperty(Txt(txt::CharacterPropertyScore), "20000");
    SetState(1);
    ShowOnBossGauge();
    ShowBossGauge(true);
    const auto now = static_cast<float>(frame);
    // Zero tangents at both keys make the 120-frame glide to home start and end at rest.
    track.AddPositionTangentKeyAt(now, position, {0.0f, 0.0f, 0.0f});
    track.AddPositionTangentKeyAt(now + 120.0f, home, {0.0f, 0.0f, 0.0f});
}

void EnemyBossThreeForms::UpdateFormOne() {
    const std::int32_t f = stateFrames;
    const std::int32_t hp = hitPoints;
    switch (state) {
    case 0: {
        if (entryNode != -1)
            CopyTransformFromNode(entryNode);
        auto* effects = FindVisualAs<VisualEffects>(txt::VisualNameEffects);
        // The flash counter is a one-time request from the stage: it is cleared once handled, even
        // when no effects object was found, so it does not fire again on the next frame.
        const std::int32_t flash = Count(txt::ThreeFormsFlash);
        if (flash == 1) {
            if (effects != nullptr)
                effects->ShowShell(nodeId, 3, 1.5f);
            SetCounter(Txt(txt::ThreeFormsFlash), 0);
        } else if (flash == 2) {
            if (effects != nullptr)
                effects->SetShellState(2);
            SetCounter(Txt(txt::ThreeFormsFlash), 0);
        }
        if (Count(txt::ThreeFormsStart) == 1)
            StartFormOne();
        break;
    }
    case 1:
        if (Count(txt::ThreeFormsAttack) == 1)
            SetState(2);
        break;
    case 2:
        FormOneFans(f);
        // The level is worked out after the fans have fired, so a change takes effect on the
        // following frame.
        counterB = FanLevel(counterA, hp, maxHitPoints);
        if (f == kPhaseFrames || hp <= 30000)
            SetState(3);
        break;
    case 3:
        if (f == 135)
            PhaseBanner(2);
        if (f == 180)
            SetState(4);
        break;
    case 4:
        // interval is the current gap between volleys and counterB the gap it is moving towards;
        // both start at the slowest pace.
        interval = counterB = ByDifficulty(8, 7, 4);
        // One short of the interval, so the first frame of the next phase fires at once.
        intervalCounter = interval - 1;
        SetState(5);
        counterA = 0;
        break;
    case 5:
        FormOneSecondPhase(f);
        break;
    case 6:
        if (f == 45)
            PhaseBanner(3);
        if (f == 90) {
            SetState(7);
            SelectScene(1, 0);
        }
        break;
    case 7:
        if (f == 1) {
            const std::int32_t n = ByDifficulty(8, 12, 16);
            for (std::int32_t i = 0; i < n; ++i) {
                std::int32_t x = 0;
                std::int32_t y = 0;
                // Draws again until the trap lies at least 80 from the boss. That circle covers
                // under a tenth of the 580 by 420 area, so retries are few.
                do {
                    x = gGameRandom.NextInt(30, 610);
                    y = gGameRandom.NextInt(30, 450);
                } while (std::hypot(static_cast<float>(x) - position.x, static_cast<float>(y) - position.y) < 80.0f);
                TokenList arguments;
                arguments.AddInt(0).AddInt(x).AddInt(y);
                Spawn(Txt(txt::KindSlowTrap), Txt(txt::MinionInstance), arguments);
            }
            PlaySound(Txt(txt::ThreeFormsSlowTrapCue));
        }
        // The third phase waits 90 frames after the traps are placed, then loads its own pacing
        // values.
        if (f >= 90) {
            SetState(8);
            counterA = 0;
            interval = counterB = ByDifficulty(20, 18, 15);
            intervalCounter = interval - 1;
        }
        break;
    case 8:
        FormOneThirdPhase(f);
        break;
    case 9:
        if (f == 90) {
            SetCounter(Txt(txt::TrapsCleared), 1);
            if (gGameSession != nullptr)
                gGameSession->KillAllEnemies(false);
        }
        if (f == 135)
            PhaseBanner(4);
        if (f == 180)
            SetState(10);
        break;
    case 10:
        SetState(11);
        break;
    // States 11 to 13 are handled here, and FormOneRows switches on state again.
    default:
        FormOneRows(f);
        break;
    }
}

// Works in a 24-frame cycle with a slot every 6 frames: the single aimed shot always fires, and
// levels 1, 2 and 3 each open one more fan. The single shot also counts up counterA, so eight
// cycles, or 192 frames, raise FanLevel by one.
void EnemyBossThreeForms::FormOneFans(std::int32_t f) {
    const std::string core = Txt(txt::ThreeFormsCore);
    const auto fan = [&](std::int32_t n, std::int32_t type, float speed, float s, TextId cueId) {
        // Offsets are centred on the aim line: 4 bullets at 0.06 get 0.09, 0.03, -0.03 and -0.09.
        // An even count therefore straddles the line, while an odd one puts a bullet on it.
        for (std::int32_t j = 0; j < n; ++j)
            FireBulletFromPart(core, type, 0, 1.0f, (static_cast<float>(n - 1) * 0.5f - static_cast<float>(j)) * s,
                               speed, 0.0f, 0.0f);
        PlaySound(Txt(cueId));
    };
    switch (f % 24) {
    case 1:
        FireBulletFromPart(core, 12, 0, 1.0f, 0.0f, ByDifficulty(4.7f, 5.2f, 5.5f), 0.0f, 0.0f);
        PlaySound(Txt(txt::FormOneShotCue));
        ++counterA;
        break;
    case 13:
        if (counterB >= 1)
            fan(ByDifficulty(4, 6, 8), 13, ByDifficulty(3.8f, 4.5f, 4.0f), ByDifficulty(0.06f, 0.045f, 0.04f),
                txt::FormOneFanCueA);
        break;
    case 7:
        // Count times spacing is 2 at every difficulty (10 * 0.2, 16 * 0.125, 20 * 0.1), so this
        // fan closes into a full ring. Change the two together.
        if (counterB >= 2)
            fan(ByDifficulty(10, 16, 20), 10, ByDifficulty(2.1f, 2.7f, 3.0f), ByDifficulty(0.2f, 0.125f, 0.1f),
                txt::FormOneFanCueB);
        break;
    case 19:
        if (counterB >= 3)
            fan(ByDifficulty(7, 9, 13), 17, ByDifficulty(1.8f, 2.0f, 2.2f), ByDifficulty(0.1f, 0.06f, 0.05f),
                txt::FormOneFanCueC);
        break;
    default:
        break;
    }
}

// Each volley has a steadily turning burst; every fourth adds one at the player, and from
// difficulty 2 every third adds one that sways.
void EnemyBossThreeForms::FormOneSecondPhase(std::int32_t f) {
    const std::int32_t difficulty = enemykind::Difficulty();
    if (++intervalCounter >= interval) {
        const auto burst = [&](std::int32_t size, float direction, float speed) {
            TokenList arguments;
            arguments.AddFloat(position.x).AddFloat(position.y).AddInt(size).AddFloat(direction).AddFloat(speed);
            Spawn(Txt(txt::KindSpriteBurst), Txt(txt::UnnamedInstance), arguments);
        };
        const auto ff = static_cast<float>(f);
        if (counterA % 4 == 0)
            burst(0, DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY()),
                  ByDifficulty(4.0f, 4.5f, 5.0f));
        // Turns with the phase clock, one full circle every 80 or 60 frames.
        burst(1, ff * 2.0f / ByDifficulty(80.0f, 60.0f, 60.0f) + 1.0f, ByDifficulty(3.8f, 3.3f, 3.3f));
        if (difficulty >= 2 && counterA % 3 == 0) {
            const float a = difficulty == 2 ? 0.3f : 0.15f;
            const float p = difficulty == 2 ? 120.0f : 100.0f;
            burst(2, a * std::sin(ff * 2.0f * kPi / p), 3.0f);
        }
        intervalCounter = 0;
        ++counterA;
        PlaySound(Txt(txt::SpriteBurstCue));
        // The gap shrinks by at most one frame per volley, so a sudden loss of hit points quickens
        // the fire gradually.
        if (interval > counterB)
            --interval;
    }
    // Progress is the further of time and damage: frame 900 or 25500 hit points both give 0.5,
    // which takes a gap running from 7 to 2 down to 4.
    const float i = std::max(static_cast<float>(f) / 1800.0f, 1.0f - static_cast<float>(hitPoints - 21000) / 9000.0f);
    counterB = Shrink(ByDifficulty(8, 7, 4), ByDifficulty(3, 2, 2), i);
    if (f == kPhaseFrames || hitPoints <= 21000)
        SetState(6);
}

// Fires even rings, each turned by r from the last, while the bullet type steps through seven
// values from 211. A failed part lookup skips the bullets, but the volley still counts and sounds.
void EnemyBossThreeForms::FormOneThirdPhase(std::int32_t f) {
    if (++intervalCounter >= interval) {
        plat::Vec3 p;
        if (GetPartPositionVec(Txt(txt::ThreeFormsCore), &p)) {
            const std::int32_t n = ByDifficulty(24, 32, 40);
            const float r = ByDifficulty(0.015f, 0.021f, 0.027f);
            const float speed = ByDifficulty(3.2f, 3.4f, 3.6f);
            for (std::int32_t j = 0; j < n; ++j)
                FirePatternBullet(p, 211 + counterA % 7, 0, -1.0f,
                                  static_cast<float>(j) * 2.0f / static_cast<float>(n) +
                                      r * static_cast<float>(counterA),
                                  speed, 0.0f, 0.0f, 100.0f, 14, 0);
        }
        ++counterA;
        intervalCounter = 0;
        PlaySound(Txt(txt::RingCue));
        if (interval > counterB)
            --interval;
    }
    const float i =
        std::max(static_cast<float>(f) / 1800.0f, 1.0f - static_cast<float>(hitPoints - 10000) / 11000.0f);
    counterB = Shrink(ByDifficulty(20, 18, 15), ByDifficulty(15, 12, 8), i);
    if (f == kPhaseFrames || hitPoints <= 10000)
        SetState(9);
}

// State 11 picks the top row, 12 sends the rows down one by one, and 13 adds the pods and waits
// before starting over.
void EnemyBossThreeForms::FormOneRows(std::int32_t f) {
    const std::int32_t n = ByDifficulty(5, 7, 9);
    const std::int32_t e = ByDifficulty(80, 70, 65);
    switch (state) {
    case 11:
        rowY = static_cast<std::int32_t>(enemykind::PlayerY());
        // Steps up from the player's row without going above 20. With e = 70 and the player at 400
        // the first row is 50. At most n - 1 steps are taken, so the n rows sent downward always
        // include the player's starting row.
        for (std::int32_t i = 0; i < n - 1; ++i) {
            if (rowY - e < 20)
                break;
            rowY -= e;
        }
        counterA = 0;
        intervalCounter = ByDifficulty(150, 150, 120);
        SetState(12);
        break;
    case 12:
        // While the hit flag is set no unit is spawned and counterA stands still, so rows are
        // delayed rather than lost.
        if (f % ByDifficulty(9, 7, 5) == 0 && !enemykind::PlayerHitFlag()) {
            TokenList arguments;
            arguments.AddInt(500).AddInt(rowY);
            Spawn(Txt(txt::KindStageSet), Txt(txt::UnnamedInstance), arguments);
            ++counterA;
            rowY += e;
            PlaySound(Txt(txt::StageSetCue));
        }
        if (counterA >= n) {
            SetState(13);
            counterB = 0;
        }
        break;
    case 13: {
        // counterB marks that the pods have been sent, limiting them to one ring per round. If the
        // hit flag stays set until the state ends, that round has none.
        if (f >= intervalCounter && counterB == 0 && !enemykind::PlayerHitFlag()) {
            const std::int32_t pods = ByDifficulty(6, 10, 12);
            for (std::int32_t i = 0; i < pods; ++i) {
                TokenList arguments;
                arguments.AddFloat(enemykind::PlayerX()).AddFloat(enemykind::PlayerY()).AddInt(i).AddInt(pods);
                Spawn(Txt(txt::KindPod), Txt(txt::UnnamedInstance), arguments);
            }
            PlaySound(Txt(txt::PodCue));
            counterB = 1;
        }
        const float i = std::max(static_cast<float>(f) / 1500.0f, 1.0f - static_cast<float>(hitPoints) / 10000.0f);
        // Here intervalCounter is the delay before the pods, recomputed every frame: with 5000 hit
        // points left, a delay running from 150 to 80 is down to 115. The round's end is measured
        // from the same value, so it comes sooner too.
        intervalCounter = Shrink(ByDifficulty(150, 150, 120), ByDifficulty(100, 80, 35), i);
        if (f >= intervalCounter + ByDifficulty(120, 80, 65))
            SetState(11);
        break;
    }
    default:
        break;
    }
}
