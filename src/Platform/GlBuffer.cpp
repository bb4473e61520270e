#include "Platform/GlBuffer.h"

#include "Platform/GlContext.h"

#include <epoxy/gl.h>

#include <cstring>

namespace plat {

namespace {
GLenum UsageOf(uint32_t usage) {
    return (usage & kGlUsageDynamic) != 0 ? GL_STREAM_DRAW : GL_STATIC_DRAW;
}

GLsync SyncOf(void* fence) {
    return static_cast<GLsync>(fence);
}

// Dynamic locks up to this size are copied in at Unlock rather than mapped.
constexpr uint32_t kSmallLock = 4096;
} // namespace

GlResult GlBuffer::Create(const std::shared_ptr<GlContext>& context, Kind kind, uint32_t length,
                          uint32_t usage, GlPool pool, GlIndexFormat indexFormat,
                          std::shared_ptr<GlBuffer>* out, const void* contents) {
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
    buf->length_ = length;
    const uint64_t storage = buf->IsDynamic() ? uint64_t{length} * kDynamicCopies : length;
    const auto* bytes = static_cast<const uint8_t*>(contents);
    context->MakeCurrent();
    glGenBuffers(1, &buf->name_);
    // The element binding belongs to the bound vertex array; use the array
    // target for allocation so no draw state is disturbed.
    glBindBuffer(GL_COPY_WRITE_BUFFER, buf->name_);
    // A static buffer is made with its data in one go rather than made and then written over.
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(storage), buf->IsDynamic() ? nullptr : bytes,
                 UsageOf(usage));
    if (buf->IsDynamic() && bytes != nullptr)
        glBufferSubData(GL_COPY_WRITE_BUFFER, 0, length, bytes);
    buf->written_ = bytes != nullptr;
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
            if (mapped_) {
                glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
                glUnmapBuffer(GL_COPY_WRITE_BUFFER);
                glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
            }
            DropFences();
            glDeleteBuffers(1, &name_);
        }
    }
}

void GlBuffer::DropFences() {
    for (void*& fence : fences_) {
        if (fence != nullptr)
            glDeleteSync(SyncOf(fence));
        fence = nullptr;
    }
}

// Called with the context current and the buffer bound to GL_COPY_WRITE_BUFFER.
void GlBuffer::MoveToNextCopy() {
    // Everything drawn so far from this copy has been issued: fence it.
    if (fences_[copy_] != nullptr)
        glDeleteSync(SyncOf(fences_[copy_]));
    fences_[copy_] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    copy_ = (copy_ + 1) % kDynamicCopies;
    void*& fence = fences_[copy_];
    if (fence == nullptr)
        return;
    const GLenum state = glClientWaitSync(SyncOf(fence), GL_SYNC_FLUSH_COMMANDS_BIT, 0);
    if (state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED) {
        glDeleteSync(SyncOf(fence));
        fence = nullptr;
        return;
    }
    // Still in use: rather than wait, give every copy fresh storage (the queued draws keep the old).
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(uint64_t{length_} * kDynamicCopies), nullptr,
                 UsageOf(usage_));
    DropFences();
    ++orphans_;
}

GlResult GlBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
    if (data == nullptr || locked_)
        return kGlInvalidCall;
    *data = nullptr;
    if (offset == 0 && size == 0)
        size = length_;
    if (offset > length_ || size > length_ - offset)
        return kGlInvalidCall;
    lockReadOnly_ = (flags & kGlLockReadOnly) != 0;
    lockOffset_ = offset;
    lockSize_ = size;
    auto ctx = context_.lock();
    if (!ctx)
        return kGlDeviceLost;
    ctx->MakeCurrent();
    if (!IsDynamic()) {
        // Static contents live only in GL: a lock works on a copy of its range, read back unless
        // discarded or never written (new storage reads as zeros).
        shadow_.assign(size, 0);
        if ((flags & kGlLockDiscard) == 0 && written_ && size > 0) {
            glBindBuffer(GL_COPY_READ_BUFFER, name_);
            glGetBufferSubData(GL_COPY_READ_BUFFER, static_cast<GLintptr>(offset), size, shadow_.data());
            glBindBuffer(GL_COPY_READ_BUFFER, 0);
        }
        locked_ = true;
        *data = shadow_.data();
        return kGlOk;
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
    if ((flags & kGlLockDiscard) != 0 && !lockReadOnly_)
        MoveToNextCopy();
    if (!lockReadOnly_ && size <= kSmallLock) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        if (shadow_.size() < size)
            shadow_.resize(kSmallLock);
        locked_ = true;
        *data = shadow_.data();
        return kGlOk;
    }
    GLbitfield access = lockReadOnly_ ? GL_MAP_READ_BIT : GL_MAP_WRITE_BIT;
    // Discard and no-overwrite promise not to touch what queued draws read.
    if (!lockReadOnly_ && (flags & (kGlLockDiscard | kGlLockNoOverwrite)) != 0)
        access |= GL_MAP_UNSYNCHRONIZED_BIT;
    void* p = size > 0 ? glMapBufferRange(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(DrawOffset() + offset),
                                          static_cast<GLsizeiptr>(size), access)
                       : nullptr;
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (p == nullptr && size > 0)
        return kGlInvalidCall;
    mapped_ = p != nullptr;
    locked_ = true;
    // A zero-sized lock still needs somewhere to point.
    static uint8_t empty;
    *data = p != nullptr ? p : &empty;
    return kGlOk;
}

GlResult GlBuffer::Unlock() {
    if (!locked_)
        return kGlInvalidCall;
    locked_ = false;
    auto ctx = context_.lock();
    if (!ctx)
        return kGlDeviceLost;
    if (IsDynamic()) {
        if (!mapped_) {
            if (lockReadOnly_ || lockSize_ == 0)
                return kGlOk;
            ctx->MakeCurrent();
            glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
            glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(DrawOffset() + lockOffset_),
                            lockSize_, shadow_.data());
            glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
            return kGlOk;
        }
        mapped_ = false;
        ctx->MakeCurrent();
        glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
        const GLboolean intact = glUnmapBuffer(GL_COPY_WRITE_BUFFER);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        return intact == GL_TRUE ? kGlOk : kGlDeviceLost;
    }
    if (!lockReadOnly_ && lockSize_ > 0) {
        ctx->MakeCurrent();
        glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
        glBufferSubData(GL_COPY_WRITE_BUFFER, lockOffset_, lockSize_, shadow_.data());
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        written_ = true;
    }
    // Static buffers are written seldom, mostly once: their copy is not kept beside the driver's.
    std::vector<uint8_t>().swap(shadow_);
    return kGlOk;
}

GlResult GlBuffer::Read(uint32_t offset, uint32_t size, uint8_t* out) const {
    if (out == nullptr || locked_ || offset > length_ || size > length_ - offset)
        return kGlInvalidCall;
    if (size == 0)
        return kGlOk;
    if (!IsDynamic() && !written_) {
        std::memset(out, 0, size);
        return kGlOk;
    }
    glBindBuffer(GL_COPY_READ_BUFFER, name_);
    glGetBufferSubData(GL_COPY_READ_BUFFER, static_cast<GLintptr>(DrawOffset() + offset), size, out);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return kGlOk;
}

} // namespace plat
