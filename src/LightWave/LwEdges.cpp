/*
 * Builds the edge table of the current layer and answers questions about it. lw_build_edges first
 * walks each polygon's outline, creating an edge the first time a pair of points is met and adding
 * the second polygon when the pair comes up again. Once all edges exist, a second pass links each
 * one to the next edge around its polygons. lw_edge_of_polygon then follows those links from the
 * edge recorded on the polygon, so the table must be rebuilt after points or polygons change.
 */
#include "LightWave/LwEdges.h"

#include <new>
#include <utility>
#include <vector>

namespace {

// A point records at most this many neighbours; further edges at it are not found again.
constexpr size_t kMaxNeighbours = 1024;

using NeighbourList = std::vector<std::pair<int32_t, int32_t>>; // neighbour point, edge

// Tries the neighbour list of `a` and then that of `b`, so an edge is still found when one point's
// list was full and did not record it.
int find_edge(const std::vector<NeighbourList>& lists, int32_t a, int32_t b) {
    for (int32_t p : {a, b}) {
        const int32_t other = p == a ? b : a;
        if (p < 0 || size_t(p) >= lists.size())
            continue;
        for (const auto& n : lists[size_t(p)])
            if (n.first == other)
                return n.second;
    }
    return -1;
}

// The point after `point` in the polygon's corner order (its first occurrence); -1 when absent.
int32_t point_after(const LwPolygon& p, int32_t point) {
    const size_t n = p.points.size();
    for (size_t k = 0; k < n; ++k)
        if (p.points[k] == point)
            return p.points[(k + 1) % n];
    return -1;
}

} // namespace

int lw_edge_count(LwObjectDatabase* o) {
    return o->currentLayer ? int(o->currentLayer->edges.size()) : 0;
}

LwEdge* lw_edge_get(LwObjectDatabase* o, int index) {
    LwLayer* l = o->currentLayer;
    if (!l || index < 0 || size_t(index) >= l->edges.size())
        return nullptr;
    return &l->edges[size_t(index)];
}

int lw_edge_free_all(LwObjectDatabase* o) {
    if (LwLayer* l = o->currentLayer) {
        l->edges.clear();
        l->edges.shrink_to_fit();
    }
    return kLwOk;
}

int lw_build_edges(LwObjectDatabase* o) {
    LwLayer* l = o->currentLayer;
    if (!l)
        return kLwOk;
    // The old table goes first, so a call that runs out of memory leaves the layer with no edges
    // rather than outdated ones.
    lw_edge_free_all(o);
    auto& polys = l->Polygons();
    const size_t points = l->points.size();
    std::vector<NeighbourList> lists;
    try {
        l->edges.reserve(points * 4);
        lists.resize(points);
    } catch (const std::bad_alloc&) {
        o->error = kLwErrMemory;
        return kLwErrMemory;
    }
    auto valid = [&](int32_t p) { return p >= 0 && size_t(p) < points; };
    auto walk = [&](int polygon, int32_t a, int32_t b) {
        // Corners that name a point outside the layer produce no edge, since they would index
        // beyond the neighbour lists.
        if (!valid(a) || !valid(b))
            return;
        LwPolygon& p = polys[size_t(polygon)];
        int id = -1;
        for (const auto& n : lists[size_t(b)])
            if (n.first == a) {
                id = n.second;
                break;
            }
        if (id >= 0) {
            // The first polygon stays as polygonA. If more than two share the edge, each later one
            // replaces polygonB.
            l->edges[size_t(id)].polygonB = polygon;
        } else {
            LwEdge e;
            e.first = a;
            e.second = b;
            e.polygonA = polygon;
            id = lw_table_append(l->edges, e);
            if (id < 0)
                return;
            try {
                if (lists[size_t(a)].size() < kMaxNeighbours)
                    lists[size_t(a)].emplace_back(b, id);
                // Both ends record the edge so that it is found from either direction. An edge
                // from a point to itself is recorded once.
                if (a != b && lists[size_t(b)].size() < kMaxNeighbours)
                    lists[size_t(b)].emplace_back(a, id);
            } catch (const std::bad_alloc&) {
            }
        }
        // Overwritten at each side, so the polygon ends up with the last edge walked as the start
        // of its ring.
        p.edge = id;
    };
    for (size_t i = 0; i < polys.size(); ++i) {
        LwPolygon& p = polys[i];
        p.edge = -1;
        const size_t n = p.points.size();
        // A two-point polygon has a single edge; the closing loop below would walk it there and
        // back.
        if (n == 2)
            walk(int(i), p.points[0], p.points[1]);
        else if (n >= 3)
            for (size_t k = 0; k < n; ++k)
                walk(int(i), p.points[k], p.points[(k + 1) % n]);
    }
    for (size_t i = 0; i < l->edges.size(); ++i) {
        LwEdge& e = l->edges[i];
        const LwPolygon& a = polys[size_t(e.polygonA)];
        // polygonA runs from first to second, so its next edge starts at second; polygonB is taken
        // to run the other way and goes on from first. For triangles (0,1,2) and (2,1,3), edge 1-2
        // continues to 2-0 in the first and to 1-3 in the second.
        e.nextA = find_edge(lists, e.second, point_after(a, e.second));
        if (e.polygonB >= 0)
            e.nextB = find_edge(lists, e.first, point_after(polys[size_t(e.polygonB)], e.first));
        l->points[size_t(e.first)].edge = int(i);
    }
    return kLwOk;
}

int lw_edge_of_polygon(LwObjectDatabase* o, int polygon, int a, int b) {
    const LwPolygon* p = lw_polygon_get(o, polygon);
    if (!p)
        return -1;
    const int start = p->edge;
    int x = start;
    // The corner count limits the walk, so links that never return to the starting edge can't loop
    // forever.
    for (int steps = 0; x >= 0 && steps < p->CornerCount(); ++steps) {
        const LwEdge* e = lw_edge_get(o, x);
        if (!e)
            return -1;
        if ((e->first == a && e->second == b) || (e->first == b && e->second == a))
            return x;
        x = e->polygonA == polygon ? e->nextA : e->polygonB == polygon ? e->nextB : -1;
        if (x == start)
            break;
    }
    return -1;
}
