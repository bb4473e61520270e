/*
 * Checks effects written in a small text format: their parsing, parameters, techniques, render
 * states, program sharing and caching. EffectTest creates effects directly on a GL device, while
 * EffectCacheTest asks a GraphicsDevice for them by name and serves the files from memory,
 * recording which paths were read. A draw goes through SetTechnique where needed, Begin,
 * BeginPass, the device's draw call, EndPass and End, all between BeginScene and EndScene.
 * Material hints are set after Begin, because End forgets them. Pixels read back and the program
 * number held during a pass then show which path the effect took.
 */
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlDevice.h"
#include "Platform/GlTexture.h"
#include "Support/GlTestContext.h"
#include "Support/GraphicsTestFiles.h"
#include "Support/SceneTestDevice.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

namespace {

// The smallest complete effect: a state line takes either a literal or the name of an int
// parameter, whose current value then drives the state. The default factor 0 0 0 1 adds no colour
// and keeps alpha, so vertex colours pass through unchanged. Several tests search this text for
// exact substrings and edit it, so a change of wording here must be carried over to them.
const char* const kSimple = R"(effect 1
param float4x4 xelVSMatrix
param float4 xelTFactor = 0 0 0 1
param int xelCullMode = 3
param int xelZEnable = 1
param texture xelTexture
annotate xelTexture File "fx\a.dds"
technique Flat
annotate Flat Override "Transform"
pass
shader VS <<END
uniform mat4 xelVSMatrix;
out vec4 vColor;
void main() { gl_Position = xelToClip(xelVSMatrix * vec4(aPos.xyz, 1.0)); vColor = aColor; }
END
shader FS <<END
uniform vec4 xelTFactor;
in vec4 vColor;
void main() { xelOutput(vec4(vColor.rgb + xelTFactor.rgb, vColor.a * xelTFactor.a)); }
END
vertex VS
fragment FS
state CullMode xelCullMode
state ZEnable xelZEnable
state AlphaTestEnable 0
state MipFilter 0
)";

// Gives each test a 64 by 48 device, the size that the pixel positions below are worked out for.
// The device is held as a plain pointer and is not released here.
class EffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a context there is no device, and skipping in SetUp keeps the test body from
        // running with a null pointer.
        dev = GlTestContext::FreshDevice(64, 48);
        if (dev == nullptr)
            GTEST_SKIP() << "no OpenGL 3.3 context";
    }
    // The caller owns the returned effect and must adopt it into a RefPtr or release it; it is
    // null when the source is rejected. A caller that passes no string loses the error text, which
    // then goes into a local.
    Effect* Make(const std::string& text, std::string* errors = nullptr) {
        std::string e;
        return Effect::Create(dev, text.data(), text.size(), errors != nullptr ? errors : &e);
    }
    // Draws the effect's first pass over column c of eight: a full-height quad of vertex colour
    // `argb`, its texture coordinates running 0 to 1 across it.
    void DrawColumn(Effect& fx, int c, uint32_t argb) {
        // Field order and the 24-byte size must match the xyz, diffuse, one texture coordinate
        // format set below, since sizeof(V) is passed as the stride.
        struct V {
            float x, y, z;
            uint32_t argb;
            float u, v;
        };
        // A quarter of a clip unit is 8 of the 64 pixels. Column 3, for example, runs from x =
        // -0.25 to 0, which is pixels 24 to 31, and the tests read it at 3 * 8 + 4 = 28.
        const float x0 = -1.0f + 0.25f * static_cast<float>(c);
        const float x1 = x0 + 0.25f;
        const V quad[6] = {{x0, 1, 0.5f, argb, 0, 0},  {x1, 1, 0.5f, argb, 1, 0},  {x1, -1, 0.5f, argb, 1, 1},
                           {x1, -1, 0.5f, argb, 1, 1}, {x0, -1, 0.5f, argb, 0, 1}, {x0, 1, 0.5f, argb, 0, 0}};
        dev->SetFvf(plat::kGlFvfXyzDiffuseTex1);
        // The caller must have called Begin already. Each column opens a pass of its own, so a
        // hint or an alpha test setting changed between two columns is followed by a fresh
        // BeginPass. A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(fx.BeginPass(0));
        ASSERT_EQ(plat::kGlOk, dev->DrawPrimitiveUp(plat::GlPrimitive::TriangleList, 2, quad, sizeof(V)));
        fx.EndPass();
    }
    plat::GlDevice* dev = nullptr;
};

TEST_F(EffectTest, RejectsBrokenSources) {
    // Apart from the first three, which break the header itself, the sources start with a valid
    // header, so that each is refused for the fault named beside it.
    const char* cases[] = {
        "",
        "effect 2\n",
        "param float x\n",                                               // no header
        "effect 1\nbogus\n",                                             // unknown statement
        "effect 1\nparam float3 x\n",                                    // unknown type
        "effect 1\nparam float x\nparam int x\n",                        // defined twice
        "effect 1\nparam float x = abc\n",                               // bad number
        "effect 1\npass\n",                                              // pass outside a technique
        "effect 1\ntechnique T\nstate ZEnable 1\n",                      // state before a pass
        "effect 1\ntechnique T\npass\nstate Fog 1\n",                    // unknown state
        "effect 1\nparam float f\ntechnique T\npass\nstate ZEnable f\n", // float cannot drive a state
        "effect 1\ntechnique T\npass\nvertex Missing\n",                 // unknown shader
        "effect 1\nshader S <<END\nvoid main() {}\n",                    // no end tag
        "effect 1\nannotate Nobody File \"x\"\n",                        // unknown owner
        "effect 1\ntechnique T\npass\n",                                 // pass without shaders
    };
    for (const char* c : cases) {
        std::string errors;
        Effect* fx = Make(c, &errors);
        EXPECT_EQ(nullptr, fx) << c;
        // A refusal must also say why, so a null result with an empty message fails too.
        EXPECT_FALSE(errors.empty()) << c;
        // Make hands over ownership, so a source accepted by mistake is released here instead of
        // leaking while the loop goes on.
        if (fx != nullptr)
            fx->Release();
    }
}

TEST_F(EffectTest, ReportsGlslErrors) {
    std::string src = kSimple;
    // 16 is the length of the text replaced. The effect format stays valid and only the GLSL names
    // something undeclared, so the error has to come from compiling the shaders within Create, not
    // from a later first draw.
    src.replace(src.find("vColor = aColor;"), 16, "vColor = nothing;");
    std::string errors;
    EXPECT_EQ(nullptr, Make(src, &errors));
    EXPECT_FALSE(errors.empty());
}

TEST_F(EffectTest, ParametersTechniquesAndAnnotations) {
    RefPtr<Effect> fx = RefPtr<Effect>::Adopt(Make(kSimple));
    ASSERT_TRUE(fx);
    // Parameters are numbered in the order they are declared, so xelTexture, the fifth, has index
    // 4.
    EXPECT_EQ(5, fx->GetParameterCount());
    EXPECT_EQ(EffectParamType::Texture, fx->GetParameterType(4));
    // The effect text is a raw string holding a single backslash, and the annotation must return
    // it as it stands, with no escape handling.
    EXPECT_STREQ("fx\\a.dds", fx->GetAnnotation("xelTexture", "File"));
    EXPECT_STREQ("Transform", fx->GetAnnotation("Flat", "Override"));
    // The parameter exists but carries no such annotation, which gives null and not an empty
    // string.
    EXPECT_EQ(nullptr, fx->GetAnnotation("xelTFactor", "File"));
    EXPECT_TRUE(fx->HasTechnique("Flat"));
    EXPECT_FALSE(fx->SetTechnique("Other"));
    plat::Vec4 v;
    // Nothing has been set yet, so w = 1 comes from the default 0 0 0 1 in the source.
    ASSERT_TRUE(fx->GetVector("xelTFactor", &v));
    EXPECT_EQ(1.0f, v.w);
    EXPECT_FALSE(fx->SetInt("xelTFactor", 1)) << "type must match";
    // As a signed int this pattern is negative, -8355712. Packed colours are passed through int
    // parameters, so the sign bit and the low bits must both come back.
    EXPECT_TRUE(fx->SetInt("xelCullMode", static_cast<int>(0xFF808080u)));
    int got = 0;
    ASSERT_TRUE(fx->GetInt("xelCullMode", &got));
    EXPECT_EQ(static_cast<int>(0xFF808080u), got) << "ints keep all their bits";
}

TEST_F(EffectTest, PassesDrawAndEndPutsTheirStatesBack) {
    RefPtr<Effect> fx = RefPtr<Effect>::Adopt(Make(kSimple));
    ASSERT_TRUE(fx);
    ASSERT_EQ(plat::kGlOk, dev->BeginScene());
    dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF000000u, 1.0f, 0);
    // Both states are first given values other than the pass's own 0, so the checks after End can
    // tell a restored state from one the pass left behind.
    dev->SetRenderState(plat::GlRenderState::AlphaTestEnable, 1);
    dev->SetSamplerState(0, plat::GlSamplerState::MipFilter, plat::kGlFilterLinear);
    // These replace the defaults 3 and 1 of the source. The checks inside the pass then prove that
    // the states follow the current parameter values.
    fx->SetInt("xelCullMode", plat::kGlCullNone);
    fx->SetInt("xelZEnable", 0);
    fx->SetVector("xelTFactor", plat::Vec4{0.0f, 0.0f, 1.0f, 1.0f});
    unsigned passes = 0;
    // Begin reports how many passes the technique has, and BeginPass takes an index below that
    // number.
    ASSERT_TRUE(fx->Begin(&passes, 0));
    ASSERT_EQ(1u, passes);
    ASSERT_TRUE(fx->BeginPass(0));
    // States must be in force between BeginPass and EndPass, whether they come from a parameter,
    // as here and for CullMode, or from a literal, as for MipFilter.
    EXPECT_EQ(0u, dev->GetRenderState(plat::GlRenderState::ZEnable));
    EXPECT_EQ(plat::kGlCullNone, dev->GetRenderState(plat::GlRenderState::CullMode));
    EXPECT_EQ(plat::kGlFilterNone, dev->GetSamplerState(0, plat::GlSamplerState::MipFilter));
    struct V {
        float x, y, z;
        uint32_t argb;
        float u, v;
    };
    // Counter-clockwise on screen: drawn only because the pass turned culling off.
    V tri[3] = {
        {-1, 1, 0.5f, 0xFFFF0000u, 0, 0}, {-1, -1, 0.5f, 0xFFFF0000u, 0, 0}, {1, 1, 0.5f, 0xFFFF0000u, 0, 0}};
    dev->SetFvf(plat::kGlFvfXyzDiffuseTex1);
    ASSERT_EQ(plat::kGlOk, dev->DrawPrimitiveUp(plat::GlPrimitive::TriangleList, 1, tri, sizeof(V)));
    fx->EndPass();
    fx->End();
    // The test never set ZEnable or CullMode on the device, so these are the values a fresh device
    // had before Begin.
    EXPECT_EQ(1u, dev->GetRenderState(plat::GlRenderState::ZEnable));
    EXPECT_EQ(plat::kGlCullCcw, dev->GetRenderState(plat::GlRenderState::CullMode));
    EXPECT_EQ(1u, dev->GetRenderState(plat::GlRenderState::AlphaTestEnable));
    EXPECT_EQ(plat::kGlFilterLinear, dev->GetSamplerState(0, plat::GlSamplerState::MipFilter));
    // Zero means that no effect program is left in place, so later draws are not made with this
    // one.
    EXPECT_EQ(0u, dev->GetProgramOverride());
    std::vector<uint32_t> px;
    ASSERT_EQ(plat::kGlOk, dev->ReadBackBuffer(&px));
    dev->EndScene();
    // Pixels are indexed as row * 64 + column with row 0 at the top. Row 2, column 2 lies inside
    // the triangle, which covers the half above the diagonal from bottom left to top right; row
    // 45, column 60 lies beyond that diagonal and keeps the clear colour.
    EXPECT_EQ(0xFFFF00FFu, px[2 * 64 + 2]) << "vertex red plus the factor's blue, top-left";
    EXPECT_EQ(0xFF000000u, px[45 * 64 + 60]);
}

TEST_F(EffectTest, MatrixParametersApplyAsRowVectorMatrices) {
    RefPtr<Effect> fx = RefPtr<Effect>::Adopt(Make(kSimple));
    ASSERT_TRUE(fx);
    ASSERT_EQ(plat::kGlOk, dev->BeginScene());
    dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF000000u, 1.0f, 0);
    plat::Matrix m; // translation by (1, -1) in the last row
    m.m[3][0] = 1.0f;
    m.m[3][1] = -1.0f;
    // The matrix is meant for row vectors, with its translation in the last row, while the shader
    // multiplies the matrix by a column vector. The transposing setter bridges the two; without it
    // the offsets would land in w and the quad would not simply move.
    fx->SetMatrixTranspose("xelVSMatrix", m);
    fx->SetInt("xelCullMode", plat::kGlCullNone);
    struct V {
        float x, y, z;
        uint32_t argb;
        float u, v;
    };
    // The quad fills the upper left quarter, x from -1 to 0 and y from 0 to 1. Moved by (1, -1) it
    // fills the lower right one, which is columns 32 to 63 and rows 24 to 47.
    V quad[6] = {{-1, 1, 0.5f, 0xFFFFFFFFu, 0, 0}, {0, 1, 0.5f, 0xFFFFFFFFu, 0, 0},
                 {0, 0, 0.5f, 0xFFFFFFFFu, 0, 0},  {0, 0, 0.5f, 0xFFFFFFFFu, 0, 0},
                 {-1, 0, 0.5f, 0xFFFFFFFFu, 0, 0}, {-1, 1, 0.5f, 0xFFFFFFFFu, 0, 0}};
    unsigned passes = 0;
    ASSERT_TRUE(fx->Begin(&passes, 0));
    ASSERT_TRUE(fx->BeginPass(0));
    dev->SetFvf(plat::kGlFvfXyzDiffuseTex1);
    ASSERT_EQ(plat::kGlOk, dev->DrawPrimitiveUp(plat::GlPrimitive::TriangleList, 2, quad, sizeof(V)));
    fx->EndPass();
    fx->End();
    std::vector<uint32_t> px;
    ASSERT_EQ(plat::kGlOk, dev->ReadBackBuffer(&px));
    dev->EndScene();
    // Row 10, column 10 is where the quad would be without the matrix, and row 40, column 50 is
    // where it belongs with it.
    EXPECT_EQ(0xFF000000u, px[10 * 64 + 10]);
    EXPECT_EQ(0xFFFFFFFFu, px[40 * 64 + 50]);
}

// Two techniques that output the vertex colour, blended over the target; only the first says its
// alpha is the material's.
const char* const kMaterialAlpha = R"(effect 1
param float4x4 xelVSMatrix
shader VS <<END
uniform mat4 xelVSMatrix;
out vec4 vColor;
void main() { gl_Position = xelToClip(xelVSMatrix * vec4(aPos.xyz, 1.0)); vColor = aColor; }
END
shader FS <<END
in vec4 vColor;
void main() { xelOutput(vColor); }
END
technique Material
annotate Material MaterialAlpha "vertex"
pass
vertex VS
fragment FS
state CullMode 1
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6
technique Other
pass
vertex VS
fragment FS
state CullMode 1
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6
)";

// An opaque material's draws skip the blend and the alpha test. The hint is trusted, so vertex
// alphas that contradict it show where it was followed: alpha 0 draws red when it was, and is
// dropped by the alpha test (or blended away) when it was not.
TEST_F(EffectTest, AnOpaqueMaterialSkipsBlendAndTestOnlyWhereTheTechniqueTakesItsAlpha) {
    RefPtr<Effect> fx = RefPtr<Effect>::Adopt(Make(kMaterialAlpha));
    ASSERT_TRUE(fx);
    ASSERT_EQ(plat::kGlOk, dev->BeginScene());
    // Blue stands for "nothing drawn", so a red column can only come from the quad.
    dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF0000FFu, 1.0f, 0);
    // Passes alphas of 8 and more: 0x80 gets through to the blend, while 0 is dropped.
    dev->SetRenderState(plat::GlRenderState::AlphaTestEnable, 1);
    dev->SetRenderState(plat::GlRenderState::AlphaFunc, plat::kGlCmpGreaterEqual);
    dev->SetRenderState(plat::GlRenderState::AlphaRef, 8);
    const auto column = [&](int c, uint32_t argb) { DrawColumn(*fx, c, argb); };
    unsigned passes = 0;
    // Kept for the check after End, because the hint changes whether blending is on while the
    // technique is active, and the state from before Begin must still return.
    const uint32_t blendBefore = dev->GetRenderState(plat::GlRenderState::AlphaBlendEnable);
    ASSERT_TRUE(fx->SetTechnique("Material"));
    ASSERT_TRUE(fx->Begin(&passes, 0));
    // The hint is set between Begin and BeginPass, so it is known before the pass is opened.
    fx->SetOpaqueMaterial(true);
    column(0, 0x00FF0000u);
    // The next material is no longer opaque: blended again within the same technique.
    fx->SetOpaqueMaterial(false);
    // Half opaque red over blue: 0x80 / 255 of 255 gives a red of about 0x80. The check allows one
    // step either way for rounding in the blend.
    column(1, 0x80FF0000u);
    column(2, 0x00FF0000u);
    // No column is drawn with this. It leaves the hint set when End runs, so that column 3 can
    // show that it does not reach the next Begin.
    fx->SetOpaqueMaterial(true);
    fx->End();
    EXPECT_EQ(blendBefore, dev->GetRenderState(plat::GlRenderState::AlphaBlendEnable)) << "End puts it back";
    // End forgot the hint.
    ASSERT_TRUE(fx->Begin(&passes, 0));
    column(3, 0x00FF0000u);
    fx->End();
    ASSERT_TRUE(fx->SetTechnique("Other"));
    ASSERT_TRUE(fx->Begin(&passes, 0));
    // Follows the same steps as column 0 under a technique without the annotation. Alpha 0 is
    // dropped by the test here, so the column stays blue.
    fx->SetOpaqueMaterial(true);
    column(4, 0x00FF0000u);
    fx->End();
    // With the device's alpha test off the test-free program draws what the tested one drew.
    dev->SetRenderState(plat::GlRenderState::AlphaTestEnable, 0);
    ASSERT_TRUE(fx->Begin(&passes, 0));
    // With no alpha test, alpha 0 reaches the blend and leaves the blue as it was, while the full
    // alpha of column 6 replaces it with red.
    column(5, 0x00FF0000u);
    column(6, 0xFFFF0000u);
    fx->End();
    std::vector<uint32_t> px;
    ASSERT_EQ(plat::kGlOk, dev->ReadBackBuffer(&px));
    dev->EndScene();
    // Row 24 is the middle of the 48 rows, and c * 8 + 4 is the middle of a column 8 pixels wide,
    // away from edges shared with its neighbours.
    const auto at = [&](int c) { return px[24 * 64 + static_cast<size_t>(c) * 8 + 4]; };
    EXPECT_EQ(0xFFFF0000u, at(0)) << "opaque: neither blended nor tested";
    EXPECT_NEAR(0x80, (at(1) >> 16) & 0xFF, 1) << "blended";
    EXPECT_EQ(0xFF0000FFu, at(2)) << "tested away";
    EXPECT_EQ(0xFF0000FFu, at(3)) << "hint forgotten";
    EXPECT_EQ(0xFF0000FFu, at(4)) << "a technique without the annotation ignores the hint";
    EXPECT_EQ(0xFF0000FFu, at(5)) << "alpha 0 blends to nothing";
    EXPECT_EQ(0xFFFF0000u, at(6));
}

// Two techniques that modulate the vertex colour by the texel, one reading it through the material
// helper and one sampling it directly.
const char* const kMaterialTexel = R"(effect 1
param float4x4 xelVSMatrix
param texture xelTexture
shader VS <<END
uniform mat4 xelVSMatrix;
out vec4 vColor;
out vec2 vUv;
void main() { gl_Position = xelToClip(xelVSMatrix * vec4(aPos.xyz, 1.0)); vColor = aColor; vUv = aUv; }
END
shader HelperFS <<END
uniform sampler2D xelTexture;
in vec4 vColor;
in vec2 vUv;
void main() { vec4 t = xelMaterialTexel(xelTexture, vUv); xelOutput(vec4(vColor.rgb * t.rgb, vColor.a * t.a)); }
END
shader SampleFS <<END
uniform sampler2D xelTexture;
in vec4 vColor;
in vec2 vUv;
void main() { vec4 t = texture(xelTexture, vUv); xelOutput(vec4(vColor.rgb * t.rgb, vColor.a * t.a)); }
END
technique Helper
pass
vertex VS
fragment HelperFS
state CullMode 1
state ZEnable 0
state AlphaBlendEnable 0
technique Sample
pass
vertex VS
fragment SampleFS
state CullMode 1
state ZEnable 0
state AlphaBlendEnable 0
)";

// A plain material's texel is opaque white without a sample. The hint is trusted, so a half
// transparent blue texture that contradicts it shows where it was followed: red vertices stay red
// there, and turn black (and fail an alpha test) where the texture was sampled.
TEST_F(EffectTest, APlainMaterialSkipsItsSampleOnlyWhereTheShaderReadsTheMaterialTexel) {
    RefPtr<Effect> fx = RefPtr<Effect>::Adopt(Make(kMaterialTexel));
    ASSERT_TRUE(fx);
    std::shared_ptr<plat::GlTexture> blue;
    ASSERT_EQ(plat::kGlOk,
              dev->CreateTexture(4, 4, 1, 0, plat::GlFormat::A8R8G8B8, plat::GlPool::Managed, &blue));
    // Sixteen equal texels fill the 4 by 4 texture, so neither the texture coordinates nor the
    // filter can change the result.
    const std::vector<uint32_t> texels(16, 0x800000FFu);
    ASSERT_EQ(plat::kGlOk, blue->Upload(0, texels.data(), 16));
    fx->SetTexture("xelTexture", blue);
    ASSERT_EQ(plat::kGlOk, dev->BeginScene());
    // Green gives three outcomes that cannot be confused: green where the quad was dropped, red
    // where the texel counted as white, and black where red was multiplied by the blue texel.
    dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF00FF00u, 1.0f, 0);
    const auto column = [&](int c, uint32_t argb) { DrawColumn(*fx, c, argb); };
    // The reference 0xC0 lies between the two possible alphas of an opaque vertex: 0x80 with the
    // sampled texel, which fails, and 0xFF with the plain white one, which passes.
    const auto alphaTest = [&](bool on) {
        dev->SetRenderState(plat::GlRenderState::AlphaTestEnable, on ? 1 : 0);
        dev->SetRenderState(plat::GlRenderState::AlphaFunc, plat::kGlCmpGreaterEqual);
        dev->SetRenderState(plat::GlRenderState::AlphaRef, 0xC0);
    };
    unsigned passes = 0;
    ASSERT_TRUE(fx->SetTechnique("Helper"));
    ASSERT_TRUE(fx->Begin(&passes, 0));
    fx->SetPlainMaterial(true);
    alphaTest(true);
    column(0, 0xFFFF0000u);
    // Skipping the sample makes only the texel opaque. The vertex alpha 0 times 1 is still 0, so
    // this column is dropped although the hint is on.
    column(1, 0x00FF0000u);
    alphaTest(false);
    column(2, 0xFFFF0000u);
    fx->SetPlainMaterial(false);
    column(3, 0xFFFF0000u);
    // Set without a draw, so that End has a hint to forget; column 4 is then drawn without setting
    // it again.
    fx->SetPlainMaterial(true);
    fx->End();
    ASSERT_TRUE(fx->Begin(&passes, 0));
    column(4, 0xFFFF0000u);
    alphaTest(true);
    // The sampled alpha 0x80 is below 0xC0, so the column stays green, unlike column 0, which had
    // the same vertices and the hint.
    column(5, 0xFFFF0000u);
    fx->End();
    ASSERT_TRUE(fx->SetTechnique("Sample"));
    ASSERT_TRUE(fx->Begin(&passes, 0));
    // The hint is on, but this technique's shader calls texture() itself, so the sample cannot be
    // left out and the column turns black.
    fx->SetPlainMaterial(true);
    alphaTest(false);
    column(6, 0xFFFF0000u);
    fx->End();
    std::vector<uint32_t> px;
    ASSERT_EQ(plat::kGlOk, dev->ReadBackBuffer(&px));
    dev->EndScene();
    // Alpha is masked off, since the outcomes are told apart by colour alone.
    const auto rgb = [&](int c) { return px[24 * 64 + static_cast<size_t>(c) * 8 + 4] & 0xFFFFFFu; };
    EXPECT_EQ(0xFF0000u, rgb(0)) << "white of alpha 1: passes the alpha test";
    EXPECT_EQ(0x00FF00u, rgb(1)) << "the vertex alpha still meets the alpha test";
    EXPECT_EQ(0xFF0000u, rgb(2)) << "and without the alpha test";
    EXPECT_EQ(0x000000u, rgb(3)) << "sampled once the next material is not plain";
    EXPECT_EQ(0x000000u, rgb(4)) << "End forgot the hint";
    EXPECT_EQ(0x00FF00u, rgb(5)) << "the sampled alpha fails the test";
    EXPECT_EQ(0x000000u, rgb(6)) << "a shader sampling directly ignores the hint";
}

// The shipped standard effect draws pixel for pixel what it draws with its texel sampled and its
// colour factor applied in every program (the helpers written out in its source): a material
// that takes nothing from its opaque texture without the sample, a factor of no flash and full
// opacity left out; every technique, with fog, lighting and blending over what is drawn already.
TEST_F(EffectTest, TheStandardEffectDrawsTheSameWithoutTheSampleOrFactorItLeavesOut) {
    const char* root = std::getenv("QF_SOURCE_DIR");
    if (root == nullptr)
        GTEST_SKIP() << "QF_SOURCE_DIR not set";
    std::ifstream in(std::string(root) + "/assets/data00/text/effect/XELShader.fx", std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string written = source;
    // Returns the number of replacements. The search goes on behind the inserted text, which
    // matters for the uniform line below: its replacement contains the text searched for, and
    // searching from the same place would never end.
    const auto replaceAll = [&](const std::string& from, const std::string& to) {
        size_t n = 0;
        for (size_t at = written.find(from); at != std::string::npos;
             at = written.find(from, at + to.size())) {
            written.replace(at, from.size(), to);
            ++n;
        }
        return n;
    };
    // The counts guard the comparison. If the shader's wording changes and a pattern no longer
    // matches, the test stops here instead of comparing the shipped effect with itself.
    ASSERT_EQ(2u, replaceAll("xelMaterialTexel(xelTexture, vUv)", "texture(xelTexture, vUv)"));
    ASSERT_EQ(2u, replaceAll("c = xelColorFactor(c);", "c.rgb += xelTFactor.rgb; c.a *= xelTFactor.a;"));
    // The written-out factor uses xelTFactor directly, and GLSL needs the uniform declared before
    // that use.
    ASSERT_EQ(2u, replaceAll("uniform int xelTextureColorOp;\n",
                             "uniform int xelTextureColorOp;\nuniform vec4 xelTFactor;\n"));
    RefPtr<Effect> shipped = RefPtr<Effect>::Adopt(Make(source));
    RefPtr<Effect> reference = RefPtr<Effect>::Adopt(Make(written));
    ASSERT_TRUE(shipped && reference);
    std::shared_ptr<plat::GlTexture> white;
    ASSERT_EQ(plat::kGlOk,
              dev->CreateTexture(4, 4, 1, 0, plat::GlFormat::A8R8G8B8, plat::GlPool::Managed, &white));
    // An opaque white texel multiplies to no change. That makes the plain hint true for this
    // texture, so the frames with and without the sample have to agree.
    const std::vector<uint32_t> texels(16, 0xFFFFFFFFu);
    ASSERT_EQ(plat::kGlOk, white->Upload(0, texels.data(), 16));
    // Both effects get the same values, which leaves the shader text as the only difference
    // between them.
    for (Effect* fx : {shipped.Get(), reference.Get()}) {
        fx->SetTexture("xelTexture", white);
        fx->SetInt("xelTextureColorOp", 3);
        fx->SetInt("xelCullMode", plat::kGlCullNone);
        // Without a depth test the overlapping triangles are all drawn, so later ones blend over
        // earlier ones as well as over the clear colour.
        fx->SetInt("xelZEnable", 0);
        // The limits 0.2 and 0.9 lie within the 0 to 1 range of the vertex depths below.
        fx->SetFloat("xelFogStart", 0.2f);
        fx->SetFloat("xelFogEnd", 0.9f);
        fx->SetInt("xelFogColor", 0x336699);
        fx->SetVector("xelVSLightDir", plat::Vec4{0.3f, -0.5f, 0.8f, 0.0f});
    }
    // The normal sits between position and colour, as the format set in the frame helper has it; a
    // vertex takes 36 bytes.
    struct V {
        float x, y, z, nx, ny, nz;
        uint32_t argb;
        float u, v;
    };
    // Overlapping triangles of graded colours, alphas and depths.
    const V tris[9] = {
        {-1.0f, -1.0f, 0.1f, 0, 0, -1, 0xFFFF8020u, 0, 0}, {1.0f, -0.8f, 0.9f, 0, 1, 0, 0xFF20FF80u, 1, 0},
        {-0.6f, 1.0f, 0.5f, 1, 0, 0, 0xFF8020FFu, 0, 1},   {-0.9f, 0.2f, 0.0f, 0, 0, 1, 0x40FFFFFFu, 0, 0},
        {0.9f, 0.9f, 1.0f, 0, -1, 0, 0xC0102030u, 1, 1},   {0.5f, -1.0f, 0.3f, 0, 0, 0, 0x80F0E0D0u, 1, 0},
        {-0.2f, -0.9f, 0.7f, 1, 1, 0, 0xE0FF0000u, 0, 0},  {0.8f, 0.1f, 0.2f, 0, 1, 1, 0x2000FF00u, 1, 1},
        {0.0f, 0.95f, 0.6f, 1, 0, 1, 0x900000FFu, 0, 1},
    };
    // Draws one whole frame from a fresh clear, returns its pixels and passes out the program
    // used. It checks with EXPECT because an ASSERT needs a function that returns nothing. The
    // hint has to be given again for each frame, after Begin, as End drops it.
    const auto frame = [&](Effect& fx, const char* technique, const plat::Vec4& factor, bool plain,
                           unsigned* program) {
        fx.SetVector("xelTFactor", factor);
        EXPECT_EQ(plat::kGlOk, dev->BeginScene());
        dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF402010u, 1.0f, 0);
        dev->SetFvf(plat::kGlFvfXyzNormalDiffuseTex1);
        unsigned passes = 0;
        EXPECT_TRUE(fx.SetTechnique(technique));
        EXPECT_TRUE(fx.Begin(&passes, 0));
        fx.SetPlainMaterial(plain);
        // The program number is read while the pass is open, since it goes back to 0 once the
        // effect has ended.
        EXPECT_TRUE(fx.BeginPass(0));
        *program = dev->GetProgramOverride();
        EXPECT_EQ(plat::kGlOk, dev->DrawPrimitiveUp(plat::GlPrimitive::TriangleList, 3, tris, sizeof(V)));
        fx.EndPass();
        fx.End();
        std::vector<uint32_t> px;
        EXPECT_EQ(plat::kGlOk, dev->ReadBackBuffer(&px));
        dev->EndScene();
        return px;
    };
    // The first factor adds nothing and multiplies alpha by 1, so it may be left out. The second
    // adds red and green and scales alpha to 0.6, so a program that left it out would differ
    // visibly.
    const plat::Vec4 factors[] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.25f, 0.1f, 0.0f, 0.6f}};
    for (const char* technique : {"Transform", "TransformFog", "TransformLight", "TransformLightFog"})
        for (const plat::Vec4& factor : factors) {
            unsigned written = 0, sampled = 0, plain = 0;
            const std::vector<uint32_t> expected = frame(*reference, technique, factor, false, &written);
            // At least one pixel must differ from the clear colour. Otherwise frames in which
            // nothing was drawn would match each other and pass.
            EXPECT_NE(std::count(expected.begin(), expected.end(), 0xFF402010u),
                      static_cast<std::ptrdiff_t>(expected.size()))
                << technique;
            const std::vector<uint32_t> withSample = frame(*shipped, technique, factor, false, &sampled);
            const std::vector<uint32_t> without = frame(*shipped, technique, factor, true, &plain);
            // Different program numbers show that the equal frames really come from different
            // programs, and that the plain hint changed the one selected.
            EXPECT_NE(written, sampled) << technique;
            EXPECT_NE(sampled, plain) << technique << ": a program without the sample";
            // Comparing inside EXPECT_TRUE keeps a failure message to the technique and the
            // factor, without printing pixels.
            EXPECT_TRUE(expected == withSample) << technique << " factor alpha " << factor.w;
            EXPECT_TRUE(expected == without) << technique << " factor alpha " << factor.w << ", plain";
        }
}

// A linked program costs the driver much memory: techniques with the same shaders share one, each
// with its own states, with the alpha test and without it.
TEST_F(EffectTest, TechniquesWithTheSameShadersShareTheirPrograms) {
    // Adds a technique that keeps the vertex shader but has another fragment shader. It also sets
    // ZEnable, which the two techniques before it leave alone.
    const std::string source = std::string(kMaterialAlpha) + R"(shader RedFS <<END
in vec4 vColor;
void main() { xelOutput(vec4(1.0, 0.0, 0.0, vColor.a)); }
END
technique Red
pass
vertex VS
fragment RedFS
state CullMode 1
state ZEnable 0
)";
    RefPtr<Effect> fx = RefPtr<Effect>::Adopt(Make(source));
    ASSERT_TRUE(fx);
    // Opens and closes a pass without drawing and returns its program and the ZEnable in force.
    // The alpha test is set before Begin because the choice of program depends on it.
    const auto programOf = [&](const char* technique, bool alphaTest) {
        dev->SetRenderState(plat::GlRenderState::AlphaTestEnable, alphaTest ? 1 : 0);
        unsigned passes = 0;
        EXPECT_TRUE(fx->SetTechnique(technique));
        EXPECT_TRUE(fx->Begin(&passes, 0));
        EXPECT_TRUE(fx->BeginPass(0));
        const unsigned program = dev->GetProgramOverride();
        const uint32_t zEnable = dev->GetRenderState(plat::GlRenderState::ZEnable);
        fx->EndPass();
        fx->End();
        return std::pair{program, zEnable};
    };
    // A device value of 1 means that a 0 seen inside a pass must come from the technique.
    dev->SetRenderState(plat::GlRenderState::ZEnable, 1);
    // The test-free program is first made through the second technique, then found by the first.
    const auto otherPlain = programOf("Other", false);
    const auto materialPlain = programOf("Material", false);
    const auto material = programOf("Material", true);
    const auto other = programOf("Other", true);
    const auto red = programOf("Red", true);
    EXPECT_NE(0u, material.first);
    // Sharing goes by the shaders: the MaterialAlpha annotation on only one of the two techniques
    // does not split them.
    EXPECT_EQ(material.first, other.first);
    EXPECT_EQ(otherPlain.first, materialPlain.first);
    EXPECT_NE(material.first, materialPlain.first) << "with and without the alpha test differ";
    EXPECT_NE(material.first, red.first);
    // Material has no ZEnable line, so the device's 1 shows through.
    EXPECT_EQ(1u, material.second);
    EXPECT_EQ(0u, red.second) << "states stay the technique's own";
}

// The same effect file loaded under two names shares its programs with the other copy, while each
// effect draws with its own parameters; an effect whose parameters differ links its own.
TEST_F(EffectTest, EffectsFromTheSameSourceShareProgramsButNotParameters) {
    // Two separate effects from identical text, so what they have in common can only be shared
    // behind them.
    RefPtr<Effect> first = RefPtr<Effect>::Adopt(Make(kSimple));
    RefPtr<Effect> second = RefPtr<Effect>::Adopt(Make(kSimple));
    std::string renamed = kSimple;
    // The parameter and the state line that names it must be renamed together, or the source would
    // refer to an unknown parameter. 20 and 24 are the lengths of the texts replaced. The GLSL
    // does not mention the name, so only the parameter list differs.
    renamed.replace(renamed.find("param int xelZEnable"), 20, "param int xelZTest");
    renamed.replace(renamed.find("state ZEnable xelZEnable"), 24, "state ZEnable xelZTest");
    RefPtr<Effect> other = RefPtr<Effect>::Adopt(Make(renamed));
    ASSERT_TRUE(first && second && other);
    struct V {
        float x, y, z;
        uint32_t argb;
        float u, v;
    };
    // Draws one effect over the whole target and gives its program and the colour drawn.
    const auto draw = [&](Effect& fx, float blue) {
        fx.SetInt("xelCullMode", plat::kGlCullNone);
        fx.SetVector("xelTFactor", plat::Vec4{0.0f, 0.0f, blue, 1.0f});
        // A fan over four corners covers the whole target, so no clear is needed and the pixel
        // read belongs to this draw.
        const V quad[4] = {{-1, 1, 0.5f, 0xFFFF0000u, 0, 0},
                           {1, 1, 0.5f, 0xFFFF0000u, 0, 0},
                           {1, -1, 0.5f, 0xFFFF0000u, 0, 0},
                           {-1, -1, 0.5f, 0xFFFF0000u, 0, 0}};
        EXPECT_EQ(plat::kGlOk, dev->BeginScene());
        unsigned passes = 0;
        EXPECT_TRUE(fx.Begin(&passes, 0));
        EXPECT_TRUE(fx.BeginPass(0));
        const unsigned program = dev->GetProgramOverride();
        dev->SetFvf(plat::kGlFvfXyzDiffuseTex1);
        EXPECT_EQ(plat::kGlOk, dev->DrawPrimitiveUp(plat::GlPrimitive::TriangleFan, 2, quad, sizeof(V)));
        fx.EndPass();
        fx.End();
        std::vector<uint32_t> px;
        EXPECT_EQ(plat::kGlOk, dev->ReadBackBuffer(&px));
        dev->EndScene();
        // A failed read back does not stop the lambda, so an empty vector is caught here before it
        // is indexed.
        return std::pair{program, px.empty() ? 0u : px[20 * 64 + 30]};
    };
    const auto a = draw(*first, 1.0f);
    // Drawn straight after the first effect and through the same program. Plain red shows that the
    // second effect's blue of 0 was sent, not the 1 still left from the first.
    const auto b = draw(*second, 0.0f);
    const auto c = draw(*other, 1.0f);
    EXPECT_NE(0u, a.first);
    EXPECT_EQ(a.first, b.first);
    EXPECT_NE(a.first, c.first);
    EXPECT_EQ(0xFFFF00FFu, a.second);
    EXPECT_EQ(0xFFFF0000u, b.second) << "the second effect's own factor, not the first's";
    EXPECT_EQ(0xFFFF00FFu, c.second);

    // Deleted, or only waiting to stop being the one in use.
    const auto deleted = [](unsigned program) {
        // Starts as true so that a name GL no longer knows counts as deleted. A program that is
        // deleted while in use stays valid and is only flagged, which the query picks up.
        GLint flagged = GL_TRUE;
        if (glIsProgram(program))
            glGetProgramiv(program, GL_DELETE_STATUS, &flagged);
        return flagged == GL_TRUE;
    };
    const unsigned shared = a.first;
    // Drops one of the two users. The shared program must outlive it, and the draw after this
    // proves that it still works.
    first.Reset();
    EXPECT_FALSE(deleted(shared)) << "still the second effect's";
    EXPECT_EQ(0xFFFF00FFu, draw(*second, 1.0f).second);
    second.Reset();
    EXPECT_TRUE(deleted(shared)) << "deleted with its last effect";
    RefPtr<Effect> again = RefPtr<Effect>::Adopt(Make(kSimple));
    ASSERT_TRUE(again);
    // GL may give out the same program number again, so the colour is checked and not the number.
    EXPECT_EQ(0xFFFF00FFu, draw(*again, 1.0f).second) << "a later copy links afresh";
}

// Runs effects through a GraphicsDevice with files served from memory, so tests can count reads
// and change a file's content between two requests.
class EffectCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (GlTestContext::Window() == nullptr)
            GTEST_SKIP() << "no window";
        // A fatal failure inside the helper would only leave the helper; the wrapper makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(StartTestDevice(64, 48, gfx));
        auto o = std::make_unique<MemoryFileOpener>();
        // The raw pointer is taken before ownership moves to the device, because tests still add
        // files through it afterwards.
        opener = o.get();
        opener->asked = &asked;
        gfx.SetTextureFileOpener(std::move(o));
    }
    // Runs after a skipped SetUp too, and after a test that has already shut the device down, so
    // Shutdown must tolerate a device that was never started and a second call.
    void TearDown() override { gfx.Shutdown(); }
    // Counts exact matches of the path as it was asked for, with no folding of case or slashes.
    int Reads(const std::string& path) const {
        int n = 0;
        for (const auto& a : asked)
            n += a == path;
        return n;
    }

    GraphicsDevice gfx;
    // Owned by gfx once SetUp is done; not to be used after the device has let go of its opener.
    MemoryFileOpener* opener = nullptr;
    // The opener writes to this through the pointer given in SetUp.
    std::vector<std::string> asked;
};

TEST_F(EffectCacheTest, CompilesOnceAndKeepsTheFirstRegistration) {
    opener->AddData("fx\\simple.fx", kSimple);
    gfx.RegisterEffect("Simple", "fx\\simple.fx");
    // An unknown name gives an empty pointer, not an error that stops the caller.
    EXPECT_FALSE(gfx.GetEffect("Unregistered"));
    RefPtr<Effect> a = gfx.GetEffect("Simple");
    RefPtr<Effect> b = gfx.GetEffect("Simple");
    ASSERT_TRUE(a);
    EXPECT_EQ(a.Get(), b.Get());
    // One read for two requests: the second is answered from the cache with the same object.
    EXPECT_EQ(1, Reads("fx\\simple.fx"));
    // No file is ever added under this second path. The name must go on giving the effect from the
    // first registration.
    gfx.RegisterEffect("Simple", "fx\\other.fx");
    EXPECT_EQ(a.Get(), gfx.GetEffect("Simple").Get());
}

TEST_F(EffectCacheTest, FileAnnotatedTexturesAreLoadedIntoAGroup) {
    std::string src = std::string(kSimple);
    // Goes in before the first technique, among the parameters. With kSimple's own xelTexture the
    // effect then has three texture parameters, of which "bare" has no File annotation.
    src.insert(src.find("technique"),
               "param texture second\nannotate second File \"fx\\b.dds\"\nparam texture bare\n");
    opener->AddData("fx\\two.fx", src);
    opener->AddTexture("fx\\a.dds", TestDds(4, 4, 1, false));
    opener->AddTexture("fx\\b.dds", TestDds(4, 4, 1, false));
    gfx.RegisterEffect("Two", "fx\\two.fx");
    ASSERT_TRUE(gfx.GetEffect("Two"));
    // Two slots for three texture parameters: only the ones with a File annotation are loaded.
    EXPECT_EQ(2u, gfx.TextureSlotCount());
    EXPECT_FALSE(gfx.GetTexture(0).IsEmpty());
    EXPECT_FALSE(gfx.GetTexture(1).IsEmpty());
    // The test holds no reference of its own to the effect or its textures, and both caches must
    // be empty afterwards.
    gfx.Shutdown();
    EXPECT_EQ(0u, gfx.EffectCacheSize());
    EXPECT_EQ(0u, gfx.TextureSlotCount());
}

TEST_F(EffectCacheTest, FailedCompilesAreNotCachedAndAreTriedAgain) {
    opener->AddData("fx\\bad.fx", std::string("effect 1\nnonsense\n"));
    gfx.RegisterEffect("Bad", "fx\\bad.fx");
    EXPECT_FALSE(gfx.GetEffect("Bad"));
    EXPECT_FALSE(gfx.GetEffect("Bad"));
    // Each failed request reads the file again, so no failure is remembered.
    EXPECT_EQ(2, Reads("fx\\bad.fx"));
    EXPECT_EQ(0u, gfx.EffectCacheSize());
    // The same path now has valid content, and the next request succeeds without registering the
    // name again.
    opener->AddData("fx\\bad.fx", kSimple);
    EXPECT_TRUE(gfx.GetEffect("Bad"));
}

// The effects shipped with the game compile and offer what the engine asks for.
TEST_F(EffectCacheTest, ShippedEffectsCompile) {
    const char* root = std::getenv("QF_SOURCE_DIR");
    if (root == nullptr)
        GTEST_SKIP() << "QF_SOURCE_DIR not set";
    // A missing file gives an empty string, which is not a valid effect, so the test then fails at
    // the ASSERT on that effect.
    auto read = [&](const char* rel) {
        std::ifstream in(std::string(root) + "/assets/data00/text/effect/" + rel, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // The paths must match those the device asks for. The test registers no names itself, so both
    // effects have to be known to the device once SetUp is done.
    opener->AddData("data\\text\\effect\\XELShader.fx", read("XELShader.fx"));
    opener->AddData("data\\text\\effect\\XELBillboard.fx", read("XELBillboard.fx"));
    RefPtr<Effect> standard = gfx.GetEffect("XEL標準");
    ASSERT_TRUE(standard);
    for (const char* t : {"Transform", "TransformFog", "TransformLight", "TransformLightFog"})
        EXPECT_TRUE(standard->HasTechnique(t)) << t;
    plat::Matrix m;
    // A setter returns false when the parameter's type does not match, so each true confirms that
    // the shader offers the parameter in the form used here. The values themselves do not matter.
    EXPECT_TRUE(standard->SetMatrixTranspose("xelVSMatrix", m));
    EXPECT_TRUE(standard->SetMatrixTranspose("xelVSMatrixToView", m));
    EXPECT_TRUE(standard->SetMatrixTranspose("xelVSMatrixToWorld", m));
    for (const char* v : {"xelTFactor", "xelVSZDistanceVector", "xelVSLightDir", "xelLightDir",
                          "xelAmbientColor", "xelDiffuseColor"})
        EXPECT_TRUE(standard->SetVector(v, plat::Vec4{})) << v;
    for (const char* f : {"xelBreakFactor", "xelFogStart", "xelFogEnd"})
        EXPECT_TRUE(standard->SetFloat(f, 0.0f)) << f;
    for (const char* i : {"xelFogColor", "xelCullMode", "xelTextureColorOp", "xelDestBlend", "xelZEnable"})
        EXPECT_TRUE(standard->SetInt(i, 1)) << i;
    EXPECT_TRUE(standard->SetBool("xelZWriteEnable", true));
    // A null texture is accepted, so a caller can clear the parameter.
    EXPECT_TRUE(standard->SetTexture("xelTexture", nullptr));
    RefPtr<Effect> billboard = gfx.GetEffect("XELビルボード");
    ASSERT_TRUE(billboard);
    EXPECT_TRUE(billboard->HasTechnique("Billboard"));
    EXPECT_TRUE(billboard->SetInt("xelTextureColorOp", 3));
}

} // namespace
