#pragma once
// Vertex layouts of the 2-D batches (pre-transformed: x, y in back-buffer
// pixels, rhw 1) and the stage set-up they share.

#include "Platform/GlTypes.h"

#include <cstdint>

namespace plat {
class GlDevice;
}

// 20 bytes: position and colour.
struct ColorVertex {
    float x, y, z, rhw;
    uint32_t argb;
};
static_assert(sizeof(ColorVertex) == 20);

// 28 bytes: position, colour and texture coordinate.
struct TexturedVertex {
    float x, y, z, rhw;
    uint32_t argb;
    float u, v;
};
static_assert(sizeof(TexturedVertex) == 28);

// Colour and alpha from the vertices, no texture.
void batch_begin_untextured(plat::GlDevice* device);
// Stage 0 back to texture x vertex for colour and alpha.
void batch_end_untextured(plat::GlDevice* device);
// ARGB with the top byte replaced by alpha (0..1, rounded); the colour bytes stay.
uint32_t batch_pack_alpha(float alpha, uint32_t argb);
// 0xRRGGBB and a separate alpha packed to ARGB as Color does.
uint32_t batch_rgb_alpha(uint32_t rgb, float alpha);

// Where a ring-buffer lock of n elements goes: at the cursor without
// overwriting what is in flight, or back at 0 discarding the old contents
// when n does not fit (with `restartWhenEqual`, also when it exactly fits).
struct BatchRingLock {
    int start;
    uint32_t flags;
};
BatchRingLock batch_ring_lock(int cursor, int n, int capacity, bool restartWhenEqual);

// Every draw of the 2-D batches from memory goes through here.
plat::GlResult batch_draw_up(plat::GlDevice* device, plat::GlPrimitive type, uint32_t primitiveCount,
                             const void* vertices, uint32_t stride);
// Replaces how batch_draw_up draws (tests inject failures); null restores the device call.
using BatchDrawUp = plat::GlResult (*)(plat::GlDevice*, plat::GlPrimitive, uint32_t, const void*, uint32_t);
void batch_set_draw_up(BatchDrawUp draw);

// Draws coloured vertices (ColorVertex) from memory on the global device in the untextured set-up,
// which is restored on every path, failures included. The device's result code.
int32_t batch_draw_untextured(plat::GlPrimitive type, uint32_t primitiveCount, const void* vertices);
