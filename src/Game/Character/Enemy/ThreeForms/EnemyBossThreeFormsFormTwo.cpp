// Form 2: the boss streams pattern bullets while it stands, and between stands freezes them, moves
// and carries them with it through the pattern counters, then lets them go.
#include "Game/Character/Enemy/ThreeForms/EnemyBossThreeForms.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/PatternBullet.h"
#include "Visual/Stage/TargetAuraControl.h"
#include "Visual/VisualScene.h"

#include <cmath>

namespace {

constexpr plat::Vec3 kStill{0.0f, 0.0f, 0.0f};
constexpr std::int32_t kSubPhaseFrames = 1200;

// Counters hold integers, so values travel as fixed point: 0.25 becomes 25000, and anything finer
// than 0.00001 is cut off.
void Publish(TextId counter, float value) {
    Character::SetCounter(Txt(counter), static_cast<std::int32_t>(value * 100000.0f));
}

template <class Each> void ForTrail(std::vector<ObjectRef<PatternBullet>>& trail, Each each) {
    for (const ObjectRef<PatternBullet>& ref : trail)
        if (PatternBullet* bullet = ref.Get())
            each(*bullet);
}

} // namespace

// -1 means no limit. Sub-phase 3 gets it, so the last sub-phase is not ended by FormTwoStand,
// neither by hit points nor by time.
std::int32_t EnemyBossThreeForms::SubPhaseHitPoints(std::int32_t subPhase) {
    static constexpr std::int32_t kLimits[3] = {21000, 14000, 7000};
    return subPhase >= 0 && subPhase < 3 ? kLimits[subPhase] : -1;
}

void EnemyBossThreeForms::UpdateFormTwo() {
    const std::int32_t f = stateFrames;
    TargetAuraControl* aura = Aura();
    switch (state) {
    case 14:
        if (f == 210) {
            if (aura != nullptr)
                aura->ShowDial(true);
            SelectScene(2, 0);
            FadeSound(PlaySound(Txt(txt::FormTwoEntryCue)), 120, 0);
        }
        if (f == 375)
            PhaseBanner(1);
        if (f == 420) {
            enemykind::SetHitPointsProperty(*this, 28000);
            SetProperty(Txt(txt::EnemyPropertyCountdown), "4800");
            SetProperty(Txt(txt::CharacterPropertyScore), "30000");
            SetState(15);
            SetCounter(Txt(txt::FormTwoActive), 1);
        }
        break;
    case 15:
        SetHitShape(1);
        SetState(16);
        interval = ByDifficulty(240, 180, 160);
        Publish(txt::PatternCounterAnchorX, position.x);
        Publish(txt::PatternCounterAnchorY, position.y);
        counterA = 0;
        counterB = 0;
        break;
    case 16:
        FormTwoStand(f);
        break;
    case 17:
        FormTwoPublish();
        // Must match the travel time in FormTwoMove. A shorter wait would stop publishing before
        // the track reaches its end key.
        if (f == ByDifficulty(80, 70, 55))
            SetState(18);
        break;
    case 18:
        if (f == ByDifficulty(10, 8, 5)) {
            SetCounter(Txt(txt::PatternCounterTurnA), 0);
            SetCounter(Txt(txt::PatternCounterTurnB), 0);
            SetCounter(Txt(txt::PatternCounterTimeStep), 0);
            ForTrail(trail, [](PatternBullet& b) { b.Release(); });
            SetHitShape(1);
            SetState(16);
            if (aura != nullptr)
                aura->Unfreeze();
            PlaySound(Txt(txt::ReleaseCue));
            if (VisualScene* scene = CurrentScene())
                scene->Play();
        }
        break;
    case 19:
        if (f == 1)
            PhaseBanner(counterA + 1);
        if (f == ByDifficulty(45, 40, 35)) {
            SetState(16);
            // Gives the next sub-phase its full 1200 frames; counterB also runs during moves, not
            // just stands.
            counterB = 0;
            SelectScene(counterA + 2, 0);
        }
        break;
    default:
        break;
    }
}

// The sub-phase test comes before the move test, so a move cannot start on the frame that ends a
// sub-phase. After a switch the trail is still swept below.
void EnemyBossThreeForms::FormTwoStand(std::int32_t f) {
    progress += 1.0f;
    ++counterB;
    EmitTrailBullets(false);
    const std::int32_t limit = SubPhaseHitPoints(counterA);
    if (limit >= 0 && (hitPoints <= limit || counterB >= kSubPhaseFrames)) {
        ++counterA;
        SetState(19);
        SelectScene(-1, 1);
    } else if (f == interval) {
        FormTwoMove();
    }
    // Taken before the sweep, so a trail emptied in this frame does not reset the clocks yet. That
    // happens on a later frame, if no new bullet has joined by then.
    const bool wasEmpty = trail.empty();
    std::erase_if(trail, [](const ObjectRef<PatternBullet>& ref) {
        PatternBullet* bullet = ref.Get();
        if (bullet == nullptr)
            return true;
        if (!bullet->IsSpent())
            return false;
        bullet->SetDead();
        return true;
    });
    if (wasEmpty) {
        emittedProgress = 0.0f;
        progress = 0.0f;
        home.z = -0.1f;
    }
}

// Lays start and end keys for position and look, then freezes the bullets. The z of the position
// track carries the bullets' clock, not a depth. Sub-phase 0 only moves, 1 adds a turn in look.x,
// 2 adds look.y and a scale, and 3 adds a clock jump.
void EnemyBossThreeForms::FormTwoMove() {
    const auto now = static_cast<float>(frame);
    track.AddPositionTangentKeyAt(now, {position.x, position.y, home.z}, kStill);
    lookTrack.AddPositionTangentKeyAt(now, look, kStill);
    float clock = home.z;
    if (counterA >= 3) {
        // The clock jumps to the other side of zero, so time runs forwards and backwards in turn.
        // From home.z -0.1 with m 70, r is 35 to 70 and progress grows by 35.1 to 70.1.
        const float sign = home.z > 0.0f ? -1.0f : 1.0f;
        const float m = ByDifficulty(60.0f, 70.0f, 85.0f);
        const float r = sign * gGameRandom.NextFloat(m / 2.0f, m);
        progress += r - home.z;
        EmitTrailBullets(true);
        clock = r;
    }
    const float lo = ByDifficulty(0.15f, 0.2f, 0.2f);
    const float hi = ByDifficulty(0.2f, 0.25f, 0.3f);
    const auto turn = [&]() {
        const float s = gGameRandom.NextInt(0, 100) < 50 ? 1.0f : -1.0f;
        return s * gGameRandom.NextFloat(lo, hi);
    };
    if (counterA >= 2) {
        const float spread = ByDifficulty(0.05f, 0.08f, 0.1f);
        const float v = gGameRandom.NextFloat(1.0f - spread, 1.0f + spread);
        // v stays positive here, so this is its square: 0.9 gives 0.81 and 1.1 gives 1.21. The
        // scale is set anew, while the turns add up from move to move.
        look.z = v * std::fabs(v);
        look.y += turn();
    }
    if (counterA >= 1)
        look.x += turn();
    const float radius = 40.0f + static_cast<float>(counterA) * ByDifficulty(30.0f, 40.0f, 55.0f);
    const plat::Vec3 target = DrawMoveTarget(radius, enemykind::PlayerX(), enemykind::PlayerY());
    const auto travel = static_cast<float>(ByDifficulty(80, 70, 55));
    track.AddPositionTangentKeyAt(now + travel, {target.x, target.y, clock}, kStill);
    lookTrack.AddPositionTangentKeyAt(now + travel, look, kStill);
    ForTrail(trail, [](PatternBullet& b) { b.Freeze(); });
    SetState(17);
    SetHitShape(3);
    PlaySound(Txt(txt::FreezeCue));
    if (TargetAuraControl* aura = Aura())
        aura->Freeze();
    if (VisualScene* scene = CurrentScene())
        scene->Stop();
}

// Anchor and scale are published as absolute values, turns and time step as the change since the
// previous frame. On the first frame of a move, now - 1 is the start key, so no motion is lost.
// Writing look and home.z back lets the next move start where this one ended.
void EnemyBossThreeForms::FormTwoPublish() {
    ++counterB;
    const auto now = static_cast<float>(frame);
    const plat::Vec3 p = track.GetPositionAt(now);
    const plat::Vec3 p1 = track.GetPositionAt(now - 1.0f);
    const plat::Vec3 l = lookTrack.GetPositionAt(now);
    const plat::Vec3 l1 = lookTrack.GetPositionAt(now - 1.0f);
    look = l;
    Publish(txt::PatternCounterAnchorX, p.x);
    Publish(txt::PatternCounterAnchorY, p.y);
    Publish(txt::PatternCounterTurnA, look.x - l1.x);
    Publish(txt::PatternCounterTurnB, look.y - l1.y);
    Publish(txt::PatternCounterScale, look.z);
    Publish(txt::PatternCounterTimeStep, p.z - p1.z);
    SetXY(p.x, p.y);
    home.z = p.z;
}
