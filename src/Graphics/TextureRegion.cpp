/*
 * Builds a region covering a slot's whole texture; 256 by 128 texels gives the pivot (128, 64).
 */
#include "Graphics/TextureRegion.h"

#include "Graphics/GraphicsDevice.h"

TextureRegion::TextureRegion(TextureSlot s) : slot(s) {
    TextureRef t = gGraphicsDevice.GetTexture(s);
    left = 0.0f;
    top = 0.0f;
    width = static_cast<float>(t.width);
    height = static_cast<float>(t.height);
    pivotX = width / 2;
    pivotY = height / 2;
}
