/*
 * Darkens the screen through a coarse mask of bytes, where 0 is clear and 255 fully dark. Each
 * update stamps the listed lights and then the player's own light into the mask, which keeps its
 * contents between frames until Reset. Drawing copies the mask into a texture's alpha, lays a
 * full-screen effect over the picture with it, and then adds a disc for each light that spreads
 * darkness. A strength that pulses with the frame count and depends on the difficulty, times a
 * fade, scales both.
 */
#include "Visual/VisualDarkness.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/RenderStates.h"
#include "Graphics/TriangleBatch.h"
#include "Platform/GlDevice.h"
#include "Platform/GlTexture.h"
#include "Visual/GameView.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
constexpr int kMaskCells = VisualDarkness::kMaskColumns * VisualDarkness::kMaskRows;
// Pixels per mask cell along each axis.
constexpr double kCellSize = 4.0;
constexpr RenderLayer kDiscLayer = 8;
// Each triangle covers 12 degrees of the circle.
constexpr int kDiscTriangles = 30;
constexpr std::uint32_t kDiscColour = 0x80FFFF;

// Low and high strength of each difficulty.
constexpr float kLevels[4][2] = {{0.0f, 0.0f}, {0.6f, 0.8f}, {0.7f, 0.9f}, {0.8f, 1.0f}};

// The first cell at or after `from` (cells are whole numbers from 0) and the end of the run below
// `to`, clipped to 0..count: truncation of a far-off light never overflows.
void CellRange(double from, double to, int count, int* first, int* end) {
    // Truncation rounds a positive start down, so a range from 3.7 to 7.2 gives cells 3 up to but
    // not including 8. A start past the last cell becomes count, and a stop below zero becomes 0,
    // which leaves the loops in Stamp nothing to do.
    const double start = std::max(0.0, std::trunc(from));
    *first = start < static_cast<double>(count) ? static_cast<int>(start) : count;
    const double stop = std::min(static_cast<double>(count), std::ceil(to));
    *end = stop > 0.0 ? static_cast<int>(stop) : 0;
}

} // namespace

VisualDarkness::VisualDarkness(const VisualScriptLine&) : mask(kMaskCells, 0) {
    groupMask = kVisualGroupInGame;
    // Devices below pixel-shader version 2.0 get the plain effect.
    const bool basic = gGraphicsDevice.PixelShaderVersion() < 0x200;
    // DrawOverlay looks the effect up by this same name, whichever file was chosen.
    gGraphicsDevice.RegisterEffect(
        Txt(txt::VisualDarknessEffectName),
        Txt(basic ? txt::VisualDarknessEffectFileBasic : txt::VisualDarknessEffectFile));
    maskTexture = gGraphicsDevice.CreateAlphaTexture(kTextureWidth, kTextureHeight);
    // Reset fills the mask with zeros, so the upload after it gives the new texture a clear mask.
    Reset();
    UploadMask();
}

VisualDarkness::~VisualDarkness() {
    if (maskTexture >= 0)
        gGraphicsDevice.ReleaseTexture(maskTexture);
}

// Brings back full strength after a fade-out and wipes the mask. The list of lights is not
// touched; ClearLights does that.
void VisualDarkness::Reset() {
    VisualCamera::Reset();
    frame = 0;
    fade = 1.0f;
    fadeFrames = 0;
    fadeLeft = 0;
    std::fill(mask.begin(), mask.end(), 0);
}

bool VisualDarkness::Command(const VisualCommand& command) {
    return command.size() >= 2 && VisualCamera::Command(command);
}

void VisualDarkness::ClearLights() {
    lights.clear();
}

void VisualDarkness::AddLight(float x, float y, float radius, std::uint8_t spreadsDarkness) {
    lights.push_back(DarknessLight{x, y, radius, spreadsDarkness});
}

// Starts a fade-out to nothing. With 4 frames the next updates give 0.75, 0.5, 0.25 and 0, and it
// stays at 0 until Reset. A count of zero or less leaves the fade as it is.
void VisualDarkness::SetFade(std::int32_t frames) {
    fadeFrames = frames;
    fadeLeft = frames;
}

// A cosine swing between the two strengths of the difficulty, starting at the high one. For
// difficulty 1 that is 0.8 at frame 0, 0.7 after a quarter of kPulseFrames and 0.6 after half.
// Taking the remainder first keeps the angle small, so the float stays exact enough in long runs.
float VisualDarkness::Level(std::int32_t difficulty, std::int32_t at) {
    const float* range = kLevels[std::clamp(difficulty, 0, 3)];
    const float phase = static_cast<float>(at % kPulseFrames) * 2.0f * kPi / static_cast<float>(kPulseFrames);
    return range[0] + (std::cos(phase) + 1.0f) * (range[1] - range[0]) / 2.0f;
}

void VisualDarkness::Stamp(std::uint8_t* cells, const DarknessLight& light) {
    // A radius of zero would divide by zero below, and a value that is not finite cannot be turned
    // into a cell index.
    if (!std::isfinite(light.x) || !std::isfinite(light.y) || !std::isfinite(light.radius) || light.radius <= 0.0f)
        return;
    // In doubles: a light far off with a huge radius must not overflow into a false hit.
    const double cx = static_cast<double>(light.x) / kCellSize;
    const double cy = static_cast<double>(light.y) / kCellSize;
    const double cr = static_cast<double>(light.radius) / kCellSize;
    const double cr2 = cr * cr;
    int row0 = 0;
    int rowEnd = 0;
    int column0 = 0;
    int columnEnd = 0;
    CellRange(cy - cr, cy + cr, kMaskRows, &row0, &rowEnd);
    CellRange(cx - cr, cx + cr, kMaskColumns, &column0, &columnEnd);
    for (int row = row0; row < rowEnd; ++row) {
        for (int column = column0; column < columnEnd; ++column) {
            const double dx = cx - static_cast<double>(column) + 0.5;
            const double dy = cy - static_cast<double>(row) + 0.5;
            const double d2 = dx * dx + dy * dy;
            // Besides making the stamp round, this keeps w between 0 and 1, so the products below
            // fit in a byte.
            if (d2 > cr2)
                continue;
            const double w = d2 / cr2;
            std::uint8_t& cell = cells[row * kMaskColumns + column];
            // A darkness light raises cells, to 255 at its middle and 0 at its rim; a normal one
            // lowers them, to 0 at its middle and 255 at its rim. At half the radius w is 0.25,
            // giving 191 or 63. Because max and min are used instead of sums, stamping the same
            // light every frame does not build up.
            if (light.spreadsDarkness != 0)
                cell = std::max(cell, static_cast<std::uint8_t>((1.0 - w) * 255.0));
            else
                cell = std::min(cell, static_cast<std::uint8_t>(w * 255.0));
        }
    }
}

bool VisualDarkness::Update() {
    VisualCamera::Update();
    ++frame;
    for (const DarknessLight& light : lights)
        Stamp(mask.data(), light);
    // The player comes after the lights, so its clearing stamp also cuts into darkness spread in
    // this same update. Zero hit points still count as alive here.
    if (const GameView* game = GetGameView()) {
        const GamePlayerView player = game->Player();
        if (player.exists && player.hitPoints >= 0)
            Stamp(mask.data(), DarknessLight{player.x, player.y, kPlayerLightRadius, 0});
    }
    if (fadeFrames > 0) {
        --fadeLeft;
        if (fadeLeft > 0) {
            fade = static_cast<float>(fadeLeft) / static_cast<float>(fadeFrames);
        } else {
            // Ends the countdown, so later updates skip this block and the fade stays at 0.
            fadeFrames = 0;
            fade = 0.0f;
        }
    }
    return true;
}

// Writes only the alpha bits of count texels and leaves the colour bits alone. The byte offsets
// follow from the little-endian layout, where alpha is the highest byte of the texel. A format not
// listed is left unwritten.
void VisualDarkness::WriteAlpha(plat::GlFormat format, const std::uint8_t* values, int count, std::uint8_t* row) {
    switch (format) {
    case plat::GlFormat::A8:
        std::copy(values, values + count, row);
        break;
    case plat::GlFormat::A8R8G8B8:
        for (int i = 0; i < count; ++i)
            row[4 * i + 3] = values[i];
        break;
    case plat::GlFormat::A8R3G3B2:
        for (int i = 0; i < count; ++i)
            row[2 * i + 1] = values[i];
        break;
    case plat::GlFormat::A4R4G4B4:
        // Alpha has only the top four bits here, so 0xB7 is stored as 0xB0, and the low four bits
        // keep their colour.
        for (int i = 0; i < count; ++i)
            row[2 * i + 1] = static_cast<std::uint8_t>((row[2 * i + 1] & 0x0F) | (values[i] & 0xF0));
        break;
    default:
        break;
    }
}

// Returns false without a texture or when the lock fails; the texture then keeps its earlier
// contents.
bool VisualDarkness::UploadMask() {
    const TextureRef texture = gGraphicsDevice.GetTexture(maskTexture);
    if (texture.IsEmpty())
        return false;
    plat::GlLockedRect locked;
    if (plat::GlFailed(texture.texture->LockRect(0, &locked, 0)))
        return false;
    const plat::GlFormat format = texture.texture->GetFormat();
    // Rows are stepped by the pitch because a texture row may be longer than its texels. Only the
    // top left kMaskColumns by kMaskRows part is written.
    for (int row = 0; row < kMaskRows; ++row)
        WriteAlpha(format, mask.data() + row * kMaskColumns, kMaskColumns, locked.bits + row * locked.pitch);
    texture.texture->UnlockRect(0);
    return true;
}

void VisualDarkness::DrawOverlay(float amount) {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    RefPtr<Effect> effect = gGraphicsDevice.GetEffect(Txt(txt::VisualDarknessEffectName));
    if (device == nullptr || !effect)
        return;
    effect->SetTexture(Txt(txt::VisualDarknessMaskParam), gGraphicsDevice.GetTexture(maskTexture).texture);
    effect->SetFloat(Txt(txt::VisualDarknessAmountParam), amount);
    // The frame count is split so that both parts stay exact as floats: frame 123456 goes in as
    // 3456 and 2.
    effect->SetVector(Txt(txt::VisualDarknessTimeParam),
                      plat::Vec4{static_cast<float>(frame % 60000), static_cast<float>(frame / 60000), 0.0f, 0.0f});
    // The screen's corners in back-buffer pixels; the first pair spans the screen, the second the mask.
    struct Corner {
        // The field order and size must match the vertex format set below: a position already in
        // screen space, then two texture coordinate pairs.
        float x, y, z, rhw;
        float u, v;
        float maskU, maskV;
    };
    const float w = static_cast<float>(gGraphicsDevice.GetBackBufferWidth());
    const float h = static_cast<float>(gGraphicsDevice.GetBackBufferHeight());
    // The share of the texture the mask fills, so the unwritten rest is not stretched onto the
    // screen.
    const float mu = static_cast<float>(kMaskColumns) / kTextureWidth;
    const float mv = static_cast<float>(kMaskRows) / kTextureHeight;
    const Corner quad[4] = {{0, 0, 0, 1, 0, 0, 0, 0},
                            {w, 0, 0, 1, 1, 0, mu, 0},
                            {w, h, 0, 1, 1, 1, mu, mv},
                            {0, h, 0, 1, 0, 1, 0, mv}};
    unsigned passes = 0;
    if (!effect->Begin(&passes, 0))
        return;
    for (unsigned p = 0; p < passes; ++p) {
        // A pass that did not begin must not be ended, so it is skipped whole.
        if (!effect->BeginPass(p))
            continue;
        device->SetFvf(plat::kGlFvfXyzRhwTex2);
        device->DrawPrimitiveUp(plat::GlPrimitive::TriangleFan, 2, quad, sizeof(Corner));
        effect->EndPass();
    }
    effect->End();
}

void VisualDarkness::DrawDiscs(float amount) {
    RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(kDiscLayer);
    // The discs are faint: at an amount of 0.8 the rim gets 0.16 and the middle half of that,
    // 0.08.
    const float rim = 0.2f * amount;
    bool any = false;
    for (const DarknessLight& light : lights) {
        if (light.spreadsDarkness == 0)
            continue;
        any = true;
        for (int i = 0; i < kDiscTriangles; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / kDiscTriangles;
            // The end angle of one triangle is the start angle of the next, so the fan closes
            // without gaps.
            const float b = 2.0f * kPi * static_cast<float>(i + 1) / kDiscTriangles;
            triangles->AddTriangle(light.x, light.y, light.x + std::cos(a) * light.radius,
                                   light.y + std::sin(a) * light.radius, light.x + std::cos(b) * light.radius,
                                   light.y + std::sin(b) * light.radius, kDiscColour, rim / 2.0f, kDiscColour, rim,
                                   kDiscColour, rim, 0.0f, 0.0f, 0.0f);
        }
    }
    // Emptied right after drawing, so the discs do not pile up from frame to frame.
    if (any) {
        triangles->Draw();
        triangles->Clear();
    }
}

bool VisualDarkness::Draw() {
    RenderStates::SetDepthTest(false);
    const GameView* game = GetGameView();
    // Without a game the difficulty is 0, whose strengths are both 0, so the amount is 0 as well.
    const float amount = Level(game != nullptr ? game->Difficulty() : 0, frame) * fade;
    // Has to come before the overlay, which samples the texture, so the stamps of the latest
    // update show in this frame.
    UploadMask();
    DrawOverlay(amount);
    DrawDiscs(amount);
    RenderStates::SetDepthTest(true);
    return true;
}
