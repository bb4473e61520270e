/*
 * Runs a shield part that copies the transform of a mount node each frame until it becomes a wreck
 * in state -1. The constructor records a named counter's value beside the node ids of the mount
 * and the carrier. Update kills the module once the counter passes that value, and only then looks
 * for the mount. OnKilled sets the drift that Update applies until the final burst.
 */
#include "Game/Character/Enemy/EnemyCarrierModule.h"

#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"
#include "Graphics/GraphicsDevice.h"

#include <new>

Character* CreateEnemyCarrierModule(const SpawnParameters& params) {
    // Only the carrier sends these; the node ids are checked once the module exists.
    if (!enemykind::IsChildCommand(params) || params.tokens.size() < 6) {
        // A command that is no child command is dropped silently; only a short one is logged.
        if (enemykind::IsChildCommand(params))
            enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) EnemyCarrierModule(params);
}

std::string EnemyCarrierModule::EdgePart(std::int32_t n) {
    return FormatString(Txt(txt::CarrierModuleEdgePattern), n);
}

EnemyCarrierModule::EnemyCarrierModule(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::CarrierModuleName));
    enemykind::SetHitPointsProperty(*this, 10000);
    SetProperty(Txt(txt::CharacterPropertyScore), "1000");
    enemykind::SetBossGauge(*this, true);
    counterName = params.tokens[3];
    // The record is compared with later values, so falls counted before this module spawned do not
    // bring it down.
    counterAtStart = GetCounter(counterName);
    // Number's index runs one behind tokens, so 3 here is tokens[4], just after the counter name,
    // and 4 is tokens[5]; hence the minimum of six tokens.
    mountNode = enemykind::Number(params, 3, -1);
    carrierNode = enemykind::Number(params, 4, -1);
    SetAnimationTime(0.0f);
    CopyTransformFromNode(mountNode);
    const char* a = Txt(txt::CarrierModuleCornerPartA);
    const char* b = Txt(txt::CarrierModuleCornerPartB);
    const char* c = Txt(txt::CarrierModuleCornerPartC);
    AddHitShapeBetweenParts(0, kHitSegment, b, a, 36);
    AddHitShapeBetweenParts(0, kHitSegment, a, c, 36);
    AddHitShapeBetweenParts(0, kHitSegment, c, b, 36);
    RotateX(90.0f);
    RefreshNode();
}

bool EnemyCarrierModule::Update() {
    if (state != -1 && GetCounter(counterName) > counterAtStart) {
        Kill();
        return true;
    }
    if (state != -1) {
        // A mount that is gone (its carrier removed without a kill) leaves nothing to ride on.
        if (gGraphicsDevice.GetNode(mountNode) == nullptr) {
            SetDead();
            return true;
        }
        CopyTransformFromNode(mountNode);
    } else {
        MoveBy(drift.x, drift.y, 0.0f);
        if (stateFrames == kWreckFrames) {
            FinalBurst();
            PlaySound(Txt(txt::CueCarrierModuleBurst));
            SetDead();
        }
    }
    if (position.x > 1000.0f || position.x < -500.0f)
        SetDead();
    RefreshNode();
    return true;
}

void EnemyCarrierModule::FinalBurst() {
    // All three points are collected before anything bursts, so a missing one gives no burst
    // rather than half of one.
    plat::Vec3 q[3];
    for (std::int32_t n = 0; n < 3; ++n) {
        // Without every edge point there is no line to burst along.
        if (!enemykind::NodeWorldPosition(FindPart(EdgePart(n + 1)), &q[n]))
            return;
    }
    for (std::int32_t i = 0; i <= 8; ++i) {
        // The share runs 0, 0.125 up to 1, so the shared point q[1] bursts twice, ending the first
        // line and starting the second.
        const float share = static_cast<float>(i) / 8.0f;
        const plat::Vec3 first = q[0] + (q[1] - q[0]) * share;
        BurstDebrisAt(first.x, first.y, first.z, 3, 1, 0.5f);
        const plat::Vec3 second = q[1] + (q[2] - q[1]) * share;
        BurstDebrisAt(second.x, second.y, second.z, 3, 1, 0.5f);
    }
}

bool EnemyCarrierModule::OnKilled() {
    PlaySound(Txt(txt::CueCarrierModuleDeath));
    ClearHitArea();
    const std::int32_t corner = FindPart(Txt(txt::CarrierModuleCornerPartA));
    plat::Vec3 at;
    if (enemykind::NodeWorldPosition(corner, &at))
        BurstDebrisAt(at.x, at.y, at.z, 5, 0, 1.2f);
    drift = {screenDelta.x, screenDelta.y, 0.0f};
    float cx = 0.0f, cy = 0.0f, px = 0.0f, py = 0.0f;
    // Outward from the carrier's centre; without either end it keeps its last motion.
    if (enemykind::NodeScreenPosition(carrierNode, &cx, &cy) && enemykind::NodeScreenPosition(corner, &px, &py)) {
        // A corner 100 pixels right of the carrier's centre adds 0.5 to the drift.
        drift.x += 0.005f * (px - cx);
        drift.y += 0.005f * (py - cy);
    }
    return true;
}
