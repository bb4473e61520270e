/*
 * Drives a spherical wave that glides to a target, swells, holds its size and shrinks to nothing.
 * The constructor lays the whole course down as keys on one track whose x and y are the position
 * and whose z is the radius. Update reads the track at the current frame and applies the result to
 * the node, its scale and the hit circle, and drops items after arrival. Vanish swaps the
 * remaining keys for a short shrink on the spot.
 */
#include "Game/Character/Shockwave.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/AttackSupport.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Visual/VisualEffects.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kShrinkFrames = 30.0f;
// Just after the arrival, so that the swell keys its own slope.
constexpr float kSwellDelay = 0.01f;
constexpr float kGlideSlope = 1.5f;
constexpr float kNodeScalePerRadius = 0.012f;
constexpr float kSecondSphereScale = 0.8f;
constexpr float kItemWorthPerRadius = 0.4f;
constexpr std::int32_t kItemPeriod = 3;
constexpr std::int32_t kSpinRange = 5;
constexpr float kBurstSize = 256.0f;
constexpr std::int32_t kBurstLife = 30;

} // namespace

void Shockwave::PreloadTextures() {
    // Compressible, as a mesh's material loads its picture.
    gGraphicsDevice.PreloadTexture(Txt(txt::ShockwaveTexture), true);
}

Shockwave* Shockwave::Create(const ShockwaveParams& params) {
    return new Shockwave(params);
}

Shockwave::Shockwave(const ShockwaveParams& p) : params(p) {
    // Made before BuildSphere, which hangs both spheres under this node.
    nodeId = CreateBulletsLayerNode();
    BuildSphere();

    plat::Vec3 source;
    // If the source node has no screen position, the wave starts from its present place.
    if (NodeScreenPosition(params.sourceNode, &source))
        SetXY(source.x, source.y);
    start = {GetX(), GetY(), 0.0f};
    float vx = 0.0f, vy = 0.0f;
    PolarToXY(params.angle, params.speed, &vx, &vy);

    const plat::Vec3 target{params.targetX, params.targetY, params.startRadius};
    const plat::Vec3 full{params.targetX, params.targetY, params.radius};
    const plat::Vec3 still{};
    const auto arrive = static_cast<float>(params.arriveFrame);
    const float swellFrames = static_cast<float>(params.fullFrame - params.arriveFrame);
    // A swell of no length has no slope to speak of.
    const float swellSlope =
        swellFrames != 0.0f ? 3.0f * (params.radius - params.startRadius) / swellFrames : 0.0f;
    track.AddPositionTangentKeyAt(0.0f, {start.x, start.y, params.startRadius},
                                  {kGlideSlope * vx, kGlideSlope * vy, 0.0f});
    track.AddPositionTangentKeyAt(arrive, target, still);
    // The slope is three times the mean growth, so the swell starts fast and eases into the still
    // key at full size. From radius 20 to 200 in 60 frames it is 9 a frame against a mean of 3.
    track.AddPositionTangentKeyAt(arrive + kSwellDelay, target, {0.0f, 0.0f, swellSlope});
    track.AddPositionTangentKeyAt(static_cast<float>(params.fullFrame), full, still);
    track.AddPositionTangentKeyAt(static_cast<float>(params.collapseFrame), full, still);
    track.AddPositionTangentKeyAt(static_cast<float>(params.endFrame), {params.targetX, params.targetY, 0.0f},
                                  {0.0f, 0.0f, -params.radius / kShrinkFrames});

    // The radius is only a placeholder; Update writes the real one from the track.
    AddHitShape(0, kHitCircle, 0.0f, 0.0f, 0.0f);
    for (float& rate : spin)
        rate = static_cast<float>(gEffectRandom.NextInt(-kSpinRange, kSpinRange));
    cancelled = false;

    // A wave that arrives at frame 0 has no flight, so it gets no launch burst.
    if (params.arriveFrame != 0) {
        if (VisualEffects* effects = EffectsLayer()) {
            BurstParams burst;
            burst.kind = 1;
            burst.x = start.x;
            burst.y = start.y;
            burst.colour = params.colour;
            burst.size = kBurstSize;
            burst.life = kBurstLife;
            burst.angle = params.angle;
            effects->AddBurst(&burst);
        }
    }
}

Shockwave::~Shockwave() {
    DestroyNode(&nodeId);
}

void Shockwave::BuildSphere() {
    sphereNode = gGraphicsDevice.CreateMeshNode();
    auto* mesh = QueryMeshNode(gGraphicsDevice.GetNode(sphereNode));
    if (mesh == nullptr)
        return;
    const int n = kSphereDivisions;
    const float step = 1.0f / static_cast<float>(n - 1);
    const auto rgb = static_cast<int>(params.colour & 0xFFFFFFu);
    // Lays an n by n grid over a unit sphere. The last column repeats the positions of the first,
    // so the texture can run on across the seam.
    for (int i = 0; i < n; ++i) {
        const float latitude = static_cast<float>(i) * kPi * step;
        for (int j = 0; j < n; ++j) {
            const float longitude = static_cast<float>(j) * 2.0f * kPi * step;
            mesh->AddVertex(std::cos(longitude) * std::sin(latitude), std::cos(latitude),
                            std::sin(longitude) * std::sin(latitude), rgb, params.alpha,
                            static_cast<float>(j) * 0.04f, static_cast<float>(i) * 0.04f);
        }
    }
    const int material = mesh->AddMaterial(Txt(txt::ShockwaveTexture), kColorWhite, false);
    for (int i = 0; i + 1 < n; ++i) {
        for (int j = 0; j + 1 < n; ++j) {
            const int a = i * n + j;
            const int b = a + 1;
            const int c = a + n;
            const int d = c + 1;
            mesh->AddTriangle(a, b, c, material);
            mesh->AddTriangle(b, d, c, material);
        }
    }
    SceneNode* own = NodeOf(nodeId);
    if (own != nullptr)
        mesh->SetParent(own, false);
    // The copy hangs beside the first sphere, not under it, so it does not inherit that sphere's
    // turning.
    sphereCopyNode = gGraphicsDevice.InstantiateNodeTree(mesh);
    if (SceneNode* copy = NodeOf(sphereCopyNode); copy != nullptr && own != nullptr)
        copy->SetParent(own, false);
}

bool Shockwave::Update() {
    const auto now = static_cast<float>(frame);
    track.SetTime(now);
    const plat::Vec3 p = track.GetPosition();
    const float r = p.z;
    SetXY(p.x, p.y);
    // Once the hit area has been cleared there is no shape 0 to overwrite.
    if (!hitArea_.Shapes().empty()) {
        const float circle[3] = {0.0f, 0.0f, r};
        hitArea_.SetShape(0, 0, kHitCircle, true, circle, 3);
    }
    // The mesh has radius 1, so the node's scale alone sets the visible size: radius 100 gives
    // 1.2.
    SetScale({r * kNodeScalePerRadius, r * kNodeScalePerRadius, r * kNodeScalePerRadius});

    if (frame == params.arriveFrame && !cancelled)
        PlaySound(Txt(txt::ShockwaveCue));
    if (frame >= params.arriveFrame) {
        if (SceneNode* copy = NodeOf(sphereCopyNode))
            copy->SetUniformScale(kSecondSphereScale);
        if (!hitArea_.Shapes().empty() && frame % kItemPeriod == 1) {
            // Two separate statements fix the order of the draws; inside the call the compiler
            // could choose it. Drops fall in the square around the circle, and their worth comes
            // from the full radius, so 200 gives 80 at any moment.
            const float u1 = gGameRandom.NextFloat(-1.0f, 1.0f);
            const float u2 = gGameRandom.NextFloat(-1.0f, 1.0f);
            DropAttackItem(p.x + u2 * r, p.y + u1 * r,
                           static_cast<std::int32_t>(params.radius * kItemWorthPerRadius));
        }
    }
    const std::int32_t spheres[2] = {sphereNode, sphereCopyNode};
    for (int k = 0; k < 2; ++k) {
        SceneNode* sphere = NodeOf(spheres[k]);
        if (sphere == nullptr)
            continue;
        // Spin rates are in degrees per frame, and the copy turns twice as fast: a rate of 3 gives
        // 3 and 6 degrees.
        const float turn = static_cast<float>(k + 1) * kPi / 180.0f;
        sphere->RotatePitch(turn * spin[0]);
        sphere->RotateYaw(turn * spin[1]);
        sphere->RotateRoll(turn * spin[2]);
    }
    if (frame >= params.endFrame)
        SetDead();
    return TouchesPlayer(*this);
}

// Clearing the hit area also ends the item drops, and the flag silences an arrival cue still to
// come. The object lives on until params.endFrame.
void Shockwave::Vanish() {
    ClearHitArea();
    cancelled = true;
    const auto now = static_cast<float>(frame);
    // Must be read before the keys are cleared, since the shrink starts from this place and
    // radius.
    const plat::Vec3 p = track.GetPositionAt(now);
    track.ClearPositionKeys();
    track.AddPositionTangentKeyAt(now, p, {});
    track.AddPositionTangentKeyAt(now + kShrinkFrames, {p.x, p.y, 0.0f}, {});
}
