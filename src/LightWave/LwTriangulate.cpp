/*
 * Cuts polygons of the current layer into triangles, one at a time, by index. A polygon is cleaned
 * of repeated corners, flattened into the plane of its normal, then split as a fan from corner 0
 * when it is convex or crosses itself, and by ear clipping otherwise. The last triangle overwrites
 * the polygon in its own slot, so its index stays valid, and the others become new polygons.
 * Corner data is picked from a saved copy of the source, so the copy must be taken after the
 * cleaning and before the first polygon is added. Per-polygon point values are handed out last,
 * once it is settled which triangle uses which point.
 */
#include "LightWave/LwTriangulate.h"

#include "LightWave/LwMaps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

namespace {

constexpr double kEps = 1.1920929e-7;
// This is kEps squared, so distances can be compared without a square root.
constexpr double kSame = 1.4210855e-14; // squared distance of coincident points
// Ten times kEps: two bridge copies moved this far apart no longer pass for coincident under
// kSame.
constexpr double kBridgeShift = 1.1920928955078125e-6;

struct V2 {
    double x, y;
};

// Twice the signed area of triangle o, a, b: positive when the turn is counter-clockwise, zero
// when the three are in line. For (0,0), (1,0), (0,1) it gives 1.
double cross(V2 o, V2 a, V2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double dist2(const LwPoint& a, const LwPoint& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

using Tri = std::array<int, 3>; // corner indices of the polygon

// Drops corners that repeat the last kept position (and a last corner repeating corner 0), moving
// every per-corner array along.
void drop_repeats(LwLayer* l, LwPolygon& p) {
    const int n = p.CornerCount();
    if (n < 2)
        return;
    auto same = [l, &p](int a, int b) {
        return dist2(l->points[size_t(p.points[size_t(a)])], l->points[size_t(p.points[size_t(b)])]) < kSame;
    };
    // Most polygons repeat no corner; they are passed over without building the list.
    bool repeats = same(n - 1, 0);
    for (int i = 1; i < n && !repeats; ++i)
        repeats = same(i, i - 1);
    if (!repeats)
        return;
    // Each corner is measured against the last kept one, not its direct neighbour, so a run of
    // tiny steps is dropped until it has moved a full tolerance away.
    std::vector<int> keep{0};
    for (int i = 1; i < n; ++i)
        if (dist2(l->points[size_t(p.points[size_t(i)])], l->points[size_t(p.points[size_t(keep.back())])]) >=
            kSame)
            keep.push_back(i);
    if (keep.size() > 1 &&
        dist2(l->points[size_t(p.points[size_t(keep.back())])], l->points[size_t(p.points[0])]) < kSame)
        keep.pop_back();
    if (int(keep.size()) == n)
        return;
    auto compact = [&keep](LwCornerArray& a) {
        if (a.empty())
            return;
        // Packing in place works because keep is ascending with keep[k] >= k, so no value is
        // overwritten before it is read. An empty array means the polygon lacks that data and
        // stays empty.
        for (size_t k = 0; k < keep.size(); ++k)
            a[k] = a[size_t(keep[k])];
        a.resize(keep.size());
    };
    compact(p.points);
    compact(p.normals);
    compact(p.colours);
    for (auto& set : p.cornerSets)
        compact(set.uvs);
}

// A normal from every corner, for polygons whose first corners are collinear.
void newell_normal(LwLayer* l, const LwPolygon& p, double* n) {
    n[0] = n[1] = n[2] = 0;
    const int c = p.CornerCount();
    for (int i = 0; i < c; ++i) {
        const LwPoint& a = l->points[size_t(p.points[size_t(i)])];
        const LwPoint& b = l->points[size_t(p.points[size_t((i + 1) % c)])];
        n[0] += (a.y - b.y) * (a.z + b.z);
        n[1] += (a.z - b.z) * (a.x + b.x);
        n[2] += (a.x - b.x) * (a.y + b.y);
    }
}

// Drops the points onto two axes perpendicular to the normal, in such a way that an outline
// winding around its normal comes out counter-clockwise. A normal of (0,0,1) gives plain (x, y).
void project(LwLayer* l, const LwPolygon& p, std::vector<V2>& v) {
    double n[3] = {p.faceNormal[0], p.faceNormal[1], p.faceNormal[2]};
    if (n[0] == 0 && n[1] == 0 && n[2] == 0)
        newell_normal(l, p, n);
    const double g = std::sqrt(n[0] * n[0] + n[2] * n[2]);
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    v.clear();
    v.reserve(p.points.size());
    for (int32_t pi : p.points) {
        const LwPoint& q = l->points[size_t(pi)];
        // With the normal along Y, g is close to zero and the general formula would divide by it.
        // X and Z serve directly, and the sign of n[1] mirrors X to keep the turning direction.
        if (g < kEps)
            v.push_back({-n[1] * q.x, q.z});
        else
            v.push_back({(q.x * n[2] - q.z * n[0]) / g,
                         (-q.x * n[0] * n[1] + q.y * g * g - q.z * n[2] * n[1]) / (g * len)});
    }
}

// A bridge walked back (corner i repeats corner j, corner i-1 repeats corner j+1) gets its two
// copies pulled apart so the outline no longer touches itself.
void separate_bridge(const LwPolygon& p, std::vector<V2>& v) {
    const int n = int(v.size());
    // A hole joined to the outer edge could read P0 H0 H1 H2 H3 H0 P0 P1 P2 P3: at i = 6 and j = 0
    // both ends match, so corners 5 and 6 move sideways. Only the flat copy changes, never the
    // layer's points, and the search stops at the first bridge found.
    for (int i = 3; i < n; ++i)
        for (int j = 0; j + 1 < i - 1; ++j)
            if (p.points[size_t(i)] == p.points[size_t(j)] &&
                p.points[size_t(i - 1)] == p.points[size_t(j + 1)]) {
                V2& a = v[size_t(i - 1)];
                V2& b = v[size_t(i)];
                const double dx = b.x - a.x, dy = b.y - a.y;
                const double len = std::sqrt(dx * dx + dy * dy);
                if (len > 0) {
                    const double sx = -dy / len * kBridgeShift, sy = dx / len * kBridgeShift;
                    a.x += sx;
                    a.y += sy;
                    b.x += sx;
                    b.y += sy;
                }
                return;
            }
}

// True only when the segments cross strictly inside both; touching at an end or running parallel
// does not count. For (0,0)-(2,2) and (0,2)-(2,0), det is -8 and t and u are both 0.5, so they
// cross.
bool segments_cross(V2 a, V2 b, V2 c, V2 d) {
    const double rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
    const double det = rx * sy - ry * sx;
    if (std::fabs(det) < kEps)
        return false;
    const double t = ((c.x - a.x) * sy - (c.y - a.y) * sx) / det;
    const double u = ((c.x - a.x) * ry - (c.y - a.y) * rx) / det;
    auto inside = [](double w) {
        return w >= 0 && w <= 1 && std::fabs(w) >= kEps && std::fabs(w - 1) >= kEps;
    };
    return inside(t) && inside(u);
}

bool self_crossing(const std::vector<V2>& v) {
    const int n = int(v.size());
    for (int i = 0; i < n; ++i)
        for (int j = i + 2; j < n; ++j) {
            // The first and last edges share corner 0, so they are neighbours like the pairs
            // skipped by starting at i + 2.
            if (i == 0 && j == n - 1)
                continue;
            if (segments_cross(v[size_t(i)], v[size_t((i + 1) % n)], v[size_t(j)], v[size_t((j + 1) % n)]))
                return true;
        }
    return false;
}

// Expects a, b, c counter-clockwise; points on an edge count as inside.
bool in_triangle(V2 p, V2 a, V2 b, V2 c) {
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// Ear clipping over the outline in its own orientation (sign +1 counter-clockwise); triangles keep
// the outline's winding.
std::vector<Tri> clip_ears(const std::vector<V2>& in, double sign) {
    const int n = int(in.size());
    std::vector<V2> v(in);
    // Only this local copy is mirrored. The corner indices keep their order, so the triangles
    // still follow the source winding.
    if (sign < 0)
        for (auto& q : v)
            q.x = -q.x; // mirror so the outline turns counter-clockwise
    // The remaining outline is a ring linked through prev and next, so cutting a corner is two
    // assignments and the indices stay those of the source polygon.
    std::vector<int> prev(static_cast<size_t>(n)), next(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        prev[size_t(i)] = (i + n - 1) % n;
        next[size_t(i)] = (i + 1) % n;
    }
    auto convexAt = [&](int i) {
        return cross(v[size_t(prev[size_t(i)])], v[size_t(i)], v[size_t(next[size_t(i)])]);
    };
    auto isEar = [&](int i) {
        const int a = prev[size_t(i)], c = next[size_t(i)];
        const double turn = convexAt(i);
        if (turn < 0)
            return false;
        if (turn <= kEps * kEps)
            return true; // collinear: a zero-area cut removes the corner
        // Walks the ring from the corner after c up to a, leaving out the candidate triangle
        // itself.
        for (int k = next[size_t(c)]; k != a; k = next[size_t(k)]) {
            const V2 q = v[size_t(k)];
            auto same = [&q](V2 w) { return (q.x - w.x) * (q.x - w.x) + (q.y - w.y) * (q.y - w.y) < kSame; };
            // A corner at the same place as one of the triangle's own, as where a bridge doubles a
            // point, must not block the ear.
            if (same(v[size_t(a)]) || same(v[size_t(i)]) || same(v[size_t(c)]))
                continue;
            // Testing reflex corners is enough: if the outline reaches into the triangle, one of
            // them lies in it.
            if (convexAt(k) < 0 && in_triangle(q, v[size_t(a)], v[size_t(i)], v[size_t(c)]))
                return false;
        }
        return true;
    };
    std::vector<Tri> tris;
    int remaining = n, cur = 0, misses = 0;
    while (remaining > 3) {
        // After a full lap without an ear the current corner is cut regardless. Without this the
        // loop would never end on an outline that rounding or overlaps leave with no valid ear.
        const bool forced = misses >= remaining;
        if (forced || isEar(cur)) {
            tris.push_back({prev[size_t(cur)], cur, next[size_t(cur)]});
            next[size_t(prev[size_t(cur)])] = next[size_t(cur)];
            prev[size_t(next[size_t(cur)])] = prev[size_t(cur)];
            // Steps back because the corner before the cut has a new neighbour and may have become
            // an ear.
            cur = prev[size_t(cur)];
            --remaining;
            misses = 0;
        } else {
            cur = next[size_t(cur)];
            ++misses;
        }
    }
    // The three corners left form the last triangle, so n corners always give n - 2 triangles.
    tris.push_back({prev[size_t(cur)], cur, next[size_t(cur)]});
    return tris;
}

// A triangle is degenerate when its height over its longest side is below the tolerance; an angle
// test would also drop long thin triangles that carry real area.
bool degenerate(LwLayer* l, const LwPolygon& p, const Tri& t) {
    const LwPoint& a = l->points[size_t(p.points[size_t(t[0])])];
    const LwPoint& b = l->points[size_t(p.points[size_t(t[1])])];
    const LwPoint& c = l->points[size_t(p.points[size_t(t[2])])];
    const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const double w[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    const double e[3] = {c.x - b.x, c.y - b.y, c.z - b.z};
    auto len = [](const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
    const double longest = std::max({len(u), len(w), len(e)});
    if (longest < kEps)
        return true;
    const double x[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    // The cross product's length is twice the area, so dividing by the longest side gives the
    // height over it. A sliver 10 long and 0.001 high gives 0.01 / 10 = 0.001 and is kept. The
    // first test guards the division when all points coincide.
    return len(x) / longest < kEps;
}

// Gives polygon `target` the per-corner data of corners `t` of the saved source polygon, in the
// target's own arrays where they have the room.
void carry_corners(LwPolygon& target, const LwPolygon& src, const Tri& t) {
    auto pick = [&t](LwCornerArray& to, const LwCornerArray& a) {
        if (a.empty()) {
            to.clear();
            return;
        }
        const int32_t picked[3] = {a[size_t(t[0])], a[size_t(t[1])], a[size_t(t[2])]};
        to.assign(picked, picked + 3);
    };
    pick(target.points, src.points);
    pick(target.normals, src.normals);
    pick(target.colours, src.colours);
    target.cornerSets.resize(src.cornerSets.size());
    for (size_t i = 0; i < src.cornerSets.size(); ++i) {
        LwCornerSet& set = target.cornerSets[i];
        set.channelMask = src.cornerSets[i].channelMask;
        set.layer = src.cornerSets[i].layer;
        pick(set.uvs, src.cornerSets[i].uvs);
    }
    target.selectedSet = target.cornerSets.empty() ? -1 : src.selectedSet;
}

// Runs after the source polygon has been reduced to its own triangle. For a quad fanned into a new
// (0,1,2) and a source (0,2,3), the value at corner 1 moves to the new polygon, those at 0 and 2
// are kept and copied, and the one at 3 stays.
void carry_disc_values(LwLayer* l, int source, const std::vector<int>& added) {
    auto& polys = l->Polygons();
    auto uses = [&polys](int poly, int point) {
        for (int32_t q : polys[size_t(poly)].points)
            if (q == point)
                return true;
        return false;
    };
    for (auto& map : l->vmads)
        for (auto& entry : map.entries) {
            // The count is fixed before the loop so that copies appended below are not visited
            // again.
            const size_t nodes = entry.nodes.size();
            for (size_t k = 0; k < nodes; ++k) {
                if (entry.nodes[k].polygon != source)
                    continue;
                std::vector<int> users;
                for (int t : added)
                    if (uses(t, entry.point))
                        users.push_back(t);
                if (users.empty())
                    continue;
                size_t first = 0;
                if (!uses(source, entry.point)) {
                    entry.nodes[k].polygon = users[0];
                    first = 1;
                }
                // Taken by value, since push_back may move the nodes and leave a reference
                // dangling.
                const LwPolyValue copy = entry.nodes[k];
                for (size_t u = first; u < users.size(); ++u) {
                    LwPolyValue v = copy;
                    v.polygon = users[u];
                    entry.nodes.push_back(std::move(v));
                }
            }
        }
}

// The working arrays of one polygon's cut, kept from polygon to polygon of a whole layer's run.
struct Scratch {
    LwPolygon src;
    std::vector<V2> v;
    std::vector<Tri> tris;
    std::vector<int> added;
};

// Returns kLwOk also for a polygon left whole, kLwErrParam without a layer or with an index out of
// range, and kLwErrPolygon when a corner names a point that does not exist.
int triangulate_one(LwObjectDatabase* o, int index, uint32_t flags, Scratch& scratch) {
    LwLayer* l = o->currentLayer;
    if (!l || index < 0 || size_t(index) >= l->Polygons().size())
        return kLwErrParam;
    const int threshold = (flags & kLwTriKeepQuads) ? 5 : 4;
    {
        LwPolygon& p = l->Polygons()[size_t(index)];
        if (p.CornerCount() < threshold)
            return kLwOk;
        // Has to come before drop_repeats, which looks points up without checking them.
        for (int32_t pi : p.points)
            if (pi < 0 || size_t(pi) >= l->points.size())
                return kLwErrPolygon;
        drop_repeats(l, p);
        if (p.CornerCount() <= 3)
            return kLwOk;
    }
    // A full copy is needed: adding polygons can move the table, and the slot at index is
    // overwritten at the end while its old corners are still in use.
    scratch.src = l->Polygons()[size_t(index)];
    const LwPolygon& src = scratch.src;
    std::vector<V2>& v = scratch.v;
    project(l, src, v);
    separate_bridge(src, v);
    const int n = int(v.size());
    double s = 0;
    // Sums the fan's signed triangles to twice the outline's area; the sign tells which way it
    // turns. A counter-clockwise unit square gives 1 + 1 = 2.
    for (int k = 1; k + 1 < n; ++k)
        s += cross(v[0], v[size_t(k)], v[size_t(k + 1)]);
    const double sign = s < 0 ? -1 : 1;

    bool convex = true;
    // A crossing outline has no clear inside for ear clipping, so it skips the convexity test and
    // is treated like a convex one: fanned, or left whole under kLwTriKeepConvex.
    const bool crossing = self_crossing(v);
    if (!crossing)
        for (int k = 0; k < n && convex; ++k)
            if (sign * cross(v[size_t((k + n - 1) % n)], v[size_t(k)], v[size_t((k + 1) % n)]) < 0)
                convex = false;
    if ((convex || crossing) && (flags & kLwTriKeepConvex))
        return kLwOk;

    std::vector<Tri>& tris = scratch.tris;
    tris.clear();
    if (convex || crossing) {
        // Five corners give (0,1,2), (0,2,3) and (0,3,4).
        for (int k = 1; k + 1 < n; ++k)
            tris.push_back({0, k, k + 1});
    } else {
        tris = clip_ears(v, sign);
    }

    std::vector<int>& added = scratch.added;
    added.clear();
    // Stops short of the last triangle, which goes into the source polygon's slot. Only
    // ear-clipped triangles are tested for degeneracy, because ear clipping cuts collinear corners
    // off as zero-area pieces.
    for (size_t t = 0; t + 1 < tris.size(); ++t) {
        if (!convex && !crossing && degenerate(l, src, tris[t]))
            continue;
        const int32_t corners[3] = {src.points[size_t(tris[t][0])], src.points[size_t(tris[t][1])],
                                    src.points[size_t(tris[t][2])]};
        const int ni = lw_polygon_add(o, 3, corners, src.surfaceName);
        if (ni < 0)
            return kLwErrMemory;
        lw_ptag_copy(o, index, ni);
        // Looked up by index after the add, as an earlier reference into the table may no longer
        // hold.
        LwPolygon& np = l->Polygons()[size_t(ni)];
        carry_corners(np, src, tris[t]);
        np.surfaceIndex = src.surfaceIndex;
        added.push_back(ni);
    }
    LwPolygon& p = l->Polygons()[size_t(index)];
    carry_corners(p, src, tris.back());
    // The slot now has three other corners, so its stored normal is worked out again from them.
    lw_polygon_face_normal(o, &p);
    carry_disc_values(l, index, added);
    return kLwOk;
}

} // namespace

// Cuts a single polygon with working arrays of its own. Unlike lw_triangulate, it does not call
// lw_layer_store_kind.
int lw_triangulate_one(LwObjectDatabase* o, int index, uint32_t flags) {
    Scratch scratch;
    return triangulate_one(o, index, flags, scratch);
}

int lw_triangulate(LwObjectDatabase* o, uint32_t flags) {
    // Taken before any cutting, so the loop runs over the original polygons and not over the
    // triangles they add.
    const int count = lw_polygon_count(o);
    // Room for every triangle the polygons can give up front: the table would otherwise be moved
    // again and again as it grows to twice or more its size.
    if (LwLayer* l = o->currentLayer) {
        size_t added = 0;
        // A polygon of c corners adds at most c - 3 new ones, since one triangle reuses its slot:
        // a pentagon adds 2. The max keeps points and lines from counting as negative.
        for (const LwPolygon& p : l->Polygons())
            added += size_t(std::max(p.CornerCount() - 3, 0));
        try {
            lw_reserve_table(l->Polygons(), l->Polygons().size() + added);
        } catch (const std::bad_alloc&) {
            // Each polygon then makes its own room, and reports when there is none.
        }
    }
    Scratch scratch;
    for (int i = 0; i < count; ++i)
        triangulate_one(o, i, flags, scratch);
    lw_layer_store_kind(o);
    return kLwOk;
}
