#pragma once
// Colour as four floats, mixed unclamped; packed to 0xAARRGGBB on demand.

#include <cstdint>

class Color {
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    Color() = default;
    Color(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}

    // Each channel clamped to 0..1 and rounded (x * 255 + 0.5, truncated).
    uint32_t ToArgb() const;
    void SetArgb(uint32_t argb);

    Color& operator+=(const Color& o);
    Color& operator*=(float s);
    Color operator+(const Color& o) const;
    Color operator-(const Color& o) const;
    Color operator*(float s) const;

    // Hue in turns (only its fraction counts), saturation and value 0..1.
    static Color FromHsv(float hue, float saturation, float value, float alpha);
};

Color operator*(float s, const Color& c);

inline const Color kColorWhite(1.0f, 1.0f, 1.0f, 1.0f);
