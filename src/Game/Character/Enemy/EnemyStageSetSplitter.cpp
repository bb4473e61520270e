/*
 * Follows a keyed path by frame count while a state machine moves from entry (0) to attack (1) and
 * retreat (2), then repeats the last two until the unit goes off screen or is killed. Each retreat
 * adds its stretch of path just before the state changes, starting at the unit's present position.
 * The respawn counter is read afresh at construction, at each retreat and at death, so a change to
 * it affects units already in play.
 */
#include "Game/Character/Enemy/EnemyStageSetSplitter.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Enemy/EnemyStageSet.h"

namespace {

constexpr float kNotAimed = -1.0f;
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};

// Zero lets a unit leave after its attack, while a nonzero value makes it back off. Only 1 and 2
// bring a successor, and 2 also puts new units on row 240.
std::int32_t RespawnCounter() {
    return enemykind::Counter(Txt(txt::ReplicatorSplitterRespawn));
}

} // namespace

EnemyStageSetSplitter::EnemyStageSetSplitter(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::StageSetSplitterName));
    enemykind::SetBossGauge(*this, false);
    enemykind::SetHitPointsProperty(*this, 50);
    SetProperty(Txt(txt::CharacterPropertyScore), "300");
    enemykind::SetScaleProperty(*this, 0.1f);
    SetState(0);
    EnemyStageSet::AddWideHitArea(*this);
    height = RespawnCounter() == 2 ? 240.0f : static_cast<float>(enemykind::Number(params, 2));
    path.SetTime(0.0f);
    path.AddPositionTangentKey(0.0f, {700.0f, height, 0.0f}, kStill);
    path.AddPositionTangentKey(static_cast<float>(kEntryFrames), {620.0f, height, 0.0f}, kStill);
    SetPositionVec(path.GetPositionAt(0.0f));
    RotateZ(90.0f);
    RefreshNode();
}

EnemyStageSetSplitter::~EnemyStageSetSplitter() {
    laser.Drop(*this, true);
}

bool EnemyStageSetSplitter::Update() {
    path.SetTime(static_cast<float>(frame));
    SetPositionVec(path.GetPosition());
    const float limit = enemykind::D(0.001f, 0.001f, 0.001f, 0.0006f);
    // Directions are in half-turns, so a limit of 0.001 is 0.18 degrees per frame, and an 80-frame
    // retreat turns the gun by about 14 degrees at most.
    const float step =
        TurnStep(direction, DirectionFromPart(Txt(txt::StageSetGun), enemykind::PlayerX(), enemykind::PlayerY()), limit);
    // The orientation is rebuilt each frame because rotations add up. The factor -180 turns
    // half-turns into degrees: a direction of 0.5 gives -90.
    ResetRotation();
    RotateZ(90.0f);
    RotateZ(-180.0f * direction);
    switch (state) {
    case 0:
        direction += step;
        spin += 2.5f;
        if (stateFrames >= kEntryFrames)
            SetState(1);
        break;
    case 1:
        // The gun holds its direction through an attack.
        spin += 5.0f;
        Attack();
        if (stateFrames >= kAttackFrames) {
            Retreat();
            if (BendingLaser* beam = laser.Get())
                beam->Stop();
            SetState(2);
        }
        break;
    case 2:
        direction += step;
        spin += 2.5f;
        if (stateFrames >= kRetreatFrames)
            SetState(1);
        break;
    default:
        break;
    }
    RotateY(spin);
    // A finished beam must be dropped here, since Attack makes a new one only while none is held.
    if (BendingLaser* beam = laser.Get()) {
        beam->SetAngle(direction);
        if (beam->GetState() == BendingLaser::kFinished)
            laser.Drop(*this, true);
    }
    if (position.x < -100.0f || position.y < -100.0f || position.y > 580.0f)
        SetDead();
    RefreshNode();
    return true;
}

void EnemyStageSetSplitter::Attack() {
    const std::int32_t f = stateFrames;
    if (enemykind::Difficulty() == 3) {
        // A beam still held during the first ten frames of an attack means no new one is made for
        // that attack.
        if (laser.Get() == nullptr && f < 10) {
            BendingLaserParams params;
            params.startAngle = direction;
            params.growth = 50.0f;
            params.width = 15.0f;
            params.chargeFrames = 30;
            params.colour = 0xFFFFFF00u;
            params.trailNodeB = FindPart(Txt(txt::StageSetGlow));
            params.trailSpread = 180;
            params.trailLife = 25;
            params.trailCount = 75;
            params.trailSize = 1.2f;
            laser.Make(*this, FindPart(Txt(txt::StageSetGun)), params, Txt(txt::CueStageSetSplitterCharge));
        }
        BendingLaser* beam = laser.Get();
        if (beam == nullptr)
            return;
        if (f == 20 && (beam->GetState() == BendingLaser::kCharging || beam->GetState() == BendingLaser::kCharged))
            laser.Fire(*this, Txt(txt::CueStageSetSplitterFire));
        else if (f == 40 && beam->GetState() > BendingLaser::kCharged)
            laser.FadeAndStop(*this, 30);
        return;
    }
    // Shots fall in the first 30 frames of each 60. On difficulty 1 the burst from f = 60 fires at
    // 60, 64 and so on up to 88, which is eight shots.
    if (position.x <= 100.0f || f % 60 >= 30)
        return;
    const float speed = enemykind::D(2.0f, 3.0f, 4.0f, 0.0f);
    const std::int32_t k = enemykind::D(10, 4, 3, 1);
    if (f % k == 0) {
        FireBulletFromPart(Txt(txt::StageSetGun), 339, 0, kNotAimed, direction, speed, 0.0f, 0.0f);
        PlaySound(Txt(txt::CueStageSetSplitterShot));
    }
}

void EnemyStageSetSplitter::Retreat() {
    const float x = position.x;
    const float y = position.y;
    path.AddPositionTangentKey(0.0f, {x, y, 0.0f}, kStill);
    // Backing off moves 200 to the left each time: from 620 to 420, 220 and 20, and the fourth
    // retreat crosses the -100 limit in Update. When leaving from 620, the path takes 720 * 0.2 =
    // 144 frames, so the next attack begins on the way out.
    if (RespawnCounter() != 0)
        path.AddPositionTangentKey(static_cast<float>(kRetreatFrames), {x - 200.0f, y, 0.0f}, kStill);
    else
        path.AddPositionTangentKey((x + 100.0f) * 0.2f, {-100.0f, y, 0.0f}, {-8.0f, 0.0f, 0.0f});
}

bool EnemyStageSetSplitter::OnKilled() {
    SetDead();
    PlaySound(Txt(txt::CueStageSetSplitterDeath));
    BurstDebrisAtNode(5, 0, 4.0f / 7.0f, nodeId);
    laser.VanishAndDrop(*this);
    const std::int32_t respawn = RespawnCounter();
    // Only a kill leads here; a unit removed at the screen edge has no successor. The kill counter
    // name is handed on with the spawn.
    if (respawn == 1 || respawn == 2) {
        TokenList successor;
        successor.AddInt(1).AddFloat(respawn == 2 ? 240.0f : height);
        SpawnAfter(kRespawnDelay, Txt(txt::KindStageSet), GetKillCounterName(), successor);
    }
    return true;
}
