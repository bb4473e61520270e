/*
 * Small drawing services on top of the shared graphics device and the effects overlay. Each call
 * looks up the device, node or overlay afresh and does nothing, or reports null or false, when it
 * is missing.
 */
#include "Game/Character/AttackDrawing.h"

#include "Data/TextIds.h"
#include "Game/VisualLookup.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Platform/GlDevice.h"
#include "Visual/VisualEffects.h"

namespace {

void SetRenderState(plat::GlRenderState state, std::uint32_t value) {
    if (plat::GlDevice* device = gGraphicsDevice.GetDevice())
        device->SetRenderState(state, value);
}

} // namespace

void SetAdditiveBlend(bool on) {
    SetRenderState(plat::GlRenderState::SrcBlend, plat::kGlBlendSrcAlpha);
    // Only the blend factors change here, so a caller that switches additive on has to switch it
    // off again after its flush.
    SetRenderState(plat::GlRenderState::DestBlend, on ? plat::kGlBlendOne : plat::kGlBlendInvSrcAlpha);
}

void SetDepthTest(bool on) {
    SetRenderState(plat::GlRenderState::ZEnable, on ? 1u : 0u);
}

Color ColourFromArgb(std::uint32_t argb) {
    const auto channel = [argb](int shift) { return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f; };
    // Alpha sits in the top byte but goes last: 0x80FF0000 becomes 1, 0, 0 and 128 / 255, about
    // 0.5.
    return Color(channel(16), channel(8), channel(0), channel(24));
}

SceneNode* NodeById(std::int32_t id) {
    return id < 0 ? nullptr : gGraphicsDevice.GetNode(id);
}

bool NodeScreenPosition(std::int32_t id, float* x, float* y) {
    SceneNode* node = NodeById(id);
    if (node == nullptr)
        return false;
    float sx = 0.0f;
    float sy = 0.0f;
    // Locals take the result, so the caller's values stay untouched when the node is missing.
    node->GetScreenPosition(&sx, &sy, nullptr);
    *x = sx;
    *y = sy;
    return true;
}

void EmitAttackBurst(float x, float y, const plat::Vec3& velocity, std::uint32_t colour, float size,
                     std::int32_t life, float angle) {
    VisualEffects* effects = FindVisualAs<VisualEffects>(txt::VisualNameEffects);
    if (effects == nullptr)
        return;
    BurstParams burst;
    burst.kind = 1;
    burst.x = x;
    burst.y = y;
    burst.z = 0.0f;
    burst.velocityX = velocity.x;
    burst.velocityY = velocity.y;
    burst.velocityZ = velocity.z;
    burst.colour = colour;
    burst.size = size;
    burst.life = life;
    burst.angle = angle;
    // The age starts at 0 whatever life the caller asks for.
    burst.age = 0;
    effects->AddBurst(&burst);
}
