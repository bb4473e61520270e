#pragma once
// A 2-D texture with a mip chain. Pixel memory layouts as seen through
// Lock/Upload: 32-bit formats are B, G, R, A bytes per texel, A8 one byte,
// DXT formats their 4x4 blocks. Row 0 is the top of the picture.

#include "Platform/GlTypes.h"

#include <memory>
#include <vector>

namespace plat {

class GlContext;

class GlTexture {
public:
    // levels 0 means the full chain down to 1 x 1.
    static GlResult Create(const std::shared_ptr<GlContext>& context, uint32_t width, uint32_t height,
                           uint32_t levels, uint32_t usage, GlFormat format, GlPool pool,
                           std::shared_ptr<GlTexture>* out);
    // Whether textures of this format can be made in this context.
    static bool IsFormatSupported(const GlContext& context, GlFormat format, uint32_t usage);
    static uint32_t FullChainLength(uint32_t width, uint32_t height);
    // Bytes of one row of blocks or texels at the given width.
    static uint32_t RowBytes(GlFormat format, uint32_t width);
    // Number of rows (texel rows, or block rows for DXT) at the given height.
    static uint32_t RowCount(GlFormat format, uint32_t height);

    ~GlTexture();
    GlTexture(const GlTexture&) = delete;
    GlTexture& operator=(const GlTexture&) = delete;

    uint32_t GetLevelCount() const { return levels_; }
    GlResult GetLevelDesc(uint32_t level, GlSurfaceDesc* desc) const;
    GlFormat GetFormat() const { return format_; }
    uint32_t GetUsage() const { return usage_; }
    bool IsRenderTarget() const { return (usage_ & kGlUsageRenderTarget) != 0; }

    // One-byte mark carried with the texture (the alpha-only flag of the engine).
    bool HasAlphaOnlyMark() const { return hasMark_; }
    bool GetAlphaOnlyMark() const { return mark_; }
    void SetAlphaOnlyMark(bool value) {
        hasMark_ = true;
        mark_ = value;
    }

    // Whether every texel of every level reads with alpha 1: a format without alpha, or levels
    // all filled from memory with alpha 255 throughout. Render targets with alpha and compressed
    // formats never say so.
    bool IsOpaque() const;

    // Row access to one level; the pointer stays valid until UnlockRect.
    GlResult LockRect(uint32_t level, GlLockedRect* locked, uint32_t flags);
    GlResult UnlockRect(uint32_t level);
    // Replaces a whole level from memory laid out as described above.
    GlResult Upload(uint32_t level, const void* data, int pitch);

    unsigned GlName() const { return name_; }

private:
    GlTexture() = default;
    std::weak_ptr<GlContext> context_;
    unsigned name_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t levels_ = 0;
    uint32_t usage_ = 0;
    GlFormat format_ = GlFormat::Unknown;
    GlPool pool_ = GlPool::Managed;
    // Bit l: level l was last filled with alpha 255 throughout.
    uint32_t opaqueLevels_ = 0;
    bool hasMark_ = false;
    bool mark_ = false;
    int lockedLevel_ = -1;
    bool lockReadOnly_ = false;
    std::vector<uint8_t> staging_;
};

} // namespace plat
