#pragma once
// The meshes of one object item of a scene instance: point, line and
// triangle parts, each a vertex list with one material and index list per
// surface. Vertices carry their optional attributes and their bone weights;
// the visuals that draw scene files build their own buffers from these.

#include <map>
#include <string>
#include <vector>

struct SkinWeight {
    int bone = 0;
    float weight = 0.0f;
};

struct VertexAttributes {
    float color[4] = {0, 0, 0, 0};
    bool hasColor = false;
    float color2[4] = {0, 0, 0, 0};
    bool hasColor2 = false;
    float normal[3] = {0, 0, 0};
    bool hasNormal = false;
    float uv[2] = {0, 0};
    bool hasUv = false;
    float uv2[2] = {0, 0};
    bool hasUv2 = false;
};

// A strict weak ordering: the first field, in record order, that only one
// side has or whose values differ decides; absent is less. Colours compare as
// packed ARGB words, other values exactly (-0 equals +0, NaNs sort last).
bool operator<(const VertexAttributes& a, const VertexAttributes& b);

struct SceneVertex {
    float x = 0, y = 0, z = 0;
    std::vector<VertexAttributes> attributes;
    // Ascending bone id, one per bone at most.
    std::vector<SkinWeight> weights;
};

// A strict weak ordering over every field: exact position, then the
// attribute sets, then the weights; equivalent vertices are equal in all.
bool operator<(const SceneVertex& a, const SceneVertex& b);

struct SceneMaterial {
    std::string surfaceName;
    std::vector<std::string> textureNames;
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    bool twoSided = true;
    // Into the part's vertex list, one per primitive corner.
    std::vector<int> indices;
    int firstVertex = 0;
    int vertexCount = 0;
};

struct SceneMeshPart {
    // By ascending surface index.
    std::map<int, SceneMaterial> materials;
    std::vector<SceneVertex> vertices;
};

struct SceneObject {
    SceneMeshPart points;
    SceneMeshPart lines;
    SceneMeshPart triangles;
    // Bones owned by this object, ascending item id.
    std::vector<int> boneIds;
    std::string fileName;
    // Null objects and objects without polygons.
    bool empty = true;
};

// Packs a colour the way vertex colours reach the device: 0xAARRGGBB, each
// channel 255 at or above 1, 0 at or below 0, else c * 255 + 0.5 truncated.
unsigned int PackSceneColor(const float* rgba);
