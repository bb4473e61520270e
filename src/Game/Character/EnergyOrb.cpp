/*
 * Grows an orb at a source node, flies it along an angle and fades it out, leaving items and a
 * ring effect on the way. Update advances a frame counter and a state; UpdateSize derives the
 * current radius from them and rebuilds the hit circle. Drawing, the later items' worth and the
 * screen limits all read that one radius. End restarts the counter for the fade, and the object is
 * marked dead one update after it reaches the finished state.
 */
#include "Game/Character/EnergyOrb.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/AttackDrawing.h"
#include "Game/Character/AttackItems.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Graphics/BatchVertex.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/PolygonBatch.h"
#include "Graphics/SceneNode.h"
#include "Graphics/SpriteBatch.h"
#include "Visual/VisualBullets.h"
#include "Visual/VisualTrails.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831853f;
// At radius 50 the factors give 87 at birth (2500 x 0.0351), 2 per period (50 x 0.0585) and 292 on
// cancelling (2500 x 0.117), fractions cut off.
constexpr float kBirthWorth = 0.0351f;
constexpr float kPeriodicWorth = 0.0585f;
constexpr float kCancelWorth = 0.117f;
constexpr std::int32_t kItemPeriod = 7;
constexpr std::int32_t kEndingFrames = 19;
constexpr float kModelCircle = 0.925f;
constexpr int kSpriteLayer = 16;
// Drawn at once; a layer of its own so that nothing else queued is flushed with it.
constexpr int kDiscLayer = 19;
constexpr int kDiscTriangles = 50;
constexpr float kStrip = 256.0f;
constexpr std::int32_t kRingLife = 17;
constexpr float kRingSpread = 35.0f;
constexpr std::uint32_t kRingColour = 0xFF804080u;
constexpr float kRingSize = 0.9f;
constexpr float kBillboardScale = 0.007f;
const Color kBillboardColour(0.1f, 0.2f, 1.0f, 0.5f);

Player* SessionPlayer() {
    return gGameSession != nullptr ? gGameSession->player : nullptr;
}

constexpr TextId kGlowPicture = txt::EnergyOrbGlowTexture;
constexpr TextId kRaysPicture = txt::EnergyOrbRaysTexture;
constexpr TextId kDiscPicture = txt::EnergyOrbDiscTexture;

constexpr bool kCompressed = false;

TextureSlot LoadPicture(TextId name) {
    return gGraphicsDevice.LoadTexture(Txt(name), kCompressed);
}

} // namespace

EnergyOrb* EnergyOrb::Create(const EnergyOrbParams& params) {
    return new EnergyOrb(params);
}

EnergyOrb::EnergyOrb(const EnergyOrbParams& params) : params_(params) {
    float x = 0.0f;
    float y = 0.0f;
    if (NodeScreenPosition(params_.sourceNode, &x, &y))
        SetXY(x, y);
    nodeId = gGraphicsDevice.CreateMeshNode();
    if (SceneNode* own = NodeById(nodeId)) {
        VisualBullets* layer = FindVisualAs<VisualBullets>(txt::VisualNameBullets);
        if (CameraNode* camera = layer != nullptr ? layer->GetOwnCamera() : nullptr)
            own->SetParent(camera, false);
    }
    CopyTransformFromNode(params_.sourceNode);
    // frame_ is still 0, so an orb with a grow time starts at radius 0; the birth item below takes
    // the full radius from the parameters instead.
    UpdateSize();
    glowTexture_ = LoadPicture(kGlowPicture);
    raysTexture_ = LoadPicture(kRaysPicture);
    discTexture_ = LoadPicture(kDiscPicture);
    for (Particle& p : particles_) {
        p.stripOffset = gEffectRandom.NextUpTo(256);
        p.life = gEffectRandom.NextInt(20, 120);
        p.angle = gEffectRandom.NextFloat(0.0f, 2.0f);
        p.alpha = gEffectRandom.NextFloat(0.7f, 1.0f);
    }
    DropAttackItem(position.x, position.y,
                   static_cast<std::int32_t>(params_.radius * params_.radius * kBirthWorth));
}

void EnergyOrb::PreloadTextures() {
    for (const TextId name : {kGlowPicture, kRaysPicture, kDiscPicture})
        gGraphicsDevice.PreloadTexture(Txt(name), kCompressed);
}

EnergyOrb::~EnergyOrb() {
    gGraphicsDevice.ReleaseTexture(glowTexture_);
    gGraphicsDevice.ReleaseTexture(raysTexture_);
    gGraphicsDevice.ReleaseTexture(discTexture_);
    if (SceneNode* own = NodeById(nodeId))
        gGraphicsDevice.DestroyNodeTree(own);
    nodeId = -1;
}

// Without apply, the radius and hit circle keep their old values until the next Update that calls
// UpdateSize.
void EnergyOrb::SetParams(const EnergyOrbParams& params, bool apply) {
    params_ = params;
    if (apply)
        UpdateSize();
}

// The old shape is cleared first, so repeated calls do not pile up circles. Growth follows a
// quarter sine: with radius 50 and 60 frames, frame 20 gives 0.5 x 50 = 25. While ending or
// finished no circle is added back, and r_ keeps its last value for the fading picture.
void EnergyOrb::UpdateSize() {
    ClearHitArea();
    if (state_ == kGrowing) {
        // A grow time of zero or less means full size at once rather than a division by zero.
        const float f = params_.growFrames > 0
                            ? std::sin(static_cast<float>(frame_) * kHalfPi / static_cast<float>(params_.growFrames))
                            : 1.0f;
        r_ = f * params_.radius;
    } else if (state_ == kFlying) {
        r_ = params_.radius;
    } else {
        return;
    }
    // Anchor data are integers, so the node-bound circle drops its fraction (35.36 becomes 35) but
    // uses the full radius; the flat one is shrunk, 50 becoming 46.25.
    if (params_.modelMode != 0)
        AddHitShapeAnchored(0, kHitCircle, nodeId, static_cast<std::int32_t>(r_));
    else
        AddHitShape(0, kHitCircle, 0.0f, 0.0f, r_ * kModelCircle);
}

void EnergyOrb::FollowSource() {
    if (params_.modelMode != 0) {
        CopyTransformFromNode(params_.sourceNode);
        return;
    }
    float x = 0.0f;
    float y = 0.0f;
    if (NodeScreenPosition(params_.sourceNode, &x, &y))
        SetXY(x, y);
}

void EnergyOrb::End() {
    ClearHitArea();
    // A second call stops here, so the ring is made once and the fade does not start over.
    if (state_ != kGrowing && state_ != kFlying)
        return;
    state_ = kEnding;
    frame_ = 0;
    if (VisualTrails* trails = FindVisualAs<VisualTrails>(txt::VisualNameTrails)) {
        TrailElementParams ring;
        ring.mode = kTrailRingBurst;
        ring.nodeA = nodeId;
        ring.spread = kRingSpread;
        ring.count = static_cast<std::int32_t>(r_);
        ring.length = params_.ringFactor * r_;
        ring.life = kRingLife;
        ring.colour = kRingColour;
        ring.size = kRingSize;
        // A burst ends by itself and its slot is then reused: the handle is not kept, so that no
        // later removal can reach another object's emitter.
        trails->AddTrail(&ring);
    }
}

void EnergyOrb::Vanish() {
    // Tested before End changes the state, so a repeated cancel leaves no second item. The worth
    // follows the current radius: an orb at 25 of 50 gives 73, not 292.
    if (state_ == kGrowing || state_ == kFlying)
        DropAttackItem(position.x, position.y, static_cast<std::int32_t>(r_ * r_ * kCancelWorth));
    End();
}

bool EnergyOrb::Update() {
    ++frame_;
    if (state_ == kGrowing) {
        UpdateSize();
        // The counter is not reset here, so duration counts from birth: with 60 growing frames and
        // a duration of 600, 540 updates fly. Movement starts on the next update.
        if (frame_ >= params_.growFrames) {
            state_ = kFlying;
            speed_ = params_.startSpeed;
        }
        FollowSource();
    } else if (state_ == kFlying || state_ == kEnding) {
        UpdateSize();
        const plat::Vec3 step = PolarToVec3(params_.travelAngle, speed_);
        MoveBy(step.x, step.y, step.z);
        speed_ += params_.acceleration;
        // Start and limit decide the direction of the clamp, so the speed can approach the limit
        // from either side; when they are equal no clamp applies.
        if (params_.startSpeed < params_.speedLimit)
            speed_ = std::min(speed_, params_.speedLimit);
        else if (params_.startSpeed > params_.speedLimit)
            speed_ = std::max(speed_, params_.speedLimit);
        // End sets the counter to 0, so the fade shows at 0 to 19 and the update that reaches 20
        // finishes it.
        if (state_ == kFlying && frame_ >= params_.duration)
            End();
        else if (state_ == kEnding && frame_ > kEndingFrames)
            state_ = kFinished;
    } else {
        ClearHitArea();
        SetDead();
    }
    // Falls on frames 1, 8, 15 and so on. The worth is cut to a whole number, so it stays 0 until
    // the radius passes about 17.1.
    if ((state_ == kGrowing || state_ == kFlying) && frame_ % kItemPeriod == 1 && r_ > 0.0f)
        DropAttackItem(position.x, position.y, static_cast<std::int32_t>(r_ * kPeriodicWorth));
    for (Particle& p : particles_) {
        p.stripOffset = gEffectRandom.NextUpTo(256);
        p.angle += gEffectRandom.NextFloat(-0.01f, 0.01f);
        if (--p.life < 1) {
            p.angle = gEffectRandom.NextFloat(0.0f, 2.0f);
            p.life = gEffectRandom.NextInt(20, 120);
            p.alpha = gEffectRandom.NextFloat(0.3f, 0.8f);
        }
    }
    Player* player = SessionPlayer();
    const bool touched = player != nullptr && Touches(*player);
    // Once the whole circle is outside the 640 x 480 field the orb finishes directly, without fade
    // or ring. The touch was tested before this, so it still counts.
    if (position.x + r_ < 0.0f || position.x - r_ > 640.0f || position.y + r_ < 0.0f || position.y - r_ > 480.0f)
        state_ = kFinished;
    return touched;
}

void EnergyOrb::Draw2D() {
    if (IsDead() || state_ == kFinished)
        return;
    if (params_.modelMode != 0)
        DrawBillboards();
    else
        DrawSprites();
}

void EnergyOrb::DrawSprites() {
    // The fade follows a square root: frame 10 gives 0.71, frame 19 gives 0.22. The max keeps the
    // root's argument from going below zero.
    const float k = state_ == kEnding ? std::sqrt(std::max(1.0f - static_cast<float>(frame_) * 0.05f, 0.0f)) : 1.0f;
    const RefPtr<SpriteBatch> batch = gGraphicsDevice.GetSpriteBatch(kSpriteLayer);
    for (const Particle& p : particles_) {
        // The 256-pixel strip is scaled to one radius in length; the fade narrows only its width.
        const auto o = static_cast<float>(p.stripOffset);
        batch->AddSpriteRect(raysTexture_, o, 0.0f, o + kStrip, 32.0f, position.x, position.y, r_ / kStrip,
                             r_ / kStrip * k, p.angle, 0.0f, 16.0f, p.alpha, kColorWhite, 0, 0.0f);
    }
    // The glow is 60 pixels across; it covers the orb's diameter.
    const float glow = 2.0f * r_ / 60.0f * k;
    batch->AddSpriteRect(glowTexture_, 0.0f, 158.0f, 60.0f, 218.0f, position.x, position.y, glow, glow, 0.0f, 30.0f,
                         30.0f, 1.0f, kColorWhite, 0, 0.0f);
    if (state_ != kGrowing && state_ != kFlying)
        return;
    // One centre and 51 rim points make 50 triangles. The last rim point repeats the first
    // position with u = 1 instead of 0, so the texture runs right round without jumping back.
    TexturedVertex fan[kDiscTriangles + 2];
    fan[0] = {position.x, position.y, 0.0f, 1.0f, 0xFFFFFFFFu, 0.5f, 0.0f};
    for (int i = 0; i <= kDiscTriangles; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(kDiscTriangles);
        const float a = u * kTwoPi;
        fan[i + 1] = {position.x + r_ * std::cos(a), position.y + r_ * std::sin(a), 0.0f, 1.0f, 0xFFFFFFFFu, u, 1.0f};
    }
    const RefPtr<PolygonBatch> polygons = gGraphicsDevice.GetPolygonBatch(kDiscLayer);
    polygons->AddTriangleFan(fan, kDiscTriangles, discTexture_);
    // Drawing before the settings are put back confines them to the disc; clearing the batch keeps
    // the fan from being drawn again.
    SetDepthTest(false);
    SetAdditiveBlend(true);
    polygons->Draw();
    polygons->Clear();
    SetAdditiveBlend(false);
    SetDepthTest(true);
}

// Draws nothing without both the layer's camera and the orb's own node. Unlike the sprites, the
// billboards do not shrink while ending, since r_ keeps its last value.
void EnergyOrb::DrawBillboards() {
    VisualBullets* layer = FindVisualAs<VisualBullets>(txt::VisualNameBullets);
    CameraNode* camera = layer != nullptr ? layer->GetOwnCamera() : nullptr;
    SceneNode* own = NodeById(nodeId);
    if (camera == nullptr || own == nullptr)
        return;
    plat::Vec3 world;
    own->GetWorldPosition(&world.x, &world.y, &world.z);
    const float size = r_ * kBillboardScale * params_.billboardSize;
    const TextureRegion region = TextureRegion::FromEdges(glowTexture_, 60.0f, 160.0f, 140.0f, 240.0f, 40.0f, 40.0f);
    for (int i = 0; i < kParticles; ++i)
        camera->AddBillboard(Txt(txt::EnergyOrbBillboardGroup), region, world, size, size, particles_[i].angle,
                             kBillboardColour);
}
