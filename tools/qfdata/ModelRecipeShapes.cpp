/*
 * Builds the meshes of box, wedge, cylinder, sphere, extruded outline and city. Box and Wedge go
 * through Extrude, which gets its winding from the outline's direction; Cylinder and Sphere lay
 * down polygons in either direction and leave the turning to FaceOutwards. City draws its lots
 * from CityLots, a repeatable number sequence, so separate calls for walls, roofs and lamps line
 * up when the other numbers match. City alone fills uvs, one entry for each point in the same
 * order.
 */
#include "ModelRecipeShapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// For convex shapes around the origin: turns every polygon whose normal points inwards.
void FaceOutwards(ModelMesh& mesh) {
    // The averaged corners give a direction from the origin to the polygon; a negative dot product
    // with the normal means the two disagree. This holds only while the origin lies inside the
    // shape, so it has to run before a mesh is moved. Reversing from the second index keeps the
    // polygon's first point first. A zero normal gives 0 and leaves the polygon as it is.
    for (auto& polygon : mesh.polygons) {
        std::array<double, 3> centre{0, 0, 0};
        for (uint32_t i : polygon)
            for (int k = 0; k < 3; ++k)
                centre[k] += mesh.points[i][k] / double(polygon.size());
        const auto n = ModelRecipeShapes::Normal(mesh, polygon);
        if (n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2] < 0)
            std::reverse(polygon.begin() + 1, polygon.end());
    }
}

// Returns the index of the new point for use in polygons. It leaves uvs alone, so shapes built
// with it keep that list empty.
uint32_t Add(ModelMesh& mesh, double x, double y, double z) {
    mesh.points.push_back({x, y, z});
    return uint32_t(mesh.points.size() - 1);
}

} // namespace

std::array<double, 3> ModelRecipeShapes::Normal(const ModelMesh& mesh, const std::vector<uint32_t>& polygon) {
    if (polygon.size() < 3)
        return {0, 0, 0};
    // Only the corner at the first point is measured: (0,0,0), (1,0,0), ..., (0,1,0) gives
    // (0,0,1). The length grows with the two edges, so callers should use the direction or the
    // sign alone.
    const auto& a = mesh.points[polygon[0]];
    const auto& b = mesh.points[polygon[1]];
    const auto& c = mesh.points[polygon.back()];
    const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    return {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
}

ModelMesh ModelRecipeShapes::Extrude(const std::vector<std::array<double, 2>>& outline, double depth) {
    std::vector<std::array<double, 2>> o = outline;
    // The sum of cross products is twice the signed area, positive for a counter-clockwise
    // outline. Only its sign is used, so the halving is left out.
    double area = 0;
    for (size_t i = 0; i < o.size(); ++i) {
        const auto& p = o[i];
        const auto& q = o[(i + 1) % o.size()];
        area += p[0] * q[1] - q[0] * p[1];
    }
    // Counter-clockwise in x-y from here on.
    if (area < 0)
        std::reverse(o.begin(), o.end());
    ModelMesh mesh;
    const size_t n = o.size();
    // Point i of the outline becomes point i at -depth/2 and point i + n at +depth/2; the polygons
    // below rely on this numbering.
    for (const auto& p : o)
        Add(mesh, p[0], p[1], -depth / 2);
    for (const auto& p : o)
        Add(mesh, p[0], p[1], depth / 2);
    std::vector<uint32_t> front, back;
    for (size_t i = 0; i < n; ++i) {
        // The -z cap runs through the outline backwards, so that its normal points away from the
        // +z cap.
        front.push_back(uint32_t(n - 1 - i)); // faces -z
        back.push_back(uint32_t(n + i));      // faces +z
    }
    mesh.polygons.push_back(front);
    mesh.polygons.push_back(back);
    for (size_t i = 0; i < n; ++i) {
        // The modulo closes the outline: for a box (n = 4) the last side is 3, 0, 4, 7.
        const uint32_t a = uint32_t(i), b = uint32_t((i + 1) % n);
        mesh.polygons.push_back({a, b, uint32_t(b + n), uint32_t(a + n)});
    }
    return mesh;
}

ModelMesh ModelRecipeShapes::Box(double w, double h, double d) {
    return Extrude({{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}}, d);
}

ModelMesh ModelRecipeShapes::Wedge(double w, double h, double d) {
    // The profile lies in the z-y plane and is extruded along x: build it along z, then swap x
    // and z, a mirroring that turns every polygon round.
    ModelMesh mesh = Extrude({{-d / 2, -h / 2}, {d / 2, -h / 2}, {-d / 2, h / 2}}, w);
    // After the swap the outline's first coordinate lies along z and the extrusion along x.
    // Without the reversal below, the normals would all point inwards.
    for (auto& p : mesh.points)
        std::swap(p[0], p[2]);
    for (auto& polygon : mesh.polygons)
        std::reverse(polygon.begin() + 1, polygon.end());
    return mesh;
}

ModelMesh ModelRecipeShapes::Cylinder(double bottomRadius, double topRadius, double length, int segments) {
    ModelMesh mesh;
    const double radius[2] = {bottomRadius, topRadius};
    const double y[2] = {-length / 2, length / 2};
    std::vector<uint32_t> ring[2];
    for (int end = 0; end < 2; ++end) {
        if (radius[end] <= 0) {
            // Add runs once here, and the ring is filled with that one index, so the side loop can
            // index both rings alike. An apex gets no cap polygon.
            ring[end].assign(size_t(segments), Add(mesh, 0, y[end], 0));
            continue;
        }
        for (int i = 0; i < segments; ++i) {
            const double a = 2 * std::numbers::pi * i / segments;
            ring[end].push_back(Add(mesh, radius[end] * std::cos(a), y[end], radius[end] * std::sin(a)));
        }
        mesh.polygons.push_back(ring[end]);
    }
    for (int i = 0; i < segments; ++i) {
        const size_t j = size_t((i + 1) % segments);
        const uint32_t a = ring[0][size_t(i)], b = ring[0][j], c = ring[1][j], d = ring[1][size_t(i)];
        // At an apex two corners of the side quad are the same point (a and b at the bottom, c and
        // d at the top), so a triangle without the duplicate is stored instead.
        if (radius[0] <= 0)
            mesh.polygons.push_back({a, c, d});
        else if (radius[1] <= 0)
            mesh.polygons.push_back({a, b, c});
        else
            mesh.polygons.push_back({a, b, c, d});
    }
    FaceOutwards(mesh);
    return mesh;
}

// The poles are single points and the rings - 1 rows between them hold segments points each: 8
// segments and 4 rings make 26 points. rings must be at least 2, since the pole triangles use the
// first and last row.
ModelMesh ModelRecipeShapes::Sphere(double radius, int segments, int rings) {
    ModelMesh mesh;
    const uint32_t bottom = Add(mesh, 0, -radius, 0);
    std::vector<std::vector<uint32_t>> ring;
    for (int r = 1; r < rings; ++r) {
        // Rows climb from just above the bottom pole to just below the top one; with 4 rings they
        // lie at -45, 0 and 45 degrees.
        const double lat = std::numbers::pi * r / rings - std::numbers::pi / 2;
        std::vector<uint32_t> row;
        for (int i = 0; i < segments; ++i) {
            const double a = 2 * std::numbers::pi * i / segments;
            row.push_back(Add(mesh, radius * std::cos(lat) * std::cos(a), radius * std::sin(lat),
                              radius * std::cos(lat) * std::sin(a)));
        }
        ring.push_back(row);
    }
    const uint32_t top = Add(mesh, 0, radius, 0);
    for (int i = 0; i < segments; ++i) {
        const size_t j = size_t((i + 1) % segments);
        mesh.polygons.push_back({bottom, ring.front()[j], ring.front()[size_t(i)]});
        for (size_t r = 0; r + 1 < ring.size(); ++r)
            mesh.polygons.push_back({ring[r][size_t(i)], ring[r][j], ring[r + 1][j], ring[r + 1][size_t(i)]});
        mesh.polygons.push_back({top, ring.back()[size_t(i)], ring.back()[j]});
    }
    FaceOutwards(mesh);
    return mesh;
}

namespace {

// The footprint of one building after the setback, with its height; row counts blocks from -z and
// lets City drop the near rows.
struct Lot {
    double x0, z0, x1, z1, height;
    int row;
};

// The buildings of a district in a fixed order, from a plain linear congruential sequence.
std::vector<Lot> CityLots(const CitySpec& s) {
    // Unsigned arithmetic wraps at 32 bits, which the sequence needs. The upper 24 bits of the
    // state divided by 2^24 give a number from 0 up to but not including 1.
    uint32_t state = s.seed * 2654435761u + 12345u;
    const auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    };
    const double period = s.block + s.street;
    // n blocks have only n - 1 streets between them, hence the added street: width 100, block 20
    // and street 10 give int(110 / 30) = 3 blocks, 80 wide, starting at -40. At least one block is
    // made even when the width is too small for it.
    const int across = std::max(1, int((s.width + s.street) / period));
    const int deep = std::max(1, int((s.depth + s.street) / period));
    const double left = -(across * period - s.street) / 2;
    const double near = -(deep * period - s.street) / 2;
    // Taken off all four sides of a lot: 5% of the block, capped at 0.3 from a block size of 6
    // upwards.
    const double setback = std::min(0.3, s.block * 0.05);
    std::vector<Lot> lots;
    for (int row = 0; row < deep; ++row)
        for (int column = 0; column < across; ++column) {
            const double bx = left + column * period;
            const double bz = near + row * period;
            const double cut = next();
            const int split = cut < 0.3 ? 1 : cut < 0.6 ? 2 : 4;
            const double half = s.block / 2;
            std::vector<std::array<double, 4>> parts;
            if (split == 1)
                parts.push_back({bx, bz, bx + s.block, bz + s.block});
            else if (split == 2)
                for (int k = 0; k < 2; ++k)
                    parts.push_back({bx, bz + k * half, bx + s.block, bz + (k + 1) * half});
            else
                for (int k = 0; k < 4; ++k)
                    parts.push_back({bx + (k % 2) * half, bz + (k / 2) * half, bx + (k % 2 + 1) * half,
                                     bz + (k / 2 + 1) * half});
            for (const auto& p : parts) {
                // Both numbers are drawn before an open lot is skipped, so every lot takes two.
                // Adding, removing or reordering a draw changes all the buildings after it.
                const double open = next();
                const double r = next();
                if (open < 0.08)
                    continue;
                // Mostly low buildings with a few towers among them.
                const double height = s.low + (s.high - s.low) * r * r * r;
                lots.push_back({p[0] + setback, p[1] + setback, p[2] - setback, p[3] - setback, height, row});
            }
        }
    return lots;
}

} // namespace

ModelMesh ModelRecipeShapes::City(const CitySpec& spec) {
    ModelMesh mesh;
    const auto add = [&mesh](double x, double y, double z, double u, double v) {
        mesh.points.push_back({x, y, z});
        mesh.uvs.push_back({float(u), float(v)});
        return uint32_t(mesh.points.size() - 1);
    };
    // Rows are dropped only after CityLots has made the whole district. FaceOutwards is of no use
    // here, as the buildings stand away from the origin, so each polygon below is written in its
    // final order.
    for (const Lot& lot : CityLots(spec)) {
        if (lot.row < spec.fromRow)
            continue;
        const double h = lot.height;
        if (spec.piece == CitySpec::Piece::Walls) {
            // Corners round the foot, seen from above counter-clockwise; u runs on round the
            // building so that the windows go on across each corner.
            const double corner[5][2] = {{lot.x0, lot.z0}, {lot.x1, lot.z0}, {lot.x1, lot.z1}, {lot.x0, lot.z1},
                                         {lot.x0, lot.z0}};
            double run = 0;
            for (int i = 0; i < 4; ++i) {
                const double length = std::hypot(corner[i + 1][0] - corner[i][0], corner[i + 1][1] - corner[i][1]);
                const double u0 = run / spec.storey, u1 = (run + length) / spec.storey;
                // Advanced before the +z wall may be skipped, so the last wall keeps the same u
                // with or without it.
                run += length;
                // Corner 2 to 3 runs along -x at the far z: the wall whose outside faces +z.
                if (i == 2 && spec.withoutPlusZ)
                    continue;
                // v is 1 at the foot and falls by 1 for each storey: a height of 12 with storey 4
                // ends at -2, three repeats up. Each wall has its own four points because u at the
                // starting corner is 0 for the first wall but the full perimeter for the last.
                const double top = 1 - h / spec.storey;
                const uint32_t a = add(corner[i][0], 0, corner[i][1], u0, 1);
                const uint32_t b = add(corner[i + 1][0], 0, corner[i + 1][1], u1, 1);
                const uint32_t c = add(corner[i + 1][0], h, corner[i + 1][1], u1, top);
                const uint32_t d = add(corner[i][0], h, corner[i][1], u0, top);
                // Clockwise seen from outside.
                mesh.polygons.push_back({a, d, c, b});
            }
        } else if (spec.piece == CitySpec::Piece::Roofs) {
            // One copy of the texture is stretched over the whole roof, whatever its size.
            const uint32_t a = add(lot.x0, h, lot.z0, 0, 0);
            const uint32_t b = add(lot.x1, h, lot.z0, 1, 0);
            const uint32_t c = add(lot.x1, h, lot.z1, 1, 1);
            const uint32_t d = add(lot.x0, h, lot.z1, 0, 1);
            mesh.polygons.push_back({a, d, c, b});
        } else if (h > spec.low + (spec.high - spec.low) * 0.8) {
            const double x = (lot.x0 + lot.x1) / 2, z = (lot.z0 + lot.z1) / 2;
            // r is half the lamp's side, at most a sixth of the building's x width. The lamp's
            // test measures four fifths of the way from low to high, so 10 and 90 need a height
            // above 74; with low equal to high there are no lamps.
            const double r = std::min(0.35, (lot.x1 - lot.x0) / 6);
            ModelMesh lamp = Box(r * 2, r * 2, r * 2);
            // Taken before the lamp's points are appended, since its polygons count from 0 and
            // must be shifted to where those points begin. Raising the centre by h + r rests the
            // lamp on the roof.
            const uint32_t base = uint32_t(mesh.points.size());
            for (const auto& p : lamp.points)
                add(p[0] + x, p[1] + h + r, p[2] + z, 0.5, 0.5);
            for (auto polygon : lamp.polygons) {
                for (uint32_t& i : polygon)
                    i += base;
                mesh.polygons.push_back(polygon);
            }
        }
    }
    return mesh;
}
