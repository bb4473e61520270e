/*
 * Every update steps the colours and fades, lifts the sprites, removes those past the top and may
 * start one more; the visual's own commands set values or start fades that the updates carry out.
 * Draw lays down the gradient and then the sprites, both scaled by the one opacity, with depth
 * testing and writing off, and at the end clears the depth buffer so that later draws go over
 * everything so far.
 */
#include "Visual/Stage/VisualRisingParticles.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Platform/GlDevice.h"
#include "Visual/LayerDrawing.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr float kCell = 128.0f;
constexpr float kWidth = 640.0f;
constexpr float kHeight = 480.0f;
constexpr float kStretchX = 3.5f;

void SetDepthWrites(bool on) {
    if (plat::GlDevice* device = gGraphicsDevice.GetDevice())
        device->SetRenderState(plat::GlRenderState::ZWriteEnable, on ? 1u : 0u);
}

// A fade given as (frames, target): fewer than one frame sets the target at once.
bool StartCountFirst(StageFade<float>& fade, const VisualCommand& command) {
    if (command.size() < 4)
        return false;
    const std::int32_t frames = std::atoi(command[2].c_str());
    const float target = static_cast<float>(std::atof(command[3].c_str()));
    // A count of 0 or less is stored as it is, which also stops a running fade, since Step moves
    // the value just while frames are left. Otherwise 30 frames from 0 to 0.6 add 0.02 a frame.
    if (frames < 1) {
        fade.frames = frames;
        fade.value = target;
    } else {
        fade.Start(target, frames);
    }
    return true;
}

} // namespace

VisualRisingParticles::VisualRisingParticles(const VisualScriptLine& /*tokens*/) {
    groupMask = kVisualGroupStage;
    sheet_ = gGraphicsDevice.LoadTexture(Txt(txt::RisingParticlesSheet), true);
    // The sheet is read as two columns by two rows: cell 1 starts at (128, 0), cell 2 at (0, 128).
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = TextureRegion(sheet_, static_cast<float>(i % 2) * kCell, static_cast<float>(i / 2) * kCell, kCell,
                                 kCell, kCell / 2.0f, kCell / 2.0f);
}

void VisualRisingParticles::Reset() {
    top.Start(0, 0, 0, 0);
    bottom.Start(0, 64, 0, 0);
    opacity.value = 0.0f;
    // Stops a running fade, which would otherwise lift the opacity from 0 again at the next
    // update.
    opacity.frames = -1;
    sprites.clear();
    rate.value = 0.0f;
}

bool VisualRisingParticles::Command(const VisualCommand& command) {
    if (command.size() < 2)
        return false;
    if (Visual::Command(command))
        return true;
    const std::string& key = command[1];
    if (key == Txt(txt::FadeParticleOpacity))
        return StartCountFirst(opacity, command);
    if (key == Txt(txt::FadeParticleRate))
        return StartCountFirst(rate, command);
    if (key == Txt(txt::GradientKeyColor)) {
        if (command.size() < 7)
            return false;
        // Text that is no number reads as 0 and so picks the top colour.
        ColorRamp& ramp = std::atoi(command[2].c_str()) == 0 ? top : bottom;
        ramp.Start(std::atoi(command[3].c_str()), std::atoi(command[4].c_str()), std::atoi(command[5].c_str()),
                   std::atoi(command[6].c_str()));
        return true;
    }
    return false;
}

bool VisualRisingParticles::Update() {
    top.Step();
    bottom.Step();
    opacity.Step();
    rate.Step();
    for (Sprite& s : sprites)
        s.y -= s.speed;
    // A sprite is added after the move, so it is first drawn at 544; at 35 a frame it stands at
    // -86 after 18 moves and goes at the 19th, at -121.
    std::erase_if(sprites, [](const Sprite& s) { return s.y < kEndY; });
    // The rate is a chance in percent: 25 starts a sprite on about one frame in four, 0 on none.
    if (static_cast<float>(gEffectRandom.NextInt(0, 100)) < rate.value) {
        Sprite s;
        s.cell = gEffectRandom.NextInt(0, 3);
        s.x = gEffectRandom.NextFloat(-64.0f, 704.0f);
        s.y = kStartY;
        s.speed = kRiseSpeed;
        sprites.push_back(s);
    }
    return true;
}

bool VisualRisingParticles::Draw() {
    RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(kLayer);
    const std::uint32_t t = top.ToArgb();
    const std::uint32_t b = bottom.ToArgb();
    const float a = opacity.value;
    triangles->AddTriangle(0.0f, 0.0f, kWidth, 0.0f, kWidth, kHeight, t, a, t, a, b, a, 0.0f, 0.0f, 0.0f);
    triangles->AddTriangle(kWidth, kHeight, 0.0f, kHeight, 0.0f, 0.0f, b, a, b, a, t, a, 0.0f, 0.0f, 0.0f);
    SetLayerDepthTest(false);
    SetDepthWrites(false);
    // The gradient is flushed before the sprites are added, so that they land on top of it.
    FlushLayer(kLayer, "t");
    RefPtr<SpriteBatch> batch = gGraphicsDevice.GetSpriteBatch(kLayer);
    for (const Sprite& s : sprites)
        batch->AddSprite(cells[static_cast<std::size_t>(s.cell)], s.x, s.y, kStretchX, 1.0f, 0.0f,
                         kSpriteAlpha * a, kColorWhite, 0, 0.0f);
    FlushLayer(kLayer, "s");
    SetLayerDepthTest(true);
    // Left off, the next draws that rely on the default would not write depth.
    SetDepthWrites(true);
    gGraphicsDevice.ClearDepth();
    return true;
}
