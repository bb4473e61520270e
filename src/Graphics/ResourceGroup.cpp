/*
 * Returns each texture slot to its owning device as the group dies.
 */
#include "Graphics/ResourceGroup.h"

#include "Graphics/GraphicsDevice.h"

ResourceGroup::~ResourceGroup() {
    GraphicsDevice& owner = owner_ != nullptr ? *owner_ : gGraphicsDevice;
    for (TextureSlot s : slots_)
        owner.ReleaseTexture(s);
}
