/*
 * Checks the fixed-function device by what it draws: tests set states, draw small shapes and
 * compare pixels read back, with a few asking for state or buffer contents directly. The fixture
 * gives its tests a 64 x 48 device with a scene open, an opaque black picture and a depth of 1. A
 * test that draws into another target ends that scene first and opens it again before returning,
 * since TearDown ends it. The deferred fill tests draw one scene in two ways and count the pixels
 * that differ. The tests after the fixture cover the letterbox arithmetic and what Present leaves
 * in the shared window, which they put back to 64 x 48 at the end.
 */
#include "Platform/GlDevice.h"
#include "Platform/GlBuffer.h"
#include "Platform/GlRenderToSurface.h"
#include "Platform/GlStateBlock.h"
#include "Platform/GlTexture.h"
#include "Support/GlTestContext.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <utility>

using namespace plat;

namespace {

// Holds a borrowed device pointer and the helpers for drawing and reading pixels. GoogleTest makes
// a new fixture object for each test, so only the device and its context can carry anything from
// one test to the next.
class GlDeviceTest : public ::testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running, so the bodies use dev
    // without checking it for null.
    void SetUp() override {
        // Pixel relies on the width of 64 given here, and so do the tests that index a whole
        // read-back picture.
        dev = GlTestContext::FreshDevice(64, 48);
        if (dev == nullptr)
            GTEST_SKIP() << "no OpenGL 3.3 context";
        ASSERT_EQ(kGlOk, dev->BeginScene());
        // Opaque black is the background most expectations compare against, and depth 1 lets a
        // quad at any depth from 0 to 1 pass a less-equal test.
        ASSERT_EQ(kGlOk, dev->Clear(kGlClearTarget | kGlClearZBuffer, 0xFF000000u, 1.0f, 0));
        // Vertices in this format carry finished pixel positions and skip the matrices. Tests of
        // projected geometry switch to another format themselves.
        dev->SetFvf(kGlFvfXyzRhwDiffuseTex1);
    }
    // Runs even after SetUp has skipped, when dev is still null.
    void TearDown() override {
        if (dev != nullptr)
            dev->EndScene();
    }

    // Draws a triangle list of size / 3 triangles, so the six vertices of a quad make two. A
    // failed assertion returns from this helper only and the calling test carries on, marked as
    // failed.
    void Draw(const std::vector<GlTestVertex>& v) {
        ASSERT_EQ(kGlOk, dev->DrawPrimitiveUp(GlPrimitive::TriangleList, static_cast<uint32_t>(v.size() / 3),
                                              v.data(), sizeof(GlTestVertex)));
    }
    // Returns one pixel as 0xAARRGGBB with y counted down from the top, so (4, 4) is element 4 *
    // 64 + 4 = 260. Each call reads the whole back buffer again and therefore sees all drawing up
    // to that point.
    uint32_t Pixel(int x, int y) {
        std::vector<uint32_t> px;
        EXPECT_EQ(kGlOk, dev->ReadBackBuffer(&px));
        return px[static_cast<size_t>(y) * 64 + static_cast<size_t>(x)];
    }
    // Makes a managed texture with a single level and fills it. The pitch is the length of a
    // source row in bytes: 8 for two four-byte texels, 2 for two alpha-only ones.
    std::shared_ptr<GlTexture> MakeTexture(GlFormat f, uint32_t w, uint32_t h, const void* data, int pitch) {
        std::shared_ptr<GlTexture> t;
        EXPECT_EQ(kGlOk, dev->CreateTexture(w, h, 1, 0, f, GlPool::Managed, &t));
        EXPECT_EQ(kGlOk, t->Upload(0, data, pitch));
        return t;
    }

    // Not owned by the fixture, which never deletes it; it stays null when no context can be had.
    GlDevice* dev = nullptr;
};

// Picks one byte out of 0xAARRGGBB: shift 16 is red, 8 green and 0 blue. Channel(0xFF336699, 8)
// gives 0x66, or 102.
int Channel(uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFF);
}

TEST_F(GlDeviceTest, PixelCentresAreOnIntegersAndYGrowsDown) {
    // A quad from (9.5, 4.5) to (11.5, 6.5) covers exactly the pixels whose
    // centres are 10 and 11 across and 5 and 6 down.
    Draw(GlTestQuad(9.5f, 4.5f, 11.5f, 6.5f, 0xFFFFFFFFu));
    // Takes in a margin of two pixels around the 2 x 2 block. Sampling at half-integer centres
    // would light columns 9 and 10 instead, and an upside-down picture would leave the block
    // black.
    for (int y = 3; y <= 8; ++y)
        for (int x = 8; x <= 13; ++x) {
            bool inside = x >= 10 && x <= 11 && y >= 5 && y <= 6;
            EXPECT_EQ(inside ? 0xFFFFFFFFu : 0xFF000000u, Pixel(x, y)) << x << "," << y;
        }
}

TEST_F(GlDeviceTest, TextureRowZeroIsTheTopAndTexelsMapOneToOne) {
    // B, G, R, A bytes: top row red, green; bottom row blue, white.
    const uint8_t texels[] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    // Two texels of four bytes give the pitch of 8.
    auto tex = MakeTexture(GlFormat::A8R8G8B8, 2, 2, texels, 8);
    dev->SetTexture(0, tex);
    // Linear filtering makes the test strict. Pixel 20 lies a quarter of the way across the quad,
    // exactly on the centre of the first of two texels, so its colour comes out pure; any offset
    // would mix in a neighbour.
    dev->SetSamplerState(0, GlSamplerState::MagFilter, kGlFilterLinear);
    dev->SetSamplerState(0, GlSamplerState::MinFilter, kGlFilterLinear);
    Draw(GlTestQuad(19.5f, 9.5f, 21.5f, 11.5f, 0xFFFFFFFFu));
    EXPECT_EQ(0xFFFF0000u, Pixel(20, 10));
    EXPECT_EQ(0xFF00FF00u, Pixel(21, 10));
    EXPECT_EQ(0xFF0000FFu, Pixel(20, 11));
    EXPECT_EQ(0xFFFFFFFFu, Pixel(21, 11));
}

TEST_F(GlDeviceTest, UnboundTextureModulatesAsWhite) {
    // GL by itself samples a missing texture as black, so the device has to supply the white that
    // leaves the vertex colour unchanged.
    dev->SetTexture(0, nullptr);
    // Makes sure the stage really multiplies by the texture. With an operation that ignores it,
    // the quad would come out right whatever the unbound texture gave.
    ASSERT_EQ(kGlTopModulate, dev->GetTextureStageState(0, GlStageState::ColorOp));
    Draw(GlTestQuad(0, 0, 8, 8, 0xFF336699u));
    EXPECT_EQ(0xFF336699u, Pixel(4, 4));
}

TEST_F(GlDeviceTest, SourceAlphaBlending) {
    ASSERT_EQ(kGlOk, dev->Clear(kGlClearTarget, 0xFF0000FFu, 1.0f, 0));
    dev->SetRenderState(GlRenderState::AlphaBlendEnable, 1);
    dev->SetRenderState(GlRenderState::SrcBlend, kGlBlendSrcAlpha);
    dev->SetRenderState(GlRenderState::DestBlend, kGlBlendInvSrcAlpha);
    // Lets the vertex alpha of 0x80 through to the blend: with no texture bound it is multiplied
    // by 1.
    dev->SetTextureStageState(0, GlStageState::AlphaOp, kGlTopModulate);
    Draw(GlTestQuad(0, 0, 8, 8, 0x80FF0000u));
    uint32_t p = Pixel(4, 4);
    // Alpha 0x80 is 128 / 255, about 0.502. Red becomes 255 * 0.502 = 128 and the blue beneath
    // keeps 255 * 0.498 = 127, with one step allowed for rounding.
    EXPECT_NEAR(128, Channel(p, 16), 1);
    EXPECT_EQ(0, Channel(p, 8));
    EXPECT_NEAR(127, Channel(p, 0), 1);
}

TEST_F(GlDeviceTest, InverseDestinationColourBlendInvertsThePicture) {
    ASSERT_EQ(kGlOk, dev->Clear(kGlClearTarget, 0xFF204060u, 1.0f, 0));
    dev->SetRenderState(GlRenderState::AlphaBlendEnable, 1);
    dev->SetRenderState(GlRenderState::SrcBlend, kGlBlendInvDestColor);
    dev->SetRenderState(GlRenderState::DestBlend, kGlBlendZero);
    Draw(GlTestQuad(0, 0, 8, 8, 0xFFFFFFFFu));
    // White times one minus the background gives 255 - 0x20 = 0xDF, 255 - 0x40 = 0xBF and 255 -
    // 0x60 = 0x9F.
    EXPECT_EQ(0xFFDFBF9Fu, Pixel(4, 4));
}

// The back buffer keeps its own alpha, which destination-alpha blending reads.
TEST_F(GlDeviceTest, DestinationAlphaBlendReadsTheBackBuffersAlpha) {
    // The clear writes alpha 0x40 and a colour whose channels all differ, so a background left
    // unblended could not pass for the expected grey.
    ASSERT_EQ(kGlOk, dev->Clear(kGlClearTarget, 0x40102030u, 1.0f, 0));
    dev->SetRenderState(GlRenderState::AlphaBlendEnable, 1);
    dev->SetRenderState(GlRenderState::SrcBlend, kGlBlendDestAlpha);
    dev->SetRenderState(GlRenderState::DestBlend, kGlBlendZero);
    Draw(GlTestQuad(0, 0, 8, 8, 0xFFFFFFFFu));
    const uint32_t p = Pixel(4, 4);
    // White times the stored alpha is 255 * 0x40 / 255 = 0x40 in each channel, and the zero
    // destination factor drops the old colour. A target that lost its alpha and read as 1 would
    // give white.
    EXPECT_NEAR(0x40, Channel(p, 16), 1);
    EXPECT_NEAR(0x40, Channel(p, 8), 1);
    EXPECT_NEAR(0x40, Channel(p, 0), 1);
}

// A vertex alpha from 0 to 255, and whether a quad with that alpha survives the test.
struct AlphaTestCase {
    uint32_t alpha;
    bool drawn;
};

// Joins the fixture to a parameter, so each alpha value runs as its own test with a newly prepared
// device.
class GlAlphaTest : public GlDeviceTest, public ::testing::WithParamInterface<AlphaTestCase> {};

TEST_P(GlAlphaTest, PassesFromReferenceEightUp) {
    dev->SetRenderState(GlRenderState::AlphaTestEnable, 1);
    dev->SetRenderState(GlRenderState::AlphaFunc, kGlCmpGreaterEqual);
    dev->SetRenderState(GlRenderState::AlphaRef, 8);
    // Takes the alpha from the second argument alone, so the value compared with the reference is
    // the vertex alpha and no texture has a say.
    dev->SetTextureStageState(0, GlStageState::AlphaOp, kGlTopSelectArg2);
    Draw(GlTestQuad(0, 0, 8, 8, (GetParam().alpha << 24) | 0x00FFFFFFu));
    // Blending is left off, so a quad that passes is plain white whatever its alpha. The pixel
    // read back is expected to have alpha 0xFF even when the quad was drawn with 8.
    EXPECT_EQ(GetParam().drawn ? 0xFFFFFFFFu : 0xFF000000u, Pixel(4, 4));
}

// 7 and 8 sit on either side of the reference and pin down that equality passes; 0 and 255 are the
// ends of the range.
INSTANTIATE_TEST_SUITE_P(Alpha, GlAlphaTest,
                         ::testing::Values(AlphaTestCase{0, false}, AlphaTestCase{7, false},
                                           AlphaTestCase{8, true}, AlphaTestCase{255, true}));

TEST_F(GlDeviceTest, AlphaOnlyTextureTintsWithTheVertexColour) {
    // The top row holds 255 and 0, the bottom row 128 and 255, at one byte a texel.
    const uint8_t alpha[] = {255, 0, 128, 255};
    auto tex = MakeTexture(GlFormat::A8, 2, 2, alpha, 2);
    dev->SetTexture(0, tex);
    dev->SetRenderState(GlRenderState::AlphaBlendEnable, 1);
    dev->SetRenderState(GlRenderState::SrcBlend, kGlBlendSrcAlpha);
    dev->SetRenderState(GlRenderState::DestBlend, kGlBlendInvSrcAlpha);
    // Colour comes from the vertex and only alpha from the texture, which is how a one-channel
    // mask such as a glyph takes on a colour.
    dev->SetTextureStageState(0, GlStageState::ColorOp, kGlTopSelectArg2);
    dev->SetTextureStageState(0, GlStageState::AlphaOp, kGlTopModulate);
    Draw(GlTestQuad(-0.5f, -0.5f, 1.5f, 1.5f, 0xFF00FF00u));
    // Each texel falls on one pixel: alpha 255 gives full green, alpha 0 leaves the black
    // background and alpha 128 gives about half green.
    EXPECT_EQ(0xFF00FF00u, Pixel(0, 0));
    EXPECT_EQ(0xFF000000u, Pixel(1, 0));
    EXPECT_NEAR(128, Channel(Pixel(0, 1), 8), 1);

    // Under MODULATE the colour of an alpha-only texel is black.
    dev->SetTextureStageState(0, GlStageState::ColorOp, kGlTopModulate);
    // A white background is needed here, as a black result could not be told from the black one
    // used so far.
    ASSERT_EQ(kGlOk, dev->Clear(kGlClearTarget, 0xFFFFFFFFu, 1.0f, 0));
    Draw(GlTestQuad(-0.5f, -0.5f, 1.5f, 1.5f, 0xFF00FF00u));
    // The texel's colour of 0 times green is black, and its alpha of 255 makes that black replace
    // the white completely.
    EXPECT_EQ(0xFF000000u, Pixel(0, 0));
}

// Each operation of the texture stage, side by side in one scene, so that the programs made for
// each combination are also switched between: texel 0x60/0x40/0x20, vertex colour 0x30/0x80/0x10,
// texture factor 0x20/0x20/0xF0.
struct StageCase {
    uint32_t colorOp;
    uint32_t arg1;
    uint32_t arg2;
    uint32_t expected;
};

TEST_F(GlDeviceTest, EveryStageOperationCombinesItsArguments) {
    // Stored as a little-endian word, this lies in memory as the bytes B, G, R, A that the format
    // expects.
    const uint32_t texel = 0xFF604020u;
    auto tex = MakeTexture(GlFormat::A8R8G8B8, 1, 1, &texel, 4);
    dev->SetTexture(0, tex);
    dev->SetRenderState(GlRenderState::TextureFactor, 0xFF2020F0u);
    // The results follow from the bytes. Modulate gives red 0x60 * 0x30 / 255 = 18, or 0x12; add
    // signed gives 96 + 48 - 127.5 = 16.5, about 0x11. Subtract takes the second argument from the
    // first and stops at zero, so green 0x40 - 0x80 is 0.
    const StageCase cases[] = {
        {kGlTopDisable, kGlTaTexture, kGlTaDiffuse, 0xFF308010u},
        {kGlTopSelectArg1, kGlTaTexture, kGlTaDiffuse, 0xFF604020u},
        {kGlTopSelectArg2, kGlTaTexture, kGlTaDiffuse, 0xFF308010u},
        {kGlTopSelectArg1, kGlTaTFactor, kGlTaDiffuse, 0xFF2020F0u},
        {kGlTopModulate, kGlTaTexture, kGlTaDiffuse, 0xFF122002u},
        {kGlTopModulate2x, kGlTaTexture, kGlTaDiffuse, 0xFF244004u},
        {kGlTopAdd, kGlTaTexture, kGlTaDiffuse, 0xFF90C030u},
        {kGlTopAddSigned, kGlTaTexture, kGlTaDiffuse, 0xFF114000u},
        {kGlTopSubtract, kGlTaTexture, kGlTaDiffuse, 0xFF300010u},
    };
    // Each case fills a strip four pixels wide, so the nine take up 36 of the 64 columns.
    for (size_t i = 0; i < std::size(cases); ++i) {
        dev->SetTextureStageState(0, GlStageState::ColorOp, cases[i].colorOp);
        dev->SetTextureStageState(0, GlStageState::ColorArg1, cases[i].arg1);
        dev->SetTextureStageState(0, GlStageState::ColorArg2, cases[i].arg2);
        const float x = static_cast<float>(i) * 4.0f;
        Draw(GlTestQuad(x, 0, x + 4.0f, 4.0f, 0xFF308010u));
    }
    // Reading waits until all strips are drawn, so only state changes lie between the draws and a
    // program left over from the case before would show in its neighbour. The sample is taken two
    // pixels into the strip, away from its edges.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const uint32_t got = Pixel(static_cast<int>(i) * 4 + 2, 2);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(Channel(cases[i].expected, shift), Channel(got, shift), 1)
                << "case " << i << " got " << std::hex << got;
    }
}

// A source-over blend is skipped only when the stage's alpha is 1 whatever it samples; red quads
// over blue, with the alpha test on at its usual reference.
struct OpaqueCase {
    const char* what;
    // Vertex colour as 0xAARRGGBB; its alpha is the stage's second alpha argument in every case.
    uint32_t vertex;
    bool translucentTexel; // a 2 x 1 texture whose right texel has alpha 0x80, sampled by the right half
    uint32_t alphaOp;
    uint32_t alphaArg1;
    // Only the texture factor case reads this; the others set it to opaque white.
    uint32_t factor;
    // Whether GL blending should be on once the draw has been made.
    bool blended;
    uint32_t right; // the right half's pixel
};

TEST_F(GlDeviceTest, OnlyDrawsWhoseAlphaIsOneEverywhereSkipTheBlend) {
    ASSERT_EQ(kGlOk, dev->Clear(kGlClearTarget, 0xFF0000FFu, 1.0f, 0));
    dev->SetRenderState(GlRenderState::AlphaBlendEnable, 1);
    dev->SetRenderState(GlRenderState::SrcBlend, kGlBlendSrcAlpha);
    dev->SetRenderState(GlRenderState::DestBlend, kGlBlendInvSrcAlpha);
    dev->SetRenderState(GlRenderState::AlphaTestEnable, 1);
    dev->SetRenderState(GlRenderState::AlphaFunc, kGlCmpGreaterEqual);
    dev->SetRenderState(GlRenderState::AlphaRef, 8);
    const uint8_t texels[] = {255, 255, 255, 255, 255, 255, 255, 0x80};
    auto tex = MakeTexture(GlFormat::A8R8G8B8, 2, 1, texels, 8);
    // With point sampling the right half of the quad reads alpha 0x80 exactly, where linear
    // filtering would mix in the opaque texel beside it.
    dev->SetSamplerState(0, GlSamplerState::MagFilter, kGlFilterPoint);
    dev->SetSamplerState(0, GlSamplerState::MinFilter, kGlFilterPoint);
    // Red at alpha 128 / 255 over blue: red 128, blue 127.
    const uint32_t half = 0xFF80007Fu;
    // In the last case the unbound texture's alpha of 1 minus the vertex's 1 gives 0. That is
    // below the reference of 8, so the pixel is dropped and the blue stays. Opaque inputs alone
    // are therefore no proof of an opaque result; the operation counts too.
    const OpaqueCase cases[] = {
        {"opaque vertices, no texture", 0xFFFF0000u, false, kGlTopModulate, kGlTaTexture, 0xFFFFFFFFu, false,
         0xFFFF0000u},
        {"a see-through vertex colour", 0x80FF0000u, false, kGlTopModulate, kGlTaTexture, 0xFFFFFFFFu, true,
         half},
        {"a see-through texel", 0xFFFF0000u, true, kGlTopModulate, kGlTaTexture, 0xFFFFFFFFu, true, half},
        {"a see-through texture factor", 0xFFFF0000u, false, kGlTopSelectArg1, kGlTaTFactor, 0x80FFFFFFu,
         true, half},
        {"a subtraction to alpha 0, which the test drops", 0xFFFF0000u, false, kGlTopSubtract, kGlTaTexture,
         0xFFFFFFFFu, true, 0xFF0000FFu},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const OpaqueCase& c = cases[i];
        dev->SetTexture(0, c.translucentTexel ? tex : nullptr);
        dev->SetTextureStageState(0, GlStageState::AlphaOp, c.alphaOp);
        dev->SetTextureStageState(0, GlStageState::AlphaArg1, c.alphaArg1);
        dev->SetTextureStageState(0, GlStageState::AlphaArg2, kGlTaDiffuse);
        dev->SetRenderState(GlRenderState::TextureFactor, c.factor);
        // Each case gets its own band eight rows high, so it blends over untouched blue; five
        // bands use 40 of the 48 rows.
        const float y = static_cast<float>(i) * 8.0f;
        Draw(GlTestQuad(0, y, 8.0f, y + 8.0f, c.vertex));
        // GL is asked directly because the picture cannot tell: at alpha 1 a source-over blend
        // gives the same pixels as no blend. The question comes right after the draw, while its
        // state is still set.
        EXPECT_EQ(c.blended, glIsEnabled(GL_BLEND) == GL_TRUE) << c.what;
        // Column 6 lies in the right half of the eight-pixel quad, where the see-through texel is
        // sampled.
        const uint32_t got = Pixel(6, static_cast<int>(y) + 4);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(Channel(c.right, shift), Channel(got, shift), 1)
                << c.what << " got " << std::hex << got;
    }
}

TEST_F(GlDeviceTest, CounterClockwiseCullingRemovesTrianglesTurningLeftOnScreen) {
    // The fixture leaves culling alone, so this is the device's own default and the test depends
    // on it.
    ASSERT_EQ(kGlCullCcw, dev->GetRenderState(GlRenderState::CullMode));
    GlTestVertex cw[3] = {
        {0, 0, 0, 1, 0xFFFFFFFFu, 0, 0}, {10, 0, 0, 1, 0xFFFFFFFFu, 0, 0}, {0, 10, 0, 1, 0xFFFFFFFFu, 0, 0}};
    // Swapping the last two corners turns the same triangle the other way round. With y growing
    // down, (0, 0), (10, 0), (0, 10) runs clockwise, so this copy runs counter-clockwise.
    GlTestVertex ccw[3] = {cw[0], cw[2], cw[1]};
    // Moves the second triangle clear of the first, so each can be checked at a pixel of its own.
    for (auto& v : ccw)
        v.x += 20;
    ASSERT_EQ(kGlOk, dev->DrawPrimitiveUp(GlPrimitive::TriangleList, 1, cw, sizeof(GlTestVertex)));
    ASSERT_EQ(kGlOk, dev->DrawPrimitiveUp(GlPrimitive::TriangleList, 1, ccw, sizeof(GlTestVertex)));
    EXPECT_EQ(0xFFFFFFFFu, Pixel(2, 2));
    EXPECT_EQ(0xFF000000u, Pixel(22, 2));
}

TEST_F(GlDeviceTest, DepthTestIsLessEqualWithWritesOn) {
    auto front = GlTestQuad(0, 0, 8, 8, 0xFFFF0000u, 0.25f);
    auto behind = GlTestQuad(0, 0, 8, 8, 0xFF00FF00u, 0.5f);
    Draw(front);
    Draw(behind);
    // Green at 0.5 fails against the stored 0.25. Had the red quad not written its depth, green
    // would have been compared with the cleared 1 and would have passed.
    EXPECT_EQ(0xFFFF0000u, Pixel(4, 4));
    // Equal depth has to pass, which tells less-equal from plain less.
    auto same = GlTestQuad(0, 0, 8, 8, 0xFF0000FFu, 0.25f);
    Draw(same);
    EXPECT_EQ(0xFF0000FFu, Pixel(4, 4));
}

// A fill put off until after the drawing over it ends as the same picture as the fill drawn first
// under a cleared depth: whatever the drawing, its blending included.
struct DeferredFillStep {
    // Opposite corners in pixels, then a depth from 0 (near) to 1 (far).
    float x0, y0, x1, y1, z;
    uint32_t argb;
    // Drawn source-over with the alpha in argb; such a quad needs the fill's colour beneath it,
    // not the cleared black.
    bool blended;
    // Without depth writes the quad leaves no mark in the depth buffer, so depth alone cannot keep
    // the fill off it.
    bool depthWrites;
};

// A named list of quads drawn in order; an empty list leaves the fill as the whole picture.
struct DeferredFillCase {
    const char* what;
    std::vector<DeferredFillStep> steps;
};

TEST_F(GlDeviceTest, AFillDrawnBehindEndsAsTheFillDrawnFirst) {
    constexpr uint32_t kFill = 0xFF3366CCu;
    const auto fill = [this](float z) {
        auto quad = GlTestQuad(0, 0, 64, 48, kFill, z);
        Draw(quad);
    };
    // Draws the quads with the states each asks for. Both passes go through this one function, so
    // only the fill's place in the order differs between them.
    const auto drawSteps = [this](const std::vector<DeferredFillStep>& steps) {
        for (const DeferredFillStep& s : steps) {
            dev->SetRenderState(GlRenderState::AlphaBlendEnable, s.blended ? 1 : 0);
            dev->SetRenderState(GlRenderState::SrcBlend, kGlBlendSrcAlpha);
            dev->SetRenderState(GlRenderState::DestBlend, kGlBlendInvSrcAlpha);
            dev->SetRenderState(GlRenderState::ZWriteEnable, s.depthWrites ? 1 : 0);
            auto quad = GlTestQuad(s.x0, s.y0, s.x1, s.y1, s.argb, s.z);
            Draw(quad);
        }
        // Puts both states back, so the next fill neither blends nor skips its depth writes
        // because of the last quad.
        dev->SetRenderState(GlRenderState::AlphaBlendEnable, 0);
        dev->SetRenderState(GlRenderState::ZWriteEnable, 1);
    };
    // Passes the vertex alpha on to the blend for the see-through step.
    dev->SetTextureStageState(0, GlStageState::AlphaOp, kGlTopModulate);
    // Two of these show why a far fill needs more than a depth test. A quad at depth 1, or one
    // drawn without depth writes, leaves the depth at 1, and a less-equal fill at depth 1 would
    // paint over it.
    const DeferredFillCase cases[] = {
        {"opaque quads, one overlapping another", {{4, 4, 20, 20, 0.5f, 0xFFFF0000u, false, true},
                                                   {10, 10, 30, 30, 0.25f, 0xFF00FF00u, false, true}}},
        // As far as a 16-bit depth reaches, a far pixel keeps the cleared depth.
        {"an opaque quad at the far depth", {{4, 4, 20, 20, 1.0f, 0xFFFF0000u, false, true}}},
        {"a see-through quad over drawn and left pixels",
         {{4, 4, 20, 20, 0.5f, 0xFFFF0000u, false, true}, {10, 10, 40, 40, 0.25f, 0x80FFFFFFu, true, true},
          {30, 2, 50, 12, 0.75f, 0xFF00FF00u, false, true}}},
        {"an opaque quad without depth writes, then one behind it",
         {{4, 4, 20, 20, 0.5f, 0xFFFF0000u, false, false}, {10, 10, 30, 30, 0.75f, 0xFF00FF00u, false, true}}},
        {"nothing drawn", {}},
    };
    for (const DeferredFillCase& c : cases) {
        ASSERT_EQ(kGlOk, dev->Clear(kGlClearTarget | kGlClearZBuffer, 0xFF000000u, 1.0f, 0));
        // The reference picture: the fill goes down first, and clearing only the depth afterwards
        // lets the quads land on it as on a fresh background.
        fill(0.0f);
        ASSERT_EQ(kGlOk, dev->Clear(kGlClearZBuffer, 0, 1.0f, 0));
        drawSteps(c.steps);
        std::vector<uint32_t> first;
        ASSERT_EQ(kGlOk, dev->ReadBackBuffer(&first));

        ASSERT_EQ(kGlOk, dev->Clear(kGlClearTarget | kGlClearZBuffer, 0xFF000000u, 1.0f, 0));
        // The fill now sits at depth 1, behind everything. The callable refers to locals of this
        // test, so it has to be finished with before they go out of scope, which the flush below
        // sees to.
        dev->DeferFarFill([&] { fill(1.0f); });
        drawSteps(c.steps);
        dev->FlushDeferredFill();
        EXPECT_FALSE(dev->HasDeferredFill());
        std::vector<uint32_t> behind;
        ASSERT_EQ(kGlOk, dev->ReadBackBuffer(&behind));
        // Counts mismatches instead of expecting each pixel, so a bad case reports one number and
        // not up to 3072 failures.
        size_t differing = 0;
        for (size_t i = 0; i < first.size(); ++i)
            differing += first[i] != behind[i] ? 1 : 0;
        EXPECT_EQ(0u, differing) << c.what;
    }
}

// Faces said to cover what they draw keep the waiting fill off those pixels only: the picture is
// the one the whole fill gives, whatever the faces' place on screen or behind the camera.
struct CoverFace {
    // The corners go round the outline, since the face is drawn as the triangles 0, 1, 2 and 0, 2,
    // 3.
    Vec3 corners[4];
    uint32_t argb;
};

// A named set of faces, drawn in order over one waiting fill.
struct CoverCase {
    const char* what;
    std::vector<CoverFace> faces;
    // How often the fill runs with the faces told: -1 for any number.
    int fillRuns;
};

TEST_F(GlDeviceTest, FacesSaidToCoverDrawTheSamePictureAsWithoutThem) {
    // Mirrors the layout of the untransformed format: position, colour and texture coordinates, 24
    // bytes with no padding.
    struct V {
        float x, y, z;
        uint32_t argb;
        float u, v;
    };
    // The fill is a pattern and not one flat colour, so a part of it drawn shifted or stretched
    // shows as differing pixels. The casts wrap: texel 7 gets blue 7 * 37 = 259, stored as 3.
    uint8_t texels[8 * 8 * 4];
    for (int i = 0; i < 8 * 8; ++i) {
        texels[4 * i + 0] = static_cast<uint8_t>(i * 37);
        texels[4 * i + 1] = static_cast<uint8_t>(i * 11 + 90);
        texels[4 * i + 2] = static_cast<uint8_t>(255 - i * 3);
        texels[4 * i + 3] = 255;
    }
    auto sky = MakeTexture(GlFormat::A8R8G8B8, 8, 8, texels, 32);
    // Near plane 0.1, far plane 50 and the picture's own 4:3 shape. World and view are not set
    // here, so the eye is at the origin looking along +z with y up.
    const Matrix proj = mat_perspective_fov_lh(1.0f, 64.0f / 48.0f, 0.1f, 50.0f);
    GlMatrix projection;
    // A byte copy, which relies on both matrix types holding the same 16 floats in the same order.
    std::memcpy(projection.data(), &proj, sizeof proj);
    dev->SetTransform(GlTransform::Projection, projection);
    dev->SetSamplerState(0, GlSamplerState::MagFilter, kGlFilterLinear);
    dev->SetSamplerState(0, GlSamplerState::MinFilter, kGlFilterLinear);
    int fillRuns = 0;
    // Counts its runs and sets its own texture and vertex format, because it may be called in the
    // middle of the faces, which use others.
    const auto fill = [&] {
        ++fillRuns;
        dev->SetTexture(0, sky);
        dev->SetFvf(kGlFvfXyzRhwDiffuseTex1);
        Draw(GlTestQuad(0, 0, 64, 48, 0xFFFFFFFFu, 1.0f));
    };
    // Draws the faces as plain coloured quads; with told set, each draw is announced first with
    // the corners it will cover.
    const auto drawFaces = [&](const std::vector<CoverFace>& faces, bool told) {
        dev->SetTexture(0, nullptr);
        dev->SetFvf(kGlFvfXyzDiffuseTex1);
        for (const CoverFace& f : faces) {
            V v[6];
            const int order[6] = {0, 1, 2, 0, 2, 3};
            for (int i = 0; i < 6; ++i) {
                const Vec3& c = f.corners[order[i]];
                v[i] = {c.x, c.y, c.z, f.argb, 0, 0};
            }
            if (told) {
                // The corners are handed over in clip space, before the division by w. The
                // projection alone is enough since world and view are identity. A corner at z = 5
                // gets w = 5, and one behind the eye gets a negative w.
                Vec4 clip[4];
                for (int i = 0; i < 4; ++i)
                    clip[i] = vec4_transform({f.corners[i].x, f.corners[i].y, f.corners[i].z, 1.0f}, proj);
                // Speaks for the very next draw only, so it belongs directly before it and is
                // repeated for each face.
                dev->CoverNextDraw(clip, 4);
            }
            ASSERT_EQ(kGlOk, dev->DrawPrimitiveUp(GlPrimitive::TriangleList, 2, v, sizeof(V)));
        }
    };
    // Floors below the eye run clockwise on screen seen from above, as the culling keeps them.
    const auto floor = [](float x0, float x1, float z0, float z1, uint32_t argb) {
        return CoverFace{{{x0, -1, z0}, {x0, -1, z1}, {x1, -1, z1}, {x1, -1, z0}}, argb};
    };
    // Stands above the horizon at distance 10, so the floor does not overlap it and it covers an
    // island in the sky.
    const CoverFace box{{{-1, 0.5f, 10}, {-1, 2, 10}, {1, 2, 10}, {1, 0.5f, 10}}, 0xFF00FF00u};
    // At distance 5 the view reaches only about 2.7 up and 3.6 sideways, so a wall of 50 each way
    // fills it and leaves the sky nothing to show.
    const CoverFace wall{{{-50, -50, 5}, {-50, 50, 5}, {50, 50, 5}, {50, -50, 5}}, 0xFF808080u};
    // Its depth works out at about 0.999996, which a 16-bit depth buffer rounds to the cleared 1.
    // Covered pixels here cannot be told from empty ones by depth.
    const CoverFace farWall{{{-200, -200, 49.9f}, {-200, 200, 49.9f}, {200, 200, 49.9f}, {200, -200, 49.9f}},
                            0xFF804020u};
    CoverFace turned = floor(-30, 30, 0.05f, 40, 0xFFFF0000u);
    // Exchanging two opposite corners reverses the winding, so the face is culled. It is still
    // announced as covering, and the fill must not leave a hole for something that was never
    // drawn.
    std::swap(turned.corners[1], turned.corners[3]);
    // One run is expected where the faces put nothing on screen, none where a face hides
    // everything. Where a face covers part of the view the count is left open and only the picture
    // is compared.
    const CoverCase cases[] = {
        {"a floor from behind the eye to beyond the sky's edge",
         {floor(-30, 30, 0.05f, 40, 0xFFFF0000u)},
         -1},
        {"a floor, then a box in the open sky", {floor(-30, 30, 0.05f, 40, 0xFFFF0000u), box}, -1},
        {"a box in the open sky, then a floor", {box, floor(-30, 30, 0.05f, 40, 0xFFFF0000u)}, -1},
        {"a floor off the left of the view", {floor(-30, -0.3f, 0.5f, 40, 0xFFFF0000u)}, -1},
        {"two floors meeting in the view",
         {floor(-30, 0.2f, 0.5f, 40, 0xFFFF0000u), floor(0.2f, 30, 0.5f, 40, 0xFF0000FFu)},
         -1},
        {"a floor wholly behind the eye", {floor(-30, 30, -20, -1, 0xFFFF0000u)}, 1},
        {"a floor turned away", {turned}, 1},
        {"a face beyond the far plane", {floor(-300, 300, 60, 90, 0xFFFF0000u)}, 1},
        {"a face at the far end of the depth", {farWall}, -1},
        {"a wall over the whole view", {wall}, 0},
        {"nothing drawn", {}, 1},
    };
    for (const CoverCase& c : cases) {
        std::vector<uint32_t> picture[2];
        // Each case is drawn twice: picture 0 without announcing the faces, as the reference, and
        // picture 1 with them announced.
        for (int told = 0; told < 2; ++told) {
            ASSERT_EQ(kGlOk, dev->Clear(kGlClearTarget | kGlClearZBuffer, 0xFF000000u, 1.0f, 0));
            fillRuns = 0;
            dev->DeferFarFill(fill);
            drawFaces(c.faces, told != 0);
            dev->FlushDeferredFill();
            ASSERT_EQ(kGlOk, dev->ReadBackBuffer(&picture[told]));
            // The run count matters only when the faces were announced; the first pass is there
            // for its picture.
            if (told != 0 && c.fillRuns >= 0) {
                EXPECT_EQ(c.fillRuns, fillRuns) << c.what;
            }
        }
        size_t differing = 0;
        for (size_t i = 0; i < picture[0].size(); ++i)
            differing += picture[0][i] != picture[1][i] ? 1 : 0;
        EXPECT_EQ(0u, differing) << c.what;
    }
    // Said of one draw, a face is not taken for the next.
    ASSERT_EQ(kGlOk, dev->Clear(kGlClearTarget | kGlClearZBuffer, 0xFF000000u, 1.0f, 0));
    fillRuns = 0;
    dev->DeferFarFill(fill);
    // The wall is announced but not drawn. If that notice outlived the refused draw, the box would
    // be taken to hide the whole view and the fill would not run.
    Vec4 clip[4];
    for (int i = 0; i < 4; ++i)
        clip[i] = vec4_transform({wall.corners[i].x, wall.corners[i].y, wall.corners[i].z, 1.0f}, proj);
    dev->CoverNextDraw(clip, 4);
    // A draw of no primitives is refused, and must still use up the notice given for it.
    EXPECT_EQ(kGlInvalidCall, dev->DrawPrimitiveUp(GlPrimitive::TriangleList, 0, nullptr, 28));
    // Drawn without a notice of its own, so the whole fill is expected, in a single run.
    drawFaces({box}, false);
    dev->FlushDeferredFill();
    EXPECT_EQ(1, fillRuns);
}

TEST_F(GlDeviceTest, ADrawThatRunsTheWaitingFillKeepsItsOwnStates) {
    const uint8_t texels[] = {0, 0, 255, 255};
    // One red texel, in B, G, R, A order.
    auto red = MakeTexture(GlFormat::A8R8G8B8, 1, 1, texels, 4);
    dev->SetTexture(0, nullptr);
    dev->DeferFarFill([this] {
        auto quad = GlTestQuad(0, 0, 64, 48, 0xFF0000FFu, 1.0f);
        Draw(quad);
    });
    // Set after the fill was put off, these belong to the draw alone; the fill keeps the earlier ones.
    dev->SetTexture(0, red);
    dev->SetRenderState(GlRenderState::AlphaBlendEnable, 1);
    dev->SetRenderState(GlRenderState::SrcBlend, kGlBlendOne);
    dev->SetRenderState(GlRenderState::DestBlend, kGlBlendOne);
    EXPECT_TRUE(dev->HasDeferredFill());
    // An additive blend needs the real background, so the waiting fill has to run before this quad
    // does.
    Draw(GlTestQuad(0, 0, 8, 8, 0xFFFFFFFFu));
    EXPECT_FALSE(dev->HasDeferredFill());
    // The red quad added to a blue fill gives magenta. Added to the cleared black it would have
    // stayed red.
    EXPECT_EQ(0xFFFF00FFu, Pixel(4, 4));
    // Away from the quad the fill is pure blue. Had it picked up the red texture set later, blue
    // times red would have made it black.
    EXPECT_EQ(0xFF0000FFu, Pixel(20, 20));
    // Running the fill changed states underneath the draw; the caller has to find its own texture,
    // blending and depth writes still set afterwards.
    EXPECT_EQ(red, dev->GetTexture(0));
    EXPECT_EQ(1u, dev->GetRenderState(GlRenderState::AlphaBlendEnable));
    EXPECT_EQ(1u, dev->GetRenderState(GlRenderState::ZWriteEnable));
}

TEST_F(GlDeviceTest, OnATargetWithoutAlphaTheFillIsDrawnAtOnce) {
    std::shared_ptr<GlTexture> rt;
    ASSERT_EQ(kGlOk,
              dev->CreateTexture(64, 64, 1, kGlUsageRenderTarget, GlFormat::X8R8G8B8, GlPool::Default, &rt));
    std::unique_ptr<GlRenderToSurface> rts;
    ASSERT_EQ(kGlOk, GlRenderToSurface::Create(dev, 64, 64, GlFormat::X8R8G8B8, true, GlFormat::D16, &rts));
    // The fixture's scene is still open, and the one on the texture takes its place.
    ASSERT_EQ(kGlOk, dev->EndScene());
    ASSERT_EQ(kGlOk, rts->BeginScene(rt, GlViewport{0, 0, 64, 64, 0, 1}));
    dev->DeferFarFill([this] {
        auto quad = GlTestQuad(0, 0, 64, 64, 0xFF0000FFu, 1.0f);
        Draw(quad);
    });
    // With no alpha channel in the target the callable has already run inside the call above, so
    // nothing is left waiting.
    EXPECT_FALSE(dev->HasDeferredFill());
    auto front = GlTestQuad(0, 0, 8, 8, 0xFFFF0000u, 0.5f);
    Draw(front);
    std::vector<uint32_t> px;
    // Read while the scene on the texture is still open, so that the texture and not the back
    // buffer is the current target.
    ASSERT_EQ(kGlOk, dev->ReadRenderTarget(0, 0, 64, 64, &px));
    ASSERT_EQ(kGlOk, rts->EndScene());
    // Opens the scene again that TearDown will end.
    ASSERT_EQ(kGlOk, dev->BeginScene());
    // Row 4, column 4 lies in the red quad drawn after the fill; row 20, column 20 shows the fill
    // alone.
    EXPECT_EQ(0xFFFF0000u, px[4 * 64 + 4]);
    EXPECT_EQ(0xFF0000FFu, px[20 * 64 + 20]);
}

TEST_F(GlDeviceTest, ProjectedGeometryUsesUpwardClipYAndZeroToOneDepth) {
    struct V {
        float x, y, z;
        uint32_t argb;
        float u, v;
    };
    // These vertices go through the matrices, which are still identity, so the positions are clip
    // coordinates as they stand.
    dev->SetFvf(kGlFvfXyzDiffuseTex1);
    dev->SetRenderState(GlRenderState::CullMode, kGlCullNone);
    // Top-left quarter of clip space at depth 0 (the near plane is inside).
    V near[6] = {{-1, 1, 0, 0xFFFFFFFFu, 0, 0}, {0, 1, 0, 0xFFFFFFFFu, 0, 0},  {0, 0, 0, 0xFFFFFFFFu, 0, 0},
                 {0, 0, 0, 0xFFFFFFFFu, 0, 0},  {-1, 0, 0, 0xFFFFFFFFu, 0, 0}, {-1, 1, 0, 0xFFFFFFFFu, 0, 0}};
    ASSERT_EQ(kGlOk, dev->DrawPrimitiveUp(GlPrimitive::TriangleList, 2, near, sizeof(V)));
    // The bottom-right quarter slightly in front of the near plane is clipped.
    V clipped[6];
    std::memcpy(clipped, near, sizeof(near));
    for (auto& v : clipped) {
        v.x += 1;
        v.y -= 1;
        // GL's usual clip range starts at -1 and would keep this depth. Losing the quad shows that
        // the device's range starts at 0.
        v.z = -0.1f;
    }
    ASSERT_EQ(kGlOk, dev->DrawPrimitiveUp(GlPrimitive::TriangleList, 2, clipped, sizeof(V)));
    // Clip y = 1 is the top of the picture, so the quad fills columns 0 to 31 and rows 0 to 23.
    // The other three quarters stay black, including the one where the clipped quad would have
    // been.
    EXPECT_EQ(0xFFFFFFFFu, Pixel(10, 10));
    EXPECT_EQ(0xFF000000u, Pixel(50, 10));
    EXPECT_EQ(0xFF000000u, Pixel(10, 40));
    EXPECT_EQ(0xFF000000u, Pixel(50, 40));
}

TEST_F(GlDeviceTest, TransformsAreRowVectorMatricesAppliedWorldViewProjection) {
    struct V {
        float x, y, z;
        uint32_t argb;
        float u, v;
    };
    dev->SetFvf(kGlFvfXyzDiffuseTex1);
    // The view matrix mirrors the quad and so reverses its winding; with the default culling it
    // would vanish.
    dev->SetRenderState(GlRenderState::CullMode, kGlCullNone);
    // World moves right by one, view scales y by -1: the top-left quarter
    // lands in the bottom-right one.
    GlMatrix world = GlIdentityMatrix();
    // Element 12 starts the fourth row, which holds the translation when vectors are rows. A
    // column-vector reading would put it in w instead.
    world[12] = 1.0f;
    GlMatrix view = GlIdentityMatrix();
    view[5] = -1.0f;
    dev->SetTransform(GlTransform::World, world);
    dev->SetTransform(GlTransform::View, view);
    V quad[6] = {{-1, 1, 0.5f, 0xFFFFFFFFu, 0, 0}, {0, 1, 0.5f, 0xFFFFFFFFu, 0, 0},
                 {0, 0, 0.5f, 0xFFFFFFFFu, 0, 0},  {0, 0, 0.5f, 0xFFFFFFFFu, 0, 0},
                 {-1, 0, 0.5f, 0xFFFFFFFFu, 0, 0}, {-1, 1, 0.5f, 0xFFFFFFFFu, 0, 0}};
    // The corner (-1, 1) moves to (0, 1) and is mirrored to (0, -1), while (0, 0) ends at (1, 0).
    // Together they span the bottom-right quarter.
    ASSERT_EQ(kGlOk, dev->DrawPrimitiveUp(GlPrimitive::TriangleList, 2, quad, sizeof(V)));
    EXPECT_EQ(0xFF000000u, Pixel(10, 10));
    EXPECT_EQ(0xFFFFFFFFu, Pixel(50, 40));
    EXPECT_EQ(0xFF000000u, Pixel(10, 40));
    EXPECT_EQ(0xFF000000u, Pixel(50, 10));
}

TEST_F(GlDeviceTest, RenderTargetHoldsTheTopOfThePictureInRowZero) {
    std::shared_ptr<GlTexture> rt;
    ASSERT_EQ(kGlOk,
              dev->CreateTexture(64, 64, 1, kGlUsageRenderTarget, GlFormat::X8R8G8B8, GlPool::Default, &rt));
    std::unique_ptr<GlRenderToSurface> rts;
    ASSERT_EQ(kGlOk, GlRenderToSurface::Create(dev, 64, 64, GlFormat::X8R8G8B8, true, GlFormat::D16, &rts));
    ASSERT_EQ(kGlOk, dev->EndScene());
    // The viewport is 16 rows shorter than the target, which leaves a strip at the bottom that the
    // clear should not touch.
    ASSERT_EQ(kGlOk, rts->BeginScene(rt, GlViewport{0, 0, 64, 48, 0, 1}));
    ASSERT_EQ(kGlOk, dev->Clear(kGlClearTarget | kGlClearZBuffer, 0xFF0000FFu, 1.0f, 0));
    // A red band four rows high at the top makes up and down distinguishable.
    Draw(GlTestQuad(0, 0, 64, 4, 0xFFFF0000u));
    std::vector<uint32_t> rows;
    ASSERT_EQ(kGlOk, dev->ReadRenderTarget(0, 0, 64, 64, &rows));
    ASSERT_EQ(kGlOk, rts->EndScene());
    // GL numbers rows from the bottom, so finding the top band in row 0 shows that the device
    // turns the picture over when it draws into a texture.
    EXPECT_EQ(0xFFFF0000u, rows[0]);
    EXPECT_EQ(0xFF0000FFu, rows[10 * 64]);
    // Outside the viewport the clear did not reach.
    EXPECT_EQ(0u, rows[50 * 64] & 0x00FFFFFFu);

    // Sampled with v = 0 at the top, the red band comes out on top.
    ASSERT_EQ(kGlOk, dev->BeginScene());
    dev->SetTexture(0, rt);
    // Larger than the 48 rows of the back buffer, so that texels and pixels match one to one; the
    // part below the edge is cut off.
    Draw(GlTestQuad(-0.5f, -0.5f, 63.5f, 63.5f, 0xFFFFFFFFu));
    EXPECT_EQ(0xFFFF0000u, Pixel(5, 1));
    EXPECT_EQ(0xFF0000FFu, Pixel(5, 20));
}

TEST_F(GlDeviceTest, DynamicRingKeepsEarlierRangesAfterNoOverwrite) {
    std::shared_ptr<GlBuffer> vb;
    std::shared_ptr<GlBuffer> ib;
    // Room for two quads of four corners each, one for either lock below.
    ASSERT_EQ(kGlOk, dev->CreateVertexBuffer(8 * sizeof(GlTestVertex), kGlUsageDynamic | kGlUsageWriteOnly,
                                             kGlFvfXyzRhwDiffuseTex1, GlPool::Default, &vb));
    ASSERT_EQ(kGlOk,
              dev->CreateIndexBuffer(6 * 2, kGlUsageWriteOnly, GlIndexFormat::Index16, GlPool::Default, &ib));
    void* p = nullptr;
    ASSERT_EQ(kGlOk, ib->Lock(0, 0, &p, 0));
    const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
    std::memcpy(p, idx, sizeof(idx));
    ASSERT_EQ(kGlOk, ib->Unlock());
    // The test quad comes as six vertices in two triangles. Numbers 0, 1, 2 and 4 are its distinct
    // corners, and the indices 0, 1, 2, 2, 3, 0 build the triangles again.
    auto quad = [](float x) {
        auto q = GlTestQuad(x, 0, x + 8, 8, 0xFFFFFFFFu);
        return std::vector<GlTestVertex>{q[0], q[1], q[2], q[4]};
    };
    dev->SetStreamSource(vb, 0, sizeof(GlTestVertex));
    dev->SetIndices(ib);
    ASSERT_EQ(kGlOk, vb->Lock(0, 4 * sizeof(GlTestVertex), &p, kGlLockDiscard));
    std::memcpy(p, quad(0).data(), 4 * sizeof(GlTestVertex));
    ASSERT_EQ(kGlOk, vb->Unlock());
    ASSERT_EQ(kGlOk, dev->DrawIndexedPrimitive(GlPrimitive::TriangleList, 0, 0, 4, 0, 2));
    // Writes only the second half, bytes 112 to 223, and so keeps the promise of this flag not to
    // touch vertices that earlier draws use.
    ASSERT_EQ(kGlOk, vb->Lock(4 * sizeof(GlTestVertex), 4 * sizeof(GlTestVertex), &p, kGlLockNoOverwrite));
    std::memcpy(p, quad(20).data(), 4 * sizeof(GlTestVertex));
    ASSERT_EQ(kGlOk, vb->Unlock());
    // The base vertex of 4 is added to each index, so the same six indices now reach vertices 4 to
    // 7.
    ASSERT_EQ(kGlOk, dev->DrawIndexedPrimitive(GlPrimitive::TriangleList, 4, 0, 4, 0, 2));
    ASSERT_EQ(kGlOk, dev->DrawIndexedPrimitive(GlPrimitive::TriangleList, 0, 0, 4, 0, 2));
    EXPECT_EQ(0xFFFFFFFFu, Pixel(4, 4));
    EXPECT_EQ(0xFFFFFFFFu, Pixel(24, 4));
    // Column 14 lies between the quads at 0 to 7 and 20 to 27, so a vertex taken from the wrong
    // half would stretch a triangle across it.
    EXPECT_EQ(0xFF000000u, Pixel(14, 4));
}

TEST_F(GlDeviceTest, DiscardsPastEveryCopyKeepWhatEarlierDrawsRead) {
    std::shared_ptr<GlBuffer> vb;
    std::shared_ptr<GlBuffer> ib;
    ASSERT_EQ(kGlOk, dev->CreateVertexBuffer(4 * sizeof(GlTestVertex), kGlUsageDynamic | kGlUsageWriteOnly,
                                             kGlFvfXyzRhwDiffuseTex1, GlPool::Default, &vb));
    ASSERT_EQ(kGlOk, dev->CreateIndexBuffer(6 * 2, kGlUsageDynamic | kGlUsageWriteOnly, GlIndexFormat::Index16,
                                            GlPool::Default, &ib));
    dev->SetStreamSource(vb, 0, sizeof(GlTestVertex));
    dev->SetIndices(ib);
    // Each round discards both buffers, so the rounds cycle through every copy more than once.
    const int rounds = static_cast<int>(GlBuffer::kDynamicCopies) * 2 + 1;
    for (int round = 0; round < rounds; ++round) {
        void* p = nullptr;
        ASSERT_EQ(kGlOk, ib->Lock(0, 0, &p, kGlLockDiscard));
        const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
        std::memcpy(p, idx, sizeof(idx));
        ASSERT_EQ(kGlOk, ib->Unlock());
        ASSERT_EQ(kGlOk, vb->Lock(0, 0, &p, kGlLockDiscard));
        // Each round draws a stripe three columns wide in every four, in a colour of its own: 0x10
        // for round 0, 0x20 for round 1. A draw that read a later round's vertices would leave its
        // stripe missing or in the wrong colour.
        const float x = static_cast<float>(4 * round);
        auto q = GlTestQuad(x, 0, x + 3, 8, 0xFF000000u | static_cast<uint32_t>(round + 1) * 0x10u);
        const GlTestVertex corners[4] = {q[0], q[1], q[2], q[4]};
        std::memcpy(p, corners, sizeof(corners));
        ASSERT_EQ(kGlOk, vb->Unlock());
        ASSERT_EQ(kGlOk, dev->DrawIndexedPrimitive(GlPrimitive::TriangleList, 0, 0, 4, 0, 2));
    }
    // Nothing is read back until all rounds are drawn, because a read in between would make GL
    // finish the earlier draws and hide a copy reused too soon.
    for (int round = 0; round < rounds; ++round) {
        EXPECT_EQ(0xFF000000u | static_cast<uint32_t>(round + 1) * 0x10u, Pixel(4 * round + 1, 4)) << round;
        EXPECT_EQ(0xFF000000u, Pixel(4 * round + 3, 4)) << round;
    }
}

// Static and dynamic buffers made holding their first contents draw them and read them back.
TEST_F(GlDeviceTest, BuffersMadeWithTheirContentsHoldThem) {
    auto q = GlTestQuad(8, 8, 24, 24, 0xFFFFFFFFu);
    const GlTestVertex corners[4] = {q[0], q[1], q[2], q[4]};
    const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
    // The static buffer and the dynamic one keep their contents differently, so both are tried.
    const uint32_t usages[] = {kGlUsageWriteOnly, kGlUsageDynamic | kGlUsageWriteOnly};
    for (const uint32_t usage : usages) {
        SCOPED_TRACE(usage);
        ASSERT_EQ(kGlOk, dev->Clear(kGlClearTarget, 0xFF000000u, 1.0f, 0));
        std::shared_ptr<GlBuffer> vb;
        std::shared_ptr<GlBuffer> ib;
        ASSERT_EQ(kGlOk, dev->CreateVertexBuffer(sizeof(corners), usage, kGlFvfXyzRhwDiffuseTex1,
                                                 GlPool::Default, &vb, corners));
        ASSERT_EQ(kGlOk, dev->CreateIndexBuffer(sizeof(idx), usage, GlIndexFormat::Index16, GlPool::Default,
                                                &ib, idx));
        // Compares the bytes before any draw, so a failure in storing the contents is told apart
        // from one in drawing them.
        GlTestVertex back[4];
        ASSERT_EQ(kGlOk, vb->Read(0, sizeof(back), reinterpret_cast<uint8_t*>(back)));
        EXPECT_EQ(0, std::memcmp(back, corners, sizeof(back)));
        dev->SetStreamSource(vb, 0, sizeof(GlTestVertex));
        dev->SetIndices(ib);
        ASSERT_EQ(kGlOk, dev->DrawIndexedPrimitive(GlPrimitive::TriangleList, 0, 0, 4, 0, 2));
        EXPECT_EQ(0xFFFFFFFFu, Pixel(16, 16));
        EXPECT_EQ(0xFF000000u, Pixel(30, 16));
        // Unbinds both, so the next round cannot draw from this round's buffers by accident.
        dev->SetStreamSource(nullptr, 0, 0);
        dev->SetIndices(nullptr);
    }
}

TEST_F(GlDeviceTest, DrawsOutsideTheBufferAreRefused) {
    std::shared_ptr<GlBuffer> vb;
    ASSERT_EQ(kGlOk, dev->CreateVertexBuffer(4 * sizeof(GlTestVertex), kGlUsageDynamic,
                                             kGlFvfXyzRhwDiffuseTex1, GlPool::Default, &vb));
    dev->SetStreamSource(vb, 0, sizeof(GlTestVertex));
    // Two separate triangles need six vertices and the buffer holds four, while a fan of two needs
    // only four and fits. Starting that fan at vertex 1 would need a fifth.
    EXPECT_EQ(kGlInvalidCall, dev->DrawPrimitive(GlPrimitive::TriangleList, 0, 2));
    EXPECT_EQ(kGlOk, dev->DrawPrimitive(GlPrimitive::TriangleFan, 0, 2));
    EXPECT_EQ(kGlInvalidCall, dev->DrawPrimitive(GlPrimitive::TriangleFan, 1, 2));
    void* p = nullptr;
    // The range ends at byte 200, past the 112 the four vertices take up. A refused lock also has
    // to leave the pointer null.
    EXPECT_EQ(kGlInvalidCall, vb->Lock(100, 100, &p, 0));
    EXPECT_EQ(nullptr, p);
}

TEST_F(GlDeviceTest, StaticBufferLocksSeeWhatEarlierLocksWrote) {
    // A static buffer keeps no copy of its own: each lock reads its range back from GL.
    std::shared_ptr<GlBuffer> vb;
    ASSERT_EQ(kGlOk, dev->CreateVertexBuffer(16, kGlUsageWriteOnly, kGlFvfXyzRhwDiffuseTex1, GlPool::Managed, &vb));
    uint8_t out[16] = {};
    // Filled with another value first, so the zeros expected next must have come from the buffer.
    std::memset(out, 0xAB, sizeof(out));
    ASSERT_EQ(kGlOk, vb->Read(0, 16, out));
    EXPECT_EQ(std::vector<uint8_t>(16, 0), std::vector<uint8_t>(out, out + 16)) << "never written";
    void* p = nullptr;
    ASSERT_EQ(kGlOk, vb->Lock(0, 0, &p, 0));
    for (uint8_t i = 0; i < 16; ++i)
        static_cast<uint8_t*>(p)[i] = i;
    ASSERT_EQ(kGlOk, vb->Unlock());
    // A partial lock sees its range as written, and writing it leaves the rest alone.
    ASSERT_EQ(kGlOk, vb->Lock(4, 4, &p, 0));
    auto* range = static_cast<uint8_t*>(p);
    EXPECT_EQ((std::vector<uint8_t>{4, 5, 6, 7}), std::vector<uint8_t>(range, range + 4));
    // The range starts at byte 4, so this is byte 5 of the buffer, where the last check looks for
    // 0xEE.
    range[1] = 0xEE;
    ASSERT_EQ(kGlOk, vb->Unlock());
    // A read-only lock changes nothing.
    ASSERT_EQ(kGlOk, vb->Lock(0, 4, &p, kGlLockReadOnly));
    // Written through a read-only lock, this must not reach the buffer; the last check expects
    // byte 0 to be 0 still.
    static_cast<uint8_t*>(p)[0] = 0x77;
    ASSERT_EQ(kGlOk, vb->Unlock());
    ASSERT_EQ(kGlOk, vb->Read(0, 16, out));
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 2, 3, 4, 0xEE, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}),
              std::vector<uint8_t>(out, out + 16));
}

TEST_F(GlDeviceTest, StateBlockPutsBackWhatItCaptured) {
    std::shared_ptr<GlStateBlock> all;
    // Takes in the state as it is now, and applying it later undoes both changes made below.
    ASSERT_EQ(kGlOk, dev->CreateStateBlock(&all));
    dev->SetRenderState(GlRenderState::ZEnable, 0);
    dev->SetTextureStageState(0, GlStageState::ColorOp, kGlTopSelectArg2);
    all->Apply();
    EXPECT_EQ(1u, dev->GetRenderState(GlRenderState::ZEnable));
    EXPECT_EQ(kGlTopModulate, dev->GetTextureStageState(0, GlStageState::ColorOp));

    // A recorded block holds only what was set while recording.
    ASSERT_EQ(kGlOk, dev->BeginStateBlock());
    dev->SetRenderState(GlRenderState::AlphaRef, 8);
    std::shared_ptr<GlStateBlock> rec;
    ASSERT_EQ(kGlOk, dev->EndStateBlock(&rec));
    // Ending the recording puts the device back as it was, so the value set while recording is
    // held by the block alone until it is applied.
    EXPECT_EQ(0u, dev->GetRenderState(GlRenderState::AlphaRef));
    // Changed outside the recording, so applying the block must leave it at 0. A block that held
    // all states would set it back to 1.
    dev->SetRenderState(GlRenderState::ZEnable, 0);
    rec->Apply();
    EXPECT_EQ(8u, dev->GetRenderState(GlRenderState::AlphaRef));
    EXPECT_EQ(0u, dev->GetRenderState(GlRenderState::ZEnable));
}

TEST_F(GlDeviceTest, DefaultStateIsTheClassicFixedFunctionOne) {
    // Read before the test sets anything. Other tests here build on such defaults without setting
    // them, for instance the depth test on less-equal and depth writes.
    EXPECT_EQ(kGlCmpLessEqual, dev->GetRenderState(GlRenderState::ZFunc));
    EXPECT_EQ(1u, dev->GetRenderState(GlRenderState::ZWriteEnable));
    // One bit for each of the four channels, so all of them are written.
    EXPECT_EQ(0xFu, dev->GetRenderState(GlRenderState::ColorWriteEnable));
    EXPECT_EQ(kGlBlendOpAdd, dev->GetRenderState(GlRenderState::BlendOp));
    EXPECT_EQ(0xFFFFFFFFu, dev->GetRenderState(GlRenderState::TextureFactor));
    EXPECT_EQ(kGlAddressWrap, dev->GetSamplerState(0, GlSamplerState::AddressU));
    EXPECT_EQ(kGlTopDisable, dev->GetTextureStageState(1, GlStageState::ColorOp));
    EXPECT_EQ(0u, dev->GetRenderState(GlRenderState::StencilEnable));
}

TEST_F(GlDeviceTest, LockedRowsComeBackAsWritten) {
    std::shared_ptr<GlTexture> t;
    // A width of five one-byte texels is chosen with care: GL by default expects rows to start at
    // multiples of four bytes, and a transfer that ignored this would skew the rows.
    ASSERT_EQ(kGlOk, dev->CreateTexture(5, 3, 1, 0, GlFormat::A8, GlPool::Managed, &t));
    GlLockedRect r;
    ASSERT_EQ(kGlOk, t->LockRect(0, &r, 0));
    // The pitch may be longer than the row, so every access below steps by it and not by the
    // width.
    ASSERT_GE(r.pitch, 5);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            r.bits[y * r.pitch + x] = static_cast<uint8_t>(y * 10 + x);
    ASSERT_EQ(kGlOk, t->UnlockRect(0));
    ASSERT_EQ(kGlOk, t->LockRect(0, &r, kGlLockReadOnly));
    // Row 2, column 4 was written as 2 * 10 + 4 = 24.
    EXPECT_EQ(24, r.bits[2 * r.pitch + 4]);
    EXPECT_EQ(kGlInvalidCall, t->LockRect(0, &r, 0)) << "a level is locked once at a time";
    ASSERT_EQ(kGlOk, t->UnlockRect(0));
}

TEST_F(GlDeviceTest, CopiesTheBackBufferIntoATexture) {
    ASSERT_EQ(kGlOk, dev->Clear(kGlClearTarget, 0xFF00FF00u, 1.0f, 0));
    std::shared_ptr<GlTexture> rt;
    ASSERT_EQ(kGlOk,
              dev->CreateTexture(64, 64, 1, kGlUsageRenderTarget, GlFormat::X8R8G8B8, GlPool::Default, &rt));
    // Copies into a 32 x 24 part of a larger texture, so the rest should be left alone.
    ASSERT_EQ(kGlOk, dev->CopyBackBufferTo(rt, 32, 24));
    GlLockedRect r;
    ASSERT_EQ(kGlOk, rt->LockRect(0, &r, kGlLockReadOnly));
    // Byte 1 of a texel is green. Row 0 was copied and shows 255, while row 40 lies below the 24
    // copied rows and is still 0.
    EXPECT_EQ(255, r.bits[1]);
    EXPECT_EQ(0, r.bits[40 * r.pitch + 1]);
    rt->UnlockRect(0);
}

} // namespace

namespace {

TEST(LetterboxTest, TheWholePictureFitsWhateverSizeTheWindowHas) {
    struct Case {
        // Width and height of the drawable, then those of the picture to fit into it.
        int dw, dh, bw, bh;
        ViewRect want;
    };
    // The smaller of the two scales wins and the spare room is halved. For 1920 x 1080 and 640 x
    // 480 that is 2.25 out of 3 and 2.25, giving 1440 x 1080 with (1920 - 1440) / 2 = 240 at each
    // side. In a 1 x 1 drawable the height of 0.75 is cut to 0, and a size of zero on either side
    // gives an empty rectangle.
    const Case cases[] = {
        {640, 480, 640, 480, {0, 0, 640, 480}},     {640, 480, 1600, 1200, {0, 0, 640, 480}},
        {1920, 1080, 640, 480, {240, 0, 1440, 1080}}, {800, 480, 1024, 768, {80, 0, 640, 480}},
        {640, 600, 320, 240, {0, 60, 640, 480}},    {1, 1, 640, 480, {0, 0, 1, 0}},
        {0, 480, 640, 480, {0, 0, 0, 0}},           {640, 480, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const ViewRect r = LetterboxRect(c.dw, c.dh, c.bw, c.bh);
        EXPECT_EQ(r.x, c.want.x) << c.dw << "x" << c.dh;
        EXPECT_EQ(r.y, c.want.y) << c.dw << "x" << c.dh;
        EXPECT_EQ(r.width, c.want.width) << c.dw << "x" << c.dh;
        EXPECT_EQ(r.height, c.want.height) << c.dw << "x" << c.dh;
    }
}

// Full screen on a window system that leaves the window at the size it had (no window manager,
// or one that applies the change late): the picture is drawn for the window's real drawable, whole
// and letterboxed, never for the display's size.
TEST(FullScreenTest, AWindowThatKeepsItsSizeShowsTheWholePicture) {
    GlDevice* dev = GlTestContext::FreshDevice(64, 48);
    if (dev == nullptr)
        GTEST_SKIP() << "no OpenGL 3.3 context";
    SDL_Window* window = GlTestContext::Window();
    // All three pictures have the window's 4:3 shape, so each should fill the 64 x 48 exactly,
    // with no bars, whether it is scaled down by 25, 10 or 5.
    for (const auto& back : {std::pair{1600u, 1200u}, std::pair{640u, 480u}, std::pair{320u, 240u}}) {
        GlPresentParams p = dev->GetPresentParams();
        p.windowed = false;
        p.backBufferWidth = back.first;
        p.backBufferHeight = back.second;
        ASSERT_EQ(kGlOk, dev->Reset(p));
        EXPECT_TRUE(IsWindowFullScreen(window));
        // The window system leaves the window at its 64 x 48 and says so.
        SDL_SetWindowSize(window, 64, 48);
        const ViewRect view = dev->PresentRect();
        EXPECT_EQ(view.x, 0);
        EXPECT_EQ(view.y, 0);
        EXPECT_EQ(view.width, 64);
        EXPECT_EQ(view.height, 48);

        // Quarters of four colours: each corner of the window shows its own.
        const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
        ASSERT_EQ(kGlOk, dev->BeginScene());
        for (int q = 0; q < 4; ++q) {
            // Clears are limited to the viewport, so four of them paint the quarters: the
            // remainder of q picks the column and the quotient the row, both counted from the top
            // left.
            GlViewport v{(q % 2) * back.first / 2, (q / 2) * back.second / 2, back.first / 2, back.second / 2,
                         0.0f, 1.0f};
            ASSERT_EQ(kGlOk, dev->SetViewport(v));
            ASSERT_EQ(kGlOk, dev->Clear(kGlClearTarget, colours[q], 1.0f, 0));
        }
        ASSERT_EQ(kGlOk, dev->EndScene());
        ASSERT_EQ(kGlOk, dev->Present());
        // Framebuffer 0 is the window itself, so this checks what was presented and not the
        // device's own back buffer.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        const int corners[4][2] = {{1, 46}, {62, 46}, {1, 1}, {62, 1}}; // GL rows grow upwards
        for (int q = 0; q < 4; ++q) {
            uint32_t pixel = 0;
            glReadPixels(corners[q][0], corners[q][1], 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &pixel);
            // The window's alpha is of no interest and may not exist, so it is set to opaque
            // before the comparison.
            EXPECT_EQ(pixel | 0xFF000000u, colours[q]) << "quarter " << q << " at " << back.first;
        }
    }
    // Leaves full screen and asks for a 64 x 48 device again, because later tests use the same
    // window.
    GlPresentParams p = dev->GetPresentParams();
    p.windowed = true;
    ASSERT_EQ(kGlOk, dev->Reset(p));
    EXPECT_FALSE(IsWindowFullScreen(window));
    GlTestContext::FreshDevice(64, 48);
}

// The window keeps what the last frame left in it: a picture that covers the window replaces every
// pixel, and the bars beside a letterboxed one are black again at every present.
TEST(PresentTest, BarsBesideThePictureAreBlackAndThePictureCoversTheRest) {
    GlDevice* dev = GlTestContext::FreshDevice(32, 24);
    if (dev == nullptr)
        GTEST_SKIP() << "no OpenGL 3.3 context";
    SDL_Window* window = GlTestContext::Window();
    struct Case {
        int w, h;
        // A pixel of a bar (x < 0 when the picture covers the window) and one of the picture, GL rows.
        int barX, barY, pictureX, pictureY;
    };
    // Windows no larger than the one made, whose drawable an offscreen window system never grows.
    const Case cases[] = {
        {32, 24, -1, 0, 0, 0},
        {48, 24, 2, 12, 20, 12},
        {32, 40, 16, 2, 16, 20},
    };
    constexpr uint32_t kPicture = 0xFF00FF00u;
    for (const Case& c : cases) {
        SDL_SetWindowSize(window, c.w, c.h);
        int dw = 0;
        int dh = 0;
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        // The cases are worked out for exact sizes, so they mean nothing where the window system
        // does not follow the request.
        if (dw != c.w || dh != c.h)
            GTEST_SKIP() << "the window system keeps the window's size";
        // What an earlier frame left in the window.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_EQ(kGlOk, dev->BeginScene());
        ASSERT_EQ(kGlOk, dev->Clear(kGlClearTarget, kPicture, 1.0f, 0));
        ASSERT_EQ(kGlOk, dev->EndScene());
        ASSERT_EQ(kGlOk, dev->Present());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        const auto read = [](int x, int y) {
            uint32_t pixel = 0;
            glReadPixels(x, y, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &pixel);
            return pixel | 0xFF000000u;
        };
        if (c.barX >= 0) {
            EXPECT_EQ(read(c.barX, c.barY), 0xFF000000u) << c.w << "x" << c.h;
        }
        EXPECT_EQ(read(c.pictureX, c.pictureY), kPicture) << c.w << "x" << c.h;
        // The far corner lies in the bar on the opposite side from the one read above, so both
        // bars are checked; without bars it belongs to the picture.
        EXPECT_EQ(read(c.w - 1, c.h - 1), c.barX >= 0 ? 0xFF000000u : kPicture) << c.w << "x" << c.h;
    }
    // Restores the size that other tests expect of the shared window.
    SDL_SetWindowSize(window, 64, 48);
    GlTestContext::FreshDevice(64, 48);
}

} // namespace
