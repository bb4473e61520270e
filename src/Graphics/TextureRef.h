#pragma once
// A counted texture with the lower-cased file name it came from and the
// size of its level 0.

#include <memory>
#include <string>

namespace plat {
class GlTexture;
}

// Index into the graphics device's texture slots; -1 is none.
using TextureSlot = int;

class TextureRef {
public:
    TextureRef() = default;
    // Sized from level 0 of the texture; empty when the texture is null.
    TextureRef(std::shared_ptr<plat::GlTexture> texture, std::string name);
    // A copy of an empty reference stays empty, whatever its name says.
    TextureRef(const TextureRef& o);
    TextureRef& operator=(const TextureRef& o);
    TextureRef(TextureRef&& o) noexcept = default;
    TextureRef& operator=(TextureRef&& o) noexcept = default;

    bool IsEmpty() const { return texture == nullptr; }
    bool IsAlphaOnly() const;
    void SetAlphaOnly(bool alphaOnly);
    // Level 0 of the texture (the texture itself stands for its first level).
    std::shared_ptr<plat::GlTexture> GetSurface() const { return texture; }

    std::shared_ptr<plat::GlTexture> texture;
    std::string name;
    int width = 0;
    int height = 0;
};
