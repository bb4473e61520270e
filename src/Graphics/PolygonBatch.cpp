/*
 * Queues 2-D polygons in memory and later copies them, command by command, into dynamic vertex and
 * index buffers to draw them. The Add methods end in AddPrimitives, which checks the input, scales
 * positions to the screen and records a Command pointing into the queued arrays. Draw replays the
 * commands through LockVertices and LockIndices, moving cursors that live with the shared buffers.
 * OnDeviceReset must have succeeded before a queued command can be drawn, and OnDeviceLost drops
 * both the buffers and the queue.
 */
#include "Graphics/PolygonBatch.h"

#include "Data/CComResult.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlBuffer.h"
#include "Platform/GlDevice.h"
#include "Platform/GlTexture.h"

#include <cstring>

// The cursors sit beside the buffers so that each batch goes on where the last one stopped. A
// cursor is the next position to write, or the start of the range just locked until its draw is
// done.
struct PolygonBatch::Rings {
    std::shared_ptr<plat::GlBuffer> indexBuffer;
    std::shared_ptr<plat::GlBuffer> vertexBuffer;
    int indexCursor = 0;
    int vertexCursor = 0;
};

namespace {
// The batches' common rings, alive while some batch holds them.
std::weak_ptr<void> gSharedRings;
} // namespace

PolygonBatch* PolygonBatch::Create() {
    return new PolygonBatch();
}

PolygonBatch::~PolygonBatch() = default;

int PolygonBatch::VertexCursor() const {
    return ring_ ? ring_->vertexCursor : 0;
}

int PolygonBatch::IndexCursor() const {
    return ring_ ? ring_->indexCursor : 0;
}

bool PolygonBatch::HasBuffers() const {
    return ring_ && ring_->vertexBuffer != nullptr && ring_->indexBuffer != nullptr;
}

int32_t PolygonBatch::OnDeviceLost() {
    // Every batch hears of the loss before any hears of the reset, so the first reset after it
    // finds the shared rings empty and fills them for all.
    if (ring_) {
        // The buffers are released inside the shared object, so batches that still hold it lose
        // them too, and HasBuffers turns false for them at once.
        ring_->indexBuffer.reset();
        ring_->vertexBuffer.reset();
        ring_.reset();
    }
    Clear();
    return plat::kGlOk;
}

// Joins the rings another batch has already filled, or creates the buffers and publishes them for
// the batches that reset later.
int32_t PolygonBatch::OnDeviceReset() {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    if (device == nullptr)
        return plat::kGlFail;
    // The weak pointer is typed void because Rings is private to the class and cannot be named at
    // namespace scope. Locking it gives null once no batch holds the rings.
    std::shared_ptr<Rings> shared = std::static_pointer_cast<Rings>(gSharedRings.lock());
    if (shared && shared->vertexBuffer && shared->indexBuffer) {
        ring_ = std::move(shared);
        return plat::kGlOk;
    }
    std::shared_ptr<plat::GlBuffer> vb;
    std::shared_ptr<plat::GlBuffer> ib;
    // Both buffers are created into locals first, so a failure of either leaves the shared rings
    // as they were.
    if (plat::GlFailed(device->CreateVertexBuffer(
            kRingVertices * sizeof(TexturedVertex), plat::kGlUsageDynamic | plat::kGlUsageWriteOnly,
            plat::kGlFvfXyzRhwDiffuseTex1, plat::GlPool::Default, &vb)) ||
        plat::GlFailed(device->CreateIndexBuffer(kRingIndices * sizeof(uint16_t),
                                                 plat::kGlUsageDynamic | plat::kGlUsageWriteOnly,
                                                 plat::GlIndexFormat::Index16, plat::GlPool::Default, &ib)))
        return plat::kGlFail;
    // A Rings object that some batch still holds is refilled in place, so that batch gets the new
    // buffers too; a second object would split the batches.
    if (!shared) {
        shared = std::make_shared<Rings>();
        gSharedRings = shared;
    }
    shared->vertexBuffer = std::move(vb);
    shared->indexBuffer = std::move(ib);
    shared->vertexCursor = 0;
    shared->indexCursor = 0;
    ring_ = std::move(shared);
    return plat::kGlOk;
}

int32_t PolygonBatch::AddPrimitives(plat::GlPrimitive type, int primitiveCount,
                                    const TexturedVertex* vertices, const uint32_t* indices, int vertexCount,
                                    int indexCount, TextureSlot slot) {
    // The checks come before anything is stored, so a rejected call leaves the queue unchanged.
    if (vertices == nullptr || vertexCount <= 0 || primitiveCount < 0 || indexCount < 0 ||
        (indexCount > 0 && indices == nullptr))
        return plat::kGlInvalidArg;
    // 16-bit indices would wrap past this and draw other vertices.
    if (indexCount > 0) {
        if (vertexCount > kMaxIndexedVertices)
            return plat::kGlInvalidArg;
        for (int i = 0; i < indexCount; ++i)
            if (indices[i] >= static_cast<uint32_t>(vertexCount))
                return plat::kGlInvalidArg;
    }
    // The start positions are read before the data is appended: with 4 vertices and 6 indices
    // queued, this command gets firstVertex 4 and firstIndex 6.
    Command c{slot,
              type,
              static_cast<int>(indices_.size()),
              primitiveCount,
              static_cast<int>(vertices_.size()),
              vertexCount};
    for (int i = 0; i < indexCount; ++i)
        indices_.push_back(static_cast<uint16_t>(indices[i]));
    float sx = 1.0f;
    float sy = 1.0f;
    // Scaling happens while queueing, so a command keeps the screen scale in force when it was
    // added. The caller's vertices stay untouched, as each is copied first.
    gGraphicsDevice.GetScreenScale(sx, sy);
    for (int i = 0; i < vertexCount; ++i) {
        TexturedVertex v = vertices[i];
        v.x *= sx;
        v.y *= sy;
        vertices_.push_back(v);
    }
    commands_.push_back(c);
    return plat::kGlOk;
}

int32_t PolygonBatch::AddTriangles(const TexturedVertex* vertices, const uint32_t* indices, int vertexCount,
                                   int indexCount, int triangleCount, TextureSlot slot) {
    return AddPrimitives(plat::GlPrimitive::TriangleList, triangleCount, vertices, indices, vertexCount,
                         indexCount, slot);
}

// A fan of n triangles uses n + 2 vertices, so a quad is 2 triangles over 4 vertices. No indices
// are passed, and Draw takes its unindexed path.
int32_t PolygonBatch::AddTriangleFan(const TexturedVertex* vertices, int triangleCount, TextureSlot slot) {
    return AddPrimitives(plat::GlPrimitive::TriangleFan, triangleCount, vertices, nullptr, triangleCount + 2,
                         0, slot);
}

int32_t PolygonBatch::AddTriangleStrip(const TexturedVertex* vertices, int triangleCount, TextureSlot slot) {
    return AddPrimitives(plat::GlPrimitive::TriangleStrip, triangleCount, vertices, nullptr,
                         triangleCount + 2, 0, slot);
}

// The range must fit in the ring in one piece; a larger count gives null, as does a failed lock.
// The caller unlocks the buffer after writing.
void* PolygonBatch::LockVertices(int n) {
    if (!HasBuffers() || n <= 0 || n > kRingVertices)
        return nullptr;
    BatchRingLock at = batch_ring_lock(ring_->vertexCursor, n, kRingVertices, false);
    // The start chosen for this lock may differ from the old cursor, and Draw reads it back from
    // here as the base of its draw call.
    ring_->vertexCursor = at.start;
    void* data = nullptr;
    if (plat::GlFailed(ring_->vertexBuffer->Lock(static_cast<uint32_t>(at.start) * sizeof(TexturedVertex),
                                           static_cast<uint32_t>(n) * sizeof(TexturedVertex), &data,
                                           at.flags)))
        return nullptr;
    return data;
}

void* PolygonBatch::LockIndices(int n) {
    if (!HasBuffers() || n <= 0 || n > kRingIndices)
        return nullptr;
    BatchRingLock at = batch_ring_lock(ring_->indexCursor, n, kRingIndices, true);
    ring_->indexCursor = at.start;
    void* data = nullptr;
    if (plat::GlFailed(ring_->indexBuffer->Lock(static_cast<uint32_t>(at.start) * sizeof(uint16_t),
                                          static_cast<uint32_t>(n) * sizeof(uint16_t), &data, at.flags)))
        return nullptr;
    return data;
}

// Leaves the queue in place, so drawing again repeats the same commands until Clear. An empty
// batch succeeds even without a device.
int32_t PolygonBatch::Draw() {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    if (commands_.empty())
        return plat::kGlOk;
    if (device == nullptr)
        return plat::kGlFail;
    device->SetFvf(plat::kGlFvfXyzRhwDiffuseTex1);
    int32_t result = plat::kGlOk;
    for (const Command& c : commands_) {
        bool untextured = c.slot == -1;
        bool alphaOnly = false;
        if (untextured) {
            // Selecting the second argument alone keeps a texture left bound by an earlier command
            // out of the result.
            device->SetTextureStageState(0, plat::GlStageState::ColorOp, plat::kGlTopSelectArg2);
            device->SetTextureStageState(0, plat::GlStageState::AlphaOp, plat::kGlTopSelectArg2);
        } else {
            TextureRef tex = gGraphicsDevice.GetTexture(c.slot);
            alphaOnly = tex.IsAlphaOnly();
            device->SetTexture(0, tex.texture);
            if (alphaOnly) {
                // An alpha-only texture has no colour to give, so the colour comes from the
                // current value while the alpha operation is left as it was.
                device->SetTextureStageState(0, plat::GlStageState::ColorOp, plat::kGlTopSelectArg2);
                device->SetTextureStageState(0, plat::GlStageState::ColorArg2, plat::kGlTaCurrent);
            }
        }
        bool ok = true;
        // A throw anywhere in here still reaches the code below that puts the stage operations
        // back, so a failed command does not leave its own for later drawing.
        try {
            CComResult hr;
            void* v = LockVertices(c.vertexCount);
            if (v == nullptr)
                throw CComResult().Set(plat::kGlFail);
            std::memcpy(v, vertices_.data() + c.firstVertex, sizeof(TexturedVertex) * c.vertexCount);
            ring_->vertexBuffer->Unlock();
            if (c.type == plat::GlPrimitive::TriangleList) {
                int n = 3 * c.primitiveCount;
                // Keeps the copy below from reading past the end of the queued indices.
                if (c.firstIndex + n > static_cast<int>(indices_.size()))
                    throw CComResult().Set(plat::kGlFail);
                void* i = LockIndices(n);
                if (i == nullptr)
                    throw CComResult().Set(plat::kGlFail);
                std::memcpy(i, indices_.data() + c.firstIndex, sizeof(uint16_t) * static_cast<size_t>(n));
                ring_->indexBuffer->Unlock();
                hr.Assign(device->SetIndices(ring_->indexBuffer));
                hr.Assign(device->SetStreamSource(ring_->vertexBuffer, 0, sizeof(TexturedVertex)));
                // The vertex cursor goes in as the base vertex, so stored indices need no
                // rewriting: with the cursor at 300, indices 0, 1, 2 reach vertices 300 to 302.
                hr.Assign(device->DrawIndexedPrimitive(
                    c.type, ring_->vertexCursor, 0, static_cast<uint32_t>(c.vertexCount),
                    static_cast<uint32_t>(ring_->indexCursor), static_cast<uint32_t>(c.primitiveCount)));
                ring_->indexCursor += n;
            } else {
                hr.Assign(device->SetStreamSource(ring_->vertexBuffer, 0, sizeof(TexturedVertex)));
                hr.Assign(device->DrawPrimitive(c.type, static_cast<uint32_t>(ring_->vertexCursor),
                                                static_cast<uint32_t>(c.primitiveCount)));
            }
            // The cursors advance only after the draw call, which needs them at the start of the
            // range.
            ring_->vertexCursor += c.vertexCount;
        } catch (...) {
            ok = false;
        }
        if (untextured) {
            device->SetTextureStageState(0, plat::GlStageState::ColorOp, plat::kGlTopModulate);
            device->SetTextureStageState(0, plat::GlStageState::AlphaOp, plat::kGlTopModulate);
        } else if (alphaOnly) {
            device->SetTextureStageState(0, plat::GlStageState::ColorOp, plat::kGlTopModulate);
        }
        // The first failure ends the loop, leaving the remaining commands undrawn.
        if (!ok) {
            result = plat::kGlFail;
            break;
        }
    }
    return result;
}

int32_t PolygonBatch::Clear() {
    // Swapping with an empty temporary gives the memory back, where clear() would keep the
    // capacity.
    std::vector<TexturedVertex>().swap(vertices_);
    std::vector<uint16_t>().swap(indices_);
    std::vector<Command>().swap(commands_);
    return plat::kGlOk;
}
