/*
 * Holds what the parts share: the clock, the centre, the picture's slot and the conversion between
 * logical and back-buffer pixels. Start and Update just store their input for Draw to read. The
 * derived parts' Draw methods do not call this one, so the white flash comes from a plain base
 * part.
 */
#include "Visual/ScreenEffectPart.h"

#include "Graphics/Color.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"

ScreenEffectPart::~ScreenEffectPart() {
    ReleasePicture();
}

void ScreenEffectPart::Start(const float* position, std::uint8_t shortFlag) {
    shortForm = shortFlag;
    for (int i = 0; i < 3; ++i)
        centre[i] = position[i];
}

void ScreenEffectPart::Update(float t) {
    time = t;
}

// The full form rises from 0 at t 0.5 to 255 at 0.6, while the short form jumps straight to 255
// there. Both then fade within 0.01, with about 127 left at t 0.605.
int ScreenEffectPart::FlashAlpha() const {
    const float t = time;
    if (t < 0.5f)
        return 0;
    if (t < 0.6f)
        return shortForm != 0 ? 0 : static_cast<int>((t - 0.5f) * 2550.0f);
    if (t < 0.61f)
        return static_cast<int>((1.0f - (t - 0.6f) * 100.0f) * 255.0f);
    return 0;
}

void ScreenEffectPart::Draw() {
    const int a = FlashAlpha();
    if (a > 0)
        gGraphicsDevice.FillScreen(Color(1.0f, 1.0f, 1.0f, static_cast<float>(a) / 255.0f));
}

bool ScreenEffectPart::OnDeviceReset() {
    if (pictureName_.empty())
        return true;
    ReleasePicture();
    picture_ = gGraphicsDevice.LoadTexture(pictureName_, true);
    return picture_ >= 0;
}

bool ScreenEffectPart::OnDeviceLost() {
    ReleasePicture();
    return true;
}

void ScreenEffectPart::ReleasePicture() {
    if (picture_ >= 0)
        gGraphicsDevice.ReleaseTexture(picture_);
    // Marks the slot as given back, so a lost device followed by the destructor releases it once.
    picture_ = -1;
}

void ScreenEffectPart::ScreenScale(float& x, float& y) {
    gGraphicsDevice.GetScreenScale(x, y);
}

void ScreenEffectPart::Scaled(float length, float out[2]) {
    ScreenScale(out[0], out[1]);
    out[0] *= length;
    out[1] *= length;
}

void ScreenEffectPart::QueuePicture(SpriteBatch& sprites, float x, float y, float width, float height,
                                    float alpha) const {
    const TextureRef picture = gGraphicsDevice.GetTexture(picture_);
    if (picture.IsEmpty())
        return;
    float sx = 1.0f;
    float sy = 1.0f;
    ScreenScale(sx, sy);
    // The batch takes scales relative to the picture: 1400 pixels at a screen scale of 2 are 700
    // logical ones, about 1.37 times a 512-pixel picture.
    sprites.AddSprite(TextureRegion(picture_), x / sx, y / sy, width / sx / static_cast<float>(picture.width),
                      height / sy / static_cast<float>(picture.height), 0.0f, alpha, kColorWhite, 0, 0.0f);
}
