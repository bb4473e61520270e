/*
 * Does colour arithmetic on floats and converts them to and from packed bytes. Sums and scalings
 * treat alpha like the other channels and do not clamp, so an overbright value survives until
 * ToArgb limits it.
 */
#include "Graphics/Color.h"

#include <cmath>

namespace {
// Adding 0.5 before the cut rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
uint32_t Pack(float x) {
    if (x >= 1.0f)
        return 255;
    if (x <= 0.0f)
        return 0;
    return static_cast<uint32_t>(x * 255.0f + 0.5f);
}
} // namespace

uint32_t Color::ToArgb() const {
    return Pack(a) << 24 | Pack(r) << 16 | Pack(g) << 8 | Pack(b);
}

// ToArgb gives the same bytes back: 128 becomes 0.50196 and packs to 128 again.
void Color::SetArgb(uint32_t argb) {
    a = static_cast<float>((argb >> 24) & 0xFF) / 255.0f;
    r = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    g = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    b = static_cast<float>(argb & 0xFF) / 255.0f;
}

Color& Color::operator+=(const Color& o) {
    r += o.r;
    g += o.g;
    b += o.b;
    a += o.a;
    return *this;
}

Color& Color::operator*=(float s) {
    r *= s;
    g *= s;
    b *= s;
    a *= s;
    return *this;
}

Color Color::operator+(const Color& o) const {
    return Color(r + o.r, g + o.g, b + o.b, a + o.a);
}
Color Color::operator-(const Color& o) const {
    return Color(r - o.r, g - o.g, b - o.b, a - o.a);
}
Color Color::operator*(float s) const {
    return Color(r * s, g * s, b * s, a * s);
}
Color operator*(float s, const Color& c) {
    return c * s;
}

Color Color::FromHsv(float hue, float saturation, float value, float alpha) {
    if (saturation == 0.0f)
        return Color(value, value, value, alpha);
    // floor brings negative hues round: -0.25 becomes 0.75, which is sector 4 with f 0.5.
    float h = hue - std::floor(hue);
    float f6 = h * 6.0f;
    // A tiny negative hue rounds its fraction up to exactly 1.
    if (f6 >= 6.0f)
        f6 = 0.0f;
    float sector = std::floor(f6);
    float f = f6 - sector;
    // p is the lowest channel, q falls and t rises across a sector. Hue 0.25 at full saturation
    // and value is sector 1 with f 0.5, giving 0.5, 1, 0.
    float p = value * (1.0f - saturation);
    float q = value * (1.0f - saturation * f);
    float t = value * (1.0f - saturation * (1.0f - f));
    switch (static_cast<int>(sector)) {
    case 0:
        return Color(value, t, p, alpha);
    case 1:
        return Color(q, value, p, alpha);
    case 2:
        return Color(p, value, t, alpha);
    case 3:
        return Color(p, q, value, alpha);
    case 4:
        return Color(t, p, value, alpha);
    default:
        return Color(value, p, q, alpha);
    }
}
