/*
 * Keeps a texture together with its name and size, so that a reference built or copied from a null
 * texture has default fields throughout.
 */
#include "Graphics/TextureRef.h"

#include "Platform/GlTexture.h"

TextureRef::TextureRef(std::shared_ptr<plat::GlTexture> tex, std::string texName) {
    if (!tex)
        return;
    plat::GlSurfaceDesc desc;
    // The size must be read before the pointer is moved away.
    tex->GetLevelDesc(0, &desc);
    texture = std::move(tex);
    name = std::move(texName);
    width = static_cast<int>(desc.width);
    height = static_cast<int>(desc.height);
}

TextureRef::TextureRef(const TextureRef& o) {
    if (!o.texture)
        return;
    texture = o.texture;
    name = o.name;
    width = o.width;
    height = o.height;
}

TextureRef& TextureRef::operator=(const TextureRef& o) {
    if (this != &o) {
        // Going through a copy also clears the old name and size when the source is empty.
        TextureRef copy(o);
        *this = std::move(copy);
    }
    return *this;
}

bool TextureRef::IsAlphaOnly() const {
    return texture && texture->HasAlphaOnlyMark() && texture->GetAlphaOnlyMark();
}

void TextureRef::SetAlphaOnly(bool alphaOnly) {
    if (texture)
        texture->SetAlphaOnlyMark(alphaOnly);
}
