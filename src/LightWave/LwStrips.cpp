/*
 * Groups polygons greedily: from a polygon not yet taken it walks over shared edges, or shared
 * points for lines, and claims each neighbour that may join. lw_build_strips prepares the edges
 * and point-to-polygon lists, then runs the passes of one Builder in a fixed order, each working
 * on what the earlier ones left. stripMark records polygons of stored strips, while the Builder's
 * own flags cover the strip in progress. Finished strips are copied into the layer, given sort
 * keys and sorted on request. Pointers handed out by the accessors lead into the layer's arrays
 * and do not outlive a rebuild or a free.
 */
#include "LightWave/LwStrips.h"

#include "LightWave/LwEdges.h"
#include "LightWave/LwMaps.h"
#include "LightWave/LwRuntimeSurface.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <new>

namespace {

// Gives the first match if a point occurs twice in a polygon, and -1 if it does not occur.
int corner_of(const LwPolygon& p, int32_t point) {
    for (size_t k = 0; k < p.points.size(); ++k)
        if (p.points[k] == point)
            return int(k);
    return -1;
}

int32_t point_after(const LwPolygon& p, int32_t point) {
    const int k = corner_of(p, point);
    // The modulo wraps the last corner to the first: in 7, 8, 9 the point after 9 is 7. For a
    // two-point polygon this gives the other end, which the line strips rely on.
    return k < 0 ? -1 : p.points[size_t(k + 1) % p.points.size()];
}

int32_t point_before(const LwPolygon& p, int32_t point) {
    const int k = corner_of(p, point);
    const size_t n = p.points.size();
    // Adding n before subtracting 1 keeps the unsigned value from wrapping below zero at corner 0.
    return k < 0 ? -1 : p.points[(size_t(k) + n - 1) % n];
}

bool close(double a, double b) {
    return std::fabs(a - b) <= kLwEpsilon;
}

// One build of one strip at a time: the polygons it holds so far and where it stands.
struct Builder {
    LwObjectDatabase* o;
    LwLayer* l;
    std::vector<LwPolygon>& polys;
    LwStripOptions opt;
    // One flag per polygon for the strip in progress. It is separate from stripMark, which Append
    // sets only once a strip is stored, so a trial strip can be thrown away.
    std::vector<char> inThis;
    // The polygons flagged in inThis, so that Reset clears those alone instead of the whole array.
    std::vector<int> used;
    std::deque<LwStripNode> nodes;
    int current = -1, startPolygon = -1, startPoint = -1, startEdge = -1;
    // exitEdge is where the walk would leave next, negative when it cannot go on. join holds the
    // result of the last successful Cross and tells the Add methods whether to repeat the shared
    // points.
    int currentPoint = -1, exitEdge = -1, join = 0;

    // Needs a current layer. polys is a reference, so the polygon array must not be resized while
    // the Builder lives, and inThis takes its size from polys, which is why polys is declared
    // first.
    Builder(LwObjectDatabase* obj, const LwStripOptions& options)
        : o(obj), l(obj->currentLayer), polys(obj->currentLayer->Polygons()), opt(options),
          inThis(polys.size(), 0) {}

    // Only flags listed in used are cleared, so inThis must be set through Use alone. current and
    // the start fields keep their old values, and each pass sets them again afterwards.
    void Reset() {
        for (int p : used)
            inThis[size_t(p)] = 0;
        used.clear();
        nodes.clear();
        join = 0;
    }
    void Use(int p) {
        inThis[size_t(p)] = 1;
        used.push_back(p);
    }
    // Stores the corner beside the point, because normals, colours and texture coordinates are
    // looked up by corner and can differ between polygons that share the point.
    LwStripNode Node(int polygon, int32_t point) const {
        LwStripNode n;
        n.polygon = polygon;
        n.point = point;
        n.corner = corner_of(polys[size_t(polygon)], point);
        return n;
    }
    void Push(int polygon, int32_t point) { nodes.push_back(Node(polygon, point)); }
    void PushFront(int polygon, int32_t point) { nodes.push_front(Node(polygon, point)); }
    bool Free(int p) const { return polys[size_t(p)].stripMark == 0 && !inThis[size_t(p)]; }
    // A maximum of 0 means no limit. With a maximum of 8 and 6 nodes present, a quad adding 2
    // still fits and a pentagon adding 3 does not.
    bool Fits(size_t extra) const { return opt.maximum == 0 || nodes.size() + extra <= opt.maximum; }

    // Whether two polygons agree on the normal, colour and texture coordinates at a shared point.
    bool SameAttributes(const LwPolygon& p, const LwPolygon& q, int32_t point) const {
        const int cp = corner_of(p, point), cq = corner_of(q, point);
        // A missing corner of -1 becomes a huge size_t and fails the bounds test, so it also gives
        // -1.
        auto index = [](const LwCornerArray& v, int c) {
            return size_t(c) < v.size() ? v[size_t(c)] : -1;
        };
        // Normals are compared only if both polygons carry them; one without normals does not
        // block a join. Colours follow the same rule.
        if (!p.normals.empty() && !q.normals.empty()) {
            const int32_t a = index(p.normals, cp), b = index(q.normals, cq);
            if (a != b) {
                if (a < 0 || b < 0 || size_t(a) >= l->normals.size() || size_t(b) >= l->normals.size())
                    return false;
                // Different indexes may still hold equal values, so the values decide, within the
                // tolerance.
                const LwNormal &na = l->normals[size_t(a)], &nb = l->normals[size_t(b)];
                if (!close(na.x, nb.x) || !close(na.y, nb.y) || !close(na.z, nb.z))
                    return false;
            }
        }
        if (!p.colours.empty() && !q.colours.empty()) {
            const int32_t a = index(p.colours, cp), b = index(q.colours, cq);
            if (a != b) {
                if (a < 0 || b < 0 || size_t(a) >= l->colours.size() || size_t(b) >= l->colours.size())
                    return false;
                const LwColour &ca = l->colours[size_t(a)], &cb = l->colours[size_t(b)];
                if (!close(ca.r, cb.r) || !close(ca.g, cb.g) || !close(ca.b, cb.b) || !close(ca.a, cb.a))
                    return false;
            }
        }
        // Only the texture coordinate sets present in both polygons are compared; extra sets of
        // one are ignored.
        const size_t sets = std::min(p.cornerSets.size(), q.cornerSets.size());
        for (size_t s = 0; s < sets; ++s) {
            const int32_t a = index(p.cornerSets[s].uvs, cp), b = index(q.cornerSets[s].uvs, cq);
            if (a == b)
                continue;
            if (a < 0 || b < 0 || size_t(a) >= l->uvs.size() || size_t(b) >= l->uvs.size())
                return false;
            const LwTexCoord &ta = l->uvs[size_t(a)], &tb = l->uvs[size_t(b)];
            if (!close(ta.u, tb.u) || !close(ta.v, tb.v))
                return false;
        }
        return true;
    }

    // Crosses `edge` from the current polygon when its other polygon may join: 0 refused, 1 joined
    // at an attribute seam, 2 fully compatible.
    int Cross(int edge, bool fan) {
        const LwEdge* e = lw_edge_get(o, edge);
        if (!e)
            return 0;
        // An edge knows two polygons; the one that is not current is the candidate.
        const int cand = e->polygonA == current ? e->polygonB : e->polygonA;
        if (cand < 0 || size_t(cand) >= polys.size() || cand == startPolygon || !Free(cand))
            return 0;
        const LwPolygon& q = polys[size_t(cand)];
        const LwPolygon& p = polys[size_t(current)];
        // A polygon of n corners shares two points with the strip and adds n - 2 nodes. Single
        // points and lines are left to their own passes, and a strip stays within one surface.
        if (q.CornerCount() < 3 || q.surfaceIndex != p.surfaceIndex || !Fits(size_t(q.CornerCount()) - 2))
            return 0;
        // Both ends of the edge must be corners of both polygons, since the Add methods step
        // around the polygon from these points.
        for (int32_t s : {e->first, e->second})
            if (corner_of(p, s) < 0 || corner_of(q, s) < 0)
                return 0;
        int result = 2;
        if (!SameAttributes(p, q, e->first) || !SameAttributes(p, q, e->second))
            result = (opt.stripFlags & kLwStripJoinSeams) ? 1 : 0;
        // A fan has no way to repeat the shared points for a second set of attributes, so it
        // accepts only fully compatible neighbours.
        if (result == 0 || (fan && result == 1))
            return 0;
        // State changes only after every test has passed; a refusal leaves current, join and the
        // claimed polygons as they were.
        join = result;
        current = cand;
        Use(cand);
        return result;
    }
    int Step(bool fan = false) {
        // Arriving at the start edge again means the strip has closed into a ring.
        if (exitEdge < 0 || exitEdge == startEdge)
            return 0;
        return Cross(exitEdge, fan);
    }

    // Zigzags across the first polygon, alternately one corner forward and one back from
    // startPoint. A quad 0, 1, 2, 3 started at 0 gives 0, 1, 3, 2, that is triangles 0 1 3 and 1 3
    // 2, and leaves over edge 3-2.
    void AddFirst() {
        const LwPolygon& p = polys[size_t(current)];
        Push(current, startPoint);
        int32_t b = startPoint, c = startPoint;
        bool forward = true;
        for (int k = 0; k < p.CornerCount() - 1; ++k, forward = !forward) {
            if (forward)
                Push(current, c = point_after(p, c));
            else
                Push(current, b = point_before(p, b));
        }
        Finish(false);
    }
    // Continues the zigzag into the polygon just crossed into. The last two nodes are the shared
    // edge, and the direction in which the new polygon runs along it decides which side steps
    // first. After 0, 1, 3, 2 a quad 3, 2, 4, 5 adds 5 and then 4. Needs at least two nodes, which
    // Finish ensures by giving no exit edge otherwise.
    void AddForward() {
        const LwPolygon& p = polys[size_t(current)];
        const int32_t d = nodes[nodes.size() - 2].point, e = nodes.back().point;
        int32_t b, c;
        bool forward = point_after(p, e) == d;
        if (forward) {
            c = d;
            b = e;
        } else {
            b = d;
            c = e;
        }
        // At a seam the two shared points are pushed again as corners of the new polygon, so they
        // carry its attributes. The triangles this creates have no area, and two extra nodes leave
        // the alternating winding unchanged.
        if (join == 1) {
            Push(current, forward ? c : b);
            Push(current, forward ? b : c);
        }
        for (int k = 0; k < p.CornerCount() - 2; ++k, forward = !forward) {
            if (forward)
                Push(current, c = point_after(p, c));
            else
                Push(current, b = point_before(p, b));
        }
        Finish(false);
    }
    // The mirror of AddForward, growing from nodes[0] and nodes[1]. Before 0, 1, 3, 2 a quad 1, 0,
    // 6, 7 gives 6, 7, 0, 1, 3, 2. Returns the number of nodes added, seam repeats included,
    // because the caller needs its parity.
    int AddFront() {
        const LwPolygon& p = polys[size_t(current)];
        const size_t before = nodes.size();
        int32_t a = nodes[1].point, b = nodes[0].point;
        bool forward = point_after(p, b) == a;
        if (forward)
            std::swap(a, b);
        if (join == 1) {
            PushFront(current, forward ? b : a);
            PushFront(current, forward ? a : b);
        }
        for (int k = 0; k < p.CornerCount() - 2; ++k, forward = !forward) {
            if (forward)
                PushFront(current, b = point_after(p, b));
            else
                PushFront(current, a = point_before(p, a));
        }
        Finish(true);
        return int(nodes.size() - before);
    }
    // The two outermost nodes at the end being grown form the edge the walk leaves by.
    void Finish(bool front) {
        if (nodes.size() < 2) {
            exitEdge = -1;
            return;
        }
        const LwStripNode& x = front ? nodes[0] : nodes[nodes.size() - 2];
        const LwStripNode& y = front ? nodes[1] : nodes.back();
        currentPoint = front ? x.point : y.point;
        exitEdge = lw_edge_of_polygon(o, current, x.point, y.point);
    }

    // Builds the longest strip the greedy walk finds from one corner: forwards from the first
    // polygon, then backwards over its start edge. The result stays in nodes and used until Append
    // or Reset.
    void TriangleStrip(int polygon, int corner) {
        Reset();
        const LwPolygon& p = polys[size_t(polygon)];
        current = startPolygon = polygon;
        startPoint = p.points[size_t(corner)];
        // These two points are also the first two nodes AddFirst pushes, which is what lets the
        // front be extended over this edge later.
        startEdge =
            lw_edge_of_polygon(o, polygon, startPoint, p.points[size_t(corner + 1) % p.points.size()]);
        Use(polygon);
        AddFirst();
        while (Step())
            AddForward();
        // A closed ring has its start edge already joined, so there is nothing to add in front.
        if (exitEdge == startEdge && startEdge >= 0)
            return;
        int front = 0;
        // The forward walk left current at the far end; Cross needs the polygon on this side of
        // the start edge.
        current = startPolygon;
        if (startEdge >= 0 && Cross(startEdge, false)) {
            startPolygon = current;
            exitEdge = startEdge;
            const LwEdge* e = lw_edge_get(o, startEdge);
            currentPoint = e->first == startPoint ? e->second : e->first;
            front += AddFront();
            while (exitEdge >= 0 && Cross(exitEdge, false))
                front += AddFront();
        }
        // Winding alternates from triangle to triangle, so an odd number of nodes in front would
        // flip the whole strip. Repeating nodes[1] at the front adds one triangle without area and
        // evens the count: 6, 0, 1 becomes 0, 6, 0, 1.
        if (front % 2 == 1)
            PushFront(nodes[0].polygon, nodes[1].point);
    }

    // Copies the nodes into a new strip and marks their polygons; 0 or the error code.
    int Append(int kind, int surface) {
        LwStrip s;
        s.kind = kind;
        s.surfaceIndex = surface;
        try {
            s.nodes.assign(nodes.begin(), nodes.end());
            for (size_t i = 0; i < s.nodes.size(); ++i) {
                // Links are positions within the strip. Three nodes get next 1, 2, -1 and previous
                // -1, 0, 1.
                s.nodes[i].next = i + 1 < s.nodes.size() ? int32_t(i + 1) : -1;
                s.nodes[i].previous = int32_t(i) - 1;
            }
            s.nodeCount = int(s.nodes.size());
            s.firstNode = s.nodes.empty() ? -1 : 0;
            if (l->strips.size() == l->strips.capacity())
                l->strips.reserve(l->strips.capacity() + 16);
            l->strips.push_back(std::move(s));
        } catch (const std::bad_alloc&) {
            o->error = kLwErrMemory;
            return kLwErrMemory;
        }
        // Polygons are marked only after the strip is stored, and by its nodes rather than by
        // used, so a claimed polygon that contributed no node remains available.
        for (const LwStripNode& n : nodes)
            polys[size_t(n.polygon)].stripMark = 1;
        return kLwOk;
    }

    // Tries every point as a centre and grows a fan over the edges that meet there. Fans that are
    // too short are not stored, and their polygons fall to the triangle strip pass.
    int Fans() {
        const uint32_t least = std::max<uint32_t>(opt.minimum, 1);
        for (size_t pt = 0; pt < l->points.size(); ++pt) {
            const LwUseList* list = lw_point_polygons(o, int(pt));
            if (!list || uint32_t(list->count) < least)
                continue;
            const std::vector<int32_t> around(list->polygons.begin(), list->polygons.end());
            const int32_t centre = int32_t(pt);
            for (int32_t poly : around) {
                const LwPolygon& p = polys[size_t(poly)];
                if (p.stripMark || p.CornerCount() < 3)
                    continue;
                Reset();
                current = startPolygon = poly;
                // With no start edge set, a full turn ends when Cross refuses the polygon the fan
                // began with.
                startEdge = -1;
                Use(poly);
                // The centre comes first and then the other corners in polygon order, so the exit
                // edge runs from the centre to the last node.
                Push(poly, centre);
                const int c = corner_of(p, centre);
                for (int k = 1; k < p.CornerCount(); ++k)
                    Push(poly, p.points[size_t(c + k) % p.points.size()]);
                exitEdge = lw_edge_of_polygon(o, poly, centre, nodes.back().point);
                while (Step(true)) {
                    const LwPolygon& q = polys[size_t(current)];
                    int32_t x = nodes.back().point;
                    // Follows the rim on from the last node until the centre comes round. A
                    // neighbour wound the other way meets the centre at once and adds nothing, and
                    // the next Step then ends the fan.
                    for (int k = 0; k < q.CornerCount() - 2; ++k) {
                        x = point_after(q, x);
                        if (x == centre || x < 0)
                            break;
                        Push(current, x);
                    }
                    exitEdge = lw_edge_of_polygon(o, current, centre, nodes.back().point);
                }
                // A fan of n nodes holds n - 2 triangles: a minimum of 3 needs 5 nodes.
                if (nodes.size() >= 2 + size_t(opt.minimum))
                    if (int r = Append(kLwStripFan, p.surfaceIndex))
                        return r;
            }
        }
        Reset();
        return kLwOk;
    }

    int TriangleStrips() {
        for (size_t i = 0; i < polys.size(); ++i) {
            if (polys[i].stripMark || polys[i].CornerCount() < 3)
                continue;
            TriangleStrip(int(i), 0);
            if (opt.searchFlags & kLwStripSearchCorners) {
                const int n = polys[i].CornerCount();
                // An even polygon started at the opposite corner uses the same two edges in
                // reverse, so half the corners suffice: a quad tries corner 1 besides 0, a hexagon
                // 1 and 2. An odd one has no such pairs, and a triangle tries 1 and 2.
                const int tries = n % 2 ? n - 1 : n / 2 - 1;
                for (int k = 1; k <= tries; ++k) {
                    std::deque<LwStripNode> best = std::move(nodes);
                    // used is copied rather than moved, because the Reset inside TriangleStrip
                    // still needs it to clear the flags of the previous attempt.
                    std::vector<int> bestUsed = used;
                    nodes.clear();
                    TriangleStrip(int(i), k);
                    // Only a longer strip replaces the best one, so a tie keeps the earlier
                    // corner. The flags are rebuilt together with the nodes to keep both in step.
                    if (nodes.size() <= best.size()) {
                        Reset();
                        nodes = std::move(best);
                        for (int p : bestUsed)
                            Use(p);
                    }
                }
            }
            // A polygon that found no partner is stored as a strip of its own.
            if (int r = Append(kLwStripTriangles, polys[i].surfaceIndex))
                return r;
            Reset();
        }
        return kLwOk;
    }

    // The next line polygon at `end`, or -1.
    int NextLine(int32_t end, int surface) {
        const LwUseList* list = lw_point_polygons(o, end);
        if (!list || !Fits(1))
            return -1;
        for (int32_t q : list->polygons)
            if (q != current && q != startPolygon && polys[size_t(q)].CornerCount() == 2 && Free(q) &&
                polys[size_t(q)].surfaceIndex == surface)
                return q;
        return -1;
    }

    int LineStrips() {
        for (size_t i = 0; i < polys.size(); ++i) {
            const LwPolygon& p = polys[i];
            if (p.stripMark || p.CornerCount() != 2)
                continue;
            Reset();
            current = startPolygon = int(i);
            Use(current);
            Push(current, p.points[0]);
            Push(current, p.points[1]);
            // Grows the tail until no line continues it or it meets the front point, which closes
            // the loop.
            while (nodes.back().point != nodes.front().point) {
                const int32_t end = nodes.back().point;
                const int q = NextLine(end, p.surfaceIndex);
                if (q < 0)
                    break;
                current = q;
                Use(q);
                Push(q, point_after(polys[size_t(q)], end));
            }
            // Back to the first line, from whose other end the strip now grows frontwards.
            current = startPolygon;
            for (;;) {
                const int32_t end = nodes.front().point;
                const int q = NextLine(end, p.surfaceIndex);
                if (q < 0)
                    break;
                current = q;
                Use(q);
                PushFront(q, point_after(polys[size_t(q)], end));
            }
            if (int r = Append(kLwStripLines, p.surfaceIndex))
                return r;
        }
        Reset();
        return kLwOk;
    }

    int PointLists() {
        for (size_t i = 0; i < polys.size(); ++i) {
            if (polys[i].stripMark || polys[i].CornerCount() != 1)
                continue;
            Reset();
            int surface = polys[i].surfaceIndex;
            // Starting at i is enough, since single points before it were stored in earlier
            // rounds.
            for (size_t j = i; j < polys.size(); ++j) {
                const LwPolygon& q = polys[j];
                if (q.CornerCount() != 1 || !Free(int(j)) || (!nodes.empty() && q.surfaceIndex != surface))
                    continue;
                if (nodes.empty())
                    surface = q.surfaceIndex;
                Use(int(j));
                Push(int(j), q.points[0]);
                // A full list is stored and a new one begun in the same scan: 10 points of one
                // surface with a maximum of 4 give lists of 4, 4 and 2. The new list may take
                // another surface, as an empty list accepts any.
                if (opt.maximum && nodes.size() >= opt.maximum) {
                    if (int r = Append(kLwStripPoints, surface))
                        return r;
                    nodes.clear();
                }
            }
            if (!nodes.empty())
                if (int r = Append(kLwStripPoints, surface))
                    return r;
        }
        Reset();
        return kLwOk;
    }
};

} // namespace

int lw_strip_count(LwObjectDatabase* o) {
    return o->currentLayer ? int(o->currentLayer->strips.size()) : 0;
}

LwStrip* lw_strip_get(LwObjectDatabase* o, int index) {
    LwLayer* l = o->currentLayer;
    if (!l || index < 0 || size_t(index) >= l->strips.size())
        return nullptr;
    return &l->strips[size_t(index)];
}

LwStripNode* lw_strip_polygon(LwObjectDatabase* o, int strip, int n) {
    LwStrip* s = lw_strip_get(o, strip);
    if (!s || n < 0 || size_t(n) >= s->nodes.size())
        return nullptr;
    return &s->nodes[size_t(n)];
}

int lw_strip_free_all(LwObjectDatabase* o) {
    if (LwLayer* l = o->currentLayer) {
        l->strips.clear();
        l->strips.shrink_to_fit();
    }
    return kLwOk;
}

// A stable sort keeps strips with equal keys in the order they were built.
int lw_strip_sort(LwObjectDatabase* o) {
    if (LwLayer* l = o->currentLayer)
        std::stable_sort(l->strips.begin(), l->strips.end(),
                         [](const LwStrip& a, const LwStrip& b) { return a.sortKey < b.sortKey; });
    return kLwOk;
}

// The old strips go first, so a failure in the preparation leaves the layer without strips. An
// error in a later pass keeps the strips stored until then, and they still get sort keys.
int lw_build_strips(LwObjectDatabase* o, const LwStripOptions* options) {
    LwLayer* l = o->currentLayer;
    if (!l)
        return kLwOk;
    lw_strip_free_all(o);
    // Existing edges are reused as they are; they are built only when the layer has none.
    if (l->edges.empty())
        if (int r = lw_build_edges(o))
            return r;
    auto& polys = l->Polygons();
    // Marks left from other uses would make Free refuse polygons, so they are cleared before the
    // passes and again afterwards.
    for (auto& p : polys) {
        p.stripMark = 0;
        p.user = nullptr;
    }
    lw_point_free_user(o);
    // Fans and line strips find their neighbours through these lists, which are released after the
    // passes.
    if (!l->points.empty())
        if (int r = lw_build_point_polygons(o))
            return r;
    // Null options mean the defaults, which try several start corners and set no node limit.
    const LwStripOptions opt = options ? *options : LwStripOptions{};
    int r = kLwOk;
    {
        Builder b(o, opt);
        if (opt.stripFlags & kLwStripFansFirst)
            r = b.Fans();
        if (!r)
            r = b.TriangleStrips();
        if (!r)
            r = b.LineStrips();
        if (!r)
            r = b.PointLists();
    }
    for (auto& p : polys) {
        p.stripMark = 0;
        p.user = nullptr;
    }
    lw_free_point_polygons(o);
    for (LwStrip& s : l->strips) {
        // Transparency outside 0..1 would not fit the key's top byte.
        const float t = std::clamp(lw_rsurf_get_or_default(o, s.surfaceIndex)->transparency, 0.0f, 1.0f);
        // Transparency fills bits 24 to 31, the low 16 bits of the surface index bits 8 to 23, and
        // the kind the lowest byte. Transparency 0.5 rounds to 128, so surface 3 gives 0x80000300
        // plus the kind. Ascending order thus puts opaque strips first and then groups by surface.
        s.sortKey = (uint32_t(int(t * 255.0f + 0.5f)) << 24) | ((uint32_t(s.surfaceIndex) << 8) & 0xFFFFFFu) |
                    (uint32_t(s.kind) & 0xFFu);
    }
    if (opt.stripFlags & kLwStripSort)
        lw_strip_sort(o);
    return r;
}
