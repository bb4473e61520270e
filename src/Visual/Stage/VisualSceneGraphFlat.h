#pragma once
// The flat twin of the scene at an actor's node: no effect, no skinning, no marked objects; drawn
// over whatever is there without the depth test, every vertex's alpha the opacity and the anchor's
// colour factor added to its colour.
#include "Visual/Stage/SceneGraphVisual.h"
#include "Visual/VisualScriptLine.h"

#include <cstdint>
#include <vector>

class VisualSceneGraphFlat : public SceneGraphVisual {
public:
    struct Vertex {
        float x, y, z;
        float nx, ny, nz;
        std::uint32_t colour;
        float u, v;
    };

    explicit VisualSceneGraphFlat(const VisualScriptLine& tokens);

    // A stored vertex colour with its alpha the opacity and the anchor colour added, packed.
    static std::uint32_t VertexColour(const float* rgba, float opacity, const Color& anchorColour);

protected:
    bool DrawScene() override;

private:
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;
};
