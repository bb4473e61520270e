/*
 * Translates a vertex format word into byte offsets and uses them to move vertices from one layout
 * to another. GlCloneMeshFvf works out both layouts first, lets GlMesh::Create allocate the new
 * mesh, then copies each vertex part by part, while indices and attributes go over as whole
 * blocks. GlSetMeshFace stands apart and writes into locked index memory.
 */
#include "Platform/GlMeshFormat.h"

#include <cstring>

namespace plat {

// Each part present takes the next free offset: position, normal and texture coordinates give
// normal 12, texCoord 24 and stride 32. `out` is written only on success.
bool GlMeshVertexLayout(uint32_t fvf, GlVertexLayout* out) {
    constexpr uint32_t known = kGlFvfXyz | kGlFvfNormal | kGlFvfDiffuse | kGlFvfTex1;
    if (out == nullptr || (fvf & kGlFvfXyz) == 0 || (fvf & ~known) != 0)
        return false;
    GlVertexLayout l;
    uint32_t offset = 12;
    if ((fvf & kGlFvfNormal) != 0) {
        l.normal = static_cast<int>(offset);
        offset += 12;
    }
    if ((fvf & kGlFvfDiffuse) != 0) {
        l.diffuse = static_cast<int>(offset);
        offset += 4;
    }
    if ((fvf & kGlFvfTex1) != 0) {
        l.texCoord = static_cast<int>(offset);
        offset += 8;
    }
    l.stride = offset;
    *out = l;
    return true;
}

// `face` must be below the mesh's face count, since the offset is taken from it directly.
void GlSetMeshFace(GlMesh* mesh, uint32_t face, uint32_t a, uint32_t b, uint32_t c) {
    const uint32_t v[3] = {a, b, c};
    if (mesh->GetIndexFormat() == GlIndexFormat::Index32) {
        std::memcpy(static_cast<uint8_t*>(mesh->LockIndexBuffer()) + 12 * static_cast<size_t>(face), v, 12);
        return;
    }
    // Narrowing loses nothing for valid indices: a 16-bit mesh has at most 65,536 vertices, so the
    // highest index is 65,535.
    const uint16_t n[3] = {static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c)};
    std::memcpy(static_cast<uint8_t*>(mesh->LockIndexBuffer()) + 6 * static_cast<size_t>(face), n, 6);
}

GlResult GlCloneMeshFvf(GlMesh* source, uint32_t fvf, std::unique_ptr<GlMesh>* out) {
    GlVertexLayout from, to;
    // The source stride may exceed what its format needs; the loop steps by the real stride and
    // the extra bytes are not copied.
    if (source == nullptr || out == nullptr || !GlMeshVertexLayout(source->GetFvf(), &from) ||
        !GlMeshVertexLayout(fvf, &to) || source->GetStride() < from.stride)
        return kGlInvalidCall;
    std::unique_ptr<GlMesh> m;
    const GlResult r = GlMesh::Create(source->GetFaceCount(), source->GetVertexCount(), fvf, to.stride, &m);
    if (GlFailed(r))
        return r;

    const auto* src = static_cast<const uint8_t*>(source->LockVertexBuffer());
    auto* dst = static_cast<uint8_t*>(m->LockVertexBuffer());
    const uint32_t white = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < source->GetVertexCount(); ++i) {
        const uint8_t* s = src + static_cast<size_t>(i) * source->GetStride();
        uint8_t* d = dst + static_cast<size_t>(i) * to.stride;
        std::memcpy(d, s, 12);
        // When the source has no normal, the zeros that Create put there remain.
        if (to.normal >= 0 && from.normal >= 0)
            std::memcpy(d + to.normal, s + from.normal, 12);
        // Colour can't rely on those zeros, which would be transparent black, so white is written
        // instead.
        if (to.diffuse >= 0)
            std::memcpy(d + to.diffuse,
                        from.diffuse >= 0 ? s + from.diffuse : reinterpret_cast<const uint8_t*>(&white), 4);
        if (to.texCoord >= 0 && from.texCoord >= 0)
            std::memcpy(d + to.texCoord, s + from.texCoord, 8);
    }
    // Same vertex count, so the index width is the same.
    const size_t indexBytes = static_cast<size_t>(source->GetFaceCount()) * 3 *
                              (source->GetIndexFormat() == GlIndexFormat::Index32 ? 4 : 2);
    std::memcpy(m->LockIndexBuffer(), source->LockIndexBuffer(), indexBytes);
    std::memcpy(m->LockAttributeBuffer(), source->LockAttributeBuffer(),
                static_cast<size_t>(source->GetFaceCount()) * sizeof(uint32_t));
    // Faces are already grouped when the source has a table, so the stable
    // sort keeps their order and rebuilds the same table.
    if (!source->GetAttributeTable().empty())
        m->SortByAttribute();
    *out = std::move(m);
    return kGlOk;
}

} // namespace plat
