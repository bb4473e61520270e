/*
 * Draws the glow as one sprite, with its opacity worked out from the clock that the base's Update
 * stores. Draw sets the texture stage before it looks at the opacity, so the state is set even in
 * frames where the glow is invisible.
 */
#include "Visual/ScreenEffectFlash.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"
#include "Platform/GlDevice.h"
#include "Visual/ScreenEffectLayers.h"

namespace {

// Logical pixels across.
constexpr float kShortSize = 250.0f;
constexpr float kFullSize = 700.0f;

} // namespace

ScreenEffectFlash::ScreenEffectFlash() : ScreenEffectPart(Txt(txt::VisualScreenEffectsGlowPicture)) {}

int ScreenEffectFlash::Alpha() const {
    if (time < 0.1f)
        return 0;
    // The factor is 255 / 0.4, so the ramp meets the hold at t 0.5; t 0.3 gives 127.
    if (time < 0.5f)
        return static_cast<int>((time - 0.1f) * 637.5f);
    if (time < 0.6f)
        return 255;
    return 0;
}

void ScreenEffectFlash::Draw() {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    if (device == nullptr)
        return;
    // The sprite's own alpha counts; the later parts count on this too (the white flash).
    device->SetTextureStageState(0, plat::GlStageState::AlphaOp, plat::kGlTopModulate);
    const int a = Alpha();
    if (a <= 0)
        return;
    float size[2];
    // Scaled turns the logical size into back-buffer pixels, which QueuePicture expects and
    // divides back.
    Scaled(shortForm != 0 ? kShortSize : kFullSize, size);
    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kScreenEffectLayer);
    QueuePicture(*sprites, centre[0] + origin[0], centre[1] + origin[1], size[0], size[1],
                 static_cast<float>(a) / 255.0f);
    sprites->Draw();
    sprites->Clear();
}
