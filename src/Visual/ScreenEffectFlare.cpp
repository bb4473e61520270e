/*
 * Start sizes the cloud, Update turns the clock into whole steps, Step moves each flare through
 * its life and Draw shows those in flight. Before the window, Respawn draws a delay for each flare
 * and Park puts it away; inside it, Step counts the delay down, launches the flare and finally
 * retires it. The flags active and done carry that state: 0 and 0 waiting, 1 and 0 flying, 0 and 1
 * spent. Start must run first, as it fills the list and sets the life.
 */
#include "Visual/ScreenEffectFlare.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/RenderStates.h"
#include "Graphics/SpriteBatch.h"
#include "Platform/GlDevice.h"
#include "Visual/ScreenEffectLayers.h"

#include <algorithm>
#include <cmath>

namespace {

// Flares waiting for their start, and those past their life, are parked far off.
constexpr float kWaiting = -1000.0f;
constexpr float kGone = -10000.0f;

// Leaves delay, age and done alone, so a waiting flare keeps the delay Respawn has just drawn.
void Park(Flare& flare, float at) {
    flare.position[0] = at;
    flare.position[1] = at;
    flare.active = 0;
}

} // namespace

ScreenEffectFlare::ScreenEffectFlare() : ScreenEffectPart(Txt(txt::VisualScreenEffectsFlarePicture)) {}

void ScreenEffectFlare::Start(const float* position, std::uint8_t shortFlag) {
    ScreenEffectPart::Start(position, shortFlag);
    const bool small = shortForm != 0;
    resetDone = 0;
    lastStep = 0;
    Scaled(small ? 30.0f : 70.0f, halfExtent);
    Scaled(small ? 80.0f : 120.0f, travel);
    windowStart = 0.6f;
    windowEnd = 0.9f;
    growthFrames = small ? 20.0f : 70.0f;
    lifeFrames = small ? 35.0f : 135.0f;
    for (int i = 0; i < 2; ++i)
        deceleration[i] = -travel[i] / (lifeFrames * lifeFrames);
    time = 0.0f;
    flares.assign(small ? 60 : 300, Flare());
}

void ScreenEffectFlare::Respawn(Flare& f) const {
    const float dy = gEffectRandom.NextFloat(-halfExtent[1], halfExtent[1]);
    const float dx = gEffectRandom.NextFloat(-halfExtent[0], halfExtent[0]);
    f.position[0] = origin[0] + dx;
    f.position[1] = origin[1] + dy;
    f.position[2] = origin[2];
    // A flare needs a direction to fly in.
    if (f.position[0] == origin[0] && f.position[1] == origin[1]) {
        // Maps 0 to -1 and 1 to 1. Without this nudge the length below would be 0 and the
        // direction a division by zero.
        f.position[0] += static_cast<float>(gEffectRandom.NextInt(0, 1) * 2 - 1);
        f.position[1] += static_cast<float>(gEffectRandom.NextInt(0, 1) * 2 - 1);
    }
    const float d[3] = {f.position[0] - origin[0], f.position[1] - origin[1], f.position[2] - origin[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < 3; ++i)
        f.direction[i] = d[i] / length;
    f.direction[3] = 0.0f;
    f.delay = static_cast<float>(shortForm != 0 ? gEffectRandom.NextInt(0, 10) : gEffectRandom.NextInt(0, 59));
    // Every start is a new life.
    f.age = 0.0f;
    f.active = 0;
    f.done = 0;
}

void ScreenEffectFlare::Step(Flare& f) const {
    if (f.active == 0 && f.done == 0) {
        f.delay -= 1.0f;
        if (f.delay <= 0.0f) {
            // The flare is still parked, so a new start near the origin is drawn here. Respawn
            // clears active, so the flag has to be set after it.
            Respawn(f);
            f.active = 1;
        }
        return;
    }
    if (f.age > lifeFrames) {
        Park(f, kGone);
        f.done = 1;
        return;
    }
    // At scale 1 in the full form the factor starts at 1 + 2 * 120 / 135, about 2.78 pixels a
    // step, and falls evenly to 1 at age 135.
    for (int i = 0; i < 2; ++i)
        f.position[i] += (1.0f + 2.0f * (f.age - lifeFrames) * deceleration[i]) * f.direction[i];
    f.position[2] += f.direction[2];
    f.age += 1.0f;
}

void ScreenEffectFlare::Update(float t) {
    ScreenEffectPart::Update(t);
    const int step = static_cast<int>(t * (shortForm != 0 ? 240.0f : 1200.0f));
    if (t < windowStart) {
        if (resetDone == 0) {
            resetDone = 1;
            for (Flare& f : flares) {
                Respawn(f);
                Park(f, kWaiting);
            }
        }
        // Follows the clock so that the first update inside the window runs just the steps since
        // the last one; counting from 0, the full form would run some 720 at once.
        lastStep = step;
        return;
    }
    if (t >= windowEnd) {
        resetDone = 0;
        return;
    }
    // A long frame runs several steps and a short one may run none: in the full form, t going from
    // 0.70 to 0.71 is about 12 steps.
    for (int k = lastStep; k < step; ++k)
        for (Flare& f : flares)
            Step(f);
    lastStep = step;
}

int ScreenEffectFlare::Cell(float age) const {
    if (age < growthFrames)
        return std::clamp(static_cast<int>(age / growthFrames * 8.0f), 0, 7);
    // Full form, age 100: 30 / 65 * 8 gives 3, so cell 11. At the end of the life the sum is 16,
    // which is held to 15.
    const float past = (age - growthFrames) / (lifeFrames - growthFrames);
    return std::min(8 + static_cast<int>(std::min(past, 1.0f) * 8.0f), 15);
}

void ScreenEffectFlare::Draw() {
    if (time < windowStart || time >= windowEnd)
        return;
    const TextureRef picture = gGraphicsDevice.GetTexture(Picture());
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    if (picture.IsEmpty() || device == nullptr)
        return;
    float sx = 1.0f;
    float sy = 1.0f;
    ScreenScale(sx, sy);
    const float cellW = static_cast<float>(picture.width) / kSheetColumns;
    const float cellH = static_cast<float>(picture.height) / kSheetColumns;
    const float size = shortForm != 0 ? 120.0f : 140.0f;
    RefPtr<SpriteBatch> young = gGraphicsDevice.GetSpriteBatch(kScreenEffectLayer);
    RefPtr<SpriteBatch> old = gGraphicsDevice.GetSpriteBatch(kScreenEffectLateLayer);
    for (const Flare& f : flares) {
        // Waiting and spent flares are parked off the centre, which need not be off the screen.
        if (f.active == 0)
            continue;
        const int cell = Cell(f.age);
        const TextureRegion region(Picture(), static_cast<float>(cell % kSheetColumns) * cellW,
                                   static_cast<float>(cell / kSheetColumns) * cellH, cellW, cellH);
        const float x = (f.position[0] + centre[0]) / sx;
        const float y = (f.position[1] + centre[1]) / sy;
        if (cell < 8) {
            young->AddSprite(region, x, y, size / cellW, size / cellH, 0.0f, 1.0f, kColorWhite, 0, 0.0f);
        } else {
            old->AddSprite(region, x, y, size / cellW, size / cellH, 0.0f, 1.0f, kColorWhite, 0, 0.0f);
            // The second copy makes the flare denser: a source alpha of 0.5 blended twice covers
            // 0.75 of what lies behind.
            old->AddSprite(region, x, y, size / cellW, size / cellH, 0.0f, 1.0f, kColorWhite, 0, 0.0f);
        }
    }
    device->SetTextureStageState(0, plat::GlStageState::AlphaOp, plat::kGlTopSelectArg1);
    RenderStates::SetSourceBlend(plat::kGlBlendSrcAlpha);
    RenderStates::SetDestBlend(plat::kGlBlendInvSrcAlpha);
    // The late flares blend over the scene before the young ones add their light on top. Additive
    // blending stays set afterwards.
    old->Draw();
    old->Clear();
    RenderStates::SetDestBlend(plat::kGlBlendOne);
    young->Draw();
    young->Clear();
}
