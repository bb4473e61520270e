#pragma once
// Up to 750 additive quads falling in a cylinder round a node of a stage scene, on a camera of
// the visual's own that copies that scene camera's view every frame. Spare quads collapse to a
// point, so the mesh is built once. A command lifts the band they start from slowly upward.
#include "Visual/OwnedCamera.h"
#include "Visual/Visual.h"
#include "Visual/VisualScriptLine.h"

#include <cstdint>
#include <vector>

class MeshNode;
class SceneNode;

class VisualParticles : public Visual {
public:
    static constexpr int kQuads = 750;
    static constexpr int kVertices = kQuads * 4;
    static constexpr int kSpawnsPerFrame = 4;
    static constexpr float kFadeLine = -3.0f;
    static constexpr float kAlphaStep = 0.1f;
    static constexpr float kRise = 0.13f;

    struct Particle {
        float alpha = 0.0f;
        float angle = 0.0f;
        float radius = 0.0f;
        float height = 0.0f;
        float speed = 0.0f;
        float size = 0.0f;
        float halfWidth = 0.0f;
    };

    // The tokens are not read. Without the scene camera's anchor node there is no mesh: the
    // particles still move, and nothing is drawn.
    explicit VisualParticles(const VisualScriptLine& tokens);

    bool Update() override;
    bool Draw() override;
    // Off, no particles, the band back at 0 and not rising, every quad collapsed.
    void Reset() override;
    // After the base keywords: show (on), stop (off, frozen), raise the band.
    bool Command(const VisualCommand& command) override;

    // The quad mesh; null without the anchor.
    MeshNode* Mesh() const;
    CameraNode* OwnCamera() const { return camera_.Get(); }

    bool on = false;
    float baseHeight = 0.0f;
    float riseRate = 0.0f;
    std::vector<Particle> particles;

private:
    void BuildMesh(SceneNode& anchor);
    void CollapseFrom(MeshNode* mesh, int quad);
    void Spawn();

    OwnedCamera camera_;
    std::int32_t meshId_ = -1;
};
