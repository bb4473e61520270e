/*
 * Runs one gun that has no plan of its own: while it is intact, Update copies the transform of its
 * mount node and turns shared counters into shots, a laser, visibility and opacity. Act fires what
 * the phase counter asks for and may make or drop the held laser; DriveLaser then steps whichever
 * laser is left through charging, firing and finishing. OnKilled prepares a drift velocity, and
 * the state -1 branch of Update uses it to carry a burning wreck until the turret removes itself.
 */
#include "Game/Character/Enemy/BossSixTurrets/EnemyBossTurret.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

#include <new>

namespace {

using enemykind::D;

// An id that finds no node is passed over, so callers need not check first.
void ShowNode(std::int32_t id, bool visible) {
    if (SceneNode* node = gGraphicsDevice.GetNode(id))
        node->SetVisible(visible);
}

} // namespace

// Yields null when the command has fewer than five tokens, when the mount id finds no node or when
// allocation fails, so the caller has to expect null.
Character* CreateEnemyBossTurret(const SpawnParameters& params) {
    // Name, mount and slot; a mount that is not there would leave the turret nothing to ride.
    if (params.tokens.size() < 5) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    if (gGraphicsDevice.GetNode(enemykind::Number(params, 2, -1)) == nullptr)
        return nullptr;
    return new (std::nothrow) EnemyBossTurret(params);
}

EnemyBossTurret::EnemyBossTurret(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), params.tokens[2]);
    enemykind::SetBossGauge(*this, true);
    SetProperty(Txt(txt::CharacterPropertyScore), "3000");
    enemykind::SetHitPointsProperty(*this, 2000);
    mount = enemykind::Number(params, 2, -1);
    slot = enemykind::Number(params, 3);
    active = false;
    laserFrames = 0;
    spinCounter = 0;
    SetState(0);
    // Starts hidden; Update shows the node once the activation counter goes positive.
    ShowNode(nodeId, false);
    RefreshNode();
}

EnemyBossTurret::~EnemyBossTurret() {
    laser.VanishAndDrop(*this);
}

// From difficulty 2 up each slot fires; below that only slots 0, 2 and 4 do, which halves the
// bullets of the phases that ask.
bool EnemyBossTurret::IsActing() const {
    return enemykind::Difficulty() >= 2 || slot % 2 == 0;
}

// The counter is an integer, so the angle travels scaled by 10000: a count of 5000 gives slot 3
// the angle 0.5 - 1.0 = -0.5. A third per slot spreads six slots over 2.0, a full circle in the
// unit the directions here use.
float EnemyBossTurret::SweepAngle() const {
    return static_cast<float>(GetCounter(Txt(txt::TurretSpinAngle))) / 10000.0f -
           static_cast<float>(slot) / 3.0f;
}

bool EnemyBossTurret::Update() {
    // A wreck returns before the mount and the counters are read, so it neither follows the boss
    // nor obeys it.
    if (state == -1) {
        MoveBy(drift.x, drift.y, 0.0f);
        if (stateFrames % 5 == 1)
            EmitDebrisAtNode(0.1f, {0.0f, 0.0f, 0.0f}, nodeId);
        if (stateFrames == kWreckFrames) {
            BurstDebrisAtNode(10, 1, 0.3f, nodeId);
            PlaySound(Txt(txt::TurretBreakCue));
            laser.Drop(*this, true);
            SetDead();
        }
        RefreshNode();
        return true;
    }
    CopyTransformFromNode(mount);
    const std::int32_t activeOrder = GetCounter(Txt(txt::TurretsActive));
    // The flag keeps the shape from being added again on each frame the order stays positive.
    if (activeOrder > 0 && !active) {
        active = true;
        AddHitShapeAtPart(kShapeHarmless, kHitCircle, Txt(txt::TurretMuzzle), 20, 0);
        ShowNode(nodeId, true);
    } else if (activeOrder <= 0 && active) {
        ClearHitArea();
        ShowNode(nodeId, false);
    }
    const std::int32_t phase = GetCounter(Txt(txt::TurretPhase));
    // Act goes first because it can drop the laser or make one; the held laser is looked up afresh
    // before it is driven.
    Act(phase);
    if (laser.Get() != nullptr)
        DriveLaser(phase);
    opacity = static_cast<float>(GetCounter(Txt(txt::TurretOpacity))) * 0.01f;
    RefreshNode();
    return true;
}

// Timed phases fire when the turret's own state frame leaves remainder 1, so a period of 10 fires
// on frames 1, 11, 21. D picks the value for the current difficulty. Phase 0 and unknown numbers
// fire nothing.
void EnemyBossTurret::Act(std::int32_t phase) {
    const std::int32_t t = stateFrames;
    const std::int32_t d = enemykind::Difficulty();
    const std::string muzzle = Txt(txt::TurretMuzzle);
    switch (phase) {
    case 1:
        // A dropped laser's cue loops: it is stopped with it, or nothing could stop it later.
        laser.Drop(*this, true);
        if (t % D(10, 8, 6, 4) == 1 && IsActing()) {
            FireBulletFromPart(muzzle, 211, 1, 1.0f, 0.0f, D(2.0f, 2.0f, 2.5f, 1.0f),
                               D(0.03f, 0.05f, 0.15f, 0.15f), D(2.5f, 3.5f, 4.5f, 7.0f));
            PlaySound(Txt(txt::TurretShotCue));
        }
        break;
    // There is no frame gate here: a whole burst leaves on each update that still reads phase 2,
    // so the counter's time at 2 sets the number of bursts.
    case 2: {
        const std::int32_t count = D(15, 20, 30, 50);
        for (std::int32_t i = 0; i < count; ++i) {
            // At each difficulty the lowest speed lies above the highest limit, so with the
            // negative acceleration a bullet starts fast and slows to its limit.
            const float limit = gGameRandom.NextFloat(D(1.8f, 1.5f, 1.0f, 1.0f), D(1.8f, 2.5f, 2.0f, 2.5f));
            const float speed = gGameRandom.NextFloat(D(3.0f, 3.0f, 4.0f, 4.0f), D(3.0f, 4.0f, 6.0f, 6.0f));
            const float direction = gGameRandom.NextFloat(0.0f, 2.0f);
            FireBulletFromPart(muzzle, 7, 1, -1.0f, direction, speed, -0.05f, limit);
        }
        PlaySound(Txt(txt::SixTurretsBurstCue));
        break;
    }
    case 3:
        if (t % D(10, 5, 4, 2) == 1 && IsActing()) {
            const float speed = D(2.0f, 2.0f, 3.0f, 3.5f);
            for (const float angle : {-0.05f, 0.0f, 0.05f})
                FireBulletFromPart(muzzle, 214, 0, 1.0f, angle, speed, 0.0f, 0.0f);
            PlaySound(Txt(txt::TurretTripleCue));
        }
        break;
    case 4:
        // Made only while none is held, so the phase can last many frames without restarting the
        // charge.
        if (laser.Get() == nullptr)
            MakeLaser(0.0f, D(100, 80, 60, 50), 0xFF00FF80u);
        break;
    case 5: {
        if (d < 1)
            break;
        const std::int32_t n = D(1, 2, 2, 1);
        // The extra test for 1 is needed because t % 1 is 0 and would never match, silencing the
        // highest difficulty.
        if ((t % n == 1 || n == 1) && IsActing()) {
            const float s = gGameRandom.NextFloat(D(2.0f, 2.0f, 2.0f, 2.5f), D(3.5f, 3.5f, 3.0f, 3.5f));
            const float w = D(0.0f, 0.0f, 0.3f, 0.2f);
            const float direction = gGameRandom.NextFloat(-w, w);
            // The shot starts backwards at twice its final speed and is pulled round: with s = 2
            // it goes from -4 through 0 after 40 steps of 0.1 to 2 after 60.
            FireBulletFromPart(muzzle, 212, 1, -1.0f, direction, -2.0f * s, 0.1f, s);
            PlaySound(Txt(txt::TurretBoomerangCue));
        }
        break;
    }
    case 6:
        laser.Drop(*this, true);
        break;
    case 7:
        SpinShots();
        if (laser.Get() == nullptr && d >= 1)
            MakeLaser(SweepAngle(), 60, 0xFF8000FFu);
        break;
    case 8:
        // Difficulty 0 sits this phase out, so the first value handed to each D in this case is
        // not reached.
        if (d >= 1 && t % D(1, 5, 4, 3) == 1 && IsActing()) {
            const float w = D(0.0f, 0.15f, 0.1f, 0.075f);
            const float speed = D(10.0f, 10.0f, 8.0f, 5.0f);
            FireBulletFromPart(muzzle, 224, 0, 1.0f, -w, speed, 0.0f, 0.0f);
            FireBulletFromPart(muzzle, 224, 0, 1.0f, w, speed, 0.0f, 0.0f);
            PlaySound(Txt(txt::TurretPairCue));
        }
        break;
    default:
        break;
    }
}

void EnemyBossTurret::SpinShots() {
    ++spinCounter;
    // The boss lowers the interval in the same frame the counter may pass it: reaching or passing
    // it fires, or the counter could run on past an interval that has just dropped for good.
    if (spinCounter < GetCounter(Txt(txt::TurretSpinInterval)))
        return;
    spinCounter = 0;
    const bool easiest = enemykind::Difficulty() == 0;
    const float speed = D(1.8f, 2.0f, 2.4f, 2.8f);
    // The two shots leave half a circle (1.0) apart. With slots a sixth apart, six turrets
    // together make twelve evenly spaced arms, which the frame term turns slowly.
    for (std::int32_t i = 0; i < 2; ++i) {
        // On the easiest setting one of the two is left out: even slots keep i = 1, odd slots keep
        // i = 0.
        if (easiest && (slot + i) % 2 == 0)
            continue;
        const float direction =
            static_cast<float>(frame) * 0.003f + static_cast<float>(slot) / 6.0f + static_cast<float>(i);
        FireBulletFromPart(Txt(txt::TurretMuzzle), 224, 0, -1.0f, direction, speed, 0.0f, 0.0f);
    }
    PlaySound(Txt(txt::TurretSpinShotCue));
}

void EnemyBossTurret::MakeLaser(float angle, std::int32_t chargeFrames, std::uint32_t colour) {
    BendingLaserParams params;
    params.startAngle = angle;
    params.growth = 50.0f;
    params.width = 9.0f;
    params.chargeFrames = chargeFrames;
    params.colour = colour;
    params.trailSpread = 100;
    params.trailLife = 30;
    params.trailCount = 50;
    params.trailSize = 0.8f;
    laser.Make(*this, FindPart(Txt(txt::TurretMuzzle)), params, Txt(txt::TurretLaserChargeCue));
}

// The caller must have checked that a laser is held, as the pointer is used here without a test.
void EnemyBossTurret::DriveLaser(std::int32_t phase) {
    BendingLaser* beam = laser.Get();
    const bool sweeping = phase == 7;
    switch (beam->GetState()) {
    case BendingLaser::kCharging:
        // The angle is kept up to date during the charge, so the beam opens where the sweep has
        // got to.
        if (sweeping)
            beam->SetAngle(SweepAngle());
        break;
    case BendingLaser::kCharged:
        laser.Fire(*this, Txt(txt::TurretLaserFireCue));
        if (sweeping)
            beam->SetAngle(SweepAngle());
        break;
    case BendingLaser::kFiring:
        if (sweeping) {
            // The beam falls further behind the sweep the longer it fires: at the highest
            // difficulty, 100 firing frames put it 0.04 back.
            const float lag = D(0.0f, 0.0001f, 0.0002f, 0.0004f);
            beam->SetAngle(SweepAngle() - static_cast<float>(laserFrames) * lag);
            ++laserFrames;
        }
        if (phase == 0)
            beam->Stop();
        break;
    case BendingLaser::kFinished:
        laser.Drop(*this, true);
        // The lag starts from zero again for the next laser.
        laserFrames = 0;
        break;
    default:
        break;
    }
}

bool EnemyBossTurret::OnKilled() {
    PlaySound(Txt(txt::TurretDestroyedCue));
    BurstDebrisAtNode(5, 0, 0.25f, mount);
    const float away = DirectionFromPart(Txt(txt::TurretMuzzle), 320.0f, 240.0f);
    // The direction found points towards (320, 240); adding 1.0 turns it half a circle, so the
    // wreck leaves the other way, give or take 0.1. Adding screenDelta carries the turret's own
    // motion over into the drift.
    drift = PolarToVec3(away + gGameRandom.NextFloat(-0.1f, 0.1f) + 1.0f, 0.6f) +
            plat::Vec3{screenDelta.x, screenDelta.y, 0.0f};
    // The laser ends now and is let go of with the wreck.
    if (BendingLaser* beam = laser.Get())
        beam->Vanish();
    return true;
}
