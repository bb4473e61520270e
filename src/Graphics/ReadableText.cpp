#include "Graphics/ReadableText.h"

#include "Graphics/BitmapFont.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kReferenceWidth = 640;
constexpr int kReferenceHeight = 480;

} // namespace

float SmallestLineHeight() {
    float smallest = 0.0f;
    for (int i = 0; i < gFontSet.FontCount(); ++i) {
        const BitmapFont* f = gFontSet.Font(i);
        if (f != nullptr && f->IsUsable() && (smallest == 0.0f || static_cast<float>(f->lineHeight) < smallest)) {
            smallest = static_cast<float>(f->lineHeight);
        }
    }
    return smallest;
}

bool SmallBackBuffer() {
    const int w = gGraphicsDevice.GetBackBufferWidth();
    const int h = gGraphicsDevice.GetBackBufferHeight();
    return w > 0 && h > 0 && (w < kReferenceWidth || h < kReferenceHeight);
}

float ReadableScaleFor(float lineHeight, float smallestLineHeight, float screenScale) {
    if (!(lineHeight > 0.0f) || !(screenScale > 0.0f)) {
        return 1.0f;
    }
    const float needed = smallestLineHeight / (lineHeight * screenScale);
    if (needed <= 1.0f) {
        return 1.0f;
    }
    if (needed >= 1.5f) {
        return std::ceil(needed * screenScale) / screenScale;
    }
    return std::ceil(needed * 8.0f) / 8.0f;
}

float ReadableScale(int font, float scale) {
    if (!SmallBackBuffer()) {
        return scale;
    }
    const BitmapFont* f = gFontSet.Font(font);
    if (f == nullptr || !f->IsUsable()) {
        return scale;
    }
    float sx = 1.0f;
    float sy = 1.0f;
    gGraphicsDevice.GetScreenScale(sx, sy);
    return scale *
           ReadableScaleFor(static_cast<float>(f->lineHeight) * scale, SmallestLineHeight(), std::min(sx, sy));
}

float ReadableLineHeight(int font) {
    return gFontSet.GetLineHeight(0, font, ReadableScale(font));
}
