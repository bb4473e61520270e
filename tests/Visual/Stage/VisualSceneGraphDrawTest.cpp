// The scene visuals drawn on the real device: a one-triangle scene at an anchor node in front of
// the stage view's camera shows where the anchor is, through the lit visual's own effect and
// through the flat twin, and not at all while hidden.
#include "Visual/Stage/VisualSceneGraph.h"
#include "Visual/Stage/VisualSceneGraphFlat.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneInstance.h"
#include "Graphics/SceneNode.h"
#include "Platform/GlDevice.h"
#include "Support/GraphicsTestFiles.h"
#include "Support/SceneTestDevice.h"
#include "Support/WorldDrawTest.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualWorld.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A white triangle of half a unit round the item's origin, facing the camera.
SceneInstance* TriangleScene() {
    SceneInstance* scene = SceneInstance::Create();
    scene->Items()[0].kind = SceneItemKind::SceneRoot;
    scene->Items()[0].children = {1};
    scene->Items()[1].kind = SceneItemKind::Object;
    scene->Items()[1].parent = 0;
    scene->Items()[1].name = "Triangle";
    SceneObject& object = scene->Objects()[1];
    object.empty = false;
    const float corners[3][2] = {{-0.5f, -0.4f}, {0.0f, 0.5f}, {0.5f, -0.4f}};
    for (const auto& c : corners) {
        SceneVertex v;
        v.x = c[0];
        v.y = c[1];
        v.attributes.emplace_back();
        VertexAttributes& a = v.attributes.front();
        a.normal[2] = -1.0f;
        for (float& channel : a.color)
            channel = 1.0f;
        object.triangles.vertices.push_back(v);
    }
    SceneMaterial& material = object.triangles.materials[0];
    material.indices = {0, 1, 2};
    material.twoSided = true;
    return scene;
}

// The visual with the hand-made scene in place of its file's.
template <class Base> class OnTriangle : public Base {
public:
    OnTriangle() : Base(VisualScriptLine{"t", "t"}) {
        if (this->scene != nullptr)
            this->scene->Release();
        this->scene = TriangleScene();
        this->loaded = true;
    }
};

class SceneGraphDrawTest : public WorldDrawTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenWorld("anchor"));
        if (IsSkipped())
            return;
        device.opener->AddData(Txt(txt::GraphEffectFile), ShippedEffectSource("XELGraph.fx"));
        anchor = node;
    }
    std::int32_t anchor = -1;
};

TEST_F(SceneGraphDrawTest, TheLitSceneShowsAtItsAnchorThroughItsEffect) {
    OnTriangle<VisualSceneGraph> graph;
    graph.SetAnchorNode(anchor);
    graph.SetOpacity(1.0f);
    EXPECT_EQ(Draw(graph, 200, 240), 0u);
    graph.Show();
    EXPECT_NE(Draw(graph, 200, 240), 0u);
    EXPECT_EQ(Draw(graph, 450, 240), 0u);
    // Moved with its anchor.
    gGraphicsDevice.GetNode(anchor)->SetScreenXY(450.0f, 240.0f);
    EXPECT_EQ(Draw(graph, 200, 240), 0u);
    EXPECT_NE(Draw(graph, 450, 240), 0u);
}

TEST_F(SceneGraphDrawTest, TheFlatTwinFadesWithItsOpacity) {
    OnTriangle<VisualSceneGraphFlat> flat;
    flat.SetAnchorNode(anchor);
    flat.Show();
    flat.SetOpacity(1.0f);
    const std::uint32_t solid = Draw(flat, 200, 240);
    EXPECT_EQ(solid, 0xFFFFFFu);
    flat.SetOpacity(0.0f);
    EXPECT_EQ(Draw(flat, 200, 240), 0u);
}

} // namespace
