/*
 * Resolves a texture region to its texture and size, and reduces a sprite to the texture-free
 * shape from which its quad is computed.
 */
#include "Graphics/Sprite.h"

#include "Graphics/GraphicsDevice.h"

SpriteSource::SpriteSource(const TextureRegion& region)
    : left(region.left), top(region.top), width(region.width), height(region.height), pivotX(region.pivotX),
      pivotY(region.pivotY) {
    const TextureRef& ref = gGraphicsDevice.PeekTexture(region.slot);
    // An empty reference leaves the member defaults: no texture and sizes of 0, for which
    // sprite_texture_side gives a divisor of 1.
    if (ref.IsEmpty())
        return;
    textureWidth = ref.width;
    textureHeight = ref.height;
    alphaOnly = ref.IsAlphaOnly();
    texture = ref.texture;
}

SpriteShape sprite_shape(const Sprite& s) {
    const SpriteSource& src = s.source;
    return SpriteShape{src.left, src.top, src.width, src.height, src.pivotX, src.pivotY, s.x,
                       s.y,      s.z,     s.colour,  s.scaleX,   s.scaleY,   s.angle};
}

void sprite_build_quad(const Sprite& s, float sx, float sy, TexturedVertex out[4]) {
    sprite_shape_quad(sprite_shape(s), sprite_texture_side(s.source.textureWidth),
                      sprite_texture_side(s.source.textureHeight), sx, sy, out);
}
