/*
 * Builds spheres, boxes and cylinders as vertex and index lists in a Builder, then turns them into
 * a GlMesh. Each creator checks its arguments, adds vertices in a fixed order so that indices can
 * be computed from ring and slice numbers, and passes triangles to Builder::Face with a rough
 * outward direction. Face settles the winding, so the creators need not care about corner order.
 * Finish comes last and is the only step that touches `out`.
 */
#include "Platform/GlMeshShapes.h"

#include "Platform/GlMeshFormat.h"

#include <cmath>
#include <vector>

namespace plat {

namespace {

// Far beyond any shape the game asks for; keeps hostile arguments from
// asking for gigabytes.
constexpr uint64_t kMaxShapeVertices = 1u << 20;

constexpr float kPi = 3.14159265358979323846f;

// Collects one shape: `faces` holds three indices into `vertices` per triangle. Add returns the
// new vertex's index. Face needs its three vertices added beforehand and grows only `faces`, so
// references into `vertices` stay valid across calls to it.
struct Builder {
    std::vector<GlShapeVertex> vertices;
    std::vector<uint32_t> faces;

    uint32_t Add(float x, float y, float z, float nx, float ny, float nz) {
        vertices.push_back({x, y, z, nx, ny, nz});
        return static_cast<uint32_t>(vertices.size() - 1);
    }

    // Winds the triangle clockwise as seen from the side `outward` points to
    // (the front side in a left-handed system). Degenerate triangles keep
    // the order given.
    void Face(uint32_t a, uint32_t b, uint32_t c, float ox, float oy, float oz) {
        const GlShapeVertex& p = vertices[a];
        const GlShapeVertex& q = vertices[b];
        const GlShapeVertex& r = vertices[c];
        const float ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z;
        const float vx = r.x - p.x, vy = r.y - p.y, vz = r.z - p.z;
        const float cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
        // The cross product of the two edges is compared with the outward direction. With a at the
        // origin, b on +x and c on +y it is (0, 0, 1): outward +z gives a positive product and
        // keeps a, b, c, outward -z gives a negative one and swaps b and c. Only the sign counts,
        // so the direction need not have unit length.
        if (cx * ox + cy * oy + cz * oz < 0.0f) {
            faces.insert(faces.end(), {a, c, b});
        } else {
            faces.insert(faces.end(), {a, b, c});
        }
    }

    // Allocates the mesh at its final size and copies both lists in. On failure `out` keeps what
    // it held.
    GlResult Finish(std::unique_ptr<GlMesh>* out) const {
        std::unique_ptr<GlMesh> m;
        const auto faceCount = static_cast<uint32_t>(faces.size() / 3);
        const GlResult r =
            GlMesh::Create(faceCount, static_cast<uint32_t>(vertices.size()), kGlFvfXyzNormal, 24, &m);
        if (GlFailed(r))
            return r;
        // The stride of 24 passed to Create equals sizeof(GlShapeVertex), so the vertex memory can
        // be filled as an array of that type.
        auto* v = static_cast<GlShapeVertex*>(m->LockVertexBuffer());
        for (size_t i = 0; i < vertices.size(); ++i)
            v[i] = vertices[i];
        for (uint32_t f = 0; f < faceCount; ++f)
            GlSetMeshFace(m.get(), f, faces[3 * f], faces[3 * f + 1], faces[3 * f + 2]);
        // Called for the attribute table; the sort is stable, so faces sharing one attribute keep
        // the order they were added in.
        m->SortByAttribute();
        *out = std::move(m);
        return kGlOk;
    }
};

// Slice j's direction in the xy plane: slice 0 points along +y and the
// slices go on clockwise as seen from +z.
void SliceDirection(uint32_t j, uint32_t slices, float* c, float* s) {
    // With 4 slices, j = 0 gives 90 degrees and (0, 1), j = 1 gives 0 degrees and (1, 0), j = 2
    // gives -90 degrees and (0, -1).
    const float phi = kPi / 2.0f - 2.0f * kPi * static_cast<float>(j) / static_cast<float>(slices);
    *c = std::cos(phi);
    *s = std::sin(phi);
}

// NaN fails the first test and infinity the second. Zero passes, so flat or collapsed shapes are
// allowed.
bool NonNegative(float v) {
    return v >= 0.0f && std::isfinite(v);
}

} // namespace

// The stacks test stands before the vertex count, because stacks - 1 would wrap around for 0. The
// product is taken in 64 bits so that large arguments can't wrap below the limit. For example, 20
// slices and 20 stacks make 2 + 20 * 19 = 382 vertices.
GlResult GlCreateSphere(float radius, uint32_t slices, uint32_t stacks, std::unique_ptr<GlMesh>* out) {
    if (out == nullptr || !NonNegative(radius) || slices < 2 || stacks < 2 ||
        2 + static_cast<uint64_t>(slices) * (stacks - 1) > kMaxShapeVertices)
        return kGlInvalidCall;
    Builder b;
    b.vertices.reserve(2 + static_cast<size_t>(slices) * (stacks - 1));
    const uint32_t top = b.Add(0.0f, 0.0f, radius, 0.0f, 0.0f, 1.0f);
    // The poles are single vertices, so rings run from 1 to stacks - 1, with theta measured from
    // +z. Two stacks give one ring, at 90 degrees. Normals are computed without the radius and
    // keep unit length even when it is 0.
    for (uint32_t i = 1; i < stacks; ++i) {
        const float theta = kPi * static_cast<float>(i) / static_cast<float>(stacks);
        const float st = std::sin(theta), ct = std::cos(theta);
        for (uint32_t j = 0; j < slices; ++j) {
            float c, s;
            SliceDirection(j, slices, &c, &s);
            b.Add(radius * st * c, radius * st * s, radius * ct, st * c, st * s, ct);
        }
    }
    const uint32_t bottom = b.Add(0.0f, 0.0f, -radius, 0.0f, 0.0f, -1.0f);
    // Vertex 0 is the top pole, hence the leading 1. The remainder closes the ring: with 8 slices,
    // ring(2, 8) is 1 + 8 + 0 = 9, the same vertex as ring(2, 0).
    auto ring = [&](uint32_t i, uint32_t j) { return 1 + (i - 1) * slices + j % slices; };
    auto face = [&](uint32_t p, uint32_t q, uint32_t r) {
        // Outward from the centre through the triangle's middle.
        const GlShapeVertex &x = b.vertices[p], &y = b.vertices[q], &z = b.vertices[r];
        b.Face(p, q, r, x.nx + y.nx + z.nx, x.ny + y.ny + z.ny, x.nz + y.nz + z.nz);
    };
    for (uint32_t j = 0; j < slices; ++j)
        face(top, ring(1, j + 1), ring(1, j));
    // Two triangles per slice between neighbouring rings. With two stacks the loop doesn't run and
    // both pole fans share the single ring.
    for (uint32_t i = 1; i + 1 < stacks; ++i) {
        for (uint32_t j = 0; j < slices; ++j) {
            face(ring(i, j), ring(i, j + 1), ring(i + 1, j));
            face(ring(i, j + 1), ring(i + 1, j + 1), ring(i + 1, j));
        }
    }
    for (uint32_t j = 0; j < slices; ++j)
        face(ring(stacks - 1, j), ring(stacks - 1, j + 1), bottom);
    return b.Finish(out);
}

GlResult GlCreateBox(float width, float height, float depth, std::unique_ptr<GlMesh>* out) {
    if (out == nullptr || !NonNegative(width) || !NonNegative(height) || !NonNegative(depth))
        return kGlInvalidCall;
    const float h[3] = {width / 2.0f, height / 2.0f, depth / 2.0f};
    // Sides in the order -x, +y, +x, -y, +z, -z: the normal's axis and sign.
    const int axes[6] = {0, 1, 0, 1, 2, 2};
    const float signs[6] = {-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, -1.0f};
    Builder b;
    b.vertices.reserve(24);
    for (int side = 0; side < 6; ++side) {
        // u and v are the two axes that span the side, in cyclic order: for a = 1 (y), u = 2 (z)
        // and v = 0 (x).
        const int a = axes[side], u = (a + 1) % 3, v = (a + 2) % 3;
        float n[3] = {0.0f, 0.0f, 0.0f};
        n[a] = signs[side];
        // The corners go round the rectangle, so first and first + 2 are opposite and form the
        // diagonal both triangles share. Corners are not shared between sides, since each side
        // needs its own normal.
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        uint32_t first = 0;
        for (int k = 0; k < 4; ++k) {
            float p[3];
            p[a] = signs[side] * h[a];
            p[u] = corners[k][0] * h[u];
            p[v] = corners[k][1] * h[v];
            const uint32_t idx = b.Add(p[0], p[1], p[2], n[0], n[1], n[2]);
            if (k == 0)
                first = idx;
        }
        b.Face(first, first + 1, first + 2, n[0], n[1], n[2]);
        b.Face(first, first + 2, first + 3, n[0], n[1], n[2]);
    }
    return b.Finish(out);
}

GlResult GlCreateCylinder(float radius1, float radius2, float length, uint32_t slices, uint32_t stacks,
                          std::unique_ptr<GlMesh>* out) {
    if (out == nullptr || !NonNegative(radius1) || !NonNegative(radius2) || !NonNegative(length) ||
        slices < 2 || stacks < 1 || 2 + static_cast<uint64_t>(slices) * (stacks + 3) > kMaxShapeVertices)
        return kGlInvalidCall;
    const float z0 = -length / 2.0f;
    // The side's outward normal leans along z by the radius change per length;
    // without length or taper it stays flat.
    float nr = length, nz = radius1 - radius2;
    // Radii 2 and 1 with length 1 give nr = 1 and nz = 1, which scale to about 0.707 each: the
    // normal tilts towards the narrower end.
    const float nl = std::sqrt(nr * nr + nz * nz);
    if (nl > 0.0f) {
        nr /= nl;
        nz /= nl;
    } else {
        nr = 1.0f;
        nz = 0.0f;
    }
    Builder b;
    // Besides the two centres there are stacks + 3 rings: stacks + 1 along the side and one for
    // each cap.
    b.vertices.reserve(2 + static_cast<size_t>(slices) * (stacks + 3));
    const uint32_t bottomCentre = b.Add(0.0f, 0.0f, z0, 0.0f, 0.0f, -1.0f);
    const uint32_t bottomRing = static_cast<uint32_t>(b.vertices.size());
    for (uint32_t j = 0; j < slices; ++j) {
        float c, s;
        SliceDirection(j, slices, &c, &s);
        // The cap has its own ring at the same positions as the side's first ring, because its
        // normals point straight along -z.
        b.Add(radius1 * c, radius1 * s, z0, 0.0f, 0.0f, -1.0f);
    }
    const uint32_t sideRings = static_cast<uint32_t>(b.vertices.size());
    // One ring more than there are stacks, as both ends need one. Radius and height change
    // linearly, so a single slope normal (nr, nz) holds for the whole side.
    for (uint32_t i = 0; i <= stacks; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(stacks);
        const float r = radius1 + (radius2 - radius1) * t;
        const float z = z0 + length * t;
        for (uint32_t j = 0; j < slices; ++j) {
            float c, s;
            SliceDirection(j, slices, &c, &s);
            b.Add(r * c, r * s, z, nr * c, nr * s, nz);
        }
    }
    const uint32_t topRing = static_cast<uint32_t>(b.vertices.size());
    for (uint32_t j = 0; j < slices; ++j) {
        float c, s;
        SliceDirection(j, slices, &c, &s);
        b.Add(radius2 * c, radius2 * s, -z0, 0.0f, 0.0f, 1.0f);
    }
    const uint32_t topCentre = b.Add(0.0f, 0.0f, -z0, 0.0f, 0.0f, 1.0f);

    auto next = [&](uint32_t j) { return (j + 1) % slices; };
    // A cap of radius 0 still gets its faces, all collapsed to a point, so the face count depends
    // on slices and stacks alone.
    for (uint32_t j = 0; j < slices; ++j)
        b.Face(bottomCentre, bottomRing + j, bottomRing + next(j), 0.0f, 0.0f, -1.0f);
    for (uint32_t i = 0; i < stacks; ++i) {
        // Side rings lie one after another, `slices` vertices each, so the ring above starts
        // `slices` further on.
        const uint32_t lo = sideRings + i * slices, hi = lo + slices;
        for (uint32_t j = 0; j < slices; ++j) {
            const GlShapeVertex& v = b.vertices[lo + j];
            const GlShapeVertex& w = b.vertices[lo + next(j)];
            const float ox = v.nx + w.nx, oy = v.ny + w.ny, oz = v.nz + w.nz;
            b.Face(hi + j, hi + next(j), lo + j, ox, oy, oz);
            b.Face(hi + next(j), lo + next(j), lo + j, ox, oy, oz);
        }
    }
    for (uint32_t j = 0; j < slices; ++j)
        b.Face(topCentre, topRing + next(j), topRing + j, 0.0f, 0.0f, 1.0f);
    return b.Finish(out);
}

} // namespace plat
