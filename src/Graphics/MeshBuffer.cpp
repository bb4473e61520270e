#include "Graphics/MeshBuffer.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Graphics/RenderPassSettings.h"
#include "Platform/GlBuffer.h"
#include "Platform/GlDevice.h"
#include "Platform/GlTexture.h"
#include "Platform/Log.h"

namespace {
constexpr HRESULT kEFail = static_cast<HRESULT>(0x80004005u);
}

void ApplyMeshMaterial(Effect* fx, const MeshBufferMaterial& m, bool factorOpaque) {
    fx->SetInt("xelCullMode", m.twoSided ? 1 : 3);
    const TextureRef& texture = m.texture.IsEmpty() ? gGraphicsDevice.GetNullImageTexture() : m.texture;
    fx->SetTexture("xelTexture", texture.texture);
    const bool colorFromTexture = !m.texture.IsEmpty() && !m.texture.IsAlphaOnly();
    fx->SetInt("xelTextureColorOp", colorFromTexture ? 4 : 3);
    // An unbound texture samples alpha 1 as well.
    const bool textureOpaque = texture.IsEmpty() || texture.texture->IsOpaque();
    fx->SetOpaqueMaterial(factorOpaque && m.opaqueVertices && textureOpaque);
    fx->SetPlainMaterial(!colorFromTexture && textureOpaque);
}

HRESULT MeshBuffer::Build(const std::vector<MeshVertex>& vertices, const std::vector<MeshTriangle>& triangles,
                          const std::vector<MeshMaterial>& materials) {
    InvalidateDeviceObjects();
    materials_.clear();
    table_.clear();
    vertexCount_ = 0;
    std::unique_ptr<plat::GlMesh> master;
    CComResult hr;
    try {
        hr.Check(plat::GlMesh::Create(static_cast<uint32_t>(triangles.size()),
                                      static_cast<uint32_t>(vertices.size()), MeshNode::kVertexFormat,
                                      sizeof(MeshVertex), &master, vertices.data()));
        void* idx = master->LockIndexBuffer();
        uint32_t* attr = master->LockAttributeBuffer();
        const bool wide = master->GetIndexFormat() == plat::GlIndexFormat::Index32;
        uint32_t id = 0;
        for (size_t i = 0; i < triangles.size(); ++i) {
            const MeshTriangle& t = triangles[i];
            // Indices name vertices of this mesh; anything else is refused, not drawn.
            for (int v : {t.a, t.b, t.c})
                if (v < 0 || static_cast<size_t>(v) >= vertices.size())
                    hr.Check(kEFail);
            if (t.material < 0 || static_cast<size_t>(t.material) >= materials.size())
                hr.Check(kEFail);
            if (i == 0 || t.material != triangles[i - 1].material) {
                if (i != 0)
                    ++id;
                const MeshMaterial& m = materials[static_cast<size_t>(t.material)];
                MeshBufferMaterial bm;
                if (m.slot > 0)
                    bm.texture = gGraphicsDevice.GetTexture(m.slot);
                bm.twoSided = m.twoSided;
                bm.opaqueVertices = true;
                materials_.push_back(bm);
            }
            for (int v : {t.a, t.b, t.c})
                if (vertices[static_cast<size_t>(v)].argb >> 24 != 0xFF)
                    materials_.back().opaqueVertices = false;
            const uint32_t v3[3] = {static_cast<uint32_t>(t.a), static_cast<uint32_t>(t.b),
                                    static_cast<uint32_t>(t.c)};
            for (size_t k = 0; k < 3; ++k) {
                if (wide) {
                    static_cast<uint32_t*>(idx)[3 * i + k] = v3[k];
                } else {
                    static_cast<uint16_t*>(idx)[3 * i + k] = static_cast<uint16_t>(v3[k]);
                }
            }
            attr[i] = id;
        }
        master->SortByAttribute();
        table_ = master->GetAttributeTable();
        plat::GlDevice* device = gGraphicsDevice.GetDevice();
        if (device == nullptr)
            hr.Check(kEFail);
        std::shared_ptr<plat::GlBuffer> vb, ib;
        hr.Check(plat::GlFailed(master->CloneToDevice(device, &vb, &ib)) ? kEFail : 0);
        deviceVertices_ = std::move(vb);
        deviceIndices_ = std::move(ib);
        vertexCount_ = master->GetVertexCount();
        indexFormat_ = master->GetIndexFormat();
        return 0;
    } catch (const CComResult&) {
        InvalidateDeviceObjects();
        return kEFail;
    }
}

HRESULT MeshBuffer::InvalidateDeviceObjects() {
    deviceVertices_.reset();
    deviceIndices_.reset();
    return 0;
}

HRESULT MeshBuffer::Draw(RenderPassSettings& ctx) {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    Effect* fx = ctx.effect.Get();
    if (!deviceVertices_ || device == nullptr || fx == nullptr) {
        log_debug("%s", Txt(txt::LogMeshBufferNotRestored));
        return kEFail;
    }
    device->SetFvf(MeshNode::kVertexFormat);
    device->SetStreamSource(deviceVertices_, 0, sizeof(MeshVertex));
    device->SetIndices(deviceIndices_);
    const bool factorOpaque = ctx.colorFactor.a >= 1.0f;
    for (const plat::GlAttributeRange& r : table_) {
        ApplyMeshMaterial(fx, materials_[r.attribId], factorOpaque);
        for (int p = 0; p < ctx.passCount; ++p) {
            fx->BeginPass(static_cast<unsigned>(p));
            device->DrawIndexedPrimitive(plat::GlPrimitive::TriangleList, 0, r.vertexStart, r.vertexCount,
                                         r.faceStart * 3, r.faceCount);
            fx->EndPass();
        }
    }
    fx->SetOpaqueMaterial(false);
    fx->SetPlainMaterial(false);
    device->SetStreamSource(nullptr, 0, 0);
    device->SetIndices(nullptr);
    return 0;
}
