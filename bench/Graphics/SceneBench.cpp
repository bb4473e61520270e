// A scene of 2,000 nodes under one camera: every frame moves each node and
// walks the tree with the pass's matrix stack, as a render pass does. Nodes
// count their content draws, which stand for the draw calls of mesh nodes.

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MatrixStack.h"
#include "Graphics/MeshNode.h"
#include "Graphics/RenderPassSettings.h"
#include "Graphics/SceneNode.h"
#include "Platform/GlDevice.h"
#include "Support/GlTestContext.h"
#include "Support/GraphicsTestFiles.h"
#include "Support/SceneTestDevice.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// Times the per-frame work of a scene tree on its own and with real drawing. Scene hangs counting
// nodes under a camera; one benchmark turns and walks them with a matrix stack, another asks each
// for its screen position. The last builds the same tree shape from mesh nodes and has the camera
// render it on the global graphics device. In both trees nodes are taken off their parents,
// children first, before they are destroyed.
constexpr int kNodes = 2000;
// Node i hangs under node (i - 1) / 6 and node 0 under the camera. For 2,000 nodes that makes a
// tree six levels deep.
constexpr int kFanOut = 6;

// Stands in for a mesh node: it does the matrix work of a render pass but only adds to a counter
// where a mesh would draw. The counter belongs to the caller and must outlive the node.
class CountingNode : public SceneNode {
public:
    explicit CountingNode(int id, long* draws) : SceneNode(NodeDesc(id)), draws_(draws) {}
    bool Render(RenderPassSettings& ctx) override {
        // Returns before the children are reached, so a hidden node hides its whole subtree.
        if (!visible_)
            return true;
        // Push and Pop must stay paired around the children: they build on this node's matrix, and
        // the next sibling needs the parent's back.
        ctx.matrixStack->Push();
        ctx.matrixStack->PreMultiply(*localMatrix_);
        // Overwritten by each node before it draws, so the values need no restoring after the
        // children.
        ctx.colorFactor = colorFactor_;
        ctx.breakFactor = breakFactor_;
        DrawContent(ctx);
        for (SceneNode* child : children_)
            child->Render(ctx);
        ctx.matrixStack->Pop();
        return true;
    }
    bool DrawContent(RenderPassSettings& ctx) override {
        // Reads the matrix a mesh would hand to its effect.
        benchmark::DoNotOptimize(ctx.matrixStack->Get()->m[3][2]);
        // Two passes over 2,000 visible nodes add 4,000 a frame.
        ++*draws_;
        return true;
    }

private:
    long* draws_;
};

struct Scene {
    CameraNode camera{640, 480, 0};
    std::vector<std::unique_ptr<CountingNode>> nodes;
    long draws = 0;
    Scene() {
        nodes.reserve(kNodes);
        for (int i = 0; i < kNodes; ++i) {
            nodes.push_back(std::make_unique<CountingNode>(i, &draws));
            // The parent always has a lower index, so it already exists: node 13 goes under node
            // 2.
            SceneNode* parent = i == 0 ? static_cast<SceneNode*>(&camera) : nodes[(i - 1) / kFanOut].get();
            nodes.back()->SetParent(parent, false);
            nodes.back()->SetPosition(
                {static_cast<float>(i % 7) - 3.0f, static_cast<float>(i % 5) - 2.0f, 10.0f});
        }
    }
    ~Scene() {
        // Children have higher indices than their parents, so going backwards detaches each node
        // while its parent is still alive. The camera is declared before the nodes and so is
        // destroyed after them.
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
            (*it)->SetParent(nullptr, false);
    }
};

void BM_SceneWalk2000(benchmark::State& state) {
    Scene scene;
    float angle = 0.0f;
    long frames = 0;
    for (auto _ : state) {
        // Grows every frame, so no frame repeats the rotations of the one before.
        angle += 0.01f;
        for (auto& n : scene.nodes)
            n->SetRotationAngles(angle, angle * 0.5f, 0.0f);
        MatrixStack stack;
        RenderPassSettings ctx;
        ctx.matrixStack = &stack;
        // Two passes, lit and unlit, as the camera draws them.
        for (int pass = 0; pass < 2; ++pass)
            for (SceneNode* child : scene.camera.GetChildren())
                child->Render(ctx);
        ++frames;
    }
    state.counters["nodes"] = kNodes;
    // `draws` adds up over the whole run, so it is divided by the frames counted in the loop, with
    // a guard for a run without any.
    state.counters["draws_per_frame"] = frames > 0 ? static_cast<double>(scene.draws) / frames : 0.0;
}
BENCHMARK(BM_SceneWalk2000)->Unit(benchmark::kMicrosecond);

// Game code reads screen positions of its nodes every frame.
void BM_ScreenPositions2000(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        // The nodes do not move between iterations here. The sum gives every result a use, so the
        // compiler cannot drop the calls.
        float sum = 0.0f;
        for (auto& n : scene.nodes) {
            float x = 0.0f, y = 0.0f;
            n->GetScreenPosition(&x, &y, nullptr);
            sum += x + y;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ScreenPositions2000)->Unit(benchmark::kMicrosecond);

// The same tree of mesh nodes (one quad each, half lit, half unlit) drawn by
// the camera through the shipped standard effect on an offscreen device.
void BM_SceneDrawMeshes2000(benchmark::State& state) {
    const std::string fx = ShippedEffectSource("XELShader.fx");
    if (fx.empty() || GlTestContext::Window() == nullptr) {
        state.SkipWithError("no standard effect source or no OpenGL window");
        return;
    }
    gGraphicsDevice.Init(640, 480);
    DisplaySettings settings;
    settings.window = GlTestContext::Window();
    settings.width = 640;
    settings.height = 480;
    if (!gGraphicsDevice.CreateDevice(settings)) {
        state.SkipWithError("no device");
        return;
    }
    // Serves the effect source and a 4 by 4 white image from memory under the names the game's
    // text table gives them. It is handed to the device before any node is made.
    auto opener = std::make_unique<MemoryFileOpener>();
    opener->AddData(Txt(txt::EffectStandardFile), fx);
    opener->AddTexture(Txt(txt::NullImageFile), TestDds(4, 4, 1, false, 0xFFFFFFFFu));
    gGraphicsDevice.SetTextureFileOpener(std::move(opener));
    {
        // The camera and nodes live in a block of their own so that they are gone before Shutdown.
        CameraNode camera(640, 480, 0);
        std::vector<std::unique_ptr<MeshNode>> nodes;
        for (int i = 0; i < kNodes; ++i) {
            NodeDesc d(i);
            d.lighting = (i % 2) == 0;
            auto n = std::make_unique<MeshNode>(d);
            const int m = n->AddMaterialWithTexture(-1, Color(1, 1, 1, 1), true);
            // The corners of a 0.2 by 0.2 square. The two triangles share the diagonal from a to c
            // and use one material.
            const int a = n->AddVertex(-0.1f, -0.1f, 0.0f, 0xFF8040, 1.0f, 0.0f, 0.0f);
            const int b = n->AddVertex(-0.1f, 0.1f, 0.0f, 0xFF8040, 1.0f, 0.0f, 1.0f);
            const int c = n->AddVertex(0.1f, 0.1f, 0.0f, 0xFF8040, 1.0f, 1.0f, 1.0f);
            const int e = n->AddVertex(0.1f, -0.1f, 0.0f, 0xFF8040, 1.0f, 1.0f, 0.0f);
            n->AddTriangle(a, b, c, m);
            n->AddTriangle(a, c, e, m);
            SceneNode* parent = i == 0 ? static_cast<SceneNode*>(&camera) : nodes[(i - 1) / kFanOut].get();
            n->SetParent(parent, false);
            // Only the first node is set 10 away; the others add 0.01 to their parent's depth, so
            // even the sixth level stays near 10.05.
            n->SetPosition({static_cast<float>(i % 7) * 0.1f - 0.3f, static_cast<float>(i % 5) * 0.1f - 0.2f,
                            i == 0 ? 10.0f : 0.01f});
            // The vector may move its pointers as it grows, but the nodes stay where they are, so
            // the parent pointers remain valid.
            nodes.push_back(std::move(n));
        }
        plat::GlDevice* dev = gGraphicsDevice.GetDevice();
        for (auto _ : state) {
            dev->BeginScene();
            dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF000000u, 1.0f, 0);
            camera.RenderScene(nullptr);
            dev->EndScene();
        }
        // Each group of a node is one draw in the node's own pass (one effect pass).
        size_t groups = 0;
        for (const auto& n : nodes)
            groups += n->Groups().size();
        state.counters["draw_calls_per_frame"] = static_cast<double>(groups);
        // Detached from the last to the first, for the same reason as in Scene's destructor.
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
            (*it)->SetParent(nullptr, false);
    }
    gGraphicsDevice.Shutdown();
}
BENCHMARK(BM_SceneDrawMeshes2000)->Unit(benchmark::kMicrosecond);

} // namespace
