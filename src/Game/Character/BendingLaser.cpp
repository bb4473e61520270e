/*
 * Runs a laser tied to a scene node through charging, charged, firing, fading and finished. Update
 * advances it one frame and rebuilds the hit shapes, Draw2D draws the same pieces, and Fire and
 * Stop make the state changes that Update does not make by itself. The path is a chain of straight
 * pieces whose corners lie at bendDistances, measured along the laser from the muzzle; bendsDone_
 * counts the corners made so far. frames_ is set anew when charging ends, by Fire and by Stop, so
 * its meaning depends on the state.
 */
#include "Game/Character/BendingLaser.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/AttackDrawing.h"
#include "Game/Character/AttackItems.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/LineBatch.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Visual/VisualTrails.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kMaxLength = 1000.0f;
constexpr float kItemSpacing = 15.0f;
constexpr float kItemWorth = 26.0f;
constexpr float kPeriodicRate = 0.15f;
// Firing frames between item drops per difficulty.
constexpr std::int32_t kItemPeriod[4] = {100, 90, 80, 70};
constexpr float kBurstSize = 80.0f;
constexpr int kTriangleLayer = 2;
constexpr int kSpriteLayer = 4;
constexpr int kLineLayer = 7;
constexpr int kDiscTriangles = 28;
constexpr float kGuideLength = 1000.0f;
constexpr float kGuideAlpha = 0.3f;
constexpr float kFlareScale = 0.75f;
constexpr float kTwoPi = 6.2831853f;
// Regions of the laser texture.
constexpr float kGlowLeft = 768.0f;
constexpr float kFlareLeft = 640.0f;
constexpr float kRegionSize = 128.0f;
constexpr std::uint32_t kWhite = 0xFFFFFFu;
// The trail's particles are bright: the top bit of each colour byte set.
constexpr std::uint32_t kTrailBright = 0xFF808080u;

std::int32_t Difficulty() {
    // The clamp keeps the result a valid index into the four entries of kItemPeriod.
    return gGameSession != nullptr ? std::clamp(gGameSession->difficulty, 0, 3) : 0;
}

// Preloading and loading pass the same flag, so change it for both together.
constexpr bool kCompressedPicture = false;

} // namespace

BendingLaser* BendingLaser::Create(std::int32_t nodeId, const BendingLaserParams& params) {
    // The laser is heap-allocated and no pointer to it is kept here, so the caller takes charge of
    // it.
    return new BendingLaser(nodeId, params);
}

void BendingLaser::PreloadTextures() {
    gGraphicsDevice.PreloadTexture(Txt(txt::BendingLaserTexture), kCompressedPicture);
}

BendingLaser::BendingLaser(std::int32_t nodeId, const BendingLaserParams& params) : params_(params), node_(nodeId) {
    texture_ = gGraphicsDevice.LoadTexture(Txt(txt::BendingLaserTexture), kCompressedPicture);
    float x = 0.0f;
    float y = 0.0f;
    if (NodeScreenPosition(node_, &x, &y))
        SetXY(x, y);
    if (VisualTrails* trails = FindVisualAs<VisualTrails>(txt::VisualNameTrails)) {
        TrailElementParams trail;
        trail.mode = kTrailGather;
        trail.nodeA = node_;
        trail.nodeB = params_.trailNodeB;
        trail.spread = static_cast<float>(params_.trailSpread);
        trail.life = params_.trailLife;
        trail.count = params_.trailCount;
        // The OR forces full alpha and lifts each colour byte to at least 128: 0x00204060 becomes
        // 0xFFA0C0E0.
        trail.colour = params_.colour | kTrailBright;
        trail.size = params_.trailSize;
        trail_ = trails->AddTrail(&trail);
    }
}

BendingLaser::~BendingLaser() {
    if (trail_ >= 0)
        if (VisualTrails* trails = FindVisualAs<VisualTrails>(txt::VisualNameTrails))
            trails->RemoveTrail(trail_);
    gGraphicsDevice.ReleaseTexture(texture_);
}

std::int32_t BendingLaser::UsableBends() const {
    const auto listed = static_cast<std::int32_t>(std::min(params_.bendDistances.size(), params_.bendAngles.size()));
    // Bounds each index into the two lists: a bendCount of 5 with 3 distances and 4 angles gives
    // 3, and a negative count gives 0.
    return std::clamp(params_.bendCount, 0, listed);
}

float BendingLaser::PieceStart(std::int32_t i) const {
    // Piece 0 starts at the muzzle and piece i at corner i - 1. The distances have to ascend,
    // because piece lengths are differences between neighbours.
    return i <= 0 ? 0.0f : params_.bendDistances[static_cast<std::size_t>(i - 1)];
}

float BendingLaser::PieceDirection(std::int32_t i) const {
    return i <= 0 ? params_.startAngle : params_.bendAngles[static_cast<std::size_t>(i - 1)];
}

bool BendingLaser::Update() {
    float x = 0.0f;
    float y = 0.0f;
    // Without its muzzle the laser freezes: no movement, no state change, no touch.
    if (!NodeScreenPosition(node_, &x, &y))
        return false;
    SetXY(x, y);
    ++frames_;
    switch (state_) {
    case kCharging:
        // A laser without charge time is charged at once rather than dividing by zero.
        if (params_.chargeFrames > 0) {
            const float f = static_cast<float>(frames_) / static_cast<float>(params_.chargeFrames);
            progress_ = f;
            // Halfway through the charge progress_ is 0.5 and glow_ 0.75; the glow starts from one
            // half, not from zero.
            glow_ = 0.5f * f + 0.5f;
        } else {
            progress_ = 1.0f;
            glow_ = 1.0f;
        }
        if (frames_ >= params_.chargeFrames) {
            // Nothing in Update leaves kCharged; the laser waits there for Fire or Stop.
            frames_ = 0;
            state_ = kCharged;
        }
        break;
    case kFiring:
        length_ = std::min(length_ + params_.growth, kMaxLength);
        if (static_cast<float>(frames_) > params_.bendDelay) {
            bendFront_ += params_.bendRate;
            // One corner at most is made per frame. With a delay of 10, a rate of 5 and a front
            // starting at 0, the front moves from frame 11 on and reaches a corner at 20 on frame
            // 14.
            if (bendsDone_ < UsableBends() &&
                bendFront_ >= params_.bendDistances[static_cast<std::size_t>(bendsDone_)])
                Bend();
        }
        // Comes after the growth and the bend, so the touch test below sees this frame's shape.
        UpdateHitShapes();
        // At difficulty 0 items fall on firing frames 100, 200 and so on, at difficulty 3 on
        // frames 70, 140 and so on.
        if (frames_ % kItemPeriod[Difficulty()] == 0)
            DropItemsAlong(kPeriodicRate);
        break;
    case kFading: {
        const auto fade = static_cast<float>(fadeFrames_);
        // Testing this first also keeps a fade length of 0 away from the division, as frames_ is
        // at least 1 here. With 20 fade frames, frame 5 gives alpha 0.75, frame 20 gives 0 and
        // frame 21 finishes.
        if (frames_ > fadeFrames_) {
            alpha_ = 0.0f;
            state_ = kFinished;
        } else {
            alpha_ = (fade - static_cast<float>(frames_)) / fade;
        }
        if (static_cast<float>(frames_) > params_.bendDelay)
            bendFront_ += params_.bendRate;
        // The shapes of the last firing frame would otherwise keep hitting the player during the
        // fade.
        ClearHitArea();
        break;
    }
    default:
        break;
    }
    Player* player = gGameSession != nullptr ? gGameSession->player : nullptr;
    return player != nullptr && Touches(*player);
}

void BendingLaser::Fire() {
    // A laser that is already firing, fading or finished ignores the call.
    if (state_ != kCharging && state_ != kCharged)
        return;
    discRadius_ = params_.width * 0.5f;
    frames_ = 0;
    state_ = kFiring;
    alpha_ = 1.0f;
    EmitBurst(0.0f, 0.0f, params_.startAngle);
}

void BendingLaser::Stop() {
    VisualTrails* trails = FindVisualAs<VisualTrails>(txt::VisualNameTrails);
    if (state_ == kCharging || state_ == kCharged) {
        if (trails != nullptr && trail_ >= 0)
            trails->RemoveTrail(trail_);
        trail_ = -1;
        // The next Update counts past fadeFrames_ and finishes at once, so a laser that never
        // fired shows no fade.
        frames_ = fadeFrames_;
        state_ = kFading;
    } else if (state_ == kFiring) {
        // The id stays in trail_ after the trail is ended, so the destructor still removes it.
        if (trails != nullptr && trail_ >= 0)
            trails->EndTrail(trail_);
        frames_ = 0;
        state_ = kFading;
    }
}

void BendingLaser::Vanish() {
    // The state has to be tested before Stop, which sets kFading; a laser already fading leaves no
    // items. The rate of 1 makes each item worth the full 26.
    if (state_ != kFading)
        DropItemsAlong(1.0f);
    Stop();
}

void BendingLaser::Bend() {
    const std::int32_t k = bendsDone_++;
    float px = 0.0f;
    float py = 0.0f;
    float previousDistance = 0.0f;
    float direction = params_.startAngle;
    float previousDirection = direction;
    for (std::int32_t i = 0; i <= k; ++i) {
        const float distance = params_.bendDistances[static_cast<std::size_t>(i)];
        // Each step follows the direction that led up to the corner. With corners at 100 and 250,
        // the second bend adds 100 along startAngle and 150 along bendAngles[0].
        const plat::Vec3 step = PolarToVec3(direction, distance - previousDistance);
        px += step.x;
        py += step.y;
        previousDistance = distance;
        previousDirection = direction;
        direction = params_.bendAngles[static_cast<std::size_t>(i)];
    }
    // The burst points midway between the incoming and outgoing directions: 0.5 and 0.7 give 0.6.
    // The offsets are relative to the muzzle, as EmitBurst adds the position.
    EmitBurst(px, py, (previousDirection + direction) * 0.5f);
    PlaySound(Txt(txt::BendingLaserBendCue));
}

void BendingLaser::UpdateHitShapes() {
    ClearHitArea();
    float sx = 0.0f;
    float sy = 0.0f;
    for (std::int32_t i = 0; i <= bendsDone_; ++i) {
        const float from = PieceStart(i);
        // The last piece takes whatever length is left: corners at 100 and 250, both made, and a
        // length of 400 give pieces of 100, 150 and 150.
        const float to = i == bendsDone_ ? length_ : params_.bendDistances[static_cast<std::size_t>(i)];
        const plat::Vec3 step = PolarToVec3(PieceDirection(i), to - from);
        AddHitShape(0, kHitSegment, sx, sy, sx + step.x, sy + step.y, params_.width);
        sx += step.x;
        sy += step.y;
    }
}

void BendingLaser::DropItemsAlong(float rate) {
    // The fraction is cut off, so the periodic rate of 0.15 gives 3 points, not 3.9.
    const auto worth = static_cast<std::int32_t>(rate * kItemWorth);
    float px = position.x;
    float py = position.y;
    float d = 0.0f;
    float direction = params_.startAngle;
    std::int32_t next = 0;
    // d grows by the spacing every step and the length is capped, so the walk ends.
    while (d <= length_ && InsideField(px, py)) {
        DropAttackItem(px, py, worth);
        d += kItemSpacing;
        if (next < bendsDone_ && d > params_.bendDistances[static_cast<std::size_t>(next)]) {
            const float at = params_.bendDistances[static_cast<std::size_t>(next)];
            // A step across a corner is split between both directions. With the corner at 100,
            // going from 90 to 105 moves 10 the old way and 5 the new way.
            const plat::Vec3 before = PolarToVec3(direction, at - (d - kItemSpacing));
            direction = params_.bendAngles[static_cast<std::size_t>(next)];
            const plat::Vec3 after = PolarToVec3(direction, d - at);
            px += before.x + after.x;
            py += before.y + after.y;
            ++next;
        } else {
            const plat::Vec3 step = PolarToVec3(direction, kItemSpacing);
            px += step.x;
            py += step.y;
        }
    }
}

void BendingLaser::EmitBurst(float offsetX, float offsetY, float angle) {
    // burstCount_ is passed as the life of the burst, and the burst itself does not move.
    EmitAttackBurst(position.x + offsetX, position.y + offsetY, plat::Vec3{}, params_.colour, kBurstSize, burstCount_,
                    angle);
}

void BendingLaser::Draw2D() {
    const Color tint = ColourFromArgb(params_.colour);
    const std::uint32_t rgb = RgbOf(params_.colour);
    const RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kSpriteLayer);
    const RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(kTriangleLayer);
    const RefPtr<LineBatch> lines = gGraphicsDevice.GetLineBatch(kLineLayer);

    sprites->AddSprite(TextureRegion(texture_, kGlowLeft, 0.0f, kRegionSize, kRegionSize), position.x, position.y,
                       1.0f, 1.0f, 0.0f, alpha_, tint, 0, 0.0f);

    if (state_ == kCharging || state_ == kCharged) {
        for (int i = 0; i < kDiscTriangles; ++i) {
            const float a0 = kTwoPi * static_cast<float>(i) / kDiscTriangles;
            const float a1 = kTwoPi * static_cast<float>(i + 1) / kDiscTriangles;
            // The triangles fan out from a white centre, whose alpha follows progress_, to a rim
            // in the laser's colour with alpha glow_.
            triangles->AddTriangle(position.x, position.y, position.x + discRadius_ * std::cos(a0),
                                   position.y + discRadius_ * std::sin(a0), position.x + discRadius_ * std::cos(a1),
                                   position.y + discRadius_ * std::sin(a1), kWhite, progress_, rgb, glow_, rgb, glow_,
                                   0.0f, 0.0f, 0.0f);
        }
    } else {
        float px = position.x;
        float py = position.y;
        for (std::int32_t i = 0; i <= bendsDone_; ++i) {
            const float to = i == bendsDone_ ? length_ : params_.bendDistances[static_cast<std::size_t>(i)];
            // DrawSegment moves px and py to the end of the piece, so the pieces must be drawn in
            // order from the muzzle.
            DrawSegment(&px, &py, PieceDirection(i), to - PieceStart(i));
        }
        if (params_.bendCount > 0 && bendFront_ > 0.0f) {
            // The front's point along the bends made so far and the pending ones it has reached.
            float fx = position.x;
            float fy = position.y;
            float walked = 0.0f;
            const std::int32_t pieces = UsableBends();
            for (std::int32_t i = 0; i <= pieces && walked < bendFront_; ++i) {
                // With corners at 100 and 250 and the front at 130, piece 0 ends at 100 and piece
                // 1 at 130, which ends the loop. Past the last corner the rest of the way is one
                // straight piece.
                const float end = i == pieces ? bendFront_
                                              : std::min(bendFront_, params_.bendDistances[static_cast<std::size_t>(i)]);
                const plat::Vec3 step = PolarToVec3(PieceDirection(i), end - walked);
                fx += step.x;
                fy += step.y;
                walked = end;
            }
            sprites->AddSprite(TextureRegion(texture_, kFlareLeft, 0.0f, kRegionSize, kRegionSize), fx, fy,
                               alpha_ * kFlareScale, alpha_ * kFlareScale, 0.0f, alpha_, tint, 0, 0.0f);
        }
    }

    // The comparison relies on the order of the state enumerators; a new state must be placed with
    // this in mind.
    if (state_ <= kFiring) {
        const std::int32_t last = std::min(UsableBends(), bendsDone_ + 1);
        for (std::int32_t i = bendsDone_; i <= last; ++i) {
            const float start = PieceStart(i);
            // A guide shows for the current piece and the next one, the latter only once the laser
            // reaches its corner: for a corner at 100, length 90 skips it and length 100 draws it.
            if (length_ + 0.1f <= start)
                continue;
            // The start point of piece i along the laser.
            float sx = position.x;
            float sy = position.y;
            for (std::int32_t j = 0; j < i; ++j) {
                const plat::Vec3 step = PolarToVec3(PieceDirection(j), PieceStart(j + 1) - PieceStart(j));
                sx += step.x;
                sy += step.y;
            }
            const plat::Vec3 guide = PolarToVec3(PieceDirection(i), kGuideLength);
            lines->AddLine(sx, sy, sx + guide.x, sy + guide.y, rgb, kGuideAlpha, rgb, kGuideAlpha, 0.0f, 0.0f);
        }
    }

    // The batches are flushed here because the blend state applies at draw time. Clearing them
    // keeps these shapes from being drawn again, and the normal blend is restored for whatever is
    // drawn next.
    SetAdditiveBlend(true);
    triangles->Draw();
    lines->Draw();
    sprites->Draw();
    triangles->Clear();
    lines->Clear();
    sprites->Clear();
    SetAdditiveBlend(false);
}

void BendingLaser::DrawSegment(float* x, float* y, float direction, float length) {
    const plat::Vec3 along = PolarToVec3(direction, length);
    // Directions are in half-turns, so adding 0.5 turns by 90 degrees and gives the offset from
    // the centre line to one edge.
    const plat::Vec3 side = PolarToVec3(direction + 0.5f, params_.width * 0.5f);
    const float x0 = *x;
    const float y0 = *y;
    const float x1 = x0 + along.x;
    const float y1 = y0 + along.y;
    const std::uint32_t rgb = RgbOf(params_.colour);
    const float edge = alpha_ * 0.5f;
    const RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(kTriangleLayer);
    // Two quads either side of the bright centre line.
    for (const float s : {1.0f, -1.0f}) {
        const float ex0 = x0 + s * side.x;
        const float ey0 = y0 + s * side.y;
        const float ex1 = x1 + s * side.x;
        const float ey1 = y1 + s * side.y;
        // Alpha falls from the full value on the white centre line to half of it at the coloured
        // edges.
        triangles->AddTriangle(x0, y0, x1, y1, ex0, ey0, kWhite, alpha_, kWhite, alpha_, rgb, edge, 0.0f, 0.0f, 0.0f);
        triangles->AddTriangle(x1, y1, ex1, ey1, ex0, ey0, kWhite, alpha_, rgb, edge, rgb, edge, 0.0f, 0.0f, 0.0f);
    }
    *x = x1;
    *y = y1;
}
