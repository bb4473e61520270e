/*
 * Expands triangles into a plain list and shifts their texture coordinates for wrapping. Every
 * triangle gets its own copy of its corners, because a vertex shared by two triangles may need
 * shifting in one and not in the other.
 */
#include "Platform/GlTexWrap.h"

#include <algorithm>
#include <cstring>

namespace plat {

void GlWrapCoordinate(float c[3]) {
    const float top = std::max({c[0], c[1], c[2]});
    for (int i = 0; i < 3; ++i)
        if (top - c[i] > 0.5f)
            c[i] += 1.0f;
}

uint32_t GlFvfTexOffset(uint32_t fvf) {
    // A transformed position has four floats instead of three.
    uint32_t offset = (fvf & kGlFvfXyzRhw) != 0 ? 16 : 12;
    if ((fvf & kGlFvfNormal) != 0)
        offset += 12;
    if ((fvf & kGlFvfDiffuse) != 0)
        offset += 4;
    return offset;
}

bool GlWrapTriangles(GlPrimitive type, uint32_t primitives, const uint8_t* vertices, uint32_t stride,
                     uint32_t texOffset, uint32_t wrapBits, std::vector<uint8_t>* out) {
    if (out == nullptr || vertices == nullptr || texOffset + 8 > stride)
        return false;
    if (type != GlPrimitive::TriangleList && type != GlPrimitive::TriangleStrip &&
        type != GlPrimitive::TriangleFan)
        return false;
    // `vertices` must not point into `*out`, as resizing may move or free that memory.
    out->resize(static_cast<size_t>(primitives) * 3 * stride);
    for (uint32_t t = 0; t < primitives; ++t) {
        uint32_t corner[3];
        if (type == GlPrimitive::TriangleList) {
            corner[0] = 3 * t;
            corner[1] = 3 * t + 1;
            corner[2] = 3 * t + 2;
        } else if (type == GlPrimitive::TriangleStrip) {
            // Every second triangle of a strip runs the other way round.
            corner[0] = (t % 2 == 0) ? t : t + 1;
            // Triangle 1 takes vertices 2, 1, 3 and triangle 2 takes 2, 3, 4.
            corner[1] = (t % 2 == 0) ? t + 1 : t;
            corner[2] = t + 2;
        } else {
            corner[0] = 0;
            corner[1] = t + 1;
            corner[2] = t + 2;
        }
        uint8_t* dst = out->data() + static_cast<size_t>(t) * 3 * stride;
        for (int k = 0; k < 3; ++k)
            std::memcpy(dst + static_cast<size_t>(k) * stride, vertices + static_cast<size_t>(corner[k]) * stride,
                        stride);
        for (uint32_t axis = 0; axis < 2; ++axis) {
            // Bit 0 wraps the first coordinate and bit 1 the second, independently.
            if ((wrapBits & (1u << axis)) == 0)
                continue;
            // Copied through memcpy because a float at this byte offset need not be aligned.
            float c[3];
            for (int k = 0; k < 3; ++k)
                std::memcpy(&c[k], dst + static_cast<size_t>(k) * stride + texOffset + 4 * axis, 4);
            GlWrapCoordinate(c);
            for (int k = 0; k < 3; ++k)
                std::memcpy(dst + static_cast<size_t>(k) * stride + texOffset + 4 * axis, &c[k], 4);
        }
    }
    return true;
}

} // namespace plat
