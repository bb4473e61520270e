#include "Graphics/Sprite.h"

#include "Graphics/GraphicsDevice.h"

#include <cmath>

SpriteSource::SpriteSource(const TextureRegion& region)
    : left(region.left), top(region.top), width(region.width), height(region.height), pivotX(region.pivotX),
      pivotY(region.pivotY) {
    TextureRef ref = gGraphicsDevice.GetTexture(region.slot);
    if (ref.IsEmpty())
        return;
    textureWidth = ref.width;
    textureHeight = ref.height;
    alphaOnly = ref.IsAlphaOnly();
    texture = std::move(ref.texture);
}

void sprite_build_quad(const Sprite& s, float sx, float sy, TexturedVertex out[4]) {
    const SpriteSource& src = s.source;
    float tw = src.textureWidth > 0 ? static_cast<float>(src.textureWidth) : 1.0f;
    float th = src.textureHeight > 0 ? static_cast<float>(src.textureHeight) : 1.0f;
    float a = s.angle * 3.1415927f;
    float c = std::cos(a);
    float sn = std::sin(a);
    float uL = src.left / tw;
    float uR = (src.left + src.width) / tw;
    float vT = src.top / th;
    float vB = (src.top + src.height) / th;
    float px = src.pivotX * s.scaleX;
    float py = src.pivotY * s.scaleY;
    float x0 = (s.x - (px * c - py * sn) - 0.5f) * sx;
    float y0 = (s.y - (py * c + px * sn) - 0.5f) * sy;
    float w = src.width * s.scaleX * sx;
    float h = src.height * s.scaleY * sy;
    out[0] = TexturedVertex{x0, y0, 0.0f, 1.0f, s.colour, uL, vT};
    out[1] = TexturedVertex{x0 + w * c, y0 + w * sn, 0.0f, 1.0f, s.colour, uR, vT};
    out[2] = TexturedVertex{x0 + w * c - h * sn, y0 + w * sn + h * c, 0.0f, 1.0f, s.colour, uR, vB};
    out[3] = TexturedVertex{x0 - h * sn, y0 + h * c, 0.0f, 1.0f, s.colour, uL, vB};
}
