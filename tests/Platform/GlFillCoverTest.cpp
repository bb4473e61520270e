/*
 * Feeds convex shapes to a GlFillCover and checks the rectangles it gives back for the part of the
 * view left open. A case runs in a fixed order: Reset sets the view, AddPolygon or AddClipFace
 * marks covered area, and OpenRects turns what remains into rectangles. The first test recounts
 * the result pixel by pixel through CheckRects and Inside, which work from the polygons alone. The
 * other two look only at whether anything or everything is covered, and at the single rectangle
 * left after Forget.
 */
#include "Platform/GlFillCover.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace plat;

namespace {

constexpr uint32_t kWidth = 96;
constexpr uint32_t kHeight = 72;

using Polygon = std::vector<std::array<double, 2>>;

// Whether the pixel's centre lies inside every edge of the convex polygon by `by` pixels or more
// (by <= 0: inside or on it, or less than -by outside).
bool Inside(const Polygon& p, double x, double y, double by) {
    // The sign of the summed cross terms (twice the area) tells which way the corners run, so side
    // makes distances positive inward for either turning direction.
    double area = 0.0;
    for (size_t i = 0; i < p.size(); ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        area += a[0] * b[1] - b[0] * a[1];
    }
    const double side = area > 0.0 ? 1.0 : -1.0;
    for (size_t i = 0; i < p.size(); ++i) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        const double dx = b[0] - a[0];
        const double dy = b[1] - a[1];
        // Cross product over edge length is the signed distance to the edge's line in pixels. For
        // the edge (0,32) to (96,32) of a shape lying below it on screen, a centre at y 40.5 gives
        // 8.5 and one at y 30.5 gives -1.5.
        const double d = side * (dx * (y - a[1]) - dy * (x - a[0])) / std::sqrt(dx * dx + dy * dy);
        if (d < by)
            return false;
    }
    return true;
}

// Checks the rectangles against the polygons added: every pixel whose centre is not inside one of
// them (by some of the margin) is in exactly one rectangle, none reaches outside the view, and there are no
// more than `limit`. Gives the number of pixels well inside a polygon that are shaded all the same.
size_t CheckRects(const std::vector<Polygon>& polygons, const std::vector<GlFillRect>& rects, size_t limit,
                  const std::string& what) {
    EXPECT_LE(rects.size(), limit) << what;
    std::vector<int> hits(kWidth * kHeight, 0);
    for (const GlFillRect& r : rects) {
        EXPECT_LE(r.x + r.width, kWidth) << what;
        EXPECT_LE(r.y + r.height, kHeight) << what;
        // The expectations above don't stop the function, so the loops clamp to the view as well;
        // otherwise a rectangle reaching outside would write past the end of hits.
        for (uint32_t y = r.y; y < r.y + r.height && y < kHeight; ++y)
            for (uint32_t x = r.x; x < r.x + r.width && x < kWidth; ++x)
                ++hits[y * kWidth + x];
    }
    size_t wasted = 0;
    size_t missed = 0;
    size_t twice = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const int n = hits[y * kWidth + x];
            // Overlap counts as an error on covered pixels too, so the rectangles must be disjoint
            // everywhere.
            twice += n > 1 ? 1 : 0;
            bool covered = false;
            bool surely = false;
            for (const Polygon& p : polygons) {
                // Two thresholds leave a band along the edges where either answer is accepted: a
                // pixel must be in a rectangle unless it is inside by half the margin, but counts
                // as wasted only when its centre is at least 0.5 pixels inside.
                covered = covered || Inside(p, x + 0.5, y + 0.5, GlFillCover::kMargin / 2);
                surely = surely || Inside(p, x + 0.5, y + 0.5, 0.5);
            }
            missed += !covered && n == 0 ? 1 : 0;
            wasted += surely && n > 0 ? 1 : 0;
        }
    EXPECT_EQ(0u, missed) << what;
    EXPECT_EQ(0u, twice) << what;
    return wasted;
}

TEST(GlFillCover, TheRectanglesHoldEveryPixelLeftOpenOnceAndFewCoveredOnes) {
    struct Case {
        const char* what;
        std::vector<Polygon> polygons;
        size_t limit;
        // Covered pixels the rectangles may still hold.
        size_t mostWasted;
    };
    // The waste bounds follow the shapes. kWidth * 16 is 1536 pixels, sixteen full rows. The
    // sliver is 0.6 high, so no centre can be 0.5 inside it and its bound of 0 holds by itself.
    // The last case leaves strips at x 10 to 30, 50 to 70 and 90 to 96 with two rectangles
    // allowed, so one has to span a covered strip and waste is left unbounded.
    const Case cases[] = {
        {"the top half, to a band's edge", {{{-10, -10}, {200, -10}, {200, 32}, {-10, 32}}}, 8, 0},
        // The open pixel just left of the edge is the last of a 4-pixel block, the one above it
        // the last row of a band.
        {"edges just past a pixel at a block's and a band's end",
         {{{33, 32}, {200, 32}, {200, 200}, {33, 200}}},
         8,
         kWidth * 16},
        {"a slanted edge", {{{-10, -10}, {200, -10}, {200, 20}, {-10, 50}}}, 8, kWidth * 16},
        {"a triangle inside, turned the other way", {{{20, 10}, {30, 60}, {80, 40}}}, 8, kWidth * 72},
        {"a sliver thinner than a pixel", {{{0, 10}, {96, 10}, {96, 10.6}, {0, 10.6}}}, 8, 0},
        {"beyond the view on every side", {{{-1e6, -1e6}, {1e6, -1e6}, {1e6, 1e6}, {-1e6, 1e6}}}, 8, 0},
        {"two faces sharing an edge across the view",
         {{{-10, -10}, {48.3, -10}, {40.7, 80}, {-10, 80}}, {{48.3, -10}, {200, -10}, {200, 80}, {40.7, 80}}},
         8,
         kWidth * kHeight / 4},
        {"three gaps, two rectangles",
         {{{-10, -10}, {10, -10}, {10, 80}, {-10, 80}},
          {{30, -10}, {50, -10}, {50, 80}, {30, 80}},
          {{70, -10}, {90, -10}, {90, 80}, {70, 80}}},
         2,
         kWidth * kHeight},
    };
    for (const Case& c : cases) {
        GlFillCover cover;
        cover.Reset(0, 0, kWidth, kHeight);
        for (const Polygon& p : c.polygons) {
            std::vector<double> flat;
            for (const auto& corner : p)
                flat.insert(flat.end(), corner.begin(), corner.end());
            // The corners are flattened to plain x, y pairs because AddPolygon takes an array of
            // double[2]; the count is in corners, half the length of flat.
            cover.AddPolygon(reinterpret_cast<const double(*)[2]>(flat.data()), p.size());
        }
        const std::vector<GlFillRect> rects = cover.OpenRects(c.limit);
        EXPECT_LE(CheckRects(c.polygons, rects, c.limit, c.what), c.mostWasted) << c.what;
    }
}

TEST(GlFillCover, OnlyThePartOfAFaceInFrontOfTheEyeAndShortOfTheFarEndCounts) {
    const GlViewport view{0, 0, kWidth, kHeight, 0.0f, 1.0f};
    // Clip space of a camera 1 unit above a floor, near plane 0.1, far 50.
    const auto clip = [](float x, float z) {
        const float zn = 0.1f;
        const float zf = 50.0f;
        // Depth after the divide by w runs from 0 at z 0.1 to 1 at z 50: there (50 - 0.1) * 50 /
        // 49.9 is 50, over a w of 50. Points behind the eye get a negative w, as with z -5.
        return Vec4{x, -1.0f, (z - zn) * zf / (zf - zn), z};
    };
    struct Case {
        const char* what;
        Vec4 corners[4];
        uint32_t cull;
        bool passesAtFar;
        bool anyCovered;
        bool allCovered;
    };
    // The two floor windings differ only in corner order, so culling alone decides between them.
    // The walls have x / w near 2 in size, past the view's edges, and depth 49.975 / 49.98, about
    // 0.9999; the same wall covers everything or nothing depending on passesAtFar.
    const Case cases[] = {
        {"a floor from behind the eye",
         {clip(-30, -5), clip(-30, 40), clip(30, 40), clip(30, -5)},
         kGlCullCcw,
         true,
         true,
         false},
        {"the same floor turned away",
         {clip(-30, -5), clip(30, -5), clip(30, 40), clip(-30, 40)},
         kGlCullCcw,
         true,
         false,
         false},
        {"turned away, kept without culling",
         {clip(-30, -5), clip(30, -5), clip(30, 40), clip(-30, 40)},
         kGlCullNone,
         true,
         true,
         false},
        {"turned away from a culling of the other side",
         {clip(-30, -5), clip(30, -5), clip(30, 40), clip(-30, 40)},
         kGlCullCw,
         true,
         true,
         false},
        {"wholly behind the eye",
         {clip(-30, -20), clip(-30, -1), clip(30, -1), clip(30, -20)},
         kGlCullNone,
         true,
         false,
         false},
        {"beyond the far plane",
         {clip(-300, 60), clip(-300, 90), clip(300, 90), clip(300, 60)},
         kGlCullNone,
         true,
         false,
         false},
        {"a wall at the far end, a test that takes it",
         {{-100, -100, 49.975f, 49.98f},
          {-100, 100, 49.975f, 49.98f},
          {100, 100, 49.975f, 49.98f},
          {100, -100, 49.975f, 49.98f}},
         kGlCullNone,
         true,
         true,
         true},
        {"a wall at the far end, a test that fails there",
         {{-100, -100, 49.975f, 49.98f},
          {-100, 100, 49.975f, 49.98f},
          {100, 100, 49.975f, 49.98f},
          {100, -100, 49.975f, 49.98f}},
         kGlCullNone,
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        GlFillCover cover;
        cover.Reset(0, 0, kWidth, kHeight);
        cover.AddClipFace(c.corners, 4, view, c.cull, c.passesAtFar);
        EXPECT_EQ(c.anyCovered, cover.AnyCovered()) << c.what;
        // No open rectangle means the whole view is covered. The floor ends at a horizon, so it
        // covers something but not everything.
        EXPECT_EQ(c.allCovered, cover.OpenRects(8).empty()) << c.what;
    }
}

TEST(GlFillCover, ForgettingLeavesTheWholeViewOpen) {
    GlFillCover cover;
    // An offset view of 88 by 68 pixels shows that rectangles come back in target coordinates, not
    // relative to the view's corner.
    cover.Reset(8, 4, kWidth - 8, kHeight - 4);
    const double all[4][2] = {{-100, -100}, {500, -100}, {500, 500}, {-100, 500}};
    cover.AddPolygon(all, 4);
    EXPECT_TRUE(cover.OpenRects(8).empty());
    // Forget drops the covered area but keeps the view given to Reset, so no second Reset is
    // needed.
    cover.Forget();
    const std::vector<GlFillRect> rects = cover.OpenRects(8);
    ASSERT_EQ(1u, rects.size());
    EXPECT_EQ(8u, rects[0].x);
    EXPECT_EQ(4u, rects[0].y);
    EXPECT_EQ(kWidth - 8, rects[0].width);
    EXPECT_EQ(kHeight - 4, rects[0].height);
}

} // namespace
