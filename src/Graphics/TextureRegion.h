#pragma once
// A picture cut from a texture: slot, source rectangle in texels and the
// pivot (offset from the rectangle's top-left) it is placed and turned about.

#include "Graphics/TextureRef.h"

#include <map>

struct TextureRegion {
    TextureSlot slot = -1;
    float left = 0.0f;
    float top = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
    float pivotX = 0.0f;
    float pivotY = 0.0f;

    TextureRegion() = default;
    // The whole texture of the slot, pivot at its centre.
    explicit TextureRegion(TextureSlot s);
    TextureRegion(TextureSlot s, float x, float y, float w, float h)
        : slot(s), left(x), top(y), width(w), height(h), pivotX(w / 2), pivotY(h / 2) {}
    TextureRegion(TextureSlot s, float x, float y, float w, float h, float px, float py)
        : slot(s), left(x), top(y), width(w), height(h), pivotX(px), pivotY(py) {}
    static TextureRegion FromEdges(TextureSlot s, float l, float t, float r, float b, float px, float py) {
        return TextureRegion(s, l, t, r - l, b - t, px, py);
    }
};

// Image id -> region; a missing id reads as a default region.
using ImageTable = std::map<int, TextureRegion>;
