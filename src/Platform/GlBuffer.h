#pragma once
// A vertex or index buffer.
//
// Static buffers keep no CPU copy: a lock works on a copy of its range that reaches the GPU at
// Unlock and is then let go.
//
// Dynamic buffers hold several copies of their contents in one GL buffer. A discarding lock moves
// on to the next copy, so the draws still in flight keep their data and nothing is reallocated;
// only when that copy is still in use is the storage orphaned. Large locks are written in place
// through a mapping that does not wait for the GPU; small ones, where a mapping costs more than
// the copy, go through a CPU scratch copy as static buffers do.

#include "Platform/GlTypes.h"

#include <memory>
#include <vector>

namespace plat {

class GlContext;

class GlBuffer {
public:
    enum class Kind { Vertex, Index };
    // Copies of a dynamic buffer's contents. The rings wrap about once a frame or less, so the copy
    // a wrap moves to was last written a frame or more before; a driver that still reads it costs
    // one reallocation, not a wait. A third copy only held memory: some 3.6 MB over the batches.
    static constexpr uint32_t kDynamicCopies = 2;

    // With `contents` (length bytes) the buffer is made holding them.
    static GlResult Create(const std::shared_ptr<GlContext>& context, Kind kind, uint32_t length,
                           uint32_t usage, GlPool pool, GlIndexFormat indexFormat,
                           std::shared_ptr<GlBuffer>* out, const void* contents = nullptr);
    ~GlBuffer();
    GlBuffer(const GlBuffer&) = delete;
    GlBuffer& operator=(const GlBuffer&) = delete;

    // offset 0 and size 0 lock the whole buffer.
    GlResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    GlResult Unlock();

    Kind GetKind() const { return kind_; }
    uint32_t GetLength() const { return length_; }
    uint32_t GetUsage() const { return usage_; }
    GlPool GetPool() const { return pool_; }
    GlIndexFormat GetIndexFormat() const { return indexFormat_; }
    unsigned GlName() const { return name_; }
    // Where the current contents start in the GL buffer; draws add it to their offsets.
    uint32_t DrawOffset() const { return copy_ * length_; }
    // How often the storage had to be reallocated because a copy was still in use.
    uint32_t OrphanCount() const { return orphans_; }
    // Copies `size` bytes of the current contents from `offset` into `out` (a draw that must see
    // the vertices on the CPU); the context must be current.
    GlResult Read(uint32_t offset, uint32_t size, uint8_t* out) const;

private:
    GlBuffer() = default;
    bool IsDynamic() const { return (usage_ & kGlUsageDynamic) != 0; }
    void MoveToNextCopy();
    void DropFences();

    std::weak_ptr<GlContext> context_;
    Kind kind_ = Kind::Vertex;
    unsigned name_ = 0;
    uint32_t usage_ = 0;
    GlPool pool_ = GlPool::Managed;
    GlIndexFormat indexFormat_ = GlIndexFormat::Index16;
    uint32_t length_ = 0;
    // A static buffer's copy of its locked range; a dynamic buffer's scratch for small locks.
    std::vector<uint8_t> shadow_;
    // Static buffers only: whether anything has been written (until then they read as zeros).
    bool written_ = false;
    // Dynamic buffers only: the copy in use and, per copy, the fence after its last draws.
    uint32_t copy_ = 0;
    void* fences_[kDynamicCopies] = {};
    uint32_t orphans_ = 0;
    bool mapped_ = false;
    bool locked_ = false;
    bool lockReadOnly_ = false;
    uint32_t lockOffset_ = 0;
    uint32_t lockSize_ = 0;
};

} // namespace plat
