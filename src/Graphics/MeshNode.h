#pragma once
// A scene node with its own triangles, vertices and materials. Editing only
// marks the node dirty; the next draw regroups the triangles by material run.

#include "Graphics/Color.h"
#include "Graphics/MeshBuffer.h"
#include "Graphics/SceneNode.h"
#include "Graphics/TextureRef.h"

#include <cstdint>
#include <vector>

// 36 bytes: position, normal, ARGB colour, one texture coordinate.
struct MeshVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t argb;
    float u, v;
};
static_assert(sizeof(MeshVertex) == 36, "mesh vertices go to the device as they are");

struct MeshTriangle {
    int a, b, c;
    int material;
};

struct MeshMaterial {
    TextureSlot slot = -1;
    Color color;
    bool twoSided = false;
};

struct MeshGroup {
    int drawMaterial;
    int firstIndex;
    int triangleCount;
    int firstVertex;
    int vertexCount;
};

class MeshNode : public SceneNode {
public:
    static constexpr uint32_t kVertexFormat = 0x152;
    // Relative 16-bit indices reach this many vertices from a group's lowest one.
    static constexpr uint32_t kMaxGroupVertices = 65536;

    explicit MeshNode(const NodeDesc& desc = NodeDesc());
    ~MeshNode() override;

    bool DrawContent(RenderPassSettings& ctx) override;
    HRESULT QueryType(const NodeTypeId& type, void** out) override;
    bool Clear() override;
    void OnDeviceLost() override { meshBuffer_.InvalidateDeviceObjects(); }
    // The mesh buffer keeps no copy of its own to restore from, so it is built again.
    void OnDeviceReset() override;

    void Init(const NodeDesc& desc);
    void ClearGeometry();

    int AddVertex(float x, float y, float z, int rgb, float alpha, float u, float v);
    int AddVertexRecord(const MeshVertex& vertex);
    // Room for this many more vertices and triangles, so that a large mesh built one record at a
    // time is not copied as it grows.
    void ReserveGeometry(size_t vertices, size_t triangles);
    bool SetVertex(int index, float x, float y, float z, int rgb, float alpha, float u, float v);
    bool SetVertexPosition(int index, float x, float y, float z);
    bool SetVertexPositionVec(int index, const plat::Vec3& p) {
        return SetVertexPosition(index, p.x, p.y, p.z);
    }
    bool SetVertexColor(int index, int rgb, float alpha);
    int AddMaterial(const char* textureName, const Color& color, bool twoSided);
    // Takes over the slot.
    int AddMaterialWithTexture(TextureSlot slot, const Color& color, bool twoSided);
    int AddTexturedMaterial(const char* textureName);
    int AddMaterialRecord(const MeshMaterial& material);
    // Throws std::out_of_range for a bad index.
    MeshMaterial& GetMaterial(int index);
    // 0 and nothing added when an index is out of range.
    int AddTriangle(int a, int b, int c, int material);

    bool IsLit() const { return lighting_; }
    bool UsesMeshBuffer() const { return useMeshBuffer_; }
    const MeshBuffer& GetMeshBuffer() const { return meshBuffer_; }
    const std::vector<MeshGroup>& Groups() const { return groups_; }
    const std::vector<MeshBufferMaterial>& DrawMaterials() const { return drawMaterials_; }
    const std::vector<uint16_t>& Indices16() const { return indices16_; }
    // The vertices as added, in the node's own space.
    const std::vector<MeshVertex>& Vertices() const { return vertices_; }
    bool Rebuild();

private:
    bool Draw(RenderPassSettings& ctx);
    // Whether none of the vertices can reach the view volume through the clip-space transform `m`.
    bool OutsideView(const plat::Matrix& m) const;

    bool useMeshBuffer_ = false;
    bool lighting_ = false;
    std::vector<MeshTriangle> triangles_;
    std::vector<MeshMaterial> materials_;
    std::vector<MeshVertex> vertices_;
    MeshBuffer meshBuffer_;
    std::vector<MeshGroup> groups_;
    std::vector<MeshBufferMaterial> drawMaterials_;
    std::vector<int> indexList_;
    std::vector<uint16_t> indices16_;
    // The box round the vertices, made again when they change.
    plat::Vec3 boundsLow_{0.0f, 0.0f, 0.0f};
    plat::Vec3 boundsHigh_{0.0f, 0.0f, 0.0f};
    bool trianglesDirty_ = false;
    bool verticesDirty_ = false;
    bool materialsDirty_ = false;
};

// 0xRRGGBB and an alpha 0..1; the alpha byte is truncated.
Color ColorFromRgbAlpha(int rgb, float alpha);
