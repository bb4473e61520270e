/*
 * Carries damage from one minion to the next through a named counter, and moves the wreck of a
 * destroyed one. Withdraw stores the hit points lost and RestoreDamage takes them off the next
 * minion's maximum, so both need the same counter name. Start sets velocity and spin once, then
 * Drift applies them on each call.
 */
#include "Game/Character/Enemy/Knight/KnightWreck.h"

#include "Game/Character/Enemy.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MotionTrack.h"
#include "Graphics/SceneNode.h"

#include <cmath>

namespace knight {

namespace {

bool ScreenAndDepth(std::int32_t nodeId, plat::Vec3* out) {
    SceneNode* node = gGraphicsDevice.GetNode(nodeId);
    return node != nullptr && node->GetScreenPositionAndDepth(&out->x, &out->y, &out->z);
}

} // namespace

void RestoreDamage(Enemy& minion, const std::string& damageCounter) {
    minion.SetHitPoints(minion.GetMaxHitPoints() - Enemy::GetCounter(damageCounter));
}

void Withdraw(Enemy& minion, const std::string& damageCounter) {
    Enemy::SetCounter(damageCounter, minion.GetMaxHitPoints() - minion.GetHitPoints());
    minion.SetDead();
}

void Wreck::Start(const Enemy& minion, std::int32_t coreNode, float speed, float yaw, float pitch, float roll) {
    velocity_ = {0.0f, 0.0f, 0.0f};
    plat::Vec3 core, own;
    if (ScreenAndDepth(coreNode, &core) && ScreenAndDepth(minion.GetNodeId(), &own)) {
        const plat::Vec3 away = own - core;
        // Dividing by the length makes the speed independent of distance: an offset of (3, 0, 4)
        // at speed 5 gives (3, 0, 4) per frame.
        const float length = std::sqrt(away.x * away.x + away.y * away.y + away.z * away.z);
        // A wreck on the chest itself has no way away from it.
        if (length > 0.0f)
            velocity_ = away * (speed / length);
    }
    spin_ = MakeRotationYawPitchRoll(yaw, pitch, roll);
}

void Wreck::Drift(Enemy& minion, float decay) {
    minion.MoveBy(velocity_.x, velocity_.y, velocity_.z);
    // The decay follows the move, so the first call still covers the full starting speed.
    velocity_ = velocity_ * decay;
    minion.SetRotation(plat::quat_multiply(spin_, minion.GetRotation()));
}

} // namespace knight
