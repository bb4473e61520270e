#pragma once
// The optional drawing form of a mesh node: faces grouped by material run in
// device buffers. The sorted system-memory mesh they are made from is let go
// once they are filled; after a device reset the node builds them again from
// its own vertices.

#include "Data/CComResult.h"
#include "Graphics/TextureRef.h"
#include "Platform/GfxMath.h"
#include "Platform/GlMesh.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace plat {
class GlBuffer;
class GlDevice;
} // namespace plat

struct MeshVertex;
struct MeshTriangle;
struct MeshMaterial;
struct RenderPassSettings;

struct MeshBufferMaterial {
    TextureRef texture;
    bool twoSided = false;
    // Every vertex drawn with the material has alpha 1.
    bool opaqueVertices = false;
};

class Effect;

// The vertices the triangles use, each distinct record once (equal in every byte: position, normal,
// colour and texture coordinate), in the order the triangles first name them; remap[i] is the new
// index of vertices[i] (unused ones: UINT32_MAX). The driver shades a shared corner once for the
// faces near each other in the index list that name it, with the same result as separate copies,
// so the picture does not change. The triangles' indices must be in range.
std::vector<MeshVertex> WeldVertices(const std::vector<MeshVertex>& vertices,
                                     const std::vector<MeshTriangle>& triangles, std::vector<uint32_t>& remap);

// A material run of a mesh's faces: the face after its last, and whether its faces may change order.
struct FaceRun {
    uint32_t end;
    bool reorder;
};

// An order of the faces (three corners each, named by their index below `vertexCount`) that keeps
// corners the driver has just shaded in use: within each run that may be reordered, a face is
// followed by the face still to come that names most of the last few corners used (the earliest on a
// tie), or else by the earliest face still to come. A quad split in two halves far apart in the list
// so has them side by side. Other runs keep their order; no face leaves its run. Returns, for each
// new place, the face that goes there.
std::vector<uint32_t> CacheFaceOrder(const std::vector<uint32_t>& corners, uint32_t vertexCount,
                                     const std::vector<FaceRun>& runs);

// Whether the box lies wholly outside the view that `m` maps to the standard effect's clip space
// (|x| and |y| up to w, z from 0 to w): every corner outside the same plane. A margin keeps rounding
// from dropping a box that touches the volume.
bool BoxOutsideView(const plat::Vec3& low, const plat::Vec3& high, const plat::Matrix& m);

// Sets the standard effect's culling, texture and colour operation for one material's draws, and
// whether they are opaque: texture and vertices, with a colour factor whose alpha is 1 or more
// (`factorOpaque`). Returns whether they are.
bool ApplyMeshMaterial(Effect* fx, const MeshBufferMaterial& m, bool factorOpaque);

class MeshBuffer {
public:
    MeshBuffer() = default;
    MeshBuffer(const MeshBuffer&) = delete;
    MeshBuffer& operator=(const MeshBuffer&) = delete;

    HRESULT Build(const std::vector<MeshVertex>& vertices, const std::vector<MeshTriangle>& triangles,
                  const std::vector<MeshMaterial>& materials);
    HRESULT InvalidateDeviceObjects();
    // With `view` (the transform to clip space), runs of faces wholly outside the view are left
    // out; the faces drawn keep their order, so the picture is the same.
    HRESULT Draw(RenderPassSettings& ctx, const plat::Matrix* view = nullptr);

    bool HasDeviceMesh() const { return deviceVertices_ != nullptr; }
    const std::vector<plat::GlAttributeRange>& AttributeTable() const { return table_; }
    const std::vector<MeshBufferMaterial>& Materials() const { return materials_; }
    // The device's vertices, each distinct record once, in the order the faces as drawn first name
    // them; null when there is no device mesh.
    const plat::GlBuffer* DeviceVertices() const { return deviceVertices_.get(); }
    uint32_t VertexCount() const { return vertexCount_; }
    plat::GlIndexFormat IndexFormat() const { return indexFormat_; }

private:
    uint32_t vertexCount_ = 0;
    plat::GlIndexFormat indexFormat_ = plat::GlIndexFormat::Index16;
    std::shared_ptr<plat::GlBuffer> deviceVertices_;
    std::shared_ptr<plat::GlBuffer> deviceIndices_;
    std::vector<plat::GlAttributeRange> table_;
    std::vector<MeshBufferMaterial> materials_;
    // Each material's faces in runs of a few dozen, in drawing order, with the box of their vertices:
    // a large mesh half in view then sends the driver half its vertices. chunkStart_[i] is the first
    // chunk of table_[i]; one more entry ends the last.
    struct Chunk {
        uint32_t faceStart = 0;
        uint32_t faceCount = 0;
        plat::Vec3 low{0.0f, 0.0f, 0.0f};
        plat::Vec3 high{0.0f, 0.0f, 0.0f};
        // The lowest and highest vertex the faces name.
        uint32_t firstVertex = 0;
        uint32_t lastVertex = 0;
    };
    std::vector<Chunk> chunks_;
    std::vector<size_t> chunkStart_;
    // The mesh's few largest flat faces (a quad of two triangles, or one triangle), by first
    // triangle, each within one chunk: told to the device before the draw that makes them, they
    // keep a far fill off the pixels they cover.
    struct CoverFace {
        // Its triangles, the first and the last.
        uint32_t first = 0;
        uint32_t last = 0;
        uint32_t count = 0;
        plat::Vec3 corners[4];
    };
    std::vector<CoverFace> coverFaces_;
    void FindCoverFaces(const std::vector<MeshVertex>& vertices, const plat::GlMesh& mesh);
    void CoverFacesOf(plat::GlDevice* device, const plat::Matrix& view, uint32_t faceStart,
                      uint32_t faceCount) const;
    // The runs of one material drawn now: first face, count and the span of vertices they name.
    struct Run {
        uint32_t faceStart;
        uint32_t faceCount;
        uint32_t firstVertex;
        uint32_t lastVertex;
    };
    std::vector<Run> runs_;
};
