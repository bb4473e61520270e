#pragma once
// Drawing helpers the attack objects share: blending for their own immediate flushes, colours
// given as ARGB words, and the scene node of a muzzle looked up by id.
#include "Graphics/Color.h"
#include "Platform/GfxMath.h"

#include <cstdint>

class SceneNode;

// Additive (source alpha, one) or back to the normal source alpha / inverse source alpha.
void SetAdditiveBlend(bool on);
void SetDepthTest(bool on);
Color ColourFromArgb(std::uint32_t argb);
// The colour bytes of an ARGB word without its alpha.
inline std::uint32_t RgbOf(std::uint32_t argb) {
    return argb & 0x00FFFFFFu;
}
// A stretched flash (kind 1) on the effects overlay; nothing when the overlay is missing.
void EmitAttackBurst(float x, float y, const plat::Vec3& velocity, std::uint32_t colour, float size,
                     std::int32_t life, float angle);
// The node of the id, or null for -1 and ids the device no longer holds.
SceneNode* NodeById(std::int32_t id);
// The node's logical screen position; false (nothing written) without the node.
bool NodeScreenPosition(std::int32_t id, float* x, float* y);
