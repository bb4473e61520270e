#pragma once
// The stage visual that draws a marker at the scene node of every object registered with it
// while it is faded in, and dims the stage's and the player model's light toward red as it fades
// in. Stage scripts create one under MarkerVisualName; game objects find it by that name.
#include "Platform/GfxMath.h"
#include "Visual/Visual.h"
#include "Visual/VisualScriptLine.h"

#include <cstdint>
#include <map>
#include <vector>

struct NodeMarker {
    plat::Matrix placement = plat::mat_identity();
    float value = 1.0f;
    // Frames; the effect reads phase / 35.
    float phase = 0.0f;
};

class VisualNodeMarkers : public Visual {
public:
    static constexpr std::int32_t kFadeFrames = 290;

    VisualNodeMarkers();
    explicit VisualNodeMarkers(const VisualScriptLine& tokens);

    bool Update() override;
    bool Draw() override;
    // Off, no markers.
    void Reset() override;
    bool OnDeviceReset() override;
    bool OnDeviceLost() override;
    bool Command(const VisualCommand& command) override;

    // Adds the node's marker, or replaces the one it has, with that placement relative to the node;
    // every call draws one start phase from the effects generator.
    virtual void AddMarker(std::int32_t node, const plat::Matrix* placement, float size);
    // Nothing when the node has no marker.
    virtual void RemoveMarker(std::int32_t node);

    // 0 off, 1 fading in, 2 shown, 3 fading out.
    std::int32_t fadeState = 0;
    std::int32_t stateFrames = 0;
    float fade = 0.0f;
    std::map<std::int32_t, NodeMarker> markers;
    plat::Vec3 lightDirection{0.0f, 1.0f, 0.0f};

    // The marker mesh as the draw reads it: position, normal, texture coordinates.
    struct Vertex {
        float x, y, z;
        float nx, ny, nz;
        float u, v;
    };
    // Empty while no mesh is loaded.
    std::vector<Vertex> meshVertices;
    std::vector<std::uint32_t> meshIndices;

private:
    void SetLights();
};
