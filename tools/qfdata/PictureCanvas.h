#pragma once
// The picture tool's canvas: straight-alpha B, G, R, A bytes that drawn items are laid over, and
// the soft and lit shapes the recipes draw bullets, glows and scenery with.
#include <cstdint>
#include <vector>

namespace picture {

struct Colour {
    uint8_t a = 0, r = 0, g = 0, b = 0;
};

class Canvas {
public:
    Canvas(int w, int h);

    // Lays the colour over the pixel with `coverage` (0..255) of its alpha.
    void Blend(int x, int y, Colour c, int coverage = 255);
    // The same with channels and alpha from 0 to 1, for shapes whose edges and shading are
    // computed finer than a byte.
    void BlendFloat(int x, int y, float r, float g, float b, float a);

    int Width() const { return w_; }
    int Height() const { return h_; }
    const uint8_t* Data() const { return pixels_.data(); }

private:
    int w_;
    int h_;
    std::vector<uint8_t> pixels_;
};

// A shape lit from inside: the core colour at its heart shading into the body colour, the body
// darkening towards an anti-aliased rim, so that it reads over dark and bright grounds alike.
struct LitShape {
    enum Kind { kOrb, kStar, kNeedle };
    Kind kind = kOrb;
    double x = 0, y = 0;  // centre (orb, star) or the head's centre (needle), in pixels
    double rx = 1, ry = 1; // orb: radii along and across the angle; star: outer radius in rx
    double angle = 0;      // degrees, clockwise on the picture as its y runs down
    int points = 4;        // star
    double inner = 0.5;    // star: inner radius as a part of the outer
    double length = 1;     // needle: from the head's centre to the tail's tip, along the angle
    double width = 1;      // needle: the head's diameter
    Colour body;
    Colour core;
};

void DrawLitShape(Canvas& canvas, const LitShape& shape);
// A soft ellipse whose alpha falls from the colour's at the centre to nothing at its radii.
void DrawGlow(Canvas& canvas, double x, double y, double rx, double ry, double angle, Colour c);
// A soft ring of the given radius and width, strongest on its middle line.
void DrawRing(Canvas& canvas, double x, double y, double radius, double width, Colour c);
// A filled polygon (even-odd rule) with anti-aliased edges; points as x, y pairs.
void DrawPolygon(Canvas& canvas, const std::vector<double>& points, Colour c);
// `count` round glows of radii from `small` to `large` spread over the rectangle by a fixed
// sequence of the seed, each with between half and all of the colour's alpha: stars, lights,
// the puffs of a cloud.
void DrawScatter(Canvas& canvas, double l, double t, double r, double b, int count, uint32_t seed, double small,
                 double large, Colour c);

} // namespace picture
