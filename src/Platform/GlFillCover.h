#pragma once
// The pixels of a view that opaque faces certainly cover, gathered while a far fill waits for them,
// and the few rectangles left for the fill to shade. Nothing here touches GL.

#include "Platform/GfxMath.h"
#include "Platform/GlTypes.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace plat {

struct GlFillRect {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

class GlFillCover {
public:
    // How far inside a face a pixel's centre must lie, in pixels, to count as covered: well over
    // the rasteriser's snapping of vertices to 1/256 of a pixel and the rounding of their transform.
    static constexpr double kMargin = 1.0 / 128.0;
    // Corners a face may have, before and after clipping.
    static constexpr size_t kMaxCorners = 8;

    // Starts over for a view of `width` x `height` pixels at (`x`, `y`) of the target, nothing covered.
    void Reset(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    bool AnyCovered() const { return covered_; }
    // Takes back what was covered so far, for the same view.
    void Forget();

    // Adds a convex face given by its corners in the standard clip space (x and y from -w to w, y
    // up, z from 0 to w) and drawn through `viewport`; `cull` (GlCull) drops a face turned away as
    // the device would. Only its part between the near and far planes counts, and with
    // `passesAtFar` false (a depth test that fails where the depth rounds to the far end's) only
    // the part a little short of the far end.
    void AddClipFace(const Vec4* corners, size_t count, const GlViewport& viewport, uint32_t cull,
                     bool passesAtFar);

    // Adds a convex polygon in target pixels (y down), either winding.
    void AddPolygon(const double (*xy)[2], size_t count);

    // Rectangles of the view (target pixels) that hold every pixel not certainly covered, at most
    // `limit` of them; none when everything is covered.
    std::vector<GlFillRect> OpenRects(size_t limit) const;

private:
    uint32_t x_ = 0;
    uint32_t y_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    bool covered_ = false;
    // Covered pixel spans of each row of the view, first and last column, sorted and apart.
    std::vector<std::vector<std::pair<int32_t, int32_t>>> rows_;
};

} // namespace plat
