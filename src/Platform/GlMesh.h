#pragma once
// A triangle mesh kept in system memory: vertices of one fixed format,
// indices and a per-face attribute id. Faces can be grouped by attribute
// (stable) into an attribute table, and the mesh copied into device buffers
// for drawing one attribute range at a time.

#include "Platform/GlTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {

class GlBuffer;
class GlDevice;

struct GlAttributeRange {
    uint32_t attribId;
    uint32_t faceStart;
    uint32_t faceCount;
    uint32_t vertexStart;
    uint32_t vertexCount;
};

class GlMesh {
public:
    // 16-bit indices up to 65,536 vertices, 32-bit beyond. The vertices start as `vertexData`
    // (vertices * stride bytes) when given, else as zeros.
    static GlResult Create(uint32_t faces, uint32_t vertices, uint32_t fvf, uint32_t stride,
                           std::unique_ptr<GlMesh>* out, const void* vertexData = nullptr);

    uint32_t GetFaceCount() const { return faces_; }
    uint32_t GetVertexCount() const { return vertices_; }
    uint32_t GetFvf() const { return fvf_; }
    uint32_t GetStride() const { return stride_; }
    GlIndexFormat GetIndexFormat() const { return format_; }

    // System memory: the pointers stay valid for the mesh's life.
    void* LockVertexBuffer() { return vertexData_.data(); }
    // Three indices per face, 16 or 32 bits wide as GetIndexFormat says.
    void* LockIndexBuffer() { return indexData_.data(); }
    uint32_t* LockAttributeBuffer() { return attributes_.data(); }
    uint32_t GetIndex(uint32_t i) const;

    // Groups faces by ascending attribute id, keeping their order within an id,
    // and rebuilds the attribute table.
    void SortByAttribute();
    const std::vector<GlAttributeRange>& GetAttributeTable() const { return table_; }

    // Device copies of the vertices and indices.
    GlResult CloneToDevice(GlDevice* device, std::shared_ptr<GlBuffer>* vertices,
                           std::shared_ptr<GlBuffer>* indices) const;

private:
    GlMesh() = default;

    uint32_t faces_ = 0;
    uint32_t vertices_ = 0;
    uint32_t fvf_ = 0;
    uint32_t stride_ = 0;
    GlIndexFormat format_ = GlIndexFormat::Index16;
    std::vector<uint8_t> vertexData_;
    std::vector<uint8_t> indexData_;
    std::vector<uint32_t> attributes_;
    std::vector<GlAttributeRange> table_;
};

} // namespace plat
