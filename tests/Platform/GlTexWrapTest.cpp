/*
 * Tests texture coordinate wrapping, where a triangle whose coordinates straddle the texture's
 * edge takes the short way across it. The first tests work on plain memory: three coordinates at a
 * time, then strips and fans expanded into separate triangles, because a shared corner may need a
 * different coordinate in each triangle. The fixture's tests draw a quad with a four-texel texture
 * and read pixels back, so the colour shows which way u ran. They repeat the seam with vertices
 * from memory and from vertex buffers.
 */
#include "Platform/GlTexWrap.h"

#include "Platform/GlBuffer.h"
#include "Platform/GlDevice.h"
#include "Platform/GlTexture.h"
#include "Support/GlTestContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace plat;

namespace {

TEST(GlTexWrap, ACoordinateMoreThanHalfBelowTheLargestGoesRoundOnce) {
    struct Case {
        float in[3];
        float out[3];
    };
    // The largest of the three is the reference, and a value more than 0.5 below it gains 1. In
    // the third case 0.1 is 0.8 below 0.9 and becomes 1.1, while 0.5 is only 0.4 below and stays;
    // in the last, 0.5 is exactly half below 1.0 and stays too.
    const Case cases[] = {
        // The ring's closing segment: 143/144 back to 0 runs on to 1.
        {{143.0f / 144, 0.0f, 143.0f / 144}, {143.0f / 144, 1.0f, 143.0f / 144}},
        {{0.2f, 0.4f, 0.6f}, {0.2f, 0.4f, 0.6f}},
        {{0.1f, 0.9f, 0.5f}, {1.1f, 0.9f, 0.5f}},
        {{0.0f, 0.5f, 1.0f}, {1.0f, 0.5f, 1.0f}},
    };
    for (const Case& c : cases) {
        float v[3] = {c.in[0], c.in[1], c.in[2]};
        GlWrapCoordinate(v);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(v[i], c.out[i]) << c.in[0] << " " << c.in[1] << " " << c.in[2];
    }
}

struct UvVertex {
    float x, y, z, rhw;
    float u, v;
};

std::vector<UvVertex> Expand(GlPrimitive type, const std::vector<UvVertex>& in, uint32_t triangles, uint32_t bits) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(GlWrapTriangles(type, triangles, reinterpret_cast<const uint8_t*>(in.data()), sizeof(UvVertex),
                                GlFvfTexOffset(kGlFvfXyzRhwTex1), bits, &bytes));
    std::vector<UvVertex> out(bytes.size() / sizeof(UvVertex));
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

TEST(GlTexWrap, StripsAndFansBecomeListsWithTheirCoordinatesWrapped) {
    // Offsets add up from the fields in front: four position floats make 16, a 4-byte diffuse
    // colour makes 20, and three floats of position, three of normal and a colour make 28.
    EXPECT_EQ(GlFvfTexOffset(kGlFvfXyzRhwTex1), 16u);
    EXPECT_EQ(GlFvfTexOffset(kGlFvfXyzRhwDiffuseTex1), 20u);
    EXPECT_EQ(GlFvfTexOffset(kGlFvfXyzNormalDiffuseTex1), 28u);
    EXPECT_EQ(GlFvfStride(kGlFvfXyzRhwTex1), 24u);
    EXPECT_EQ(GlFvfStride(kGlFvfXyzRhwTex2), 32u);

    const std::vector<UvVertex> strip = {
        {0, 0, 0, 1, 0.9f, 0.9f}, {1, 0, 0, 1, 0.1f, 0.9f}, {0, 1, 0, 1, 0.9f, 0.1f}, {1, 1, 0, 1, 0.1f, 0.1f}};
    const std::vector<UvVertex> list = Expand(GlPrimitive::TriangleStrip, strip, 2, kGlWrapU);
    ASSERT_EQ(list.size(), 6u);
    // The second triangle keeps the strip's winding: corners 2, 1, 3.
    EXPECT_EQ(list[3].x, strip[2].x);
    EXPECT_EQ(list[3].y, strip[2].y);
    EXPECT_EQ(list[4].y, strip[1].y);
    EXPECT_EQ(list[5].x, strip[3].x);
    // Both triangles hold a 0.9, so each 0.1 becomes 1.1 and nothing is left below one half.
    for (const UvVertex& v : list) {
        EXPECT_GT(v.u, 0.5f) << "u wrapped";
        EXPECT_LT(v.u, 1.2f);
    }
    EXPECT_FLOAT_EQ(list[2].v, 0.1f) << "v is left alone";

    const std::vector<UvVertex> fan = Expand(GlPrimitive::TriangleFan, strip, 2, kGlWrapU | kGlWrapV);
    ASSERT_EQ(fan.size(), 6u);
    EXPECT_EQ(fan[3].x, strip[0].x) << "every fan triangle starts at the first corner";
    // Corner 2 has v 0.1 against 0.9 at corners 0 and 1, and with the V bit set it moves to 1.1.
    EXPECT_FLOAT_EQ(fan[2].v, 1.1f);

    std::vector<uint8_t> bytes;
    EXPECT_FALSE(GlWrapTriangles(GlPrimitive::LineList, 1, reinterpret_cast<const uint8_t*>(strip.data()),
                                 sizeof(UvVertex), 16, kGlWrapU, &bytes));
}

class GlTexWrapDraw : public ::testing::Test {
protected:
    void SetUp() override {
        dev = GlTestContext::FreshDevice(64, 48);
        if (dev == nullptr)
            GTEST_SKIP() << "no OpenGL 3.3 context";
        ASSERT_EQ(kGlOk, dev->BeginScene());
        ASSERT_EQ(kGlOk, dev->Clear(kGlClearTarget | kGlClearZBuffer, 0xFF000000u, 1.0f, 0));
        // Four texels across: red, green, blue, white.
        const uint8_t texels[] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
        ASSERT_EQ(kGlOk, dev->CreateTexture(4, 1, 1, 0, GlFormat::A8R8G8B8, GlPool::Managed, &texture));
        ASSERT_EQ(kGlOk, texture->Upload(0, texels, 16));
        dev->SetTexture(0, texture);
        dev->SetTextureStageState(0, GlStageState::ColorOp, kGlTopSelectArg1);
        dev->SetRenderState(GlRenderState::ZEnable, 0);
        dev->SetFvf(kGlFvfXyzRhwTex1);
    }
    // gtest runs this after a skipped SetUp as well, when there is no device and no scene to end.
    void TearDown() override {
        if (dev != nullptr)
            dev->EndScene();
    }
    uint32_t Pixel(int x, int y) {
        std::vector<uint32_t> px;
        EXPECT_EQ(kGlOk, dev->ReadBackBuffer(&px));
        return px[static_cast<size_t>(y) * 64 + static_cast<size_t>(x)];
    }

    GlDevice* dev = nullptr;
    std::shared_ptr<GlTexture> texture;
};

TEST_F(GlTexWrapDraw, AWrappedSeamRunsThroughTheLastTexelNotBackAcrossTheTexture) {
    // u from 0.875 (white) on the left to 0.125 (red) on the right: unwrapped it runs back through
    // blue and green; wrapped it runs on through white into red.
    const std::vector<UvVertex> quad = {{0, 0, 0, 1, 0.875f, 0}, {64, 0, 0, 1, 0.125f, 0}, {0, 48, 0, 1, 0.875f, 1},
                                        {64, 48, 0, 1, 0.125f, 1}};
    ASSERT_EQ(kGlOk, dev->DrawPrimitiveUp(GlPrimitive::TriangleStrip, 2, quad.data(), sizeof(UvVertex)));
    // A quarter of the way across, u is about 0.6875, inside the third texel (0.5 to 0.75); at
    // three quarters it is about 0.3125, inside the second.
    EXPECT_EQ(Pixel(16, 24) & 0xFFFFFF, 0x0000FFu) << "unwrapped: blue";
    EXPECT_EQ(Pixel(48, 24) & 0xFFFFFF, 0x00FF00u) << "unwrapped: green";

    dev->SetRenderState(GlRenderState::Wrap0, kGlWrapU);
    ASSERT_EQ(kGlOk, dev->DrawPrimitiveUp(GlPrimitive::TriangleStrip, 2, quad.data(), sizeof(UvVertex)));
    // With 0.125 moved to 1.125, u is about 0.9375 at the left pixel, in the fourth texel, and
    // about 1.0625 at the right, which repeats to 0.0625 in the first.
    EXPECT_EQ(Pixel(16, 24) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Pixel(48, 24) & 0xFFFFFF, 0xFF0000u);

    // The same from a vertex buffer.
    std::shared_ptr<GlBuffer> buffer;
    ASSERT_EQ(kGlOk, dev->CreateVertexBuffer(sizeof(UvVertex) * 4, kGlUsageDynamic | kGlUsageWriteOnly,
                                             kGlFvfXyzRhwTex1, GlPool::Default, &buffer));
    void* data = nullptr;
    ASSERT_EQ(kGlOk, buffer->Lock(0, 0, &data, kGlLockDiscard));
    std::memcpy(data, quad.data(), sizeof(UvVertex) * 4);
    ASSERT_EQ(kGlOk, buffer->Unlock());
    // The colours expected next equal those already on screen, so the clear is what proves that
    // this draw made them.
    dev->Clear(kGlClearTarget, 0xFF000000u, 1.0f, 0);
    dev->SetStreamSource(buffer, 0, sizeof(UvVertex));
    ASSERT_EQ(kGlOk, dev->DrawPrimitive(GlPrimitive::TriangleStrip, 0, 2));
    EXPECT_EQ(Pixel(16, 24) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Pixel(48, 24) & 0xFFFFFF, 0xFF0000u);

    // A buffer large enough to be written in place, refilled by discarding locks (each moves on to
    // another copy of the contents): the wrapped draw reads the latest contents from the start
    // vertex on.
    constexpr uint32_t kVertices = 400;
    ASSERT_EQ(kGlOk, dev->CreateVertexBuffer(sizeof(UvVertex) * kVertices, kGlUsageDynamic | kGlUsageWriteOnly,
                                             kGlFvfXyzRhwTex1, GlPool::Default, &buffer));
    // The first fill leaves 0.375 on the left, which needs no wrapping to reach 0.125 and would
    // show green at x = 16, so stale contents cannot pass for the second fill.
    for (const float from : {0.375f, 0.875f}) {
        ASSERT_EQ(kGlOk, buffer->Lock(0, 0, &data, kGlLockDiscard));
        // The filler vertices share one position, so a draw that ignored the start vertex would
        // cover no pixels.
        std::vector<UvVertex> fill(kVertices, UvVertex{0, 0, 0, 1, 0.375f, 0});
        for (size_t i = 0; i < quad.size(); ++i) {
            fill[8 + i] = quad[i];
            fill[8 + i].u = i % 2 == 0 ? from : 0.125f;
        }
        std::memcpy(data, fill.data(), sizeof(UvVertex) * kVertices);
        ASSERT_EQ(kGlOk, buffer->Unlock());
    }
    dev->Clear(kGlClearTarget, 0xFF000000u, 1.0f, 0);
    dev->SetStreamSource(buffer, 0, sizeof(UvVertex));
    ASSERT_EQ(kGlOk, dev->DrawPrimitive(GlPrimitive::TriangleStrip, 8, 2));
    EXPECT_EQ(Pixel(16, 24) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Pixel(48, 24) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(GlTexWrapDraw, ALayoutWithTwoCoordinatePairsDrawsWithTheFirst) {
    struct TwoPairs {
        float x, y, z, rhw;
        float u, v, u2, v2;
    };
    // The first pair holds u at 0.625, the middle of the third texel, over the whole quad.
    const TwoPairs quad[4] = {{0, 0, 0, 1, 0.625f, 0, 0, 0},
                              {64, 0, 0, 1, 0.625f, 0, 1, 0},
                              {64, 48, 0, 1, 0.625f, 1, 1, 1},
                              {0, 48, 0, 1, 0.625f, 1, 0, 1}};
    dev->SetFvf(kGlFvfXyzRhwTex2);
    ASSERT_EQ(kGlOk, dev->DrawPrimitiveUp(GlPrimitive::TriangleFan, 2, quad, sizeof(TwoPairs)));
    EXPECT_EQ(Pixel(32, 24) & 0xFFFFFF, 0x0000FFu) << "the third texel, blue";
}

} // namespace
