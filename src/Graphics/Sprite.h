#pragma once
// A picture placed on screen: its source in a texture and where, how big,
// how turned and how tinted it is drawn.

#include "Graphics/BatchVertex.h"
#include "Graphics/TextureRegion.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace plat {
class GlTexture;
}

// A TextureRegion resolved to its texture (level-0 size kept with it).
struct SpriteSource {
    std::shared_ptr<plat::GlTexture> texture;
    float left = 0.0f;
    float top = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    int textureWidth = 0;
    int textureHeight = 0;
    bool alphaOnly = false;

    SpriteSource() = default;
    // Looks the slot up in the device; a slot outside the table gives no texture.
    explicit SpriteSource(const TextureRegion& region);
};

struct Sprite {
    SpriteSource source;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t colour = 0xFFFFFFFFu;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    // In units of pi.
    float angle = 0.0f;
};

// What a quad needs of a sprite besides its texture: the form a batch queues sprites in.
struct SpriteShape {
    float left, top, width, height;
    float pivotX, pivotY;
    float x, y, z;
    uint32_t colour;
    float scaleX, scaleY;
    float angle;
};

SpriteShape sprite_shape(const Sprite& sprite);

// A texture side as the texture coordinates divide by it: 1 without a texture.
inline float sprite_texture_side(int size) {
    return size > 0 ? static_cast<float>(size) : 1.0f;
}

// The four corners of the shape in back-buffer pixels (scale sx, sy) in the order top-left,
// top-right, bottom-right, bottom-left of its source; tw and th from sprite_texture_side.
inline void sprite_shape_quad(const SpriteShape& s, float tw, float th, float sx, float sy,
                              TexturedVertex out[4]) {
    const float a = s.angle * 3.1415927f;
    const float c = std::cos(a);
    const float sn = std::sin(a);
    const float uL = s.left / tw;
    const float uR = (s.left + s.width) / tw;
    const float vT = s.top / th;
    const float vB = (s.top + s.height) / th;
    const float px = s.pivotX * s.scaleX;
    const float py = s.pivotY * s.scaleY;
    const float x0 = (s.x - (px * c - py * sn) - 0.5f) * sx;
    const float y0 = (s.y - (py * c + px * sn) - 0.5f) * sy;
    const float w = s.width * s.scaleX * sx;
    const float h = s.height * s.scaleY * sy;
    out[0] = TexturedVertex{x0, y0, 0.0f, 1.0f, s.colour, uL, vT};
    out[1] = TexturedVertex{x0 + w * c, y0 + w * sn, 0.0f, 1.0f, s.colour, uR, vT};
    out[2] = TexturedVertex{x0 + w * c - h * sn, y0 + w * sn + h * c, 0.0f, 1.0f, s.colour, uR, vB};
    out[3] = TexturedVertex{x0 - h * sn, y0 + h * c, 0.0f, 1.0f, s.colour, uL, vB};
}

// sprite_shape_quad for a whole sprite.
void sprite_build_quad(const Sprite& sprite, float sx, float sy, TexturedVertex out[4]);
