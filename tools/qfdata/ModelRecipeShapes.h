#pragma once
// The shapes of model recipes as point and polygon lists, centred on the origin, every polygon
// in LightWave order (clockwise seen from outside).
#include <array>
#include <cstdint>
#include <vector>

struct ModelMesh {
    std::vector<std::array<double, 3>> points;
    std::vector<std::vector<uint32_t>> polygons;
    // Texture coordinates of the points, for shapes that lay their own (empty: the surface's
    // projection gives them).
    std::vector<std::array<float, 2>> uvs;
};

// A district of city blocks on the x-z plane, centred on the origin, the ground at y = 0: blocks
// of `block` units square between streets `street` wide, each block cut into one, two or four
// lots (some left open), each lot a building set back from its edges with a height from `low` to
// `high`, most of them low. The same numbers and seed always give the same district.
struct CitySpec {
    double width = 0, depth = 0, block = 0, street = 0, low = 0, high = 0;
    uint32_t seed = 0;
    // Which pieces of the buildings the shape holds: the walls, their texture repeating every
    // `storey` units across and up; the flat roofs; or a small lamp on each roof above four
    // fifths of `high`.
    enum class Piece { Walls, Roofs, Lamps };
    Piece piece = Piece::Walls;
    double storey = 4;
    // Parts no camera of the scene ever sees, left out so that they are not sent to be drawn: the
    // first `fromRow` rows of blocks from -z (their lots still take their numbers from the
    // sequence, so every other building stays as it is), and with `withoutPlusZ` the walls whose
    // outside faces +z.
    int fromRow = 0;
    bool withoutPlusZ = false;
};

class ModelRecipeShapes {
public:
    static ModelMesh Box(double w, double h, double d);
    static ModelMesh Wedge(double w, double h, double d);
    // bottomRadius at y = -length/2, topRadius at +length/2; a zero radius ends in an apex.
    static ModelMesh Cylinder(double bottomRadius, double topRadius, double length, int segments);
    static ModelMesh Sphere(double radius, int segments, int rings);
    // A simple (non-crossing) outline in the x-y plane, extruded from z = -depth/2 to +depth/2.
    static ModelMesh Extrude(const std::vector<std::array<double, 2>>& outline, double depth);
    static ModelMesh City(const CitySpec& spec);

    // Face normal as the library computes it: (p1 - p0) x (pLast - p0), not normalised.
    static std::array<double, 3> Normal(const ModelMesh& mesh, const std::vector<uint32_t>& polygon);
};
