// A scene of 2,000 nodes under one camera: every frame moves each node and
// walks the tree with the pass's matrix stack, as a render pass does. Nodes
// count their content draws, which stand for the draw calls of mesh nodes.

#include "Graphics/CameraNode.h"
#include "Graphics/MatrixStack.h"
#include "Graphics/RenderPassSettings.h"
#include "Graphics/SceneNode.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kNodes = 2000;
constexpr int kFanOut = 6;

class CountingNode : public SceneNode {
public:
    explicit CountingNode(int id, long* draws) : SceneNode(NodeDesc(id)), draws_(draws) {}
    bool Render(RenderPassSettings& ctx) override {
        if (!visible_)
            return true;
        ctx.matrixStack->Push();
        ctx.matrixStack->PreMultiply(*localMatrix_);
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
            SceneNode* parent = i == 0 ? static_cast<SceneNode*>(&camera) : nodes[(i - 1) / kFanOut].get();
            nodes.back()->SetParent(parent, false);
            nodes.back()->SetPosition({static_cast<float>(i % 7) - 3.0f, static_cast<float>(i % 5) - 2.0f, 10.0f});
        }
    }
    ~Scene() {
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
            (*it)->SetParent(nullptr, false);
    }
};

void BM_SceneWalk2000(benchmark::State& state) {
    Scene scene;
    float angle = 0.0f;
    long frames = 0;
    for (auto _ : state) {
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
    state.counters["draws_per_frame"] = frames > 0 ? static_cast<double>(scene.draws) / frames : 0.0;
}
BENCHMARK(BM_SceneWalk2000)->Unit(benchmark::kMicrosecond);

// Game code reads screen positions of its nodes every frame.
void BM_ScreenPositions2000(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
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

} // namespace
