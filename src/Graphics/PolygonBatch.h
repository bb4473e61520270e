#pragma once
// Textured or untextured 2-D polygons of one render layer (indexed lists,
// fans, strips) drawn in order through vertex and index rings that all the
// layers' batches share: they draw one after another, never at once, so one
// ring serves them all. The device tells every registered batch about loss
// and reset.

#include "Graphics/BatchVertex.h"
#include "Graphics/RefCounted.h"
#include "Graphics/TextureRef.h"
#include "Platform/GlTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {
class GlBuffer;
}

class PolygonBatch : public RefCounted {
public:
    static constexpr int kRingVertices = 12288;
    static constexpr int kRingIndices = 12288;
    // The most vertices one command may index with 16-bit indices.
    static constexpr int kMaxIndexedVertices = 65536;

    struct Command {
        TextureSlot slot;
        plat::GlPrimitive type;
        int firstIndex;
        int primitiveCount;
        int firstVertex;
        int vertexCount;
    };

    // A new batch holding one reference.
    static PolygonBatch* Create();

    virtual int32_t OnDeviceLost();
    virtual int32_t OnDeviceReset();
    // Indices count from the command's own first vertex and must address
    // one of its vertices.
    virtual int32_t AddTriangles(const TexturedVertex* vertices, const uint32_t* indices, int vertexCount,
                                 int indexCount, int triangleCount, TextureSlot slot);
    virtual int32_t AddTriangleFan(const TexturedVertex* vertices, int triangleCount, TextureSlot slot);
    virtual int32_t AddTriangleStrip(const TexturedVertex* vertices, int triangleCount, TextureSlot slot);
    virtual int32_t Draw();
    virtual int32_t Clear();

    int32_t AddPrimitives(plat::GlPrimitive type, int primitiveCount, const TexturedVertex* vertices,
                          const uint32_t* indices, int vertexCount, int indexCount, TextureSlot slot);

    const std::vector<Command>& Commands() const { return commands_; }
    const std::vector<TexturedVertex>& Vertices() const { return vertices_; }
    const std::vector<uint16_t>& Indices() const { return indices_; }
    int VertexCursor() const;
    int IndexCursor() const;
    bool HasBuffers() const;
    // Whether the two batches draw through the same rings.
    bool SharesRingsWith(const PolygonBatch& other) const { return ring_ != nullptr && ring_ == other.ring_; }

protected:
    PolygonBatch() = default;
    ~PolygonBatch() override;

private:
    struct Rings;

    void* LockVertices(int n);
    void* LockIndices(int n);

    std::shared_ptr<Rings> ring_;
    std::vector<TexturedVertex> vertices_;
    std::vector<uint16_t> indices_;
    std::vector<Command> commands_;
};
