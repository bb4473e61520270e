/*
 * Takes over a node from a hatch carrier's model, moves it along a short track and turns it into a
 * swarm. Create checks that the node hangs below a live carrier before the constructor swaps it in
 * for the node that Initialize gave this enemy. Update follows the track and, at the release
 * frame, spawns the craft and kills the hatch itself. OnKilled therefore serves both endings and
 * tells them apart by the launched flag.
 */
#include "Game/Character/Enemy/EnemyCraftHatch.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Enemy/EnemyMissileLauncher.h"
#include "Game/Character/HitShape.h"
#include "Game/GameSession.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Platform/Log.h"

#include <new>

namespace {

bool IsLiveCarrierNode(std::int32_t node) {
    if (gGameSession == nullptr || node == -1)
        return false;
    // A matching id is not enough: the owner must also be a hatch carrier that is not dead.
    for (Enemy* enemy : gGameSession->enemies)
        if (enemy != nullptr && !enemy->IsDead() && enemy->GetNodeId() == node &&
            dynamic_cast<EnemyHatchCarrier*>(enemy) != nullptr)
            return true;
    return false;
}

// The hatch must still hang under the carrier's node: once adopted it is nobody else's.
bool HangsUnder(std::int32_t node, std::int32_t ancestor) {
    const SceneNode* top = gGraphicsDevice.GetNode(ancestor);
    const SceneNode* n = gGraphicsDevice.GetNode(node);
    if (top == nullptr || n == nullptr || n == top)
        return false;
    for (const SceneNode* p = n->GetParent(); p != nullptr; p = p->GetParent())
        if (p == top)
            return true;
    return false;
}

} // namespace

Character* EnemyCraftHatch::Create(const SpawnParameters& params) {
    const std::int32_t carrier = enemykind::Number(params, 1, -1);
    const std::int32_t hatch = enemykind::Number(params, 2, -1);
    if (params.tokens.size() < 4 || !IsLiveCarrierNode(carrier) || !HangsUnder(hatch, carrier)) {
        log_notice(Txt(txt::CraftHatchRefused), hatch);
        return nullptr;
    }
    return new (std::nothrow) EnemyCraftHatch(params, hatch);
}

EnemyCraftHatch::EnemyCraftHatch(const SpawnParameters& params, std::int32_t hatchNode) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KindCraftHatch));
    enemykind::SetHitPointsProperty(*this, 200);
    SetProperty(Txt(txt::CharacterPropertyScore), "500");
    // The old node has to go before nodeId is overwritten, since its id is not kept elsewhere
    // here. The part cache is cleared with the change so that later lookups search the adopted
    // node.
    path.SetTime(0.0f);
    // The hatch's node stands for the kind's own clone, which would otherwise hang on unused.
    if (SceneNode* own = gGraphicsDevice.GetNode(nodeId))
        gGraphicsDevice.DestroyNodeTree(own);
    nodeId = hatchNode;
    partCache_.clear();
    SceneNode* node = gGraphicsDevice.GetNode(nodeId);
    // Under the stage camera the hatch no longer follows the carrier's node or belongs to its
    // tree.
    if (CameraNode* camera = GetStageCamera(); camera != nullptr && node != nullptr)
        node->SetParent(camera, true);
    plat::Vec3 q = position;
    GetPartPositionVec(Txt(txt::CraftHatchPart), &q);
    plat::Quat r{};
    if (node != nullptr)
        node->GetCombinedRotation(&r.x, &r.y, &r.z, &r.w);
    SetXYZ(q.x, q.y, q.z);
    const plat::Vec3 p = GetPlanarPosition();
    path.AddPositionTangentKeyAt(0.0f, p, {0.0f, -3.0f, 0.0f});
    // Smaller y is higher on the screen; the zero tangent brings the hatch to rest just as the
    // release comes.
    path.AddPositionTangentKeyAt(static_cast<float>(kReleaseFrame), {p.x, p.y - 65.0f, p.z}, {0.0f, 0.0f, 0.0f});
    AddHitShapeAtPart(kShapeHarmless, kHitBox, Txt(txt::CraftHatchBoxPart), 50, -1);
    SetRotation(r);
    SetPlanarPosition(p);
    launched = false;
    RefreshNode();
}

bool EnemyCraftHatch::Update() {
    path.SetTime(static_cast<float>(frame));
    // The path's planar values are taken as the screen place.
    SetPositionVec(path.GetPosition());
    if (frame == kReleaseFrame) {
        const std::int32_t n = enemykind::D(8, 12, 16, 10);
        TokenList arguments;
        // Each craft is given the hatch's node id, so the swarm is spawned before Kill.
        arguments.AddInt(nodeId);
        for (std::int32_t i = 0; i < n; ++i)
            Spawn(Txt(txt::KindSmallCraft), Txt(txt::KindSmallCraft), arguments);
        PlaySound(Txt(txt::CueCraftHatchLaunch));
        // Must be set before Kill, because OnKilled chooses the debris and the cue by it.
        launched = true;
        Kill();
    }
    RefreshNode();
    return true;
}

bool EnemyCraftHatch::OnKilled() {
    // There is no wreck phase: the hatch is dead at once, whichever ending it had.
    SetDead();
    if (launched) {
        BurstDebrisAtNode(10, 0, 0.5f, nodeId);
        PlaySound(Txt(txt::CueCraftHatchOpen));
    } else {
        BurstDebrisAtNode(15, 0, 0.75f, nodeId);
        PlaySound(Txt(txt::CueCraftHatchDeath));
    }
    return true;
}
