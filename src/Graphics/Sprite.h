#pragma once
// A picture placed on screen: its source in a texture and where, how big,
// how turned and how tinted it is drawn.

#include "Graphics/BatchVertex.h"
#include "Graphics/TextureRegion.h"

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

// The four corners of the sprite in back-buffer pixels (scale sx, sy) in
// the order top-left, top-right, bottom-right, bottom-left of its source.
void sprite_build_quad(const Sprite& sprite, float sx, float sy, TexturedVertex out[4]);
