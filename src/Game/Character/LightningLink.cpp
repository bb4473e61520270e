/*
 * Keeps a damaging line stretched between two scene nodes and draws it as layered texture bands.
 * Update refreshes both ends first and then runs a state machine from waiting through active,
 * ending and discharging to finished, with one counter that restarts on the changes up to
 * discharging. UpdateEnds builds the hit segment for the active state alone, so it must run before
 * the player test. Draw2D turns the same state and counter into a width factor, which makes the
 * arc swell while waiting and shrink while ending.
 */
#include "Game/Character/LightningLink.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/AttackSupport.h"
#include "Graphics/BatchVertex.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/PolygonBatch.h"
#include "Graphics/SceneNode.h"
#include "Graphics/SpriteBatch.h"
#include "Visual/VisualTrails.h"

#include <cmath>

namespace {

constexpr std::int32_t kEndingCounts = 10;
constexpr std::int32_t kDischargeCounts = 29;
// While active the arc sheds small items every 60 counts (30 updates), from its first active
// update on.
constexpr std::int32_t kActiveItemPeriod = 60;
// The counter restarts at 0 on activation and gets one more step in that same update, so the next
// update tests it at 2, then at 62 thirty updates later. An odd phase would never match.
constexpr std::int32_t kActiveItemPhase = 2;
constexpr std::int32_t kVanishItemFactor = 20;
constexpr float kBandTexels = 256.0f;
constexpr float kMinimumLength = 0.01f;
constexpr std::int32_t kBandLayer = 18;
constexpr std::int32_t kSparkLayer = 16;
constexpr std::int32_t kSparkImage = 352;
constexpr std::int32_t kSparkFrames = 5;

TrailElementParams DischargeBurst(std::int32_t nodeA, std::int32_t nodeB) {
    TrailElementParams burst;
    burst.mode = kTrailLineBurst;
    burst.nodeA = nodeA;
    burst.nodeB = nodeB;
    burst.spread = 30.0f;
    burst.count = 25;
    burst.life = 25;
    burst.colour = 0xFF8080FFu;
    burst.size = 0.5f;
    return burst;
}

} // namespace

LightningLink* LightningLink::Create(const LightningLinkParams& params) {
    return new LightningLink(params);
}

LightningLink::LightningLink(const LightningLinkParams& p) : params(p) {
    UpdateEnds();
    texture = LoadAttackTexture(Txt(txt::LightningLinkTexture));
    // Two bands get a random strength and the last is always opaque, so the arc keeps a solid
    // core.
    for (int i = 0; i < 3; ++i) {
        bands[i].offset = gEffectRandom.NextFloat(0.0f, 255.0f);
        bands[i].alpha = i < 2 ? gEffectRandom.NextFloat(0.3f, 0.8f) : 1.0f;
    }
}

LightningLink::~LightningLink() {
    ReleaseAttackTexture(&texture);
}

// Rebuilds the hit area from nothing, so a segment never outlives the active state or a lost node
// by more than the time to the next call.
void LightningLink::UpdateEnds() {
    ClearHitArea();
    plat::Vec3 a, b;
    endsValid = NodeScreenPosition(params.nodeA, &a) && NodeScreenPosition(params.nodeB, &b);
    if (!endsValid)
        return;
    // Copied only when both nodes were found: the ends keep their last good positions, and
    // GetAngle can still answer after a node has gone.
    endA = a;
    endB = b;
    if (state == kActive)
        AddHitShape(0, kHitSegment, endA.x, endA.y, endB.x, endB.y, params.width);
}

bool LightningLink::Update() {
    bool touched = false;
    ++counter;
    UpdateEnds();
    switch (state) {
    case kWaiting:
        // The test sees odd values because the second step comes at the end of Update. With a
        // delay of 90 it passes at 91, on the 46th update. The hit segment follows one update
        // later, when UpdateEnds first sees the active state.
        if (counter >= params.delay) {
            state = kActive;
            counter = 0;
        }
        break;
    case kActive:
        if (counter % kActiveItemPeriod == kActiveItemPhase)
            DropItemsAlong(1);
        touched = TouchesPlayer(*this);
        break;
    case kEnding:
        // Tested at 1, 3, 5 and so on after End, so this passes on the sixth update, once the
        // drawn width has reached zero.
        if (counter >= kEndingCounts) {
            // A burst ends by itself and the trails layer hands its handle on, so none is kept.
            if (VisualTrails* trails = TrailsLayer()) {
                const TrailElementParams burst = DischargeBurst(params.nodeA, params.nodeB);
                trails->AddTrail(&burst);
            }
            state = kDischarging;
            counter = 0;
        }
        break;
    case kDischarging:
        // Tested at 2, 4, 6 and so on, so discharging lasts fifteen updates, up to 30.
        if (counter > kDischargeCounts)
            state = kFinished;
        break;
    default:
        // A finished link stays alive but undrawn while both nodes exist; losing either one marks
        // it dead.
        if (NodeOf(params.nodeA) == nullptr || NodeOf(params.nodeB) == nullptr)
            SetDead();
        break;
    }
    ++counter;
    for (Band& band : bands) {
        // fmod keeps the sign of its first argument: an offset of 3 with speed 5 becomes -2. The
        // offset therefore stays less than 256 away from zero on either side.
        if (params.scrollMode != 0)
            band.offset = std::fmod(band.offset - params.scrollSpeed, kBandTexels);
        else
            band.offset = gEffectRandom.NextFloat(0.0f, kBandTexels);
    }
    return touched;
}

// The state has to be read before End changes it. A waiting arc leaves no items; an active one
// with the default worth of 2 leaves items of 40.
void LightningLink::Vanish() {
    if (state == kActive)
        DropItemsAlong(kVanishItemFactor);
    End();
}

float LightningLink::GetAngle() {
    float direction = 0.0f;
    XYToPolar(endB.x - endA.x, endB.y - endA.y, &direction, nullptr);
    return direction;
}

// Ignored from ending on, so a repeated call cannot restart the shrinking. The counter goes back
// to 0 because Draw2D derives the width from it.
void LightningLink::End() {
    if (state == kWaiting || state == kActive) {
        state = kEnding;
        counter = 0;
    }
}

void LightningLink::SetParams(const LightningLinkParams& p) {
    params = p;
    UpdateEnds();
}

std::int32_t LightningLink::DropItemsAlong(std::int32_t n) {
    if (!endsValid)
        return 0;
    ItemRow row;
    row.x = endA.x;
    row.y = endA.y;
    row.directionX = endB.x - endA.x;
    row.directionY = endB.y - endA.y;
    row.step = params.itemStep;
    // The direction is left unnormalised; its length serves as the end of the row, so the items
    // stop short of end B.
    row.limit = std::hypot(row.directionX, row.directionY);
    row.limitExclusive = true;
    row.screenOnly = false;
    row.value = n * params.itemWorth;
    return DropItemRow(row);
}

void LightningLink::Draw2D() {
    if (!endsValid || state == kDischarging || state == kFinished)
        return;
    const float dx = endB.x - endA.x;
    const float dy = endB.y - endA.y;
    const float length = std::hypot(dx, dy);
    // Ends that coincide have no direction, and the normal below divides by this length.
    if (length < kMinimumLength)
        return;
    // The factor scales the band width and the alpha of the sparks, not the alpha of the bands.
    // While ending it falls 1, 0.8, 0.6 down to 0, as the counter moves by two.
    float f = 1.0f;
    if (state == kWaiting)
        f = params.delay > 0 ? static_cast<float>(counter) / static_cast<float>(params.delay) : 1.0f;
    else if (state == kEnding)
        f = 1.0f - 0.1f * static_cast<float>(counter);
    // Half the drawn width: a bandWidth of 15 at factor 0.6 gives 4.5 pixels to either side of the
    // line.
    const float half = params.bandWidth * 0.5f * f;
    const float nx = -dy / length * half;
    const float ny = dx / length * half;

    RefPtr<PolygonBatch> polygons = gGraphicsDevice.GetPolygonBatch(kBandLayer);
    for (const Band& band : bands) {
        const std::uint32_t argb = batch_rgb_alpha(0xFFFFFFu, band.alpha);
        // One texture length covers 256 pixels of arc, so a longer arc repeats the picture instead
        // of stretching it.
        const float u0 = band.offset / kBandTexels;
        const float u1 = u0 + length / kBandTexels;
        const TexturedVertex quad[4] = {{endA.x + nx, endA.y + ny, 0.0f, 1.0f, argb, u0, 0.0f},
                                        {endA.x - nx, endA.y - ny, 0.0f, 1.0f, argb, u0, 1.0f},
                                        {endB.x + nx, endB.y + ny, 0.0f, 1.0f, argb, u1, 0.0f},
                                        {endB.x - nx, endB.y - ny, 0.0f, 1.0f, argb, u1, 1.0f}};
        polygons->AddTriangleStrip(quad, 2, texture);
    }

    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kSparkLayer);
    // Swaps between two neighbouring images every five frames: 352 for frames 0 to 4, 353 for 5 to
    // 9.
    const TextureRegion spark = ImageRegion(kSparkImage + (frame / kSparkFrames) % 2);
    sprites->AddSprite(spark, endA.x, endA.y, 1.0f, 1.0f, 0.0f, f, kColorWhite, 0, 0.0f);
    sprites->AddSprite(spark, endB.x, endB.y, 1.0f, 1.0f, 0.0f, f, kColorWhite, 0, 0.0f);
}
