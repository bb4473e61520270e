#pragma once
// The optional drawing form of a mesh node: a system-memory mesh with faces
// grouped by material run, copied to the device for drawing and re-copied
// after a device reset.

#include "Data/CComResult.h"
#include "Graphics/TextureRef.h"
#include "Platform/GlMesh.h"

#include <memory>
#include <vector>

namespace plat {
class GlBuffer;
}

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

// Sets the standard effect's culling, texture and colour operation for one material's draws, and
// whether they are opaque: texture and vertices, with a colour factor whose alpha is 1 or more
// (`factorOpaque`).
void ApplyMeshMaterial(Effect* fx, const MeshBufferMaterial& m, bool factorOpaque);

class MeshBuffer {
public:
    MeshBuffer() = default;
    MeshBuffer(const MeshBuffer&) = delete;
    MeshBuffer& operator=(const MeshBuffer&) = delete;

    HRESULT Build(const std::vector<MeshVertex>& vertices, const std::vector<MeshTriangle>& triangles,
                  const std::vector<MeshMaterial>& materials);
    HRESULT RestoreDeviceObjects() { return CloneForDevice(); }
    HRESULT InvalidateDeviceObjects();
    HRESULT Draw(RenderPassSettings& ctx);
    HRESULT CloneForDevice();

    bool HasDeviceMesh() const { return deviceVertices_ != nullptr; }
    const std::vector<plat::GlAttributeRange>& AttributeTable() const { return table_; }
    const std::vector<MeshBufferMaterial>& Materials() const { return materials_; }
    const plat::GlMesh* Master() const { return master_.get(); }

private:
    std::unique_ptr<plat::GlMesh> master_;
    std::shared_ptr<plat::GlBuffer> deviceVertices_;
    std::shared_ptr<plat::GlBuffer> deviceIndices_;
    std::vector<plat::GlAttributeRange> table_;
    std::vector<MeshBufferMaterial> materials_;
};
