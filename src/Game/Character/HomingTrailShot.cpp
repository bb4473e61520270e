/*
 * Flies a shot along its heading, homes it on the player and draws a ribbon through its past
 * positions. Each Update reads the speed for the current frame, moves, pushes the new position
 * into the trail, turns the heading and then acts by state. The turn comes after the move, so it
 * first shows in the next frame's step. End takes a flying shot to ending; Update fades that out
 * to finished and marks the object dead one call later. Draw2D only reads what Update left behind.
 */
#include "Game/Character/HomingTrailShot.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/AttackDrawing.h"
#include "Game/Character/AttackItems.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Graphics/BatchVertex.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/PolygonBatch.h"
#include "Graphics/SpriteBatch.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kHitRadius = 10.0f;
constexpr std::int32_t kEndWorth = 100;
constexpr std::int32_t kEndingFrames = 30;
// Turn per frame toward the player by difficulty.
constexpr float kTurn[4] = {0.003f, 0.005f, 0.009f, 0.012f};
// A step no longer than this counts as no movement, which keeps the division by its length away
// from zero.
constexpr float kDegenerate = 0.0000011920929f;
constexpr float kBurstSize = 90.0f;
constexpr std::int32_t kBurstLife = 25;
constexpr int kGlowLayer = 16;
constexpr int kRibbonLayer = 18;
constexpr float kGlowScale = 1.2f;
constexpr float kRibbonHalfWidth = 5.0f;
constexpr float kPi = 3.1415927f;

std::int32_t Difficulty() {
    return gGameSession != nullptr ? std::clamp(gGameSession->difficulty, 0, 3) : 0;
}

constexpr bool kCompressedPictures = false;

} // namespace

HomingTrailShot* HomingTrailShot::Create(const HomingTrailShotParams& params) {
    return new HomingTrailShot(params);
}

void HomingTrailShot::PreloadTextures() {
    for (const TextId name : {txt::HomingShotGlowTexture, txt::HomingShotRibbonTexture})
        gGraphicsDevice.PreloadTexture(Txt(name), kCompressedPictures);
}

HomingTrailShot::HomingTrailShot(const HomingTrailShotParams& params) : params_(params) {
    glowTexture_ = gGraphicsDevice.LoadTexture(Txt(txt::HomingShotGlowTexture), kCompressedPictures);
    ribbonTexture_ = gGraphicsDevice.LoadTexture(Txt(txt::HomingShotRibbonTexture), kCompressedPictures);
    float x = 0.0f;
    float y = 0.0f;
    // When the node gives no position, the shot starts where the base class put it.
    if (NodeScreenPosition(params_.sourceNode, &x, &y))
        SetXY(x, y);
    heading_ = params_.startAngle;
    alpha_ = 1.0f;
    // The whole trail starts on the launch point, so the ribbon has no length at first and gains
    // one segment per moving update.
    for (TrailPoint& p : trail_) {
        p = TrailPoint();
        p.x = position.x;
        p.y = position.y;
    }
    AddHitShape(0, kHitCircle, 0.0f, 0.0f, kHitRadius);
    EmitAttackBurst(position.x, position.y, plat::Vec3{}, params_.colour, kBurstSize, kBurstLife, heading_);
}

HomingTrailShot::~HomingTrailShot() {
    gGraphicsDevice.ReleaseTexture(glowTexture_);
    gGraphicsDevice.ReleaseTexture(ribbonTexture_);
}

// Speed, homing window and colour are read as they are used and change at once. The source node
// and start angle are read only by the constructor, so a shot in flight keeps its position and
// heading.
void HomingTrailShot::SetParams(const HomingTrailShotParams& params) {
    params_ = params;
}

// The hit area is cleared on every call, but the item and the fade come only out of the flying
// state: a second call drops nothing more and does not restart the fade.
void HomingTrailShot::End() {
    ClearHitArea();
    if (state_ != kFlying)
        return;
    DropAttackItem(position.x, position.y, kEndWorth);
    state_ = kEnding;
    frames_ = 0;
}

bool HomingTrailShot::Update() {
    params_.speedTrack.SetTime(static_cast<float>(frame));
    const float speed = params_.speedTrack.GetPosition().x;
    float dx = 0.0f;
    float dy = 0.0f;
    PolarToXY(heading_, speed, &dx, &dy);
    MoveBy(dx, dy, 0.0f);

    // Runs from the tail to the head so that no entry is overwritten before it is copied; the
    // oldest one falls out.
    for (int i = kTrail - 1; i > 0; --i)
        trail_[i] = trail_[i - 1];
    TrailPoint& head = trail_[0];
    head.x = position.x;
    head.y = position.y;
    const float ex = trail_[1].x - head.x;
    const float ey = trail_[1].y - head.y;
    const float length = std::hypot(ex, ey);
    // The direction points back along the path: a step from x 100 to 104 gives ex = -4, direction
    // (-1, 0) and normal (0, 1).
    if (length > kDegenerate) {
        head.directionX = ex / length;
        head.directionY = ey / length;
        // The direction is a unit vector, so its quarter turn is one too.
        head.normalX = head.directionY;
        head.normalY = -head.directionX;
        head.degenerate = false;
    } else {
        // The head keeps the vectors of the last real step; the flag makes Draw2D pinch the ribbon
        // to zero width here.
        head.degenerate = true;
    }

    Player* player = gGameSession != nullptr ? gGameSession->player : nullptr;
    // The window does not depend on the state, so an ending shot still turns inside it.
    if (player != nullptr && params_.homingStart <= frame && frame < params_.homingEnd)
        heading_ += TurnStep(heading_, DirectionTo(position.x, position.y, player->GetX(), player->GetY()),
                             kTurn[Difficulty()]);

    bool touched = false;
    if (state_ == kFlying) {
        touched = player != nullptr && Touches(*player);
    } else if (state_ == kEnding) {
        // frames_ runs from 0 to 30 here: alpha is 1 on the first ending update, 0.5 at 15 and 0
        // at 30, where the state becomes finished.
        alpha_ = 1.0f - static_cast<float>(frames_) / static_cast<float>(kEndingFrames);
        if (frames_ > kEndingFrames - 1) {
            state_ = kFinished;
            frames_ = 0;
        }
    } else {
        SetDead();
        return false;
    }
    ++frames_;
    // The limits lie 100 pixels outside a 640 by 480 screen. They count only from homingEnd on,
    // since until then the shot may still turn back into view.
    if (frame >= params_.homingEnd && (position.x < -100.0f || position.x > 740.0f || position.y < -100.0f ||
                                       position.y > 580.0f))
        Kill();
    return touched;
}

void HomingTrailShot::Draw2D() {
    if (IsDead() || state_ == kFinished)
        return;
    // Ending halves the alpha at once and fades on from there.
    const float a = state_ == kEnding ? alpha_ * 0.5f : alpha_;
    const Color tint = ColourFromArgb(params_.colour);
    gGraphicsDevice.GetSpriteBatch(kGlowLayer)
        ->AddSprite(TextureRegion(glowTexture_, 0.0f, 0.0f, 128.0f, 128.0f), position.x, position.y, kGlowScale,
                    kGlowScale, heading_ * kPi, a, tint, 0, 0.0f);

    TexturedVertex strip[2 * kTrail];
    for (int i = 0; i < kTrail; ++i) {
        const TrailPoint& p = trail_[i];
        const float w = p.degenerate ? 0.0f : kRibbonHalfWidth;
        // Each point is a twentieth fainter than the one before: full at the head, 0.05 of it at
        // point 19.
        const float alpha = (1.0f - 0.05f * static_cast<float>(i)) * a;
        const std::uint32_t argb = batch_pack_alpha(alpha, RgbOf(params_.colour));
        const float u = static_cast<float>(i) / static_cast<float>(kTrail - 1);
        strip[2 * i] = {p.x + w * p.normalX, p.y + w * p.normalY, 0.0f, 1.0f, argb, u, 0.0f};
        strip[2 * i + 1] = {p.x - w * p.normalX, p.y - w * p.normalY, 0.0f, 1.0f, argb, u, 1.0f};
    }
    // The count is in triangles: 40 strip vertices make 38.
    gGraphicsDevice.GetPolygonBatch(kRibbonLayer)->AddTriangleStrip(strip, 2 * kTrail - 2, ribbonTexture_);
}
