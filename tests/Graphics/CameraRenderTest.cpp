/*
 * Checks which passes CameraNode::RenderScene runs and with what settings, without looking at
 * pixels. The standard effect is replaced by a small one held in memory, and a RecordingNode below
 * the camera notes the technique, lighting flag and two effect parameters each time it is drawn.
 * The tests vary RenderPassSettings, then compare the recorded list and the effect's parameters
 * after the render.
 */
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/RenderPassSettings.h"
#include "Support/GlTestContext.h"
#include "Support/GraphicsTestFiles.h"
#include "Support/SceneTestDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// All techniques share the same shaders and state, so they differ only in name and in the optional
// Override annotation, which names the technique to be replaced.
std::string Technique(const char* name, const char* overrideValue = nullptr) {
    std::string s = std::string("technique ") + name + "\n";
    if (overrideValue != nullptr)
        s += std::string("annotate ") + name + " Override \"" + overrideValue + "\"\n";
    return s + "pass\nvertex VS\nfragment FS\nstate ZEnable xelZEnable\n";
}

std::string PassEffect() {
    // The defaults matter to the tests: destination blend 6 and depth test 1 are the values
    // expected back after a render with other settings.
    std::string s = R"(effect 1
param float4x4 xelVSMatrix
param float4 xelLightDir = 0 0 1 0
param float4 xelAmbientColor = 0 0 0 0
param float4 xelDiffuseColor = 0 0 0 0
param float xelFogStart = 0
param float xelFogEnd = 1
param int xelFogColor = 0
param int xelDestBlend = 6
param int xelZEnable = 1
param bool xelZWriteEnable = true
shader VS <<END
uniform mat4 xelVSMatrix;
out vec4 vColor;
void main() { gl_Position = xelToClip(xelVSMatrix * vec4(aPos.xyz, 1.0)); vColor = aColor; }
END
shader FS <<END
in vec4 vColor;
void main() { xelOutput(vColor); }
END
)";
    // Special stands in for TransformFog; Plain has no annotation.
    s += Technique("Transform") + Technique("TransformFog") + Technique("TransformLight") +
         Technique("TransformLightFog") + Technique("Special", "TransformFog") + Technique("Plain");
    return s;
}

struct Seen {
    std::string technique;
    bool lighting;
    int destBlend;
    int zEnable;
};

// Records what the pass context says while the node draws.
class RecordingNode : public SceneNode {
public:
    bool DrawContent(RenderPassSettings& ctx) override {
        // Values are copied while drawing, because the camera puts the parameters back after the
        // passes.
        Seen s{ctx.effect->GetTechnique(), ctx.lighting, 0, 0};
        ctx.effect->GetInt("xelDestBlend", &s.destBlend);
        ctx.effect->GetInt("xelZEnable", &s.zEnable);
        seen.push_back(s);
        return true;
    }
    std::vector<Seen> seen;
};

class CameraRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (GlTestContext::Window() == nullptr)
            GTEST_SKIP() << "no window";
        ASSERT_NO_FATAL_FAILURE(StartTestDevice(64, 48));
        auto o = std::make_unique<MemoryFileOpener>();
        // Registered under the standard effect's file name, and before GetEffect asks for it, so
        // that the camera's passes use this text.
        o->AddData(Txt(txt::EffectStandardFile), PassEffect());
        gGraphicsDevice.SetTextureFileOpener(std::move(o));
        effect = gGraphicsDevice.GetEffect(Txt(txt::EffectStandardName));
        ASSERT_TRUE(effect);
        node.SetParent(&camera, false);
    }
    void TearDown() override {
        // Detaches the node and drops the effect reference before the device shuts down.
        node.SetParent(nullptr, false);
        effect.Reset();
        gGraphicsDevice.Shutdown();
    }
    std::vector<std::string> Techniques() const {
        std::vector<std::string> t;
        // The suffix lets one string show both the technique and the lighting flag.
        for (const Seen& s : node.seen)
            t.push_back(s.technique + (s.lighting ? "+lit" : ""));
        return t;
    }

    RefPtr<Effect> effect;
    CameraNode camera{64, 48, 0};
    RecordingNode node;
};

TEST_F(CameraRenderTest, DrawsALitThenAnUnlitPass) {
    ASSERT_TRUE(camera.RenderScene(nullptr));
    EXPECT_EQ(Techniques(), (std::vector<std::string>{"TransformLight+lit", "Transform"}));
    plat::Vec4 dir;
    ASSERT_TRUE(effect->GetVector("xelLightDir", &dir));
    // The effect declares y as 0, so this value can only have been set during the render, and it
    // is still there afterwards.
    EXPECT_NEAR(dir.y, -0.81649655f, 1e-6f);
}

TEST_F(CameraRenderTest, SettingsChangeStatesForThePassesAndRestoreThem) {
    RenderPassSettings s;
    s.destBlendMode = 1;
    s.zTest = false;
    s.fog = true;
    s.fogEnd = 50.0f;
    ASSERT_TRUE(camera.RenderScene(&s));
    EXPECT_EQ(Techniques(), (std::vector<std::string>{"TransformLightFog+lit", "TransformFog"}));
    ASSERT_EQ(node.seen.size(), 2u);
    // Mode 1 in the settings arrives as 2 in the effect, so the two number ranges must not be
    // mixed up.
    EXPECT_EQ(node.seen[0].destBlend, 2);
    EXPECT_EQ(node.seen[0].zEnable, 0);
    int v = 0;
    // Both parameters are back at the effect's defaults once the render is over.
    effect->GetInt("xelDestBlend", &v);
    EXPECT_EQ(v, 6);
    effect->GetInt("xelZEnable", &v);
    EXPECT_EQ(v, 1);
}

TEST_F(CameraRenderTest, OverrideTechniqueReplacesExactlyOnePass) {
    struct Case {
        const char* technique;
        bool fog;
        std::vector<std::string> expected;
    };
    // With fog the passes are TransformLightFog and TransformFog. Special replaces the second, and
    // the first isn't drawn at all. Without fog neither pass bears the annotated name, so nothing
    // is drawn.
    const Case cases[] = {
        {"Special", true, {"Special"}},
        {"Special", false, {}},
        // A technique without the annotation overrides nothing.
        {"Plain", false, {"TransformLight+lit", "Transform"}},
    };
    for (const Case& c : cases) {
        // The node keeps recording across renders, so each case needs an empty list.
        node.seen.clear();
        RenderPassSettings s;
        s.techniqueName = c.technique;
        s.fog = c.fog;
        ASSERT_TRUE(camera.RenderScene(&s));
        EXPECT_EQ(Techniques(), c.expected) << c.technique << " fog " << c.fog;
    }
}

TEST_F(CameraRenderTest, InvisibleCameraDrawsNothingOfItsTree) {
    camera.SetVisible(false);
    // An invisible camera is not a failure: the render still returns true.
    ASSERT_TRUE(camera.RenderScene(nullptr));
    EXPECT_TRUE(node.seen.empty());
}

TEST_F(CameraRenderTest, BillboardsWaitOutAnOverrideRender) {
    camera.AddViewBillboard("Glow", TextureRegion(), {0.0f, 0.0f, 5.0f}, 1.0f, 1.0f, 0.0f, Color(1, 1, 1, 1));
    camera.AddViewBillboard("Add", TextureRegion(), {0.0f, 0.0f, 5.0f}, 1.0f, 1.0f, 0.0f, Color(1, 1, 1, 1));
    ASSERT_EQ(camera.BillboardGroups().size(), 2u);
    // Groups are ordered by technique name, not by when they were added.
    EXPECT_EQ(camera.BillboardGroups().begin()->first, "Add");
    RenderPassSettings s;
    s.techniqueName = "Special";
    // This render must leave both groups for the ordinary one that follows.
    ASSERT_TRUE(camera.RenderScene(&s));
    EXPECT_EQ(camera.BillboardGroups().size(), 2u);
    camera.SetVisible(false);
    // An ordinary render empties the groups even while the camera is invisible; otherwise they
    // would pile up from frame to frame.
    ASSERT_TRUE(camera.RenderScene(nullptr));
    EXPECT_TRUE(camera.BillboardGroups().empty());
}

} // namespace
