/*
 * Builds, animates and draws the core variant of the dasher: a textured ring, a shaded disc and a
 * set of small sparks circling inside it. Charging and dashing stay with the base class, whose
 * Update runs before the sparks are moved. DrawWith sizes all three parts by the current radius
 * and puts them through the same layer one after another, so each batch is drawn and cleared
 * before the next part.
 */
#include "Game/Character/Enemy/EnemyDasherCore.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/PolygonBatch.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TextureRegion.h"
#include "Graphics/TriangleBatch.h"

#include <cmath>
#include <numbers>

namespace {

constexpr int kLayer = 10;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
const Color kSparkTint(128.0f / 255.0f, 0.0f, 128.0f / 255.0f, 1.0f);

// Added light: one x source plus source alpha x destination; off puts ordinary blending back.
void Additive(DasherDrawDevice& device, bool on) {
    // Both factors are set and both put back: the basic dasher's draw changes only DestBlend and
    // relies on SrcBlend being source alpha.
    if (on) {
        device.SetRenderState(plat::GlRenderState::SrcBlend, plat::kGlBlendOne);
        device.SetRenderState(plat::GlRenderState::DestBlend, plat::kGlBlendSrcAlpha);
    } else {
        device.SetRenderState(plat::GlRenderState::DestBlend, plat::kGlBlendInvSrcAlpha);
        device.SetRenderState(plat::GlRenderState::SrcBlend, plat::kGlBlendSrcAlpha);
    }
}

constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (r << 16) | (g << 8) | b;
}

} // namespace

// Uses the bare setup because the public constructor would load the basic pictures into the two
// slots, and LoadTextures would then overwrite them unreleased.
EnemyDasherCore::EnemyDasherCore(const SpawnParameters& params) : EnemyDasher(params, Bare{}) {
    type = 0;
    chargeFrames = 120;
    LoadTextures(txt::DasherCoreRingTexture, txt::DasherCoreSparkTexture);
    elements.clear();
    for (int i = 0; i < kElements; ++i) {
        Element e{};
        e.r = 0.2f + static_cast<float>(gGameRandom.NextUpTo(101)) * 0.001f;
        e.a1 = static_cast<float>(gGameRandom.NextUpTo(101)) * kTwoPi / 100.0f;
        e.a2 = static_cast<float>(gGameRandom.NextUpTo(101)) * kTwoPi / 100.0f;
        const float magnitude = 0.8f + static_cast<float>(gGameRandom.NextUpTo(1001)) * 0.00004f;
        // A draw of 0 or 1 becomes a sign, which sets the direction of circling; the magnitude
        // starts at 0.8, and a draw of 500 makes it 0.82.
        e.s = (static_cast<float>(gGameRandom.NextUpTo(2)) - 0.5f) * 2.0f * magnitude;
        elements.push_back(e);
    }
    RefreshNode();
}

bool EnemyDasherCore::Update() {
    EnemyDasher::Update();
    for (Element& e : elements) {
        // The step uses the distance from the previous frame, before the next line replaces it.
        // Sparks nearer the centre move faster: with s at 0.8 the step is 0.204 at r 0.15 and
        // 0.132 at r 0.45.
        const float d = (1.0f - e.r) * e.s * 0.3f;
        // Swings between 0.15 and 0.45 of the radius as a2 advances.
        e.r = std::cos(e.a2) * 0.15f + 0.3f;
        // The remainder keeps the sign, so a spark with negative s holds a negative angle, which
        // cosine and sine accept just as well.
        e.a2 = std::fmod(e.a2 + 0.3f * d, kTwoPi);
        e.a1 = std::fmod(e.a1 + d, kTwoPi);
    }
    return true;
}

void EnemyDasherCore::QueueRing(float radius) {
    TexturedVertex strip[2 * (kRingSegments + 1)];
    // One pair more than there are segments: the last pair repeats the first place with u at 1,
    // which closes the ring without running the texture backwards.
    for (int i = 0; i <= kRingSegments; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(kRingSegments);
        const float c = std::cos(u * kTwoPi);
        const float s = std::sin(u * kTwoPi);
        strip[2 * i] = {position.x + 0.8f * radius * c, position.y + 0.8f * radius * s, 0.0f, 1.0f, kWhite, u, 1.0f};
        strip[2 * i + 1] = {position.x + radius * c, position.y + radius * s, 0.0f, 1.0f, kWhite, u, 0.0f};
    }
    // The count is in triangles: a strip of 2 * kRingSegments + 2 vertices holds 2 * kRingSegments
    // of them.
    gGraphicsDevice.GetPolygonBatch(kLayer)->AddTriangleStrip(strip, 2 * kRingSegments, firstTexture);
}

void EnemyDasherCore::DrawWith(DasherDrawDevice& device) {
    using Batch = DasherDrawDevice::Batch;
    const float r = GetRadius();
    const float x = position.x;
    const float y = position.y;

    QueueRing(r);
    Additive(device, true);
    device.Draw(Batch::Polygons, kLayer);
    Additive(device, false);
    device.Clear(Batch::Polygons, kLayer);

    const RefPtr<TriangleBatch> disc = gGraphicsDevice.GetTriangleBatch(kLayer);
    for (int i = 1; i <= kDiscTriangles; ++i) {
        // Each triangle starts at the angle where the one before it ended, so the fan closes
        // without gaps.
        const float b = static_cast<float>(i - 1) * kTwoPi / static_cast<float>(kDiscTriangles);
        const float c = static_cast<float>(i) * kTwoPi / static_cast<float>(kDiscTriangles);
        disc->AddTriangle(x, y, x + r * std::cos(b), y + r * std::sin(b), x + r * std::cos(c), y + r * std::sin(c),
                          Rgb(32, 8, 32), 1.0f, Rgb(128, 32, 128), 0.2f, Rgb(128, 32, 128), 0.2f, 0.0f, 0.0f, 0.0f);
    }
    device.Draw(Batch::Triangles, kLayer);
    device.Clear(Batch::Triangles, kLayer);

    const TextureRegion spark(secondTexture);
    // Without the picture no sparks are queued, but the ring and disc still appear.
    if (secondTexture >= 0 && spark.width > 0.0f && spark.height > 0.0f) {
        const RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kLayer);
        for (const Element& e : elements) {
            // Sparks shrink slightly on their way out: the scale is 0.0235 at r 0.15 and 0.0205 at
            // r 0.45.
            const float q = 0.02f + 0.01f * (0.5f - e.r);
            sprites->AddSprite(spark, x + r * e.r * std::cos(e.a1) - q * spark.width / 2.0f,
                               y + r * e.r * std::sin(e.a1) - q * spark.height / 2.0f, q, q, 0.0f, 1.0f, kSparkTint, 0,
                               0.0f);
        }
    }
    Additive(device, true);
    device.Draw(Batch::SpriteGroups, kLayer);
    Additive(device, false);
    device.Clear(Batch::SpriteGroups, kLayer);
}
