/*
 * Draws coloured vertices without a texture and holds helpers for packing their colours and for
 * choosing where a batch goes in a ring buffer. batch_draw_untextured brackets the draw with the
 * begin and end calls, and the draw itself goes through batch_draw_up, where a function set by
 * batch_set_draw_up replaces the device's own.
 */
#include "Graphics/BatchVertex.h"

#include "Data/CComResult.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlDevice.h"

void batch_begin_untextured(plat::GlDevice* device) {
    device->SetTextureStageState(0, plat::GlStageState::ColorOp, plat::kGlTopSelectArg2);
    device->SetTextureStageState(0, plat::GlStageState::ColorArg2, plat::kGlTaCurrent);
    device->SetTextureStageState(0, plat::GlStageState::AlphaOp, plat::kGlTopSelectArg2);
    device->SetTextureStageState(0, plat::GlStageState::AlphaArg2, plat::kGlTaCurrent);
    device->SetFvf(plat::kGlFvfXyzRhwDiffuse);
    device->SetTexture(0, nullptr);
}

// Only the two operations are put back; the second arguments, the vertex format and the empty
// texture stay as the begin call set them.
void batch_end_untextured(plat::GlDevice* device) {
    device->SetTextureStageState(0, plat::GlStageState::ColorOp, plat::kGlTopModulate);
    device->SetTextureStageState(0, plat::GlStageState::AlphaOp, plat::kGlTopModulate);
}

uint32_t batch_pack_alpha(float alpha, uint32_t argb) {
    // Adding 0.5 rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128.
    uint32_t a = alpha >= 1.0f ? 255u : alpha <= 0.0f ? 0u : static_cast<uint32_t>(alpha * 255.0f + 0.5f);
    return (a << 24) | (argb & 0x00FFFFFFu);
}

uint32_t batch_rgb_alpha(uint32_t rgb, float alpha) {
    Color c(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, alpha);
    return c.ToArgb();
}

BatchRingLock batch_ring_lock(int cursor, int n, int capacity, bool restartWhenEqual) {
    // With capacity 100 and cursor 90, ten vertices just fit and go at 90, or at 0 when
    // restartWhenEqual is set; eleven restart at 0. The count is not held to the capacity here.
    int left = capacity - cursor;
    if (cursor < 0 || left < 0 || n > left || (restartWhenEqual && n == left))
        return BatchRingLock{0, plat::kGlLockDiscard};
    return BatchRingLock{cursor, plat::kGlLockNoOverwrite};
}

namespace {
BatchDrawUp gBatchDrawUp = nullptr;
}

plat::GlResult batch_draw_up(plat::GlDevice* device, plat::GlPrimitive type, uint32_t primitiveCount,
                             const void* vertices, uint32_t stride) {
    if (gBatchDrawUp != nullptr)
        return gBatchDrawUp(device, type, primitiveCount, vertices, stride);
    return device->DrawPrimitiveUp(type, primitiveCount, vertices, stride);
}

void batch_set_draw_up(BatchDrawUp draw) {
    gBatchDrawUp = draw;
}

int32_t batch_draw_untextured(plat::GlPrimitive type, uint32_t primitiveCount, const void* vertices) {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    if (device == nullptr)
        return plat::kGlInvalidCall;
    int32_t result = plat::kGlOk;
    // Exceptions become result codes here, so the end call below also runs after a failed draw.
    try {
        batch_begin_untextured(device);
        CComResult hr;
        hr.Assign(batch_draw_up(device, type, primitiveCount, vertices, sizeof(ColorVertex)));
    } catch (const CComResult& failed) {
        result = failed.Code();
    } catch (...) {
        result = plat::kGlFail;
    }
    batch_end_untextured(device);
    return result;
}
