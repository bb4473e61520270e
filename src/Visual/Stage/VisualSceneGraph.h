#pragma once
// A scene at an actor's node drawn through its own effect, lit by the stage view's light, with its
// skinned objects posed on the processor from the scene's bones each frame; objects whose names
// carry the optional mark are drawn only while marked objects are shown.
#include "Visual/Stage/SceneGraphVisual.h"
#include "Visual/VisualScriptLine.h"

#include <cstdint>
#include <map>
#include <vector>

struct SceneObject;

class VisualSceneGraph : public SceneGraphVisual {
public:
    // The vertex the draw reads: position, normal, packed ARGB colour, texture coordinates.
    struct Vertex {
        float x, y, z;
        float nx, ny, nz;
        std::uint32_t colour;
        float u, v;
    };

    explicit VisualSceneGraph(const VisualScriptLine& tokens);

    void SetShowMarked(bool on) { showMarked = on; }
    bool ShowsMarked() const { return showMarked; }
    bool Show() override;
    bool Hide() override;

    // Whether an object of this name is drawn now.
    bool DrawsObject(const std::string& objectName) const;
    // The object's vertices at `time`: posed by its bones when the scene has bones and the vertex
    // weights, else as stored.
    static void BuildVertices(SceneInstance& scene, int itemId, double time, std::vector<Vertex>* out);
    // Bone item id -> the bone's pose matrix under the object at `time` (the object's own id maps to
    // the identity).
    static std::map<int, plat::Matrix> BoneMatrices(SceneInstance& scene, int itemId, double time);
    // The effect's cull value for a material: counter-clockwise culling for a one-sided surface.
    static std::int32_t CullValue(bool twoSided) { return twoSided ? 1 : 3; }

protected:
    bool DrawScene() override;

private:
    bool showMarked = true;
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;
};
