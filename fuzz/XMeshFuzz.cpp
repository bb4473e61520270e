// Arbitrary bytes as a text ".x" mesh file: parsed, and when accepted turned
// into a mesh whose indices must all name vertices.
#include "Platform/GlMeshFormat.h"
#include "Platform/XMeshReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::XMeshData mesh;
    std::string error;
    if (!plat::XMeshReader::Read(data, size, &mesh, &error)) {
        if (error.empty())
            std::abort(); // every failure has a reason
        return 0;
    }
    if (mesh.indices.size() != 3 * mesh.attributes.size())
        std::abort();
    for (uint32_t i : mesh.indices)
        if (i >= mesh.positions.size())
            std::abort();
    for (uint32_t a : mesh.attributes)
        if (!mesh.materials.empty() && a >= mesh.materials.size())
            std::abort();
    std::unique_ptr<plat::GlMesh> m;
    if (plat::GlFailed(plat::XMeshReader::CreateMesh(mesh, &m)))
        std::abort();
    std::unique_ptr<plat::GlMesh> copy;
    plat::GlCloneMeshFvf(m.get(), plat::kGlFvfXyzNormalDiffuseTex1, &copy);
    return 0;
}
