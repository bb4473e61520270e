#pragma once
// A vertex or index buffer. Writes go to a CPU copy and reach the GPU at
// Unlock; a discarding lock orphans the GPU storage so the draws still in
// flight keep their data, a no-overwrite lock only touches the locked range.

#include "Platform/GlTypes.h"

#include <memory>
#include <vector>

namespace plat {

class GlContext;

class GlBuffer {
public:
    enum class Kind { Vertex, Index };

    static GlResult Create(const std::shared_ptr<GlContext>& context, Kind kind, uint32_t length,
                           uint32_t usage, GlPool pool, GlIndexFormat indexFormat,
                           std::shared_ptr<GlBuffer>* out);
    ~GlBuffer();
    GlBuffer(const GlBuffer&) = delete;
    GlBuffer& operator=(const GlBuffer&) = delete;

    // offset 0 and size 0 lock the whole buffer.
    GlResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    GlResult Unlock();

    Kind GetKind() const { return kind_; }
    uint32_t GetLength() const { return static_cast<uint32_t>(shadow_.size()); }
    uint32_t GetUsage() const { return usage_; }
    GlPool GetPool() const { return pool_; }
    GlIndexFormat GetIndexFormat() const { return indexFormat_; }
    unsigned GlName() const { return name_; }
    // The CPU copy of the contents.
    const uint8_t* Data() const { return shadow_.data(); }

private:
    GlBuffer() = default;
    std::weak_ptr<GlContext> context_;
    Kind kind_ = Kind::Vertex;
    unsigned name_ = 0;
    uint32_t usage_ = 0;
    GlPool pool_ = GlPool::Managed;
    GlIndexFormat indexFormat_ = GlIndexFormat::Index16;
    std::vector<uint8_t> shadow_;
    bool locked_ = false;
    bool lockDiscard_ = false;
    bool lockReadOnly_ = false;
    uint32_t lockOffset_ = 0;
    uint32_t lockSize_ = 0;
};

} // namespace plat
