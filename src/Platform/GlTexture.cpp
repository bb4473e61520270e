/*
 * Creates 2-D OpenGL textures and moves whole mip levels between client memory and the driver.
 * Create checks size, format and usage, then allocates storage for each level. LockRect hands out
 * a CPU copy of one level held in staging_, and UnlockRect sends it back through Upload unless the
 * lock was read-only. Upload also keeps the per-level opacity bits that IsOpaque reads. The
 * context is held weakly, so LockRect and Upload take a strong reference first and report a lost
 * device when it has gone.
 */
#include "Platform/GlTexture.h"

#include "Platform/GlContext.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace plat {

namespace {

// Limit for either side, checked before the first GL call. A side of 16384 has a full chain of 15
// levels, so one bit per level fits in opaqueLevels_.
constexpr uint32_t kMaxTextureSize = 16384;

// The zero defaults double as the answer for a format with no GL counterpart: InfoOf returns them
// and IsFormatSupported rejects on internal == 0.
struct GlFormatInfo {
    GLint internal = 0;
    GLenum format = 0;
    GLenum type = 0;
    bool compressed = false;
};

GlFormatInfo InfoOf(GlFormat f) {
    switch (f) {
    case GlFormat::A8R8G8B8:
    case GlFormat::X8R8G8B8:
        // GL_BGRA with unsigned bytes matches the B, G, R, A memory order, so rows transfer
        // without reordering. X8R8G8B8 shares this storage, and Create overrides its alpha with a
        // swizzle.
        return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false};
    case GlFormat::A8:
        // Alpha is stored in the red channel; the swizzle set in Create moves it back to alpha
        // when sampled.
        return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false};
    case GlFormat::Dxt1:
        // The compressed GL calls take only the internal format, so format and type stay 0 here.
        return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true};
    case GlFormat::Dxt3:
        return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true};
    case GlFormat::Dxt5:
        return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true};
    default:
        return {};
    }
}

// The clamp holds the short side at 1 while the long one keeps shrinking: 8 x 2 gives 4 x 1, 2 x
// 1, 1 x 1.
uint32_t LevelSize(uint32_t size, uint32_t level) {
    return std::max<uint32_t>(1, size >> level);
}

// Whether packed rows of 32-bit (alpha in byte 3) or alpha-only texels are all alpha 255.
bool AllAlphaOne(GlFormat format, const uint8_t* texels, size_t bytes) {
    if (format == GlFormat::A8R8G8B8) {
        for (size_t i = 3; i < bytes; i += 4)
            if (texels[i] != 0xFF)
                return false;
        return true;
    }
    if (format == GlFormat::A8)
        return std::all_of(texels, texels + bytes, [](uint8_t a) { return a == 0xFF; });
    // X8R8G8B8 needs no scan because IsOpaque answers for it by format, and compressed blocks are
    // not decoded here, so they count as not opaque.
    return false;
}

} // namespace

// Counts halvings of the longer side: 640 x 480 goes 640, 320, 160, 80, 40, 20, 10, 5, 2, 1, which
// is 10 levels.
uint32_t GlTexture::FullChainLength(uint32_t width, uint32_t height) {
    uint32_t m = std::max(width, height);
    uint32_t n = 1;
    while (m > 1) {
        m >>= 1;
        ++n;
    }
    return n;
}

// Partial blocks count as whole ones: a width of 5 takes two blocks, so 16 bytes for Dxt1 and 32
// for Dxt5. Multiplied by RowCount this gives the packed size of a level.
uint32_t GlTexture::RowBytes(GlFormat format, uint32_t width) {
    switch (format) {
    case GlFormat::A8:
        return width;
    case GlFormat::Dxt1:
        return ((width + 3) / 4) * 8;
    case GlFormat::Dxt3:
    case GlFormat::Dxt5:
        return ((width + 3) / 4) * 16;
    default:
        return width * 4;
    }
}

uint32_t GlTexture::RowCount(GlFormat format, uint32_t height) {
    return GlIsDxt(format) ? (height + 3) / 4 : height;
}

// Compressed formats need the S3TC extension and cannot be render targets; among the rest, A8 can
// be sampled but not drawn to.
bool GlTexture::IsFormatSupported(const GlContext& context, GlFormat format, uint32_t usage) {
    GlFormatInfo info = InfoOf(format);
    if (info.internal == 0)
        return false;
    if (info.compressed)
        return context.HasS3tc() && (usage & kGlUsageRenderTarget) == 0;
    if ((usage & kGlUsageRenderTarget) != 0)
        return format == GlFormat::A8R8G8B8 || format == GlFormat::X8R8G8B8;
    return true;
}

GlResult GlTexture::Create(const std::shared_ptr<GlContext>& context, uint32_t width, uint32_t height,
                           uint32_t levels, uint32_t usage, GlFormat format, GlPool pool,
                           std::shared_ptr<GlTexture>* out) {
    if (out == nullptr || context == nullptr)
        return kGlInvalidCall;
    // Cleared before the remaining checks, so a call that fails from here on leaves *out null
    // instead of an earlier texture.
    out->reset();
    if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize)
        return kGlInvalidCall;
    if (!IsFormatSupported(*context, format, usage))
        return kGlInvalidCall;
    uint32_t full = FullChainLength(width, height);
    // Too large a count is treated like 0: 256 x 64 with 20 levels asked for gets 9.
    if (levels == 0 || levels > full)
        levels = full;
    if ((usage & kGlUsageRenderTarget) != 0)
        levels = 1;

    context->MakeCurrent();
    // Owned from here on, so the early return for lack of memory below also deletes the GL name
    // through the destructor.
    std::shared_ptr<GlTexture> tex(new GlTexture());
    tex->context_ = context;
    tex->width_ = width;
    tex->height_ = height;
    tex->levels_ = levels;
    tex->usage_ = usage;
    tex->format_ = format;
    tex->pool_ = pool;

    GlFormatInfo info = InfoOf(format);
    glGenTextures(1, &tex->name_);
    glBindTexture(GL_TEXTURE_2D, tex->name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default maximum level is 1000; without this a shortened chain would be incomplete under
    // mipmap filtering and would not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    if (format == GlFormat::A8) {
        // Alpha-only texels read as (0, 0, 0, a).
        GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    } else if (format == GlFormat::X8R8G8B8) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (uint32_t l = 0; l < levels; ++l) {
        uint32_t w = LevelSize(width, l);
        uint32_t h = LevelSize(height, l);
        if (info.compressed) {
            std::vector<uint8_t> zero(static_cast<size_t>(RowBytes(format, w)) * RowCount(format, h));
            glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), static_cast<GLenum>(info.internal),
                                   static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0,
                                   static_cast<GLsizei>(zero.size()), zero.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), info.internal, static_cast<GLsizei>(w),
                         static_cast<GLsizei>(h), 0, info.format, info.type, nullptr);
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    if (glGetError() == GL_OUT_OF_MEMORY)
        return kGlOutOfVideoMemory;
    *out = std::move(tex);
    return kGlOk;
}

bool GlTexture::IsOpaque() const {
    if (format_ == GlFormat::X8R8G8B8)
        return true;
    // A target's texels come from drawing, which no upload vouches for.
    if (IsRenderTarget() || levels_ == 0 || levels_ > 31)
        return false;
    // With 3 levels the mask is 7, so bits 0 to 2 must all be set; a level never uploaded keeps
    // its bit clear. The limit of 31 above keeps the shift within 32 bits.
    return opaqueLevels_ == (1u << levels_) - 1;
}

GlTexture::~GlTexture() {
    if (name_ != 0) {
        // Deleting a name acts on the current context, so the owning one is made current first. If
        // it is already gone, no GL call is made.
        if (auto ctx = context_.lock()) {
            ctx->MakeCurrent();
            glDeleteTextures(1, &name_);
        }
    }
}

GlResult GlTexture::GetLevelDesc(uint32_t level, GlSurfaceDesc* desc) const {
    if (desc == nullptr || level >= levels_)
        return kGlInvalidCall;
    desc->format = format_;
    desc->usage = usage_;
    desc->pool = pool_;
    desc->width = LevelSize(width_, level);
    desc->height = LevelSize(height_, level);
    return kGlOk;
}

GlResult GlTexture::LockRect(uint32_t level, GlLockedRect* locked, uint32_t flags) {
    // A second lock is refused while one is open, since staging_ holds a single level.
    if (locked == nullptr || level >= levels_ || lockedLevel_ >= 0)
        return kGlInvalidCall;
    auto ctx = context_.lock();
    if (!ctx)
        return kGlDeviceLost;
    uint32_t w = LevelSize(width_, level);
    uint32_t h = LevelSize(height_, level);
    uint32_t pitch = RowBytes(format_, w);
    // Zero-filled, so a discarding lock starts from zeros and not from the old texels.
    staging_.assign(static_cast<size_t>(pitch) * RowCount(format_, h), 0);
    if ((flags & kGlLockDiscard) == 0) {
        ctx->MakeCurrent();
        GlFormatInfo info = InfoOf(format_);
        glBindTexture(GL_TEXTURE_2D, name_);
        // Rows are packed; the default alignment of 4 would make GL pad A8 rows and write past the
        // end of staging_.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        if (info.compressed)
            glGetCompressedTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), staging_.data());
        else
            glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), info.format, info.type, staging_.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    lockedLevel_ = static_cast<int>(level);
    lockReadOnly_ = (flags & kGlLockReadOnly) != 0;
    locked->pitch = static_cast<int>(pitch);
    locked->bits = staging_.data();
    return kGlOk;
}

GlResult GlTexture::UnlockRect(uint32_t level) {
    if (lockedLevel_ < 0 || static_cast<uint32_t>(lockedLevel_) != level)
        return kGlInvalidCall;
    GlResult r = kGlOk;
    // After a read-only lock, changes made to the staging copy are dropped.
    if (!lockReadOnly_)
        r = Upload(level, staging_.data(), static_cast<int>(RowBytes(format_, LevelSize(width_, level))));
    // The lock ends even when Upload fails, and the pointer given out by LockRect is invalid from
    // here on.
    lockedLevel_ = -1;
    staging_.clear();
    staging_.shrink_to_fit();
    return r;
}

GlResult GlTexture::Upload(uint32_t level, const void* data, int pitch) {
    if (data == nullptr || level >= levels_)
        return kGlInvalidCall;
    auto ctx = context_.lock();
    if (!ctx)
        return kGlDeviceLost;
    uint32_t w = LevelSize(width_, level);
    uint32_t h = LevelSize(height_, level);
    uint32_t rowBytes = RowBytes(format_, w);
    uint32_t rows = RowCount(format_, h);
    if (pitch < static_cast<int>(rowBytes))
        return kGlInvalidCall;
    const uint8_t* src = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> packed;
    // The alpha scan and the GL calls below expect packed rows. For A8 at width 5 and pitch 8, the
    // three trailing bytes of each row are skipped.
    if (static_cast<uint32_t>(pitch) != rowBytes) {
        packed.resize(static_cast<size_t>(rowBytes) * rows);
        for (uint32_t y = 0; y < rows; ++y)
            std::memcpy(packed.data() + static_cast<size_t>(y) * rowBytes,
                        src + static_cast<size_t>(y) * static_cast<size_t>(pitch), rowBytes);
        src = packed.data();
    }
    if (AllAlphaOne(format_, src, static_cast<size_t>(rowBytes) * rows))
        opaqueLevels_ |= 1u << level;
    else
        opaqueLevels_ &= ~(1u << level);
    ctx->MakeCurrent();
    GlFormatInfo info = InfoOf(format_);
    glBindTexture(GL_TEXTURE_2D, name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The update covers the whole level, which is what lets a compressed level with sides that are
    // not multiples of 4 be replaced.
    if (info.compressed)
        glCompressedTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(w),
                                  static_cast<GLsizei>(h), static_cast<GLenum>(info.internal),
                                  static_cast<GLsizei>(static_cast<size_t>(rowBytes) * rows), src);
    else
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(w),
                        static_cast<GLsizei>(h), info.format, info.type, src);
    glBindTexture(GL_TEXTURE_2D, 0);
    return kGlOk;
}

} // namespace plat
