#include "Platform/GlBuffer.h"

#include "Platform/GlContext.h"

#include <epoxy/gl.h>

namespace plat {

namespace {
GLenum UsageOf(uint32_t usage) {
    return (usage & kGlUsageDynamic) != 0 ? GL_STREAM_DRAW : GL_STATIC_DRAW;
}
} // namespace

GlResult GlBuffer::Create(const std::shared_ptr<GlContext>& context, Kind kind, uint32_t length,
                          uint32_t usage, GlPool pool, GlIndexFormat indexFormat,
                          std::shared_ptr<GlBuffer>* out) {
    if (out == nullptr || context == nullptr)
        return kGlInvalidCall;
    out->reset();
    if (length == 0 || length > (1u << 30))
        return kGlInvalidCall;
    std::shared_ptr<GlBuffer> buf(new GlBuffer());
    buf->context_ = context;
    buf->kind_ = kind;
    buf->usage_ = usage;
    buf->pool_ = pool;
    buf->indexFormat_ = indexFormat;
    buf->shadow_.assign(length, 0);
    context->MakeCurrent();
    glGenBuffers(1, &buf->name_);
    // The element binding belongs to the bound vertex array; use the array
    // target for allocation so no draw state is disturbed.
    glBindBuffer(GL_COPY_WRITE_BUFFER, buf->name_);
    glBufferData(GL_COPY_WRITE_BUFFER, length, nullptr, UsageOf(usage));
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (glGetError() == GL_OUT_OF_MEMORY)
        return kGlOutOfVideoMemory;
    *out = std::move(buf);
    return kGlOk;
}

GlBuffer::~GlBuffer() {
    if (name_ != 0) {
        if (auto ctx = context_.lock()) {
            ctx->MakeCurrent();
            glDeleteBuffers(1, &name_);
        }
    }
}

GlResult GlBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
    if (data == nullptr || locked_)
        return kGlInvalidCall;
    *data = nullptr;
    uint32_t length = GetLength();
    if (offset == 0 && size == 0)
        size = length;
    if (offset > length || size > length - offset)
        return kGlInvalidCall;
    locked_ = true;
    lockDiscard_ = (flags & kGlLockDiscard) != 0;
    lockReadOnly_ = (flags & kGlLockReadOnly) != 0;
    lockOffset_ = offset;
    lockSize_ = size;
    *data = shadow_.data() + offset;
    return kGlOk;
}

GlResult GlBuffer::Unlock() {
    if (!locked_)
        return kGlInvalidCall;
    locked_ = false;
    if (lockReadOnly_)
        return kGlOk;
    auto ctx = context_.lock();
    if (!ctx)
        return kGlDeviceLost;
    ctx->MakeCurrent();
    glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
    if (lockDiscard_) // orphan: draws still queued keep the old storage
        glBufferData(GL_COPY_WRITE_BUFFER, GetLength(), nullptr, UsageOf(usage_));
    if (lockSize_ > 0)
        glBufferSubData(GL_COPY_WRITE_BUFFER, lockOffset_, lockSize_, shadow_.data() + lockOffset_);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    return kGlOk;
}

} // namespace plat
