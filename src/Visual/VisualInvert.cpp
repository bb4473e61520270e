#include "Visual/VisualInvert.h"

#include "Graphics/GraphicsDevice.h"
#include "Graphics/RenderStates.h"
#include "Platform/GlTypes.h"

bool VisualInvert::Draw() {
    // White weighted by one minus the picture, over the picture weighted by zero.
    RenderStates::SetDepthTest(false);
    RenderStates::SetSourceBlend(plat::kGlBlendInvDestColor);
    gGraphicsDevice.FillScreenRgb(0xFFFFFF, 100.0f);
    RenderStates::Restore();
    return true;
}
