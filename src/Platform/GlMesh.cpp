/*
 * Holds a triangle mesh in system memory as raw vertex and index bytes plus one attribute number
 * per face. Create sizes the arrays, SortByAttribute groups the faces and builds the range table,
 * and CloneToDevice uploads the bytes as they stand. Sorting must come before the upload if the
 * table is to match the device's index buffer, and again after any change to indices or
 * attributes.
 */
#include "Platform/GlMesh.h"

#include "Platform/GlBuffer.h"
#include "Platform/GlDevice.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace plat {

GlResult GlMesh::Create(uint32_t faces, uint32_t vertices, uint32_t fvf, uint32_t stride,
                        std::unique_ptr<GlMesh>* out, const void* vertexData) {
    if (out == nullptr || faces == 0 || vertices == 0 || stride == 0)
        return kGlInvalidCall;
    std::unique_ptr<GlMesh> m(new GlMesh());
    m->faces_ = faces;
    m->vertices_ = vertices;
    m->fvf_ = fvf;
    m->stride_ = stride;
    // The highest index is one less than the vertex count: 65536 vertices still fit 16 bits, 65537
    // do not.
    m->format_ = vertices > 65536 ? GlIndexFormat::Index32 : GlIndexFormat::Index16;
    const size_t indexSize = m->format_ == GlIndexFormat::Index32 ? 4 : 2;
    // Widened before multiplying, so that the product is not cut to 32 bits where size_t is
    // larger.
    const size_t vertexBytes = static_cast<size_t>(vertices) * stride;
    if (vertexData != nullptr) {
        const auto* bytes = static_cast<const uint8_t*>(vertexData);
        m->vertexData_.assign(bytes, bytes + vertexBytes);
    } else {
        m->vertexData_.assign(vertexBytes, 0);
    }
    // Until indices are written, every face is degenerate, with all corners at vertex 0.
    m->indexData_.assign(static_cast<size_t>(faces) * 3 * indexSize, 0);
    m->attributes_.assign(faces, 0);
    *out = std::move(m);
    return kGlOk;
}

// The bytes are copied out because the storage is untyped. There is no range check: i must be
// below three times the face count.
uint32_t GlMesh::GetIndex(uint32_t i) const {
    if (format_ == GlIndexFormat::Index32) {
        uint32_t v;
        std::memcpy(&v, indexData_.data() + 4 * static_cast<size_t>(i), 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, indexData_.data() + 2 * static_cast<size_t>(i), 2);
    return v;
}

void GlMesh::SortByAttribute() {
    // Meshes are mostly built in attribute order already; those keep their faces where they are.
    if (!std::is_sorted(attributes_.begin(), attributes_.end())) {
        std::vector<uint32_t> order(faces_);
        std::iota(order.begin(), order.end(), 0u);
        // Each order[f] names the old face that moves to place f. Stability keeps faces of equal
        // attribute in sequence: attributes 1, 0, 1 give the order 1, 0, 2.
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return attributes_[a] < attributes_[b]; });
        const size_t faceBytes = indexData_.size() / faces_;
        std::vector<uint8_t> indices(indexData_.size());
        std::vector<uint32_t> attributes(faces_);
        for (uint32_t f = 0; f < faces_; ++f) {
            std::memcpy(indices.data() + f * faceBytes, indexData_.data() + order[f] * faceBytes, faceBytes);
            attributes[f] = attributes_[order[f]];
        }
        indexData_.swap(indices);
        attributes_.swap(attributes);
    }

    table_.clear();
    uint32_t highest = 0;
    for (uint32_t f = 0; f < faces_; ++f) {
        if (table_.empty() || table_.back().attribId != attributes_[f]) {
            // The start begins at the largest value so that the first index read replaces it.
            table_.push_back(GlAttributeRange{attributes_[f], f, 0, UINT32_MAX, 0});
            highest = 0;
        }
        GlAttributeRange& r = table_.back();
        ++r.faceCount;
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t v = GetIndex(3 * f + k);
            r.vertexStart = std::min(r.vertexStart, v);
            highest = std::max(highest, v);
        }
        // Spans lowest to highest index, unused vertices included: indices 4, 6 and 9 give start 4
        // and count 6.
        r.vertexCount = highest - r.vertexStart + 1;
    }
}

GlResult GlMesh::CloneToDevice(GlDevice* device, std::shared_ptr<GlBuffer>* vertices,
                               std::shared_ptr<GlBuffer>* indices) const {
    if (device == nullptr)
        return kGlInvalidCall;
    std::shared_ptr<GlBuffer> vb, ib;
    GlResult r = device->CreateVertexBuffer(static_cast<uint32_t>(vertexData_.size()), kGlUsageWriteOnly,
                                            fvf_, GlPool::Default, &vb, vertexData_.data());
    if (GlFailed(r))
        return r;
    r = device->CreateIndexBuffer(static_cast<uint32_t>(indexData_.size()), kGlUsageWriteOnly, format_,
                                  GlPool::Default, &ib, indexData_.data());
    // The outputs are assigned only after both buffers exist; on failure here the vertex buffer's
    // local reference is dropped and the caller's pointers stay unchanged.
    if (GlFailed(r))
        return r;
    *vertices = std::move(vb);
    *indices = std::move(ib);
    return kGlOk;
}

} // namespace plat
