/*
 * Draws queued billboards as textured quads out of one shared vertex ring. Append gathers
 * neighbours of the same texture into blocks, and Draw turns each non-empty block into one lock,
 * one fill and one indexed draw per effect pass. LockBillboardVertices finds the place in the ring
 * at gBillboardVertexCount, and Draw moves that cursor on after the fill. CreateBillboardBuffers
 * has to succeed first; without the buffers Draw returns kEFail for a group that holds blocks.
 * Draw leaves the blocks in place, so emptying the group is up to the caller.
 */
#include "Graphics/BillboardGroup.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/Log.h"
#include "Graphics/MatrixRef.h"
#include "Platform/GlBuffer.h"
#include "Platform/GlDevice.h"

namespace {
constexpr HRESULT kEFail = static_cast<HRESULT>(0x80004005u);
}

// Only the last block is compared, so the draw order stays the order of appending: textures A, A,
// B, A make three blocks, not two. A block that has reached 10240 entries also makes way for a new
// one, as the index buffer covers no more quads than that.
HRESULT BillboardGroup::Append(const Billboard& billboard) {
    if (!blocks_.empty() && blocks_.back().size() < kBlockSize && !blocks_.back().empty() &&
        blocks_.back().back().source.texture == billboard.source.texture)
        blocks_.back().push_back(billboard);
    else
        blocks_.push_back({billboard});
    return 0;
}

// Lays the corners out around the pivot at the origin before the matrix turns and places them.
// They come out as top left, top right, bottom right, bottom left, the order that the index
// pattern relies on.
void BillboardGroup::BuildQuad(const Billboard& b, BillboardVertex out[4]) {
    const SpriteSource& s = b.source;
    MatrixRef m;
    m.Set(plat::mat_rotation_axis({0.0f, 0.0f, 1.0f}, b.angle));
    m.Translate(b.position);
    // A zero-sized rectangle or texture has no pivot fraction or texel scale.
    const float fx = s.width != 0.0f ? s.pivotX / s.width : 0.0f;
    const float fy = s.height != 0.0f ? s.pivotY / s.height : 0.0f;
    const float tw = s.textureWidth > 0 ? static_cast<float>(s.textureWidth) : 1.0f;
    const float th = s.textureHeight > 0 ? static_cast<float>(s.textureHeight) : 1.0f;
    // Texels become fractions of the texture: left 32 and width 64 in a texture 256 wide give uL
    // 0.125 and uR 0.375.
    const float uL = s.left / tw, uR = (s.left + s.width) / tw;
    const float vT = s.top / th, vB = (s.top + s.height) / th;
    const float W = b.width, H = b.height;
    // With fx and fy at 0.5, W 4 and H 2 the corners lie at x -2 and 2 and at y 1 and -1; the
    // larger y takes vT.
    const float corners[4][4] = {{(fx - 1.0f) * W, fy * H, uL, vT},
                                 {fx * W, fy * H, uR, vT},
                                 {fx * W, (fy - 1.0f) * H, uR, vB},
                                 {(fx - 1.0f) * W, (fy - 1.0f) * H, uL, vB}};
    const uint32_t argb = b.color.ToArgb();
    for (int i = 0; i < 4; ++i) {
        const plat::Vec3 p = plat::vec3_transform_coord({corners[i][0], corners[i][1], 0.0f}, *m);
        out[i] = BillboardVertex{p.x, p.y, p.z, argb, corners[i][2], corners[i][3]};
    }
}

// A failed check ends the loop and its code is returned; blocks drawn before it stay drawn.
HRESULT BillboardGroup::Draw() {
    if (blocks_.empty())
        return 0;
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    RefPtr<Effect> fx = gGraphicsDevice.GetEffect(Txt(txt::EffectBillboardName));
    if (device == nullptr || !fx || !gBillboardVertexBuffer || !gBillboardIndexBuffer)
        return kEFail;
    bool locked = false;
    bool begun = false;
    CComResult hr;
    try {
        device->SetFvf(kVertexFormat);
        fx->SetTechnique(technique_);
        unsigned passes = 0;
        fx->Begin(&passes, 0);
        begun = true;
        hr.Check(device->SetStreamSource(gBillboardVertexBuffer, 0, sizeof(BillboardVertex)));
        for (const std::vector<Billboard>& block : blocks_) {
            const int n = static_cast<int>(block.size());
            if (n == 0)
                continue;
            BillboardVertex* p = LockBillboardVertices(4 * n);
            // No memory to write into: the block is skipped.
            if (p == nullptr)
                continue;
            locked = true;
            // Read after the lock, which may have put the cursor back to 0.
            const int base = gBillboardVertexCount;
            for (int k = 0; k < n; ++k)
                BuildQuad(block[static_cast<size_t>(k)], p + 4 * k);
            gBillboardVertexBuffer->Unlock();
            locked = false;
            // Moves past the written vertices, so that the next lock without overwriting keeps off
            // what this draw still reads.
            gBillboardVertexCount += 4 * n;

            // The first source speaks for the whole block: Append has matched the textures, and
            // its alphaOnly is applied to the rest as well.
            const SpriteSource& first = block.front().source;
            if (first.texture) {
                fx->SetTexture("xelTexture", first.texture);
                fx->SetInt("xelTextureColorOp", first.alphaOnly ? 3 : 4);
                if (first.alphaOnly)
                    log_debug("%s", Txt(txt::LogBillboardAlphaOnly));
            } else {
                fx->SetTexture("xelTexture", gGraphicsDevice.GetNullImageTexture().texture);
                fx->SetInt("xelTextureColorOp", 3);
            }
            hr.Check(device->SetIndices(gBillboardIndexBuffer));
            for (unsigned pass = 0; pass < passes; ++pass) {
                fx->BeginPass(pass);
                // The static indices count from 0 for each block; base shifts them to where the
                // block was written in the ring.
                hr.Check(device->DrawIndexedPrimitive(plat::GlPrimitive::TriangleList, base, 0,
                                                      static_cast<uint32_t>(4 * n), 0,
                                                      static_cast<uint32_t>(2 * n)));
                fx->EndPass();
            }
        }
        fx->End();
        return 0;
    } catch (const CComResult& e) {
        hr.Store(e.Code());
    } catch (...) {
        // Anything other than a CComResult, such as a failed allocation, is reported as kEFail.
        hr.Store(kEFail);
    }
    if (locked)
        gBillboardVertexBuffer->Unlock();
    // End also closes a pass that was still open when the exception came.
    if (begun)
        fx->End();
    return hr.Code();
}

// Hands both buffers to the globals together at the end, so a failure on the way leaves the old
// ones as they were.
HRESULT CreateBillboardBuffers() {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    if (device == nullptr)
        return kEFail;
    std::shared_ptr<plat::GlBuffer> vertices, indices;
    plat::GlResult r =
        device->CreateVertexBuffer(BillboardGroup::kRingVertices * sizeof(BillboardVertex),
                                   plat::kGlUsageDynamic | plat::kGlUsageWriteOnly,
                                   BillboardGroup::kVertexFormat, plat::GlPool::Default, &vertices);
    if (plat::GlFailed(r))
        return r;
    r = device->CreateIndexBuffer(BillboardGroup::kBlockSize * 6 * sizeof(uint16_t), plat::kGlUsageWriteOnly,
                                  plat::GlIndexFormat::Index16, plat::GlPool::Default, &indices);
    if (plat::GlFailed(r))
        return r;
    void* data = nullptr;
    r = indices->Lock(0, 0, &data, 0);
    if (plat::GlFailed(r) || data == nullptr)
        return plat::GlFailed(r) ? r : kEFail;
    auto* idx = static_cast<uint16_t*>(data);
    static constexpr uint16_t kPattern[6] = {0, 1, 2, 2, 3, 0};
    // Quad 1 gets 4, 5, 6, 6, 7, 4. The highest index is 10239 * 4 + 3 = 40959; a larger
    // kBlockSize must keep it within 16 bits.
    for (size_t q = 0; q < BillboardGroup::kBlockSize; ++q)
        for (size_t i = 0; i < 6; ++i)
            idx[q * 6 + i] = static_cast<uint16_t>(q * 4 + kPattern[i]);
    indices->Unlock();
    gBillboardVertexBuffer = std::move(vertices);
    gBillboardIndexBuffer = std::move(indices);
    gBillboardVertexCount = 0;
    return 0;
}

// The cursor keeps its value here; CreateBillboardBuffers sets it to 0 along with the next ring.
void ReleaseBillboardBuffers() {
    if (plat::GlDevice* device = gGraphicsDevice.GetDevice())
        device->SetTexture(0, nullptr);
    gBillboardVertexBuffer.reset();
    gBillboardIndexBuffer.reset();
}

// Gives room at the cursor without advancing it: the caller unlocks the buffer and adds count to
// gBillboardVertexCount.
BillboardVertex* LockBillboardVertices(int count) {
    if (!gBillboardVertexBuffer || count <= 0 || count > BillboardGroup::kRingVertices)
        return nullptr;
    uint32_t flags = plat::kGlLockNoOverwrite;
    // An exact fit starts over too: at cursor 40000 a lock of 960 discards and writes at 0, while
    // one of 959 goes to byte 40000 * 24 = 960000.
    if (count >= BillboardGroup::kRingVertices - gBillboardVertexCount) {
        gBillboardVertexCount = 0;
        flags = plat::kGlLockDiscard;
    }
    void* data = nullptr;
    const plat::GlResult r =
        gBillboardVertexBuffer->Lock(static_cast<uint32_t>(gBillboardVertexCount) * sizeof(BillboardVertex),
                                     static_cast<uint32_t>(count) * sizeof(BillboardVertex), &data, flags);
    if (plat::GlFailed(r))
        return nullptr;
    return static_cast<BillboardVertex*>(data);
}
