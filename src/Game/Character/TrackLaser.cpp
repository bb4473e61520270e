/*
 * Moves a laser along a motion track: the stretch between tail time and head time is cut into
 * samples, and these feed both the hit segments and the drawn ribbon. While running, Update
 * samples first, builds the hit shapes, tests the player and only then advances the head, so the
 * touch test matches the samples just taken. The state goes from running through retracting to
 * finished, started either by a free laser's head passing its end time or by End. Draw2D samples
 * nothing itself and shows what the last sampling left.
 */
#include "Game/Character/TrackLaser.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/AttackSupport.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/PolygonBatch.h"
#include "Graphics/SceneNode.h"
#include "Visual/VisualEffects.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kLaunchBurstSize = 70.0f;
constexpr std::int32_t kLaunchBurstLife = 25;
constexpr std::int32_t kLaunchItems = 3;
constexpr std::int32_t kLaunchItemShare = 5;
// One thirtieth per frame, so the fade runs out over the 30 frames of kRetractFrames; the two have
// to change together.
constexpr float kRetractFade = 0.033333335f;
constexpr float kRetractAlpha = 0.7f;
constexpr float kScreenWidth = 640.0f;
constexpr float kScreenHeight = 480.0f;
constexpr std::int32_t kRibbonLayer = 17;
constexpr std::int32_t kGlowLayer = 18;
// Sizes assumed for a picture that could not be loaded.
constexpr float kDefaultTextureWidth = 256.0f;
constexpr float kDefaultTextureHeight = 16.0f;
constexpr float kRibbonRows = 16.0f;

// Whether the part of the laser at `fromTail` (0 tail .. 1 head) is in the hurting front part.
bool InFront(float hitFraction, float fromTail) {
    // With hitFraction 0.25 a place counts from 0.75 of the way towards the head onwards.
    return hitFraction >= 1.0f - fromTail;
}

void TextureSize(std::int32_t slot, float* width, float* height) {
    const TextureRef& t = gGraphicsDevice.PeekTexture(slot);
    *width = t.IsEmpty() || t.width <= 0 ? kDefaultTextureWidth : static_cast<float>(t.width);
    *height = t.IsEmpty() || t.height <= 0 ? kDefaultTextureHeight : static_cast<float>(t.height);
}

} // namespace

TrackLaser* TrackLaser::Create(const TrackLaserParams& params) {
    return new TrackLaser(params);
}

TrackLaser::TrackLaser(const TrackLaserParams& p) {
    // Comes first because the rest of the constructor reads the stored parameters; it also takes
    // the first samples, with the head at time 0.
    SetParams(p);
    ribbonTexture = LoadAttackTexture(Txt(txt::TrackLaserRibbonTexture));
    glowTexture = LoadAttackTexture(Txt(txt::TrackLaserGlowTexture));
    // A laser riding on a node gets no launch burst and no launch items.
    if (params.anchor != -1)
        return;

    const plat::Vec3 p0 = params.track.GetPositionAt(0.0f);
    const plat::Vec3 v0 = params.track.GetVelocityAt(0.0f);
    if (VisualEffects* effects = EffectsLayer()) {
        BurstParams burst;
        burst.colour = params.headColour.ToArgb();
        burst.size = kLaunchBurstSize;
        burst.life = kLaunchBurstLife;
        burst.x = p0.x;
        burst.y = p0.y;
        burst.z = 0.0f;
        XYToPolar(v0.x, v0.y, &burst.angle, nullptr);
        effects->AddBurst(&burst);
    }
    // With the default 50 items worth 20 this is 1000 / 5 = 200 for each launch item; the integer
    // division drops a remainder.
    const std::int32_t value = params.itemCount * params.itemWorth / kLaunchItemShare;
    for (std::int32_t k = 1; k <= kLaunchItems; ++k) {
        const auto spread = static_cast<float>(k);
        DropAttackItem(std::trunc(p0.x), std::trunc(p0.y), value, spread * v0.x, spread * v0.y);
    }
}

TrackLaser::~TrackLaser() {
    ReleaseAttackTexture(&ribbonTexture);
    ReleaseAttackTexture(&glowTexture);
}

float TrackLaser::GetTailTime() const {
    // With start 0 and length 30, a head at 10 gives tail 0 and a head at 50 gives tail 20: the
    // laser first grows out of its start, then travels at a fixed length in track time.
    return std::max(headTime - params.length, params.startTime);
}

plat::Vec3 TrackLaser::CurrentOffset() {
    // The position is stored in the parameters, so when the node can't be found the laser stays at
    // the last known place.
    if (params.followAnchor != 0) {
        if (SceneNode* anchor = NodeOf(params.anchor))
            params.anchorOffset = anchor->GetPositionVec(SceneSpace::Screen);
    }
    return params.anchorOffset;
}

void TrackLaser::SampleTrack(float tail, float head) {
    // Must be copied before the new sampling overwrites the samples, or the sweep would join each
    // sample to itself.
    if (params.sweep != 0)
        previousSamples = samples;
    const std::int32_t n = params.segments;
    if (n < 1) {
        samples.clear();
        return;
    }
    // The samples start at the tail and the last lies one step short of the head: tail 10, head 18
    // and 8 segments give times 10 to 17. The leading :: picks the free function, which this
    // method's name hides.
    const plat::Vec3 offset = CurrentOffset();
    ::SampleTrack(params.track, tail, (head - tail) / static_cast<float>(n), n, offset, samples);
}

void TrackLaser::UpdateHitShapes() {
    ClearHitArea();
    if (state != kRunning || !(params.hitWidth > 0.0f))
        return;
    const float total = samples.empty() ? 0.0f : samples.back().arcLength;
    // A laser of no length has no front part.
    const auto fromTail = [total](const TrackSample& s) { return total > 0.0f ? s.arcLength / total : 0.0f; };
    if (samples.size() >= 2) {
        for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
            // A segment is judged by its end nearer the tail. With samples at 0, 0.25, 0.5, 0.75
            // and 1 of the length and hitFraction 0.5, the last two segments hurt.
            if (InFront(params.hitFraction, fromTail(samples[i])))
                AddHitShape(0, kHitSegment, samples[i].x, samples[i].y, samples[i + 1].x, samples[i + 1].y,
                            params.hitWidth);
        }
    }
    // The counts differ on the first sampling and after a change of segments; samples then have no
    // counterpart to join, so the sweep waits for the next sampling.
    if (params.sweep == 0 || previousSamples.size() != samples.size())
        return;
    // A lone sample has no length to measure a front part on, so it is joined whatever hitFraction
    // says.
    if (samples.size() == 1) {
        AddHitShape(0, kHitSegment, samples[0].x, samples[0].y, previousSamples[0].x, previousSamples[0].y,
                    params.hitWidth);
        return;
    }
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (InFront(params.hitFraction, fromTail(samples[i])))
            AddHitShape(0, kHitSegment, samples[i].x, samples[i].y, previousSamples[i].x,
                        previousSamples[i].y, params.hitWidth);
    }
}

void TrackLaser::SetParams(const TrackLaserParams& p) {
    params = p;
    if (params.sweep == 0 || previousSamples.size() != static_cast<std::size_t>(std::max(params.segments, 0)))
        previousSamples.clear();
    // Sampled at once, so that the new path and sizes apply before the next Update.
    SampleTrack(GetTailTime(), headTime);
    UpdateHitShapes();
}

bool TrackLaser::Update() {
    bool touched = false;
    switch (state) {
    case kRunning:
        SampleTrack(GetTailTime(), headTime);
        UpdateHitShapes();
        // An anchored laser ignores endTime and runs until End is called.
        if (params.anchor == -1 && params.endTime < headTime) {
            state = kRetracting;
            stateFrames = 0;
        }
        touched = TouchesPlayer(*this);
        break;
    case kRetracting:
        SampleTrack(GetTailTime(), headTime);
        if (stateFrames > kRetractFrames) {
            state = kFinished;
            stateFrames = 0;
        }
        break;
    default:
        // A finished free laser removes itself; an anchored one stays, finished, until something
        // else kills it.
        if (params.anchor == -1)
            SetDead();
        return false;
    }
    ++stateFrames;
    // Also advances while retracting, so the laser keeps moving along its track as it fades.
    headTime += 1.0f;
    return touched;
}

void TrackLaser::End(bool dropItems) {
    const float tail = GetTailTime();
    const float span = headTime - tail;
    // A second call does nothing, since the first one leaves the running state. A laser with no
    // length yet also stays as it is and keeps running.
    if (state != kRunning || !(span > 0.0f))
        return;
    if (dropItems && params.itemWorth > 0 && params.itemCount > 0) {
        const float step = span / static_cast<float>(params.itemCount);
        const plat::Vec3 offset = CurrentOffset();
        for (std::int32_t i = 0; i < params.itemCount; ++i) {
            const float t = tail + static_cast<float>(i) * step;
            // The front part is measured here in track time, not in drawn length: with 50 items
            // and hitFraction 0.5 the first 25 places are skipped.
            if (!((headTime - t) / span <= params.hitFraction))
                continue;
            const plat::Vec3 p = params.track.GetPositionAt(t) + offset;
            const plat::Vec3 v = params.track.GetVelocityAt(t);
            const float speed = std::hypot(v.x, v.y);
            // Items leave at unit speed along the path, or with no velocity where the track gives
            // no direction.
            const float dx = speed >= kTrackDirectionEpsilon ? v.x / speed : 0.0f;
            const float dy = speed >= kTrackDirectionEpsilon ? v.y / speed : 0.0f;
            // Only inside the screen, as every other beam leaves its items.
            if (p.x > 0.0f && p.x < kScreenWidth && p.y > 0.0f && p.y < kScreenHeight)
                DropAttackItem(std::trunc(p.x), std::trunc(p.y), params.itemWorth, dx, dy);
        }
    }
    ClearHitArea();
    state = kRetracting;
    stateFrames = 0;
}

void TrackLaser::Draw2D() {
    if (IsDead() || state == kFinished || samples.size() < 2)
        return;
    float width = 0.0f, height = 0.0f;
    TextureSize(ribbonTexture, &width, &height);
    RibbonLook look;
    look.width = params.width;
    look.textureWidth = width;
    // Uses 16 rows of the picture: a height of 16 gives 1, a height of 64 gives 0.25.
    look.v1 = kRibbonRows / height;
    // True once the tail has left the start time, which is when the ribbon gets its head cap.
    look.fullyOut = params.length + params.startTime < headTime;
    BuildRibbon(samples, look, strip);

    const float total = samples.back().arcLength;
    // Retracting drops at once to 0.7 of the opacity and falls from there: 0.35 after 15 frames.
    const float fade =
        state == kRetracting ? (1.0f - static_cast<float>(stateFrames) * kRetractFade) * kRetractAlpha : 1.0f;
    // Two vertices per sample, so 8 samples give 16 vertices and 14 triangles. The colour loops
    // below rely on the same pairing.
    const auto triangles = static_cast<int>(strip.size()) - 2;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float f = total > 0.0f ? samples[i].arcLength / total : 0.0f;
        Color c = params.tailColour + (params.headColour - params.tailColour) * f;
        c.a *= fade;
        strip[2 * i].argb = strip[2 * i + 1].argb = c.ToArgb();
    }
    gGraphicsDevice.GetPolygonBatch(kRibbonLayer)->AddTriangleStrip(strip.data(), triangles, ribbonTexture);

    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float f = total > 0.0f ? samples[i].arcLength / total : 0.0f;
        // The second pass reuses the strip in white at twice the opacity, capped at 1: 0.35
        // becomes 0.7, and 0.5 or more is fully opaque.
        const float alpha = (params.tailColour.a + (params.headColour.a - params.tailColour.a) * f) * fade;
        strip[2 * i].argb = strip[2 * i + 1].argb =
            Color(1.0f, 1.0f, 1.0f, std::min(1.0f, 2.0f * alpha)).ToArgb();
    }
    gGraphicsDevice.GetPolygonBatch(kGlowLayer)->AddTriangleStrip(strip.data(), triangles, glowTexture);
}
