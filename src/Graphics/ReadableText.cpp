/*
 * Picks fonts and scales that keep text legible on a small back buffer, and leaves the requested
 * scale alone on larger ones. ReadableScale and CompactFace first ask SmallBackBuffer, then
 * measure against the face found by SmallestFont.
 */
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

int SmallestFont() {
    int smallest = -1;
    for (int i = 0; i < gFontSet.FontCount(); ++i) {
        const BitmapFont* f = gFontSet.Font(i);
        // The strict comparison keeps the lowest index when line heights tie.
        if (f != nullptr && f->IsUsable() && (smallest < 0 || f->lineHeight < gFontSet.Font(smallest)->lineHeight)) {
            smallest = i;
        }
    }
    return smallest;
}

float SmallestLineHeight() {
    const int font = SmallestFont();
    return font < 0 ? 0.0f : static_cast<float>(gFontSet.Font(font)->lineHeight);
}

bool SmallBackBuffer() {
    const int w = gGraphicsDevice.GetBackBufferWidth();
    const int h = gGraphicsDevice.GetBackBufferHeight();
    // A zero dimension does not count as small, so texts then keep their normal scale.
    return w > 0 && h > 0 && (w < kReferenceWidth || h < kReferenceHeight);
}

float ReadableScaleFor(float lineHeight, float smallestLineHeight, float screenScale) {
    // Written as negated comparisons so that NaN is turned away along with zero and negatives.
    if (!(lineHeight > 0.0f) || !(screenScale > 0.0f)) {
        return 1.0f;
    }
    const float needed = smallestLineHeight / (lineHeight * screenScale);
    if (needed <= 1.0f) {
        return 1.0f;
    }
    if (needed >= 1.5f) {
        // For heights 10 and 10 at screen scale 0.5, needed is 2; ceil(2 * 0.5) / 0.5 = 2, one
        // screen pixel per texel.
        return std::ceil(needed * screenScale) / screenScale;
    }
    // A need of 1.2 becomes ceil(9.6) / 8 = 1.25.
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
    // The smaller axis scale decides, so the text is large enough on the tighter axis.
    return scale *
           ReadableScaleFor(static_cast<float>(f->lineHeight) * scale, SmallestLineHeight(), std::min(sx, sy));
}

float ReadableLineHeight(int font) {
    return gFontSet.GetLineHeight(0, font, ReadableScale(font));
}

TextFace CompactFace(int font, float scale) {
    if (!SmallBackBuffer()) {
        return {font, scale};
    }
    const int smallest = SmallestFont();
    if (smallest < 0) {
        return {font, ReadableScale(font, scale)};
    }
    // The caller's scale is dropped here, since it was meant for the other face.
    return {smallest, ReadableScale(smallest)};
}

void SnapToScreenPixel(float& x, float& y) {
    float sx = 1.0f;
    float sy = 1.0f;
    gGraphicsDevice.GetScreenScale(sx, sy);
    // A hair of slack keeps a position already on a pixel where it is.
    if (sx > 0.0f) {
        // At scale 0.5, x = 10.3 is pixel 5.15, which floors to 5 and returns as 10.
        x = std::floor(x * sx + 1e-3f) / sx;
    }
    if (sy > 0.0f) {
        y = std::floor(y * sy + 1e-3f) / sy;
    }
}
