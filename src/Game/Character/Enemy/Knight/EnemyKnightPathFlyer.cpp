/*
 * Holds a pod on its mount and, while a shared counter is on, fires one of two weapons chosen by
 * the side token: a scattered spray or homing shots. The ids of its rear and nose nodes are
 * published in counters for others to aim by, and the destructor withdraws them. Recall and
 * activity use names common to all flyers, while damage and node ids use names built from
 * killCounterName. Once the flyer is a wreck, Update only drifts it and ends it.
 */
#include "Game/Character/Enemy/Knight/EnemyKnightPathFlyer.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Enemy/Knight/KnightMinion.h"
#include "Game/Character/HomingTrailShot.h"


using enemykind::D;

Character* CreateEnemyKnightPathFlyer(const SpawnParameters& params) {
    // Name, mount, side and the chest's node id.
    return knight::CreateWithTokens<EnemyKnightPathFlyer>(params, 5);
}

EnemyKnightPathFlyer::EnemyKnightPathFlyer(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KnightFlyerName));
    SetProperty(Txt(txt::CharacterPropertyScore), "3000");
    enemykind::SetBossGauge(*this, true);
    enemykind::SetHitPointsProperty(*this, 2500);
    // The recall in Update passes this same name to Withdraw, so damage taken before a recall is
    // there for the next flyer with that name.
    knight::RestoreDamage(*this, CounterName(txt::FlyerDamageSuffix));
    mount = enemykind::Number(params, 1, -1);
    sideB = enemykind::Number(params, 2) == 1;
    core = enemykind::Number(params, 3, -1);
    AddHitPolygonAtParts(0, kHitAnchoredPolygon,
                         {Txt(txt::KnightPodRear), Txt(txt::KnightPodNose), Txt(txt::KnightPodFin)});
    // Kept as members because the destructor compares the published values with them.
    rearNode = FindPart(Txt(txt::KnightPodRear));
    noseNode = FindPart(Txt(txt::KnightPodNose));
    SetCounter(CounterName(txt::FlyerRearSuffix), rearNode);
    SetCounter(CounterName(txt::FlyerNoseSuffix), noseNode);
    RefreshNode();
    SetState(0);
}

EnemyKnightPathFlyer::~EnemyKnightPathFlyer() {
    // The parts' nodes go with this flyer and their ids may be handed out again: ids still
    // published as ours are taken back, so the Knight never aims by another object's node.
    for (const auto& [suffix, id] : {std::pair{txt::FlyerRearSuffix, rearNode}, std::pair{txt::FlyerNoseSuffix, noseNode}}) {
        // A later flyer with the same name may already have published its own ids; the value then
        // differs from ours and is left alone.
        const std::string counter = CounterName(suffix);
        if (id != -1 && GetCounter(counter) == id)
            SetCounter(counter, -1);
    }
}

std::string EnemyKnightPathFlyer::CounterName(TextId suffix) const {
    return killCounterName + Txt(suffix);
}

bool EnemyKnightPathFlyer::Update() {
    // Returning here keeps a wreck from following the mount, answering a recall or firing.
    if (state == -1) {
        wreck.Drift(*this, 0.99f);
        if (stateFrames == kWreckFrames) {
            BurstDebrisAtNode(8, 1, 0.4f, -1);
            SetDead();
            PlaySound(Txt(txt::FlyerWreckCue));
        }
        RefreshNode();
        return true;
    }
    CopyTransformFromNode(mount);
    // The counter is read but not cleared, since its name is not tied to one flyer and clearing it
    // could hide the recall from another.
    if (GetCounter(Txt(txt::KnightFlyerRecall)) == 1)
        knight::Withdraw(*this, CounterName(txt::FlyerDamageSuffix));
    if (GetCounter(Txt(txt::KnightFlyerActive)) != 0) {
        if (sideB)
            SprayFrame();
        else
            HomingFrame();
    }
    RefreshNode();
    return true;
}

void EnemyKnightPathFlyer::SprayFrame() {
    // Difficulty 0 has the shortest interval, 5 frames, but fires only the sprite shot. The
    // hardest fires a bullet and a sprite shot together, each with its own random angle.
    if (frame % D(5, 10, 8, 6) != 0)
        return;
    const std::int32_t d = enemykind::Difficulty();
    const std::string nose = Txt(txt::KnightPodNose);
    const float dir = DirectionBetweenParts(Txt(txt::KnightPodRear), nose);
    if (d >= 1) {
        // The spread is in half turns to either side: 0.09 is about 16 degrees.
        const float r = D(0.0f, 0.05f, 0.07f, 0.09f);
        FireBulletFromPart(nose, 423, 1, -1.0f, dir + gGameRandom.NextFloat(-r, r), 4.5f,
                           D(0.0f, -0.1f, -0.08f, -0.12f), D(0.0f, 2.1f, 2.4f, 2.6f));
    }
    if (d == 0 || d == 3) {
        const bool easiest = d == 0;
        const float r = easiest ? 0.03f : 0.09f;
        FireSpriteShotFromPart(nose, 1, -1.0f, dir + gGameRandom.NextFloat(-r, r), easiest ? 4.0f : 4.5f,
                               easiest ? -0.1f : -0.12f, easiest ? 2.0f : 2.6f);
    }
    PlaySound(Txt(txt::FlyerBulletCue));
}

void EnemyKnightPathFlyer::HomingFrame() {
    if (enemykind::Difficulty() < 1 || frame % D(1, 110, 90, 75) != 0)
        return;
    const std::int32_t n = D(0, 1, 1, 3);
    const float dir = DirectionBetweenParts(Txt(txt::KnightPodRear), Txt(txt::KnightPodNose));
    const float v = D(0.0f, 3.5f, 4.5f, 5.0f);
    const plat::Vec3 still{0.0f, 0.0f, 0.0f};
    for (std::int32_t i = 0; i < n; ++i) {
        HomingTrailShotParams params;
        params.sourceNode = FindPart(Txt(txt::KnightPodNose));
        // The whole-number division centres the group: three shots get 0.05, 0 and -0.05, a single
        // one gets 0.
        params.startAngle = dir + static_cast<float>(n / 2 - i) * 0.05f;
        params.homingStart = 50;
        params.homingEnd = 150;
        // Speed is carried in x. It falls from 7 to 3 by frame 50, holds until 130 and reaches v
        // at 150, so the homing window from 50 to 150 is mostly flown at the slow speed.
        params.speedTrack.AddPositionTangentKeyAt(0.0f, {7.0f, 0.0f, 0.0f}, still);
        params.speedTrack.AddPositionKeyAt(50.0f, {3.0f, 0.0f, 0.0f});
        params.speedTrack.AddPositionKeyAt(130.0f, {3.0f, 0.0f, 0.0f});
        params.speedTrack.AddPositionTangentKeyAt(150.0f, {v, 0.0f, 0.0f}, still);
        if (HomingTrailShot* shot = HomingTrailShot::Create(params))
            AddChild(shot);
    }
    PlaySound(Txt(txt::FlyerHomingCue));
}

// The object is not ended here: the wreck drifts in Update, which calls SetDead after
// kWreckFrames.
bool EnemyKnightPathFlyer::OnKilled() {
    ClearHitArea();
    PlaySound(Txt(txt::FlyerDeathCue));
    BurstDebrisAtNode(5, 0, 0.2f, -1);
    wreck.Start(*this, core, 5.5f, 0.04f, -0.25f, 0.04f);
    return true;
}
