// Loading an object in a given format and the post-processing steps run on every layer:
// normals, polygon and surface sorting.
#include "LightWave/LwClip.h"
#include "LightWave/LwColours.h"
#include "LightWave/LwEdges.h"
#include "LightWave/LwEnvelopeChunk.h"
#include "LightWave/LwLwo2.h"
#include "LightWave/LwLwob.h"
#include "LightWave/LwMaps.h"
#include "LightWave/LwObject.h"
#include "LightWave/LwRuntimeSurface.h"
#include "LightWave/LwSurface1.h"
#include "LightWave/LwSurface2.h"
#include "LightWave/LwTriangulate.h"
#include "LightWave/LwUv.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numeric>

// Reads the file, then runs the steps chosen by the flags on each layer. A failed read returns
// before any of them; a failed step does not stop the later ones. Sorting keys on the corner count
// and so follows triangulation, and edges, which hold polygon numbers, are built last.
int lw_object_load_format(LwObjectDatabase* o, const char* path, int format, const LwLoadOptions* options) {
    LwLoadOptions defaults;
    if (!options)
        options = &defaults;
    int r;
    if (format == kLwFormatLwob)
        r = lw_read_lwob(o, path, options->readerWord);
    else if (format == kLwFormatLwo2)
        r = lw_read_lwo2(o, path, options->readerWord);
    else
        return kLwErrParam;
    if (r != kLwOk)
        return r;
    // The first failing step decides the result, so a late step that succeeds cannot hide an
    // earlier failure.
    int result = kLwOk;
    auto step = [&result](int code) {
        if (result == kLwOk)
            result = code;
    };
    const uint32_t f = options->flags;
    for (LwLayer* l = o->firstLayer; l; l = l->next) {
        // Relies on a layer's index being its position in the list.
        lw_layer_select(o, l->index);
        if (f & kLwLoadUvs)
            step(lw_make_uvs(o, options->channelMask, options->layersPerChannel, options->projectionFlags));
        if (f & kLwLoadNormals)
            step(lw_compute_normals(o, options->normalFlags));
        if (f & kLwLoadColours)
            step(lw_make_vertex_colours(o, options->colourFlags));
        if (f & kLwLoadTriangulate)
            step(lw_triangulate(o, options->triangulationFlags));
        if (f & kLwLoadSortPolygons)
            step(lw_sort_polygons(o));
        if (f & kLwLoadEdges)
            step(lw_build_edges(o));
    }
    lw_layer_select(o, 0);
    return result;
}

namespace {

// Lengths up to kLwEpsilon become an exact zero vector, which is what is_zero tests for.
void normalise(double* v) {
    const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > kLwEpsilon) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    } else {
        v[0] = v[1] = v[2] = 0;
    }
}

bool is_zero(const double* v) {
    return v[0] == 0 && v[1] == 0 && v[2] == 0;
}

// Expects unit vectors. Rounding can push their dot product just past 1 or -1, where acos gives
// NaN, hence the two cut-offs. A zero vector counts as angle 0, so a degenerate face does not
// break smoothing under a positive limit.
double angle_between(const double* a, const double* b) {
    if (is_zero(a) || is_zero(b))
        return 0;
    const double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    if (d > 1)
        return 0;
    if (d < -1)
        return M_PI;
    return std::acos(d);
}

// angle_between(a, b) < limit, with the arccosine taken only near the limit: elsewhere the dot
// product against the limit's cosine decides alike, as the arccosine falls at least as fast as its
// argument rises and the margin is far beyond either function's rounding. Limits outside [0, pi],
// where the cosine does not order the angles, always take the arccosine.
class SmoothingTest {
public:
    explicit SmoothingTest(double limit)
        : limit_(limit), byCosine_(limit >= 0 && limit <= M_PI), cosine_(byCosine_ ? std::cos(limit) : 0) {}

    bool Below(const double* a, const double* b) const {
        if (byCosine_ && !is_zero(a) && !is_zero(b)) {
            // With a limit of 1 radian the cosine is about 0.54: a dot product of 0.9 is accepted
            // and 0.2 refused, both without an arccosine.
            const double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
            if (d > cosine_ + kMargin && d <= 1)
                return true;
            if (d < cosine_ - kMargin && d >= -1)
                return false;
        }
        return angle_between(a, b) < limit_;
    }

private:
    static constexpr double kMargin = 1e-9;
    double limit_;
    bool byCosine_;
    double cosine_;
};

int add_normal(LwObjectDatabase* o, bool share, int point, const double* v) {
    return share ? lw_normal_find_or_add(o, point, v[0], v[1], v[2]) : lw_normal_add(o, v[0], v[1], v[2]);
}

} // namespace

int lw_compute_normals(LwObjectDatabase* o, uint32_t flags) {
    LwLayer* l = o->currentLayer;
    if (!l)
        return kLwErrParam;
    lw_normal_free_all(o);
    auto& polys = l->Polygons();
    // Without points no polygon has a corner to give a normal to.
    if (polys.empty() || l->points.empty())
        return kLwOk;
    int r = lw_build_point_polygons(o);
    if (r != kLwOk)
        return r;
    // -1 marks a corner that has no normal yet; the loops below and lw_normal_find_or_add depend
    // on it.
    for (auto& p : polys)
        p.normals.assign(p.points.size(), -1);

    // One normal per point, whatever the surfaces or angles say. Points without a usable face
    // still get a zero normal, so that normal i always belongs to point i.
    if (flags & 0x02) {
        for (size_t pt = 0; pt < l->points.size(); ++pt) {
            double sum[3] = {0, 0, 0};
            const LwUseList& list = l->pointUser[pt];
            for (int k = 0; k < list.count; ++k) {
                const double* n = polys[size_t(list.polygons[size_t(k)])].faceNormal;
                if (is_zero(n))
                    continue;
                sum[0] += n[0];
                sum[1] += n[1];
                sum[2] += n[2];
            }
            normalise(sum);
            lw_normal_add(o, sum[0], sum[1], sum[2]);
        }
        for (auto& p : polys)
            for (size_t c = 0; c < p.points.size(); ++c)
                p.normals[c] = p.points[c];
        lw_free_point_polygons(o);
        return o->error;
    }

    const bool share = flags & 0x04;
    const bool smoothAll = flags & 0x01;
    const LwRuntimeSurface* smoothFor = nullptr;
    // A stand-by value: smoothFor is null, so the first polygon with corners sets the real limit.
    // Later ones reuse the test while the surface stays the same.
    SmoothingTest smooth(0);
    for (size_t pi = 0; pi < polys.size(); ++pi) {
        LwPolygon& p = polys[pi];
        if (p.points.empty())
            continue;
        const LwRuntimeSurface* s = lw_rsurf_get_or_default(o, p.surfaceIndex);
        if (s != smoothFor) {
            smoothFor = s;
            smooth = SmoothingTest(s->smoothingAngle);
        }
        // Flat surfaces give all corners the face normal, overwriting what a smooth neighbour may
        // have put there.
        if (!(s->flagsA & kLwSurfSmoothing)) {
            int n = add_normal(o, share, p.points[0], p.faceNormal);
            std::fill(p.normals.begin(), p.normals.end(), n);
            continue;
        }
        for (size_t c = 0; c < p.points.size(); ++c) {
            // Already supplied by an earlier polygon at the same point.
            if (p.normals[c] != -1)
                continue;
            const int32_t point = p.points[c];
            const LwUseList* list = lw_point_polygons(o, point);
            double sum[3] = {p.faceNormal[0], p.faceNormal[1], p.faceNormal[2]};
            int count = 1;
            bool all = true;
            for (int k = 0; list && k < list->count; ++k) {
                const size_t q = size_t(list->polygons[size_t(k)]);
                // The polygon's own normal started the sum and must not count twice.
                if (q == pi)
                    continue;
                const double* n = polys[q].faceNormal;
                if (smoothAll || smooth.Below(p.faceNormal, n)) {
                    sum[0] += n[0];
                    sum[1] += n[1];
                    sum[2] += n[2];
                    ++count;
                } else {
                    all = false;
                }
            }
            // Averaging keeps the length test in normalise independent of the number of faces. (1,
            // 0, 0) and (0, 1, 0) average to (0.5, 0.5, 0), then become about (0.707, 0.707, 0).
            for (double& v : sum)
                v /= count;
            normalise(sum);
            const int n = add_normal(o, share, point, sum);
            p.normals[c] = n;
            // If no neighbour was refused, the normal goes to all corners at the point that have
            // none. The first polygon reached thus decides for the others, whose own angles are
            // not tested again.
            if (all && list)
                for (int k = 0; k < list->count; ++k) {
                    LwPolygon& q = polys[size_t(list->polygons[size_t(k)])];
                    const size_t qc = size_t(list->corners[size_t(k)]);
                    if (qc < q.normals.size() && q.normals[qc] == -1)
                        q.normals[qc] = n;
                }
        }
    }
    lw_free_point_polygons(o);
    return o->error;
}

int lw_sort_polygons(LwObjectDatabase* o) {
    LwLayer* l = o->currentLayer;
    if (!l)
        return kLwOk;
    auto& polys = l->Polygons();
    const size_t n = polys.size();
    // Corner count in the upper half, surface in the lower, so polygons group by corner count
    // first: surface 3 with 4 corners gives 4 * 65536 + 3 = 262147. The surface index has to fit
    // in 16 bits.
    for (auto& p : polys)
        p.sortKey = uint32_t(p.surfaceIndex) | (uint32_t(p.CornerCount()) << 16);
    // The order is found on positions and each record moved once; polygons already in order (one
    // surface of triangles, say) are not moved at all.
    const auto byKey = [](const LwPolygon& a, const LwPolygon& b) { return a.sortKey < b.sortKey; };
    if (!std::is_sorted(polys.begin(), polys.end(), byKey)) {
        try {
            std::vector<uint32_t> order(n);
            std::iota(order.begin(), order.end(), 0u);
            std::stable_sort(order.begin(), order.end(),
                             [&polys](uint32_t a, uint32_t b) { return polys[a].sortKey < polys[b].sortKey; });
            std::vector<LwPolygon> sorted;
            // Taking the room before the first move means that a failed allocation leaves polys
            // intact for the catch branch.
            sorted.reserve(polys.capacity());
            for (uint32_t from : order)
                sorted.push_back(std::move(polys[from]));
            polys.swap(sorted);
        } catch (const std::bad_alloc&) {
            // Nothing has moved yet; the sort in place needs no room of its own.
            std::stable_sort(polys.begin(), polys.end(), byKey);
        }
    }
    // Maps old numbers to new places. If the sorted order holds old polygons 2, 0, 1, the table
    // becomes 1, 2, 0.
    std::vector<int32_t> oldToNew(n, -1);
    for (size_t i = 0; i < n; ++i) {
        if (polys[i].index >= 0 && size_t(polys[i].index) < n)
            oldToNew[size_t(polys[i].index)] = int32_t(i);
        polys[i].index = int(i);
    }
    // Numbers that are negative or out of range pass through unchanged, so -1 markers survive.
    auto remap = [&](int32_t old) {
        return (old >= 0 && size_t(old) < n && oldToNew[size_t(old)] >= 0) ? oldToNew[size_t(old)] : old;
    };
    for (auto& m : l->Ptags()) {
        for (auto& poly : m.polygons)
            poly = remap(poly);
        if (m.capacity < int(n)) {
            m.capacity = int(n);
            m.inverse.resize(n);
        }
        // Rebuilt from the remapped entries, as it leads from polygon to entry: polygons 2, 0
        // among three give 1, -1, 0.
        std::fill(m.inverse.begin(), m.inverse.end(), -1);
        for (size_t e = 0; e < m.polygons.size(); ++e)
            if (m.polygons[e] >= 0 && m.polygons[e] < m.capacity)
                m.inverse[size_t(m.polygons[e])] = int32_t(e);
    }
    for (auto& m : l->vmads)
        for (auto& entry : m.entries)
            for (auto& node : entry.nodes)
                node.polygon = remap(node.polygon);
    for (auto& e : l->edges) {
        e.polygonA = remap(e.polygonA);
        e.polygonB = remap(e.polygonB);
    }
    // The point lists hold old polygon positions, so they are dropped.
    lw_point_free_user(o);
    lw_object_resolve_surfaces(o);
    return kLwOk;
}

int lw_sort_surfaces(LwObjectDatabase* o) {
    auto& list = o->contents->surfaces;
    // The index values stay with the places while the records move: "b" with 0 and "a" with 1
    // become "a" with 0 and "b" with 1. Polygons then get their new index through the name.
    std::vector<int> indices;
    for (auto& s : list)
        indices.push_back(s->index);
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        const signed char* x = reinterpret_cast<const signed char*>(a->name);
        const signed char* y = reinterpret_cast<const signed char*>(b->name);
        while (*x && *x == *y) {
            ++x;
            ++y;
        }
        // The end of a name is handled apart because bytes above 127 are negative here and would
        // otherwise sort before the terminator, putting a longer name ahead of its own prefix.
        if (*x == 0 || *y == 0)
            return *x == 0 && *y != 0;
        return *x < *y;
    });
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->index = indices[i];
    lw_object_resolve_surfaces(o);
    return kLwOk;
}

// Visits everything the object holds and parses every stored chunk once, keeping nothing; its only
// lasting effect is on the object's error and message.
void lw_object_walk(LwObjectDatabase* o, int flag) {
    if (!flag)
        return;
    LwLayer* saved = o->currentLayer;
    // The stored surface bytes follow the object's format, so the format picks the parser; with
    // any other format value the surfaces are skipped.
    if (o->format == kLwFormatLwo2)
        for (auto& stored : o->contents->surfaces) {
            LwSurface surface;
            lw_read_surf2(o, stored->chunk.size(), stored->chunk.data(), &surface);
        }
    else if (o->format == kLwFormatLwob)
        for (auto& stored : o->contents->surfaces) {
            LwSurface1 surface;
            lw_read_surf1(o, stored->chunk.size(), stored->chunk.data(), &surface);
            lw_free_surf1(o, &surface);
        }
    char name[kLwTextSize];
    for (auto& clip : o->contents->clips)
        lw_clip_body_display_name(clip->chunk.data(), clip->chunk.size(), name, sizeof name);
    for (auto& envelope : o->contents->envelopes) {
        LwEnvelope2 parsed;
        lw_read_envelope(envelope->chunk.data(), envelope->chunk.size(), &parsed);
    }
    o->currentLayer = saved;
}
