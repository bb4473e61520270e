/*
 * Holds a beam on a source node, tests its hit segment against the player and draws it as
 * billboards in the bullets layer. While on, each Update follows the node, rebuilds the segment at
 * its present growth, tests it and only then advances stateFrames. End drops the items, removes
 * the segment and restarts stateFrames, which from then on counts the fade. Draw2D takes growth
 * and fade from the same state and counter.
 */
#include "Game/Character/LinkBeam.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/AttackSupport.h"
#include "Graphics/CameraNode.h"
#include "Graphics/SceneNode.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;
// Twenty steps of this use up the full alpha, matching kFadeFrames.
constexpr float kFadePerFrame = 0.05f;
constexpr float kBodyLength = 0.0032f;
constexpr float kBodyWidth = 0.0015f;
constexpr float kFlareSize = 0.25f;
constexpr float kFlareTurn = 0.25f;
constexpr float kFlareCellX = 768.0f;
constexpr float kFlareCell = 128.0f;

} // namespace

LinkBeam* LinkBeam::Create(const LinkBeamParams& params) {
    return new LinkBeam(params);
}

LinkBeam::LinkBeam(const LinkBeamParams& p) : params(p) {
    UpdateHitShape();
    beamTexture = LoadAttackTexture(Txt(txt::LinkBeamTexture));
    flareTexture = LoadAttackTexture(Txt(txt::BeamFlareTexture));
    nodeId = CreateBulletsLayerNode();
    CopyTransformFromNode(params.sourceNode);
}

LinkBeam::~LinkBeam() {
    ReleaseAttackTexture(&beamTexture);
    ReleaseAttackTexture(&flareTexture);
    DestroyNode(&nodeId);
}

// Applies only while on: a beam ended in the middle of its growth is drawn at full length during
// the fade.
float LinkBeam::Growth() const {
    if (state != kOn)
        return 1.0f;
    return stateFrames < kGrowFrames ? static_cast<float>(stateFrames) / static_cast<float>(kGrowFrames)
                                     : 1.0f;
}

// Clears first, so each early return leaves the beam without a hit shape: when it is not on, or
// when its source or target node gives no position.
void LinkBeam::UpdateHitShape() {
    ClearHitArea();
    if (state != kOn)
        return;
    // A beam whose source has gone with its owner hangs on nothing and hurts nobody.
    plat::Vec3 source;
    if (!NodeScreenPosition(params.sourceNode, &source))
        return;
    // Set before the target is looked up, since the segment is given relative to this position and
    // End and Draw2D start from it too.
    SetXY(source.x, source.y);
    const float g = Growth();
    plat::Vec3 reach;
    if (params.targetNode == -1) {
        reach = PolarToVec3(params.angle, params.length);
    } else {
        plat::Vec3 target;
        if (!NodeScreenPosition(params.targetNode, &target))
            return;
        reach = {target.x - source.x, target.y - source.y, 0.0f};
    }
    // Length and width grow together: at stateFrames 3 the factor is 0.2, so a beam of 100 by 12
    // hits along 20 pixels at width 2.4. At 0 the segment is a single point.
    AddHitShape(0, kHitSegment, 0.0f, 0.0f, g * reach.x, g * reach.y, g * params.hitWidth);
}

void LinkBeam::SetParams(const LinkBeamParams& p) {
    params = p;
    UpdateHitShape();
}

bool LinkBeam::Update() {
    switch (state) {
    case kOn: {
        CopyTransformFromNode(params.sourceNode);
        UpdateHitShape();
        const bool touched = TouchesPlayer(*this);
        ++stateFrames;
        return touched;
    }
    case kEnding:
        CopyTransformFromNode(params.sourceNode);
        // stateFrames climbs from 0 to 21 before the state changes, so the fade has reached zero
        // by then.
        if (stateFrames > kFadeFrames) {
            stateFrames = 1;
            state = kDone;
        } else {
            ++stateFrames;
        }
        return false;
    default:
        return false;
    }
}

// Works once per beam, since any state but on returns at once; the items therefore cannot be
// dropped twice. A negative length skips them but still ends the beam.
void LinkBeam::End(bool dropItems) {
    if (state != kOn)
        return;
    if (dropItems && params.length >= 0.0f) {
        ItemRow row = ItemRowAlong(GetX(), GetY(), params.angle);
        row.step = params.itemStep;
        row.limit = params.length;
        row.value = params.itemWorth;
        DropItemRow(row);
    }
    ClearHitArea();
    state = kEnding;
    stateFrames = 0;
}

void LinkBeam::Draw2D() {
    if (IsDead() || state == kDone)
        return;
    SceneNode* own = NodeOf(nodeId);
    CameraNode* camera = BulletsLayerCamera();
    plat::Vec3 source;
    if (own == nullptr || camera == nullptr || !NodeScreenPosition(params.sourceNode, &source))
        return;
    const float g = Growth();
    // The clamp matters at stateFrames 21, where the formula alone gives -0.05.
    const float f =
        state == kEnding ? std::max(0.0f, 1.0f - static_cast<float>(stateFrames) * kFadePerFrame) : 1.0f;
    float direction = params.angle;
    float length = params.length;
    if (params.targetNode != -1) {
        plat::Vec3 target;
        if (!NodeScreenPosition(params.targetNode, &target))
            return;
        // With a target node the direction and length are measured anew at each draw, in place of
        // those in params, so the picture follows a moving target.
        XYToPolar(target.x - GetX(), target.y - GetY(), &direction, &length);
    }
    plat::Vec3 world;
    own->GetWorldPosition(&world.x, &world.y, &world.z);

    const TextureRegion body(beamTexture);
    const TextureRegion flare(flareTexture, kFlareCellX, 0.0f, kFlareCell, kFlareCell);
    const std::string group = Txt(txt::LinkBeamBillboardGroup);
    Color tint = params.colour;
    tint.a *= f;
    // A tinted pass, then a white one at twice the alpha, capped at 1. With a colour alpha of 1
    // the white stays opaque until the fade passes one half, then drops: 0.5 at a factor of 0.25.
    const Color passes[2] = {tint, Color(1.0f, 1.0f, 1.0f, std::min(1.0f, 2.0f * params.colour.a * f))};
    for (const Color& colour : passes) {
        // Directions count in half turns, so kPi turns them into radians. Pixel lengths are scaled
        // to world size: 100 pixels become 0.32 at full growth and scale 1.
        camera->AddBillboard(group, body, world, length * g * params.lengthScale * kBodyLength,
                             g * params.width * params.widthScale * kBodyWidth, -direction * kPi, colour);
        // The flare sits on the source, an eighth of a full turn off the beam, and its size does
        // not depend on the beam's length or width.
        camera->AddBillboard(group, flare, world, g * params.lengthScale * kFlareSize,
                             g * params.widthScale * kFlareSize, (kFlareTurn - direction) * kPi, colour);
    }
}
