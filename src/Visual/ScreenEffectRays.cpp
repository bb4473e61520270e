/*
 * Builds a ring of textured triangles on the CPU and streams it to a vertex buffer. Start lays out
 * the texture coordinates once, Update sets the two radii from the clock and rewrites the
 * positions, and Draw copies the finished vertices and draws them. Start has to run before Update
 * and Draw, because it gives both vertex lists the size that the loops and the copy rely on.
 */
#include "Visual/ScreenEffectRays.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/RenderStates.h"
#include "Platform/GlBuffer.h"
#include "Platform/GlDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kTwoPi = 6.2831853f;
// Far outside any screen: nothing of the ring shows.
constexpr float kHidden = 1000.0f;
// 144 segments of 6 vertices of 24 bytes make 20736 bytes; Draw copies exactly this much, so Start
// must size the vertices to match.
constexpr uint32_t kBufferBytes =
    ScreenEffectRays::kSegments * ScreenEffectRays::kVerticesPerSegment * sizeof(RayVertex);

} // namespace

ScreenEffectRays::ScreenEffectRays() : ScreenEffectPart(Txt(txt::VisualScreenEffectsRingPicture)) {}

ScreenEffectRays::~ScreenEffectRays() = default;

void ScreenEffectRays::Start(const float* position, std::uint8_t shortFlag) {
    ScreenEffectPart::Start(position, shortFlag);
    Scaled(100.0f, inner);
    Scaled(200.0f, outer);
    shape.assign(kSegments * kVerticesPerSegment, RayVertex{0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
    for (int i = 0; i < kSegments; ++i) {
        const float u0 = static_cast<float>(i) / kSegments;
        const float u1 = static_cast<float>(i + 1) / kSegments;
        RayVertex* v = &shape[static_cast<size_t>(i) * kVerticesPerSegment];
        // Two triangles a segment, 0-1-2 and 3-4-5. The edge with v 0 follows the inner radius and
        // the one with v 1 the outer; entries 4 and 5 repeat 2 and 1.
        const float uv[kVerticesPerSegment][2] = {{u0, 0}, {u1, 0}, {u0, 1}, {u1, 1}, {u0, 1}, {u1, 0}};
        for (int k = 0; k < kVerticesPerSegment; ++k)
            v[k] = RayVertex{0.0f, 0.0f, origin[2], 1.0f, uv[k][0], uv[k][1]};
    }
    vertices = shape;
}

void ScreenEffectRays::Update(float t) {
    ScreenEffectPart::Update(t);
    const bool small = shortForm != 0;
    const float q = small ? 0.8f : 1.0f;
    // Takes logical pixels. The clamp matters at t 0.6 in the full form, where the outer formula
    // gives -10.
    const auto set = [this](float in, float out) {
        Scaled(in, inner);
        Scaled(std::max(out, 0.0f), outer);
    };
    if (t < 0.52f || t >= q) {
        set(kHidden, kHidden);
    } else if (t < 0.6f) {
        // The hole closes in the full form; the short form keeps what it had.
        if (!small)
            set((1.0f - 12.5f * (t - 0.52f)) * 400.0f, 500.0f);
    } else {
        const float c = t - 0.6f;
        const float d = q - 0.6f;
        if (small) {
            // Here the inner radius is the larger one: 50 against 0 at t 0.6, 125 against 100
            // halfway, and both 200 at the end, where the band has closed.
            const float g = 200.0f * c / d;
            set((1.0f - c / d) * 50.0f + g, g);
        } else {
            // Halfway, at t 0.8, the radii are 925 and 990. The divisor d - 0.2 suits the full
            // form's d of 0.4; the short form's 0.2 would bring it to about zero.
            const float g = 1700.0f * c / d;
            set((1.0f - c / d) * 150.0f + g, 150.0f * c / (d - 0.2f) + g - 10.0f);
        }
    }

    const float step = kTwoPi / kSegments;
    for (int i = 0; i < kSegments; ++i) {
        const float a = static_cast<float>(i) * step;
        const float b = static_cast<float>(i + 1) * step;
        RayVertex* v = &shape[static_cast<size_t>(i) * kVerticesPerSegment];
        v[0].x = origin[0] + std::cos(a) * inner[0];
        v[0].y = origin[1] + std::sin(a) * inner[1];
        v[1].x = origin[0] + std::cos(b) * inner[0];
        v[1].y = origin[1] + std::sin(b) * inner[1];
        v[2].x = origin[0] + std::cos(a) * outer[0];
        v[2].y = origin[1] + std::sin(a) * outer[1];
        v[3].x = origin[0] + std::cos(b) * outer[0];
        v[3].y = origin[1] + std::sin(b) * outer[1];
    }
    // The last segment closes on the first one, coordinates included: u runs back to 0 there,
    // which the wrapped drawing interpolates the short way.
    RayVertex* last = &shape[static_cast<size_t>(kSegments - 1) * kVerticesPerSegment];
    // Copying whole vertices closes the seam exactly, without rounding differences between the
    // angles 0 and two pi.
    last[1] = shape[0];
    last[3] = shape[2];
    // Has to follow the closing of the last segment, or its second triangle would keep the old
    // corners.
    for (int i = 0; i < kSegments; ++i) {
        RayVertex* v = &shape[static_cast<size_t>(i) * kVerticesPerSegment];
        v[4] = v[2];
        v[5] = v[1];
    }
    // The centre is added to a fresh copy each time; added to the shape itself, it would pile up
    // in z, which Update never rewrites.
    for (size_t i = 0; i < shape.size(); ++i) {
        vertices[i] = shape[i];
        vertices[i].x += centre[0];
        vertices[i].y += centre[1];
        vertices[i].z += centre[2];
    }
}

void ScreenEffectRays::Draw() {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    const TextureRef picture = gGraphicsDevice.GetTexture(Picture());
    // Without its picture the ring would cover the screen in plain white.
    if (device == nullptr || !vertexBuffer_ || picture.IsEmpty())
        return;
    void* data = nullptr;
    if (plat::GlFailed(vertexBuffer_->Lock(0, 0, &data, plat::kGlLockDiscard)))
        return;
    std::memcpy(data, vertices.data(), kBufferBytes);
    vertexBuffer_->Unlock();
    device->SetTexture(0, picture.texture);
    // The source blend is not set here, so the ring uses the one already in force.
    RenderStates::SetDestBlend(plat::kGlBlendOne);
    device->SetRenderState(plat::GlRenderState::Wrap0, plat::kGlWrapU);
    device->SetFvf(plat::kGlFvfXyzRhwTex1);
    device->SetStreamSource(vertexBuffer_, 0, sizeof(RayVertex));
    device->DrawPrimitive(plat::GlPrimitive::TriangleList, 0, static_cast<uint32_t>(vertices.size() / 3));
    // Wrapping is switched off again so that later draws do not inherit it.
    device->SetRenderState(plat::GlRenderState::Wrap0, 0);
}

bool ScreenEffectRays::OnDeviceReset() {
    vertexBuffer_.reset();
    // The result is kept until the end: the buffer is made even when the picture fails to load,
    // and Draw then skips the ring.
    const bool pictured = ScreenEffectPart::OnDeviceReset();
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    if (device == nullptr ||
        plat::GlFailed(device->CreateVertexBuffer(kBufferBytes, plat::kGlUsageDynamic | plat::kGlUsageWriteOnly,
                                                  plat::kGlFvfXyzRhwTex1, plat::GlPool::Default, &vertexBuffer_)))
        return false;
    return pictured;
}

bool ScreenEffectRays::OnDeviceLost() {
    vertexBuffer_.reset();
    return ScreenEffectPart::OnDeviceLost();
}
