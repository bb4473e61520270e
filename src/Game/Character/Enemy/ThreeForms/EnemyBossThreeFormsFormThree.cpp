// Form 3: glyphs and rain while the boss stands and dashes, an orbit with light orbs, the chain
// lattice, and the final streams in which the player's shots call forth sparks and bursts.
#include "Game/Character/Enemy/ThreeForms/EnemyBossThreeForms.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/AttackObject.h"
#include "Game/Character/PatternBullet.h"
#include "Game/GameSession.h"
#include "Game/TokenList.h"
#include "Game/VisualLookup.h"
#include "Visual/Stage/TargetAuraControl.h"
#include "Visual/VisualDarkness.h"
#include "Visual/VisualManager.h"

#include <algorithm>
#include <cmath>

namespace {

// Frame limit shared by three phases: stands and dashes, counted together in counterB, and the
// orbit and the lattice, counted in their own state frames. Hit points can end them sooner.
constexpr std::int32_t kStandFrames = 1650;
constexpr float kLatticeX = 595.0f;

float DirectionToPlayer(float x, float y) {
    return DirectionTo(x, y, enemykind::PlayerX(), enemykind::PlayerY());
}

} // namespace

// Scales the state's age so that the fade counter reaches 10000 at frame 120, when states 24, 26
// and 28 hand over; frame 60 gives 5000. A state of another length would need another factor.
void EnemyBossThreeForms::FadeRamp(std::int32_t mode) {
    SetCounter(Txt(txt::StageVisualMode), mode);
    SetCounter(Txt(txt::StageVisualFade), static_cast<std::int32_t>(static_cast<float>(stateFrames) * 83.333336f));
}

void EnemyBossThreeForms::EndTrail() {
    for (const ObjectRef<PatternBullet>& ref : trail)
        if (PatternBullet* bullet = ref.Get())
            bullet->SetDead();
    trail.clear();
}

// States run 20, 21, then 23 and 22 in turn, then 24 to 29 in order; 24, 26 and 28 are 120-frame
// bridges between attacks. The attacks share one pool of 30000 hit points: the first ends at
// 22000, the orbit at 14000 and the lattice at 6000, unless their time runs out before that.
void EnemyBossThreeForms::UpdateFormThree() {
    const std::int32_t f = stateFrames;
    TargetAuraControl* aura = Aura();
    switch (state) {
    case 20:
        // Form 2 can end in the middle of a move, which leaves its last per-frame turns and time
        // step in these counters. Zeroing them keeps the old motion out of this form.
        if (f == 15) {
            EndTrail();
            SetCounter(Txt(txt::PatternCounterTurnA), 0);
            SetCounter(Txt(txt::PatternCounterTurnB), 0);
            SetCounter(Txt(txt::PatternCounterTimeStep), 0);
        }
        if (f == 150)
            SelectScene(6, 0);
        if (f == 255)
            PhaseBanner(1);
        if (f == 300) {
            enemykind::SetHitPointsProperty(*this, 30000);
            SetProperty(Txt(txt::EnemyPropertyCountdown), "7500");
            SetProperty(Txt(txt::CharacterPropertyScore), "50000");
            SetCounter(Txt(txt::FormTwoActive), 0);
            SetState(21);
        }
        break;
    case 21:
        SetHitShape(2);
        SetState(23);
        if (aura != nullptr)
            aura->ShowDial(false);
        aim = DirectionToPlayer(position.x, position.y);
        counterA = 1;
        // Form 2 left its own frame count here; the stands and dashes count theirs from 0.
        counterB = 0;
        break;
    case 22:
        FormThreeStand(f);
        break;
    case 23:
        FormThreeDash(f);
        break;
    case 24:
        FadeRamp(1);
        if (f == 1) {
            // A dash cut short by the hit point limit leaves its sound running with cue still set,
            // so it is stopped here. -1 means no sound is held.
            if (cue != -1) {
                StopSound(cue);
                cue = -1;
            }
            GlideTo(home, 120.0f, true);
            SelectScene(-1, 1);
            gVisualManager.SendCommand(Txt(txt::FormThreeCommand));
        }
        if (f == 75)
            PhaseBanner(2);
        if (f == 120) {
            SetState(25);
            SelectScene(-1, 2);
        }
        break;
    case 25:
        Orbit(f);
        break;
    case 26:
        FadeRamp(2);
        if (f == 1) {
            // End key of the glide whose first key Orbit wrote when it switched state. The zero
            // tangent brings the boss to rest there.
            track.AddPositionTangentKeyAt(static_cast<float>(frame) + 120.0f, {kLatticeX, 240.0f, 0.0f},
                                          {0.0f, 0.0f, 0.0f});
            if (aura != nullptr)
                aura->SetMode(9, 120);
            if (auto* darkness = FindVisualAs<VisualDarkness>(txt::KindLightOrb))
                darkness->SetFade(100);
        }
        if (f == 75) {
            PhaseBanner(3);
            if (gGameSession != nullptr)
                gGameSession->CancelObjects(-1, true);
        }
        if (f == 120) {
            counterA = 0;
            SelectScene(-1, 4);
            SetState(27);
        }
        break;
    case 27: {
        ++counterA;
        const std::int32_t period = ByDifficulty(300, 240, 240);
        // Each glide lasts exactly one period, so the next starts as it ends: with 240, at frames
        // 1, 241 and 481. The direction is measured from the fixed point (640, 240), so the boss's
        // own drift does not affect the next height.
        if (f % period == 1)
            GlideTo({kLatticeX, 240.0f + 390.0f * FoldedDirectionToPlayer(640.0f, 240.0f), 0.0f},
                    static_cast<float>(period), true);
        if (f == 1)
            BuildLattice();
        UpdateChains(true);
        if (f == kStandFrames || hitPoints <= 6000)
            SetState(28);
        break;
    }
    case 28:
        ++counterA;
        FadeRamp(3);
        SetHitShape(4);
        UpdateChains(false);
        if (f == 1) {
            if (aura != nullptr)
                aura->SetMode(10, 120);
            if (cue != -1)
                FadeSound(cue, 120, 0);
        }
        if (f == 40) {
            if (gGameSession != nullptr)
                gGameSession->CancelObjects(-1, true);
            gVisualManager.SendCommand(Txt(txt::FinalCommandA));
            gVisualManager.SendCommand(Txt(txt::FinalCommandB));
            SetCounter(Txt(txt::FinalPhase), 1);
        }
        if (f == 75)
            PhaseBanner(4);
        if (f == 120) {
            // FinalProgress gets this mark beside the running countdown. From here on interval
            // counts shots in OnShot, counterA holds the size of the last ring and counterB
            // alternates two ring patterns.
            countdownMark = countdown;
            SetState(29);
            aim = gGameRandom.NextFloat(0.0f, 2.0f);
            interval = 0;
            counterA = 1;
            counterB = 0;
        }
        break;
    case 29:
        FinalPhase(f);
        break;
    default:
        break;
    }
}

// Drops 1 bullet every 2 frames, 1 per frame, or 5 every 2 frames. The test uses frame, not
// stateFrames, so the rhythm carries on as stand and dash alternate. Angles cover the full turn,
// which is 2.0 in this unit.
void EnemyBossThreeForms::Rain() {
    if (frame % ByDifficulty(2, 1, 2) != 0)
        return;
    const std::int32_t n = ByDifficulty(1, 1, 5);
    for (std::int32_t i = 0; i < n; ++i)
        FireBulletFromPart(Txt(txt::ThreeFormsCore), 1060, 1, -1.0f, gGameRandom.NextFloat(0.0f, 2.0f), 1.0f,
                           ByDifficulty(0.04f, 0.03f, 0.04f), ByDifficulty(3.8f, 3.0f, 3.5f));
    if (stateFrames % 2 == 0)
        PlaySound(Txt(txt::RainCue));
}

// Fires along the aim that the dash set on its last frame; it is not updated here, so the player
// can step out of the line. counterB is compared with its limit only at frame 120, so the cycle
// can overrun 1650 by the rest of a dash and a stand.
void EnemyBossThreeForms::FormThreeStand(std::int32_t f) {
    ++counterB;
    if (f % ByDifficulty(12, 10, 8) == 0) {
        FireGlyph(aim, true);
        PlaySound(Txt(txt::GlyphCue));
    }
    Rain();
    TargetAuraControl* aura = Aura();
    if (f == 120) {
        if (counterB < kStandFrames) {
            SetState(23);
        } else {
            SetState(24);
            if (aura != nullptr)
                aura->FadeAimLine();
        }
    }
    // Overrides the choice above: at frame 120 a boss with 22000 or less goes to 24 even if 23 was
    // just set. The state test avoids entering 24 twice in one frame.
    if (hitPoints <= 22000 && state != 24) {
        SetState(24);
        if (aura != nullptr)
            aura->FadeAimLine();
    }
}

void EnemyBossThreeForms::FormThreeDash(std::int32_t f) {
    ++counterB;
    const std::int32_t dash = ByDifficulty(240, 180, 150);
    if (f == 1) {
        if (cue != -1)
            StopSound(cue);
        cue = PlaySound(Txt(txt::DashCue));
        SetSoundVolume(cue, 0);
        FadeSound(cue, dash, 100);
        const auto now = static_cast<float>(frame);
        track.AddPositionTangentKeyAt(now, {position.x, position.y, 0.0f}, {0.0f, 0.0f, 0.0f});
        plat::Vec3 target =
            plat::Vec3{position.x, position.y, 0.0f} +
            PolarToVec3(gGameRandom.NextFloat(0.0f, 2.0f), ByDifficulty(80.0f, 120.0f, 140.0f));
        // The axes are clamped separately, which can shorten or bend the dash: from x 590, a draw
        // of 120 straight along x gives 710 and ends at 600.
        target.x = std::clamp(target.x, 400.0f, 600.0f);
        target.y = std::clamp(target.y, 40.0f, 440.0f);
        target.z = 0.0f;
        track.AddPositionTangentKeyAt(now + static_cast<float>(dash), target, {0.0f, 0.0f, 0.0f});
    }
    if (f % ByDifficulty(18, 15, 12) == 0) {
        // Largest random error to either side of the player's direction. 1.0 is half a turn, so
        // 0.03 is 5.4 degrees and 0.1 is 18.
        const float s = ByDifficulty(0.03f, 0.06f, 0.1f);
        FireGlyph(DirectionToPlayer(position.x, position.y) + gGameRandom.NextFloat(-s, s), false);
        PlaySound(Txt(txt::GlyphBurstCue));
    }
    Rain();
    aim = DirectionToPlayer(position.x, position.y);
    TargetAuraControl* aura = Aura();
    if (aura != nullptr)
        aura->SetAimLine(aim, f, dash);
    if (f == dash) {
        if (cue != -1) {
            StopSound(cue);
            cue = -1;
        }
        SetState(22);
        if (aura != nullptr)
            aura->FadeAimLine();
    }
    // Stands after the end-of-dash test so that low hit points win over the switch to 22. The
    // sound needs no stop here, because state 24 does that on its first frame.
    if (hitPoints <= 22000) {
        SetState(24);
        if (aura != nullptr)
            aura->FadeAimLine();
    }
}

// Sets the position directly from two sines with periods of 400 frames in x and 800 in y, a figure
// eight around home. k widens it from nothing over 240 frames, so the boss does not jump at the
// start. At f 200, k is 0.83, x is back at home.x and y is about 133 off.
void EnemyBossThreeForms::Orbit(std::int32_t f) {
    const auto ff = static_cast<float>(f);
    const float k = std::min(ff / 240.0f, 1.0f);
    SetXY(home.x + 80.0f * k * std::sin(0.015707964f * ff), home.y + 160.0f * k * std::sin(0.007853982f * ff));
    const auto orb = [&](float x, float y, float heading, float speed, float radius) {
        TokenList arguments;
        arguments.AddFloat(x).AddFloat(y).AddFloat(heading).AddFloat(speed).AddFloat(radius);
        Spawn(Txt(txt::KindLightOrb), Txt(txt::UnnamedInstance), arguments);
        PlaySound(Txt(txt::OrbCue));
    };
    if (f % ByDifficulty(5, 4, 3) == 1) {
        // Picks the edge x = 640, y = 480, x = 0 or y = 0. The orb starts one radius beyond it, so
        // it does not pop up in view, and its heading grows by a quarter turn per side.
        const std::int32_t side = gGameRandom.NextInt(0, 3);
        const float r = ByDifficulty(10.0f, 7.0f, 7.0f);
        float x = 0.0f;
        float y = 0.0f;
        switch (side) {
        case 0:
            x = 640.0f + r;
            y = gGameRandom.NextFloat(0.0f, 480.0f);
            break;
        case 1:
            x = gGameRandom.NextFloat(0.0f, 640.0f);
            y = 480.0f + r;
            break;
        case 2:
            x = -r;
            y = gGameRandom.NextFloat(0.0f, 480.0f);
            break;
        default:
            x = gGameRandom.NextFloat(0.0f, 640.0f);
            y = -r;
            break;
        }
        orb(x, y, static_cast<float>(side) * 0.5f, ByDifficulty(2.5f, 2.0f, 2.0f), r);
    }
    if (f % ByDifficulty(150, 120, 100) == 1) {
        // Sends the big orb 0.05 to 0.1, or 9 to 18 degrees, to one side of the player's
        // direction, so it is not aimed straight at the player.
        const float s = gGameRandom.NextInt(0, 100) < 51 ? -1.0f : 1.0f;
        orb(position.x, position.y, DirectionToPlayer(position.x, position.y) + s * gGameRandom.NextFloat(0.05f, 0.1f),
            ByDifficulty(5.0f, 6.0f, 6.5f), ByDifficulty(45.0f, 50.0f, 55.0f));
    }
    const std::string core = Txt(txt::ThreeFormsCore);
    if (f % ByDifficulty(50, 45, 35) == 1) {
        FireBulletFromPart(core, 240, 0, 1.0f, 0.0f, ByDifficulty(2.0f, 2.5f, 3.0f), 0.0f, 0.0f);
        PlaySound(Txt(txt::SingleShotCue));
    }
    if (f % ByDifficulty(90, 80, 70) == 1) {
        const std::int32_t rows = ByDifficulty(5, 6, 8);
        const float b = ByDifficulty(1.5f, 1.8f, 1.9f);
        const float t = ByDifficulty(0.3f, 0.24f, 0.22f);
        const float s = ByDifficulty(0.08f, 0.06f, 0.04f);
        // Row j holds j + 1 bullets centred on angle 0, with speed rising along the row. With s
        // 0.08, b 1.5 and t 0.3, row 2 gets offsets 0.08, 0 and -0.08 at speeds 1.5, 1.8 and 2.1.
        for (std::int32_t j = 0; j < rows; ++j)
            for (std::int32_t n = 0; n <= j; ++n)
                FireBulletFromPart(core, 310, 0, 1.0f, (static_cast<float>(j) * 0.5f - static_cast<float>(n)) * s,
                                   b + t * static_cast<float>(n), 0.0f, 0.0f);
        PlaySound(Txt(txt::VolleyCue));
    }
    if (f >= kStandFrames || hitPoints <= 14000) {
        SetState(26);
        // The orbit bypassed the track, so old keys are dropped and a new first key takes the
        // present position and per-frame movement. The glide of state 26 then starts without a
        // jolt.
        track.ClearPositionKeys();
        track.AddPositionTangentKeyAt(static_cast<float>(frame), {position.x, position.y, 0.0f},
                                      {screenDelta.x, screenDelta.y, 0.0f});
    }
}

// Layers timed bursts, signal pulses, a core stream and large rings on one progress value p.
// Stream and rings roll against p, so near a threshold two attacks mix before one takes over.
// Nothing here leaves the state.
void EnemyBossThreeForms::FinalPhase(std::int32_t f) {
    const std::int32_t period = ByDifficulty(240, 180, 150);
    if (f % period == 1)
        GlideTo({kLatticeX, 240.0f + 390.0f * FoldedDirectionToPlayer(640.0f, 240.0f), 0.0f},
                static_cast<float>(period), true);
    const float p = FinalProgress(hitPoints, countdownMark, countdown, 3600.0f, 0.6f);
    if (p > 0.5f) {
        if (f % ByDifficulty(180, 120, 90) == 1)
            FireLineBurst();
    } else if (f % ByDifficulty(100, 90, 75) == 1) {
        FireRingBurst();
    }
    const std::int32_t pulse = ByDifficulty(180, 120, 90);
    if (f % pulse == ByDifficulty(40, 40, 30))
        SetCounter(Txt(txt::PatternCounterSignalA), 1);
    if (f % pulse == 60)
        SetCounter(Txt(txt::PatternCounterSignalB), 1);
    if (f % pulse == 0) {
        EraseCounter(Txt(txt::PatternCounterSignalA));
        EraseCounter(Txt(txt::PatternCounterSignalB));
    }
    const std::string core = Txt(txt::ThreeFormsCore);
    const float y = gGameRandom.NextFloat(0.0f, 1.0f);
    // The spiral's chance is 0 up to p 0.2, one half at 0.3 and full from 0.4.
    if (y < (p - 0.2f) * 5.0f) {
        const std::int32_t every = ByDifficulty(3, 2, 1);
        // A remainder by 1 is 0 and never 1, so without the first test a step of 1 would not fire
        // at all.
        if (every == 1 || f % every == 1) {
            FirePatternBulletFromPart(core, 1046, 1, -1.0f, aim, 1.0f, ByDifficulty(0.01f, 0.015f, 0.015f),
                                      ByDifficulty(3.5f, 3.7f, 4.0f), 50.0f, 6, 0);
            aim += ByDifficulty(0.07f, 0.05f, 0.05f);
            PlaySound(Txt(txt::SpiralCue));
        }
    } else {
        // Volleys are timed by f, but aim advances on each frame that takes this branch: with 6
        // and 0.07 the pattern turns 0.42 between volleys if no spiral frame intervenes.
        if (f % ByDifficulty(6, 5, 4) == 1) {
            const std::int32_t m = ByDifficulty(2, 2, 4);
            const std::int32_t base = ByDifficulty(16, 16, 32);
            for (std::int32_t j = 0; j < m; ++j)
                FirePatternBulletFromPart(core, 1030, 0, 1.0f, aim, ByDifficulty(3.2f, 3.0f, 2.5f), 0.0f, 0.0f, 50.0f,
                                          11, j + base);
        }
        PlaySound(Txt(txt::WheelCue));
        aim += ByDifficulty(0.07f, 0.05f, 0.04f);
    }
    const float y2 = gGameRandom.NextFloat(0.0f, 1.0f);
    // Chance 0 up to p 0.6, one half at 0.7, full from 0.8. The roll matters only on frames when a
    // ring's timer is due.
    if (y2 < (p - 0.6f) * 5.0f) {
        if (f % ByDifficulty(150, 100, 100) == 1) {
            const std::int32_t n = ByDifficulty(10, 20, 20);
            counterA = n;
            for (std::int32_t j = 0; j < n; ++j)
                FirePatternBulletFromPart(core, 1047, 0, 1.0f, 2.0f * static_cast<float>(j) / static_cast<float>(n),
                                          ByDifficulty(2.0f, 2.2f, 2.2f), 0.0f, 0.0f, 50.0f, counterB % 2 == 0 ? 7 : 8,
                                          0);
            PlaySound(Txt(txt::RingBurstCue));
            ++counterB;
        }
    } else if (f % ByDifficulty(60, 40, 30) == 1) {
        const float base = gGameRandom.NextFloat(0.0f, 2.0f);
        const std::int32_t n = ByDifficulty(16, 24, 32);
        counterA = n;
        for (std::int32_t j = 0; j < n; ++j)
            FirePatternBulletFromPart(core, 1038, 1, 1.0f, base + 2.0f * static_cast<float>(j) / static_cast<float>(n),
                                      10.0f, -0.2f, 2.0f, 50.0f, 12, 0);
        PlaySound(Txt(txt::BigRingCue));
    }
}

// Shots of kind 1 call a whole burst at once and are not counted. The others add to interval, and
// every 10th, 7th or 4th of them throws a spark.
void EnemyBossThreeForms::OnShot(Character* shot) {
    if (state != 29 || hitPoints <= 0 || shot == nullptr)
        return;
    auto* attack = dynamic_cast<AttackObject*>(shot);
    const float q = FinalProgress(hitPoints, countdownMark, countdown, 4200.0f, 0.7f);
    if (attack != nullptr && attack->GetShotKind() == 1) {
        if (q > 0.5f)
            FireLineBurst();
        else
            FireRingBurst();
        return;
    }
    ++interval;
    if (interval % ByDifficulty(10, 7, 4) != 0)
        return;
    const bool big = gGameRandom.NextFloat(0.0f, 1.0f) < (q - 0.1f) * 1.25f;
    const float dy = gGameRandom.NextFloat(-2.5f, 2.5f);
    const float dx = gGameRandom.NextFloat(12.5f, 17.5f);
    const float speed = 12.5f + gGameRandom.NextFloat(-2.5f, 2.5f);
    // A shot that is no AttackObject gets heading 0. Adding 1.0 reverses the heading, so the spark
    // flies back the way the shot came, within 18 degrees to either side.
    const float heading = attack != nullptr ? attack->GetAngle() : 0.0f;
    const float angle = heading + 1.0f + gGameRandom.NextFloat(-0.1f, 0.1f);
    FirePatternBullet({shot->GetX() + dx, shot->GetY() + dy, 0.0f}, big ? 1041 : 1031, 1, -1.0f, angle, speed, -0.5f,
                      1.0f, 50.0f, big ? 9 : 13, 0);
    PlaySound(Txt(txt::SparkCue));
}
