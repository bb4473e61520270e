#pragma once
// The shapes of model recipes as point and polygon lists, centred on the origin, every polygon
// in LightWave order (clockwise seen from outside).
#include <array>
#include <cstdint>
#include <vector>

struct ModelMesh {
    std::vector<std::array<double, 3>> points;
    std::vector<std::vector<uint32_t>> polygons;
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

    // Face normal as the library computes it: (p1 - p0) x (pLast - p0), not normalised.
    static std::array<double, 3> Normal(const ModelMesh& mesh, const std::vector<uint32_t>& polygon);
};
