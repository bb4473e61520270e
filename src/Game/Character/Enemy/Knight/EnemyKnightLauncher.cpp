/*
 * Rides a mount until a start counter sets it firing, then spawns shockwaves on a beat set by
 * difficulty and by the parity of its cycle number. Start and recall are both read at the top of
 * Update and put back to 0, so each request acts once. Damage outlives the object through a named
 * counter: the constructor restores from it and the recall hands the same name to Withdraw, so
 * both must keep using one name. A defeat passes the motion to the wreck helper.
 */
#include "Game/Character/Enemy/Knight/EnemyKnightLauncher.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Enemy/Knight/KnightMinion.h"
#include "Game/Character/Shockwave.h"


using enemykind::D;

Character* CreateEnemyKnightLauncher(const SpawnParameters& params) {
    // Name, mount, the Knight's cycle and the chest's node id.
    return knight::CreateWithTokens<EnemyKnightLauncher>(params, 5);
}

EnemyKnightLauncher::EnemyKnightLauncher(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KnightLauncherName));
    SetProperty(Txt(txt::CharacterPropertyScore), "5000");
    enemykind::SetBossGauge(*this, true);
    enemykind::SetHitPointsProperty(*this, 5000);
    enemykind::SetScaleProperty(*this, 1.0f);
    knight::RestoreDamage(*this, Txt(txt::KnightLauncherDamage));
    mount = enemykind::Number(params, 1, -1);
    cycle = enemykind::Number(params, 2);
    core = enemykind::Number(params, 3, -1);
    shots = 0;
    AddHitPolygonAtParts(0, kHitAnchoredPolygon,
                         {Txt(txt::LauncherBase), Txt(txt::LauncherBody), Txt(txt::LauncherMuzzle)});
    AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::LauncherBody), Txt(txt::LauncherMuzzle), 20);
    RefreshNode();
    SetState(0);
}

bool EnemyKnightLauncher::Update() {
    const std::string start = Txt(txt::KnightLauncherStart);
    // Idle and firing launchers both take a start; for one already firing it begins the pattern
    // again.
    if (GetCounter(start) == 1) {
        SetCounter(start, 0);
        // A start that comes as the launcher falls would bring its wreck back to fire for good.
        if (state != -1)
            SetState(1);
    }
    const std::string recall = Txt(txt::KnightLauncherRecall);
    if (GetCounter(recall) == 1) {
        knight::Withdraw(*this, Txt(txt::KnightLauncherDamage));
        SetCounter(recall, 0);
    }
    switch (state) {
    case 0:
        CopyTransformFromNode(mount);
        break;
    case 1:
        CopyTransformFromNode(mount);
        Shockwaves();
        break;
    case -1:
        wreck.Drift(*this, 0.97f);
        if (stateFrames == kWreckFrames) {
            plat::Vec3 body;
            if (enemykind::NodeWorldPosition(FindPart(Txt(txt::LauncherBody)), &body))
                BurstDebrisAt(body.x, body.y, body.z, 10, 1, 0.5f);
            SetDead();
            PlaySound(Txt(txt::LauncherWreckCue));
        }
        break;
    default:
        break;
    }
    RefreshNode();
    return true;
}

void EnemyKnightLauncher::Shockwaves() {
    const std::int32_t f = stateFrames;
    const std::int32_t period = D(80, 60, 40, 30);
    // Even cycles fire half a period away from odd ones. With a period of 80, odd cycles fire at
    // frames 80 and 160, even ones at 40 and 120.
    const std::int32_t offset = cycle % 2 == 0 ? period / 2 : 0;
    if (f < 25 || f > 160 || (f + offset) % period != 0)
        return;
    // One row per difficulty, in the order arrive, full, collapse, end. The full stretch grows
    // from 40 frames in the first row to 100 in the last.
    static constexpr std::int32_t kKeys[4][4] = {{60, 80, 120, 140}, {50, 70, 130, 150}, {40, 60, 140, 160},
                                                 {30, 50, 150, 170}};
    const std::int32_t* keys = kKeys[D(0, 1, 2, 3)];
    const std::string muzzle = Txt(txt::LauncherMuzzle);
    ShockwaveParams params;
    params.sourceNode = FindPart(muzzle);
    params.radius = D(70.0f, 80.0f, 90.0f, 105.0f);
    params.colour = 0xFF4080FFu;
    params.arriveFrame = keys[0];
    params.fullFrame = keys[1];
    params.collapseFrame = keys[2];
    params.endFrame = keys[3];
    params.angle = DirectionBetweenParts(Txt(txt::LauncherBody), muzzle);
    params.speed = D(4.0f, 4.5f, 7.0f, 9.0f);
    // Every second shot runs at half speed, 3.5 instead of 7 on difficulty 2. The cycle shifts the
    // turn: on odd cycles the first shot is slow, on even ones the second. This must come before
    // the target is worked out, which uses the final speed.
    if (enemykind::Difficulty() >= 2 && (shots + cycle + 1) % 2 == 0)
        params.speed *= 0.5f;
    float x = 0.0f, y = 0.0f, vx = 0.0f, vy = 0.0f;
    GetPartXY(muzzle, &x, &y);
    PolarToXY(params.angle, params.speed, &vx, &vy);
    // The target lies 30 steps of the velocity past the muzzle, so a speed of 4 puts it 120 pixels
    // away.
    params.targetX = x + 30.0f * vx;
    params.targetY = y + 30.0f * vy;
    if (Shockwave* wave = Shockwave::Create(params))
        AddChild(wave);
    // Counts the attempt even when no wave was created, which keeps the fast and slow turns
    // regular.
    ++shots;
    PlaySound(Txt(txt::LauncherShockCue));
}

bool EnemyKnightLauncher::OnKilled() {
    plat::Vec3 body;
    if (enemykind::NodeWorldPosition(FindPart(Txt(txt::LauncherBody)), &body))
        BurstDebrisAt(body.x, body.y, body.z, 5, 0, 0.3f);
    ClearHitArea();
    PlaySound(Txt(txt::LauncherDeathCue));
    // The object lives on as a wreck; Update removes it at frame 60.
    wreck.Start(*this, core, 5.5f, 0.05f, -0.1f, 0.05f);
    return true;
}
