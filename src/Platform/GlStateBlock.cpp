/*
 * Copies a masked subset of device state into a block and hands it back later. One mask serves
 * both directions, and entries outside it keep whatever the block already held. Both methods check
 * `alive_` first, because `device_` is a plain pointer that must not be followed once the device
 * is gone.
 */
#include "Platform/GlStateBlock.h"

#include "Platform/GlDevice.h"

namespace plat {

void GlStateBlock::Capture() {
    if (alive_.expired())
        return;
    const GlDeviceState& s = device_->State();
    GlDeviceState& v = values_;
    for (uint32_t i = 0; i < kGlRenderStateCount; ++i)
        if (mask_.render.test(i))
            v.render[i] = s.render[i];
    for (uint32_t t = 0; t < kGlSamplerCount; ++t)
        for (uint32_t i = 0; i < kGlSamplerStateCount; ++i)
            if (mask_.sampler[t].test(i))
                v.sampler[t][i] = s.sampler[t][i];
    for (uint32_t t = 0; t < kGlStageCount; ++t)
        for (uint32_t i = 0; i < kGlStageStateCount; ++i)
            if (mask_.stage[t].test(i))
                v.stage[t][i] = s.stage[t][i];
    for (uint32_t t = 0; t < kGlSamplerCount; ++t)
        if (mask_.textures.test(t))
            v.textures[t] = s.textures[t];
    for (uint32_t i = 0; i < 3; ++i)
        if (mask_.transforms.test(i))
            v.transforms[i] = s.transforms[i];
    if (mask_.viewport)
        v.viewport = s.viewport;
}

void GlStateBlock::Apply() {
    if (alive_.expired())
        return;
    // The mask goes along so that entries never captured can be told apart.
    device_->ApplyState(values_, mask_);
}

} // namespace plat
