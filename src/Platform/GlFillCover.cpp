#include "Platform/GlFillCover.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>

namespace plat {

namespace {

// Depth below which a face surely keeps the far fill off, with room for a 16-bit depth's rounding.
constexpr double kDepthLimit = 1.0 - 1.0 / 4096.0;
constexpr double kFarPlane = 1.0 - 1.0 / (1 << 20);
// The fill's rectangles: rows gathered in bands, open spans closer than this joined, edges on the
// rasteriser's 4 x 4 blocks.
constexpr uint32_t kBandRows = 16;
constexpr int32_t kJoinGap = 16;
constexpr int32_t kBlock = 4;
// How far down the list a rectangle looks for one to go into.
constexpr size_t kMergeReach = 12;

struct Clip {
    double x, y, z, w;
};

// Keeps the part of `in` where a*x + b*y + c*z + d*w >= 0.
size_t ClipPlane(const Clip* in, size_t count, Clip* out, double a, double b, double c, double d) {
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) {
        const Clip& p = in[i];
        const Clip& q = in[(i + 1) % count];
        const double dp = a * p.x + b * p.y + c * p.z + d * p.w;
        const double dq = a * q.x + b * q.y + c * q.z + d * q.w;
        if (dp >= 0.0)
            out[n++] = p;
        if ((dp >= 0.0) != (dq >= 0.0)) {
            const double t = dp / (dp - dq);
            out[n++] = {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z),
                        p.w + t * (q.w - p.w)};
        }
    }
    return n;
}

uint64_t Area(const GlFillRect& r) {
    return uint64_t{r.width} * r.height;
}

GlFillRect Bounds(const GlFillRect& a, const GlFillRect& b) {
    const uint32_t x0 = std::min(a.x, b.x);
    const uint32_t y0 = std::min(a.y, b.y);
    const uint32_t x1 = std::max(a.x + a.width, b.x + b.width);
    const uint32_t y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Overlap(const GlFillRect& a, const GlFillRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

} // namespace

void GlFillCover::Reset(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    covered_ = false;
    // Rows keep their room from frame to frame.
    rows_.resize(height);
    for (auto& row : rows_)
        row.clear();
}

void GlFillCover::Forget() {
    if (!covered_)
        return;
    covered_ = false;
    for (auto& row : rows_)
        row.clear();
}

void GlFillCover::AddClipFace(const Vec4* corners, size_t count, const GlViewport& viewport, uint32_t cull,
                              bool passesAtFar) {
    if (corners == nullptr || count < 3 || count > kMaxCorners || width_ == 0 || height_ == 0)
        return;
    // z / w up to `far`: short of the far plane by more than the rounding of the transform, and
    // with a strict test, of the depth's last steps as well.
    const double minZ = viewport.minZ;
    const double maxZ = viewport.maxZ;
    double far = kFarPlane;
    if (!passesAtFar && maxZ > kDepthLimit) {
        if (maxZ <= minZ)
            return;
        far = std::min(kFarPlane, (kDepthLimit - minZ) / (maxZ - minZ));
    }
    if (!(far > 0.0))
        return;
    // Each plane adds at most one corner.
    Clip a[kMaxCorners + 4];
    Clip b[kMaxCorners + 4];
    size_t n = count;
    for (size_t i = 0; i < count; ++i)
        a[i] = {corners[i].x, corners[i].y, corners[i].z, corners[i].w};
    n = ClipPlane(a, n, b, 0.0, 0.0, 1.0, 0.0);
    n = ClipPlane(b, n, a, 0.0, 0.0, -1.0, far);
    n = ClipPlane(a, n, b, 0.0, 0.0, 0.0, 1.0);
    // The plane above keeps w >= 0; a corner at w = 0 would be at infinity.
    n = ClipPlane(b, n, a, 0.0, 0.0, 0.0, 1.0);
    if (n < 3)
        return;
    double xy[kMaxCorners + 4][2];
    double area = 0.0;
    for (size_t i = 0; i < n; ++i) {
        if (!(a[i].w > 1e-9))
            return;
        xy[i][0] = viewport.x + (a[i].x / a[i].w + 1.0) * 0.5 * viewport.width;
        xy[i][1] = viewport.y + (1.0 - a[i].y / a[i].w) * 0.5 * viewport.height;
    }
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        area += xy[i][0] * xy[j][1] - xy[j][0] * xy[i][1];
    }
    // Seen with y down, a face that runs clockwise has a positive area.
    if ((cull == kGlCullCcw && area <= 0.0) || (cull == kGlCullCw && area >= 0.0))
        return;
    AddPolygon(xy, n);
}

void GlFillCover::AddPolygon(const double (*xy)[2], size_t count) {
    if (xy == nullptr || count < 3 || width_ == 0 || height_ == 0)
        return;
    double area = 0.0;
    double top = xy[0][1];
    double bottom = xy[0][1];
    for (size_t i = 0; i < count; ++i) {
        const size_t j = (i + 1) % count;
        area += xy[i][0] * xy[j][1] - xy[j][0] * xy[i][1];
        top = std::min(top, xy[i][1]);
        bottom = std::max(bottom, xy[i][1]);
        if (!std::isfinite(xy[i][0]) || !std::isfinite(xy[i][1]))
            return;
    }
    if (!(std::fabs(area) > 0.0))
        return;
    const double side = area > 0.0 ? 1.0 : -1.0;
    const double firstRow = std::max(std::ceil(top - 0.5), static_cast<double>(y_));
    const double lastRow = std::min(std::floor(bottom - 0.5), static_cast<double>(y_) + height_ - 1.0);
    const double leftColumn = static_cast<double>(x_);
    const double rightColumn = static_cast<double>(x_) + width_ - 1.0;
    for (double r = firstRow; r <= lastRow; r += 1.0) {
        const double yc = r + 0.5;
        double lo = leftColumn + 0.5;
        double hi = rightColumn + 0.5;
        bool empty = false;
        // Inside every edge by the margin: side * cross(q - p, c - p) >= margin * |q - p|.
        for (size_t i = 0; i < count && !empty; ++i) {
            const double* p = xy[i];
            const double* q = xy[(i + 1) % count];
            const double dx = q[0] - p[0];
            const double dy = q[1] - p[1];
            const double need = kMargin * std::sqrt(dx * dx + dy * dy);
            // side * (dx * (yc - py) - dy * (x - px)) >= need, as slope * x >= rest.
            const double slope = -side * dy;
            const double rest = need - side * (dx * (yc - p[1]) + dy * p[0]);
            if (slope > 0.0)
                lo = std::max(lo, rest / slope);
            else if (slope < 0.0)
                hi = std::min(hi, rest / slope);
            else
                empty = rest > 0.0;
        }
        if (empty || !(lo <= hi))
            continue;
        const double first = std::ceil(lo - 0.5);
        const double last = std::floor(hi - 0.5);
        if (first > last)
            continue;
        auto& row = rows_[static_cast<size_t>(r - y_)];
        auto span = std::make_pair(static_cast<int32_t>(first), static_cast<int32_t>(last));
        // Joined with the spans it overlaps or touches.
        auto it = std::lower_bound(row.begin(), row.end(), span);
        if (it != row.begin() && std::prev(it)->second + 1 >= span.first)
            --it;
        auto end = it;
        while (end != row.end() && end->first <= span.second + 1) {
            span.first = std::min(span.first, end->first);
            span.second = std::max(span.second, end->second);
            ++end;
        }
        it = row.erase(it, end);
        row.insert(it, span);
        covered_ = true;
    }
}

std::vector<GlFillRect> GlFillCover::OpenRects(size_t limit) const {
    std::vector<GlFillRect> rects;
    if (width_ == 0 || height_ == 0 || limit == 0)
        return rects;
    if (!covered_ || limit == 1) {
        rects.push_back({x_, y_, width_, height_});
        return rects;
    }
    const int32_t left = static_cast<int32_t>(x_);
    const int32_t right = static_cast<int32_t>(x_ + width_);
    std::vector<std::pair<int32_t, int32_t>> open;
    std::vector<std::pair<int32_t, int32_t>> band;
    for (uint32_t top = 0; top < height_; top += kBandRows) {
        const uint32_t rows = std::min(kBandRows, height_ - top);
        band.clear();
        for (uint32_t r = top; r < top + rows; ++r) {
            int32_t from = left;
            for (const auto& [first, last] : rows_[r]) {
                if (first > from)
                    band.emplace_back(from, first - 1);
                from = last + 1;
            }
            if (from < right)
                band.emplace_back(from, right - 1);
        }
        std::sort(band.begin(), band.end());
        open.clear();
        for (const auto& [first, last] : band) {
            const int32_t x0 = std::max(left, first / kBlock * kBlock);
            const int32_t x1 = std::min(right, (last / kBlock + 1) * kBlock);
            if (!open.empty() && x0 <= open.back().second + kJoinGap)
                open.back().second = std::max(open.back().second, x1);
            else
                open.emplace_back(x0, x1);
        }
        // A span the band above had as well lengthens its rectangle.
        const size_t above = rects.size();
        for (const auto& [x0, x1] : open) {
            const GlFillRect rect{static_cast<uint32_t>(x0), y_ + top, static_cast<uint32_t>(x1 - x0), rows};
            bool joined = false;
            for (size_t i = 0; i < above && !joined; ++i) {
                GlFillRect& r = rects[i];
                if (r.x == rect.x && r.width == rect.width && r.y + r.height == rect.y) {
                    r.height += rect.height;
                    joined = true;
                }
            }
            if (!joined)
                rects.push_back(rect);
        }
    }
    // Too many: the pair whose bounds add least goes into one, with whatever those bounds then
    // overlap, so that no pixel is filled twice.
    while (rects.size() > limit) {
        size_t bestA = 0;
        size_t bestB = 1;
        int64_t bestCost = INT64_MAX;
        // Rectangles lie in the order of their tops: neighbours are near in the list.
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < std::min(rects.size(), i + kMergeReach); ++j) {
                const int64_t cost = static_cast<int64_t>(Area(Bounds(rects[i], rects[j]))) -
                                     static_cast<int64_t>(Area(rects[i])) -
                                     static_cast<int64_t>(Area(rects[j]));
                if (cost < bestCost) {
                    bestCost = cost;
                    bestA = i;
                    bestB = j;
                }
            }
        GlFillRect merged = Bounds(rects[bestA], rects[bestB]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestB));
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestA));
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t i = 0; i < rects.size(); ++i)
                if (Overlap(merged, rects[i])) {
                    merged = Bounds(merged, rects[i]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(i));
                    grew = true;
                    break;
                }
        }
        const auto at =
            std::find_if(rects.begin(), rects.end(), [&](const GlFillRect& r) { return r.y > merged.y; });
        rects.insert(at, merged);
    }
    return rects;
}

} // namespace plat
