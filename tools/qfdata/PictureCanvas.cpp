/*
 * Draws soft and anti-aliased shapes into a byte canvas by testing the pixels around each shape
 * and laying colour over them. Each shape function first clips a bounding box to the canvas, then
 * finds a coverage or fade for each pixel in it and passes colour and scaled alpha to
 * Canvas::BlendFloat, the one place where pixels are written. Rotated shapes go through Frame,
 * which turns canvas positions into the shape's own axes; lit shapes then use Measure for both
 * outline and shading. Since each call blends over what is already there, the order of calls
 * decides what ends up on top.
 */
#include "PictureCanvas.h"

#include <algorithm>
#include <cmath>

namespace picture {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Sub-samples per pixel side for shape edges.
constexpr int kSubsamples = 4;

// The clamp comes before the rounding, so a blend that lands slightly above 1 gives 255 instead of
// wrapping to a small byte.
uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

struct Rgba {
    float r, g, b, a;
};

Rgba Unpack(Colour c) {
    return Rgba{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

Rgba Mix(const Rgba& from, const Rgba& to, float t) {
    return Rgba{from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                from.a + (to.a - from.a) * t};
}

// Eases from 0 at `lo` to 1 at `hi` with no slope at either end, so neighbouring ramps join
// without a visible band. `lo` and `hi` must differ, as their difference is the divisor.
float SmoothStep(float lo, float hi, float v) {
    const float t = std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// The shape's own frame: u along its angle, v across it.
struct Frame {
    double x, y, c, s;
    Frame(double cx, double cy, double degrees)
        : x(cx), y(cy), c(std::cos(degrees * kPi / 180.0)), s(std::sin(degrees * kPi / 180.0)) {}
    // Rotates by minus the angle. At 90 degrees a point 10 pixels below the centre (dx 0, dy 10)
    // gives u = 10, v = 0, so a positive angle turns clockwise on a picture whose y runs down.
    void ToLocal(double px, double py, double& u, double& v) const {
        const double dx = px - x;
        const double dy = py - y;
        u = dx * c + dy * s;
        v = -dx * s + dy * c;
    }
};

// Distance from the centre to a star's outline along the direction `theta`: the outline runs
// straight from each outer point to the inner points beside it.
double StarReach(double theta, int points, double outer, double inner) {
    // Half the angle between two outer points, which is where the inner point sits: 45 degrees for
    // a four-pointed star.
    const double step = kPi / points;
    // The star repeats every two steps and is mirrored about each point, so any direction folds
    // into 0..step and one edge serves for all. With four points, -30 degrees becomes 60, then 30.
    double a = std::fmod(theta, 2.0 * step);
    if (a < 0)
        a += 2.0 * step;
    if (a > step)
        a = 2.0 * step - a;
    // Edge from the outer point (outer, 0) to the inner point (inner, step); the ray at angle a.
    const double px = outer, py = 0.0;
    const double qx = inner * std::cos(step), qy = inner * std::sin(step);
    const double dx = qx - px, dy = qy - py;
    const double rx = std::cos(a), ry = std::sin(a);
    // Ray and edge meet where the cross products balance. With outer 10, inner 5 and four points,
    // the ray at 45 degrees gives 35.36 / 7.07 = 5, the inner radius. A denominator near zero
    // means the ray runs parallel to the edge.
    const double denom = rx * dy - ry * dx;
    if (std::fabs(denom) < 1e-12)
        return outer;
    return (px * dy - py * dx) / denom;
}

// Normalised distance: below 1 inside the shape, 1 on its outline. `shade` is where the shading
// is taken, which for a needle also runs out along its tail.
void Measure(const LitShape& shape, const Frame& frame, double px, double py, double& n, double& shade) {
    double u = 0.0, v = 0.0;
    frame.ToLocal(px, py, u, v);
    switch (shape.kind) {
    case LitShape::kOrb:
        n = std::sqrt((u / shape.rx) * (u / shape.rx) + (v / shape.ry) * (v / shape.ry));
        shade = n;
        return;
    case LitShape::kStar: {
        const double r = std::sqrt(u * u + v * v);
        n = r / StarReach(std::atan2(v, u), shape.points, shape.rx, shape.rx * shape.inner);
        shade = n;
        return;
    }
    case LitShape::kNeedle: {
        const double head = shape.width * 0.5;
        const double round = std::sqrt(u * u + v * v) / head;
        n = round;
        shade = round;
        // The strict bounds keep `along` below 1, so the tail's half width never reaches zero as a
        // divisor.
        if (u > 0.0 && u < shape.length) {
            const double along = u / shape.length;
            // The tail narrows to its tip along a gentle curve, so the head stays full.
            const double half = head * (1.0 - along * along);
            const double across = std::fabs(v) / half;
            // Head and tail are joined by keeping the smaller distance. For length 20 and width 8,
            // the point u = 10, v = 1.5 is 2.53 by the head but 1.5 / 3 = 0.5 by the tail, so it
            // lies inside.
            if (across < n) {
                n = across;
                shade = std::max(across, along);
            }
        }
        return;
    }
    }
}

} // namespace

// Zeroed bytes make every pixel start fully transparent.
Canvas::Canvas(int w, int h) : w_(w), h_(h), pixels_(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0) {}

void Canvas::Blend(int x, int y, Colour c, int coverage) {
    const Rgba v = Unpack(c);
    BlendFloat(x, y, v.r, v.g, v.b, v.a * static_cast<float>(coverage) / 255.0f);
}

// Positions off the canvas are dropped, so callers may pass them freely. Rejecting zero alpha also
// keeps `out` above zero for the division in `mix`.
void Canvas::BlendFloat(int x, int y, float r, float g, float b, float a) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || a <= 0.0f)
        return;
    a = std::min(a, 1.0f);
    uint8_t* p = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 4];
    const float below = p[3] / 255.0f * (1.0f - a);
    const float out = a + below;
    // Straight alpha: what shows through is weighted by its own alpha, so a soft edge laid on a
    // clear ground keeps its colour instead of darkening towards the ground's black.
    const auto mix = [&](uint8_t dst, float src) { return ToByte((src * a + dst / 255.0f * below) / out); };
    p[0] = mix(p[0], b);
    p[1] = mix(p[1], g);
    p[2] = mix(p[2], r);
    p[3] = ToByte(out);
}

void DrawLitShape(Canvas& canvas, const LitShape& shape) {
    const Frame frame(shape.x, shape.y, shape.angle);
    // The box must hold the shape at any angle, so it extends by the longest radius or length in
    // all directions.
    const double reach = shape.kind == LitShape::kNeedle ? std::max(shape.length, shape.width)
                                                         : std::max(shape.rx, shape.ry);
    // A shape wholly off the canvas leaves left above right or top above bottom, and the loops do
    // not run.
    const int left = std::max(0, static_cast<int>(std::floor(shape.x - reach - 1)));
    const int right = std::min(canvas.Width() - 1, static_cast<int>(std::ceil(shape.x + reach + 1)));
    const int top = std::max(0, static_cast<int>(std::floor(shape.y - reach - 1)));
    const int bottom = std::min(canvas.Height() - 1, static_cast<int>(std::ceil(shape.y + reach + 1)));
    const Rgba core = Unpack(shape.core);
    const Rgba body = Unpack(shape.body);
    const Rgba rim{body.r * 0.55f, body.g * 0.55f, body.b * 0.55f, body.a};
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            int inside = 0;
            for (int sy = 0; sy < kSubsamples; ++sy)
                for (int sx = 0; sx < kSubsamples; ++sx) {
                    double n = 0.0, shade = 0.0;
                    Measure(shape, frame, x + (sx + 0.5) / kSubsamples, y + (sy + 0.5) / kSubsamples, n, shade);
                    inside += n < 1.0 ? 1 : 0;
                }
            if (inside == 0)
                continue;
            double n = 0.0, shade = 0.0;
            // Shading is taken once, at the pixel's centre. On an edge pixel the centre may lie
            // outside the outline although some samples hit, hence the limit of 1 below.
            Measure(shape, frame, x + 0.5, y + 0.5, n, shade);
            const float s = static_cast<float>(std::min(shade, 1.0));
            // The two ramps meet at 0.8, where the colour is purely the body's. At 0.9 the second
            // is halfway, giving 77.5% of the body's brightness.
            Rgba c = Mix(core, body, SmoothStep(0.25f, 0.8f, s));
            c = Mix(c, rim, SmoothStep(0.8f, 1.0f, s));
            const float coverage = static_cast<float>(inside) / (kSubsamples * kSubsamples);
            canvas.BlendFloat(x, y, c.r, c.g, c.b, c.a * coverage);
        }
}

// One sample per pixel is enough, because the alpha has already faded to nothing at the outline.
// Both radii must be above zero.
void DrawGlow(Canvas& canvas, double x, double y, double rx, double ry, double angle, Colour c) {
    const Frame frame(x, y, angle);
    const double reach = std::max(rx, ry);
    const Rgba v = Unpack(c);
    const int left = std::max(0, static_cast<int>(std::floor(x - reach)));
    const int right = std::min(canvas.Width() - 1, static_cast<int>(std::ceil(x + reach)));
    const int top = std::max(0, static_cast<int>(std::floor(y - reach)));
    const int bottom = std::min(canvas.Height() - 1, static_cast<int>(std::ceil(y + reach)));
    for (int py = top; py <= bottom; ++py)
        for (int px = left; px <= right; ++px) {
            double u = 0.0, w = 0.0;
            frame.ToLocal(px + 0.5, py + 0.5, u, w);
            const double n = std::sqrt((u / rx) * (u / rx) + (w / ry) * (w / ry));
            if (n >= 1.0)
                continue;
            // Squaring the fall concentrates the light: halfway out, a quarter of the alpha is
            // left.
            const float fall = static_cast<float>(1.0 - n);
            canvas.BlendFloat(px, py, v.r, v.g, v.b, v.a * fall * fall);
        }
}

void DrawRing(Canvas& canvas, double x, double y, double radius, double width, Colour c) {
    const Rgba v = Unpack(c);
    const double half = width * 0.5;
    const double reach = radius + half + 1.0;
    const int left = std::max(0, static_cast<int>(std::floor(x - reach)));
    const int right = std::min(canvas.Width() - 1, static_cast<int>(std::ceil(x + reach)));
    const int top = std::max(0, static_cast<int>(std::floor(y - reach)));
    const int bottom = std::min(canvas.Height() - 1, static_cast<int>(std::ceil(y + reach)));
    for (int py = top; py <= bottom; ++py)
        for (int px = left; px <= right; ++px) {
            const double d = std::hypot(px + 0.5 - x, py + 0.5 - y);
            // 0 on the middle line and 1 at either edge, so `width` must be above zero. A radius
            // of 0 gives a soft dot.
            const double n = std::fabs(d - radius) / half;
            if (n >= 1.0)
                continue;
            // Halfway to an edge, k is 0.75 and the alpha 0.5625 of the full value.
            const float k = static_cast<float>(1.0 - n * n);
            canvas.BlendFloat(px, py, v.r, v.g, v.b, v.a * k * k);
        }
}

void DrawPolygon(Canvas& canvas, const std::vector<double>& points, Colour c) {
    // Integer division ignores a trailing x without its y.
    const size_t count = points.size() / 2;
    if (count < 3)
        return;
    double l = points[0], r = points[0], t = points[1], b = points[1];
    for (size_t i = 0; i < count; ++i) {
        l = std::min(l, points[2 * i]);
        r = std::max(r, points[2 * i]);
        t = std::min(t, points[2 * i + 1]);
        b = std::max(b, points[2 * i + 1]);
    }
    const auto inside = [&](double px, double py) {
        bool odd = false;
        // `j` trails `i` and starts at the last point, which closes the outline without repeating
        // the first point.
        for (size_t i = 0, j = count - 1; i < count; j = i++) {
            const double xi = points[2 * i], yi = points[2 * i + 1];
            const double xj = points[2 * j], yj = points[2 * j + 1];
            // Counts edges crossed to the right of the sample. Comparing both ends with the same
            // strict test counts a shared corner once and skips horizontal edges, so yj - yi is
            // never zero here.
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                odd = !odd;
        }
        return odd;
    };
    const Rgba v = Unpack(c);
    for (int py = std::max(0, static_cast<int>(std::floor(t))); py <= std::min(canvas.Height() - 1, static_cast<int>(b));
         ++py)
        for (int px = std::max(0, static_cast<int>(std::floor(l))); px <= std::min(canvas.Width() - 1, static_cast<int>(r));
             ++px) {
            int hits = 0;
            for (int sy = 0; sy < kSubsamples; ++sy)
                for (int sx = 0; sx < kSubsamples; ++sx)
                    hits += inside(px + (sx + 0.5) / kSubsamples, py + (sy + 0.5) / kSubsamples) ? 1 : 0;
            if (hits > 0)
                canvas.BlendFloat(px, py, v.r, v.g, v.b,
                                  v.a * static_cast<float>(hits) / (kSubsamples * kSubsamples));
        }
}

void DrawScatter(Canvas& canvas, double l, double t, double r, double b, int count, uint32_t seed, double small,
                 double large, Colour c) {
    // A plain linear congruential sequence: the same recipe always draws the same picture.
    uint32_t state = seed * 2654435761u + 1u;
    const auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        // Uses the upper 24 bits, as the low bits of such a sequence repeat quickly; the result is
        // from 0 up to just below 1.
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
    };
    for (int i = 0; i < count; ++i) {
        // Each dot takes four numbers in a fixed order: x, y, radius, alpha. Adding or reordering
        // a draw would change every scatter, while raising only `count` keeps the earlier dots.
        const double x = l + (r - l) * next();
        const double y = t + (b - t) * next();
        const double radius = small + (large - small) * next();
        Colour dot = c;
        dot.a = static_cast<uint8_t>(std::lround(c.a * (0.5 + 0.5 * next())));
        DrawGlow(canvas, x, y, radius, radius, 0.0, dot);
    }
}

} // namespace picture
