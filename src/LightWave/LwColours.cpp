/*
 * Gives the corners of each polygon in the current layer an index into the layer's colour table.
 * lw_make_vertex_colours drives the work: it empties the table, then fills it from RGBA or RGB
 * maps when the object has some and from a ".vcl" file otherwise. Both routes gather one colour
 * per corner in a buffer and hand it to store_colours, which adds the table entries and sets the
 * polygon's indices. If the chosen route fails, the flags can ask for plain surface colours
 * instead. The table and the polygons' index lists belong together, so lw_colour_free_all empties
 * both.
 */
#include "LightWave/LwColours.h"

#include "LightWave/LwFileName.h"
#include "LightWave/LwFileOpen.h"
#include "LightWave/LwLineReader.h"
#include "LightWave/LwMaps.h"
#include "LightWave/LwRuntimeSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr double kEps = 1.1920929e-7;
constexpr LwId kRgba = lw_id("RGBA");
constexpr LwId kRgb = lw_id("RGB ");

// Any type other than RGBA counts as three components wide.
int needed_dimension(LwId type) {
    return type == kRgba ? 4 : 3;
}

struct Rgba {
    float r, g, b, a;
};

// Gives polygon `index` the colours, sharing equal ones at a point when asked.
bool store_colours(LwObjectDatabase* o, int index, const std::vector<Rgba>& colours, uint32_t flags) {
    // The ids are gathered first and set on the polygon in one call, so a failed add leaves its
    // index list as it was. There must not be more colours than corners, because points[c] is read
    // for each one when sharing.
    std::vector<int32_t> ids;
    LwPolygon* p = lw_polygon_get(o, index);
    for (size_t c = 0; c < colours.size(); ++c) {
        const Rgba& k = colours[c];
        const int id = (flags & kLwColourShare) ? lw_colour_find_or_add(o, p->points[c], k.r, k.g, k.b, k.a)
                                                : lw_colour_add(o, k.r, k.g, k.b, k.a);
        if (id < 0)
            return false;
        ids.push_back(id);
    }
    return lw_polygon_set_colours(o, index, int(ids.size()), ids.data()) == kLwOk;
}

// Values of a map of one type and name, as far as the map is wide enough for that type.
struct MapPair {
    // Either pointer is null when the object has no such map or the map is too narrow, so callers
    // test each one before asking for a value.
    LwDiscVertexMap* disc = nullptr;
    LwVertexMap* map = nullptr;
};

MapPair find_maps(LwObjectDatabase* o, LwId type, const char* name) {
    MapPair m;
    m.disc = lw_vmad_find(o, type, name);
    m.map = lw_vmap_find(o, type, name);
    // Callers read v[0] to v[2], and v[3] for RGBA, without another check. Dropping narrow maps
    // here keeps those reads inside the value: an RGBA map with dimension 3 is treated as absent.
    if (m.disc && m.disc->dimension < needed_dimension(type))
        m.disc = nullptr;
    if (m.map && m.map->dimension < needed_dimension(type))
        m.map = nullptr;
    return m;
}

// Colours through a polygon tag naming a vertex map; all corners must have values.
bool colours_from_tag(LwObjectDatabase* o, int index, LwId type, std::vector<Rgba>& out) {
    // The search starts from null and is not continued, so one tag map of this type is consulted
    // even if the object has several.
    LwPolygonTagMap* tags = lw_ptag_next(o, nullptr, type);
    LwTag* tag = tags ? lw_ptag_value(o, tags, index) : nullptr;
    if (!tag)
        return false;
    MapPair m = find_maps(o, type, tag->text);
    if (!m.map)
        return false;
    const LwPolygon* p = lw_polygon_get(o, index);
    // A failure further down can leave some corners in `out`. The caller copes because the next
    // attempt clears the buffer, the surface fallback overwrites it, and otherwise it is not
    // stored.
    out.clear();
    for (int32_t point : p->points) {
        const float* v = lw_vmap_value(o, m.map, point);
        if (!v)
            return false;
        out.push_back({v[0], v[1], v[2], type == kRgba ? v[3] : 1.0f});
    }
    return true;
}

// Each polygon takes the first source that applies: the map named by its surface, then an RGBA
// tag, then an RGB tag, then the surface colour if the fallback flag is set. A polygon with none
// of these is left without colours, and that is not an error.
int colours_from_maps(LwObjectDatabase* o, uint32_t flags) {
    std::vector<Rgba> buf;
    const int count = lw_polygon_count(o);
    for (int i = 0; i < count; ++i) {
        const LwPolygon* p = lw_polygon_get(o, i);
        const LwRuntimeSurface* s = lw_rsurf_get_or_default(o, p->surfaceIndex);
        const Rgba surface{s->colour.r, s->colour.g, s->colour.b, s->colour.a};
        bool has = false;
        buf.clear();
        // A surface that names a map settles the matter here. Even if the map can't be found, its
        // polygons do not go on to the tags; their corners take the surface colour instead.
        if (s->vertexColourType && s->vertexColourMap[0]) {
            MapPair m = find_maps(o, s->vertexColourType, s->vertexColourMap);
            const bool rgba = s->vertexColourType == kRgba;
            for (int32_t point : p->points) {
                // The discontinuous map is asked first because its value belongs to this point in
                // this polygon, while the plain map holds one value for the point in every
                // polygon.
                const float* v = m.disc ? lw_vmad_value(o, m.disc, point, i) : nullptr;
                if (!v && m.map)
                    v = lw_vmap_value(o, m.map, point);
                if (!v) {
                    // A corner without a value gets the surface colour whatever the flags say,
                    // which keeps the buffer at one entry per corner.
                    buf.push_back(surface);
                } else if ((flags & kLwColourSurfaceFallback) && rgba) {
                    // Alpha weighs the map over the surface. With surface red 1, map red 0 and
                    // alpha 0.25 the result is 1 * 0.75 + 0 * 0.25 = 0.75, and the corner keeps
                    // alpha 0.25. RGB maps carry no alpha, so they skip this branch.
                    const float a = v[3];
                    buf.push_back({surface.r * (1 - a) + v[0] * a, surface.g * (1 - a) + v[1] * a,
                                   surface.b * (1 - a) + v[2] * a, a});
                } else {
                    buf.push_back({v[0], v[1], v[2], rgba ? v[3] : 1.0f});
                }
            }
            has = true;
        } else if (colours_from_tag(o, i, kRgba, buf) || colours_from_tag(o, i, kRgb, buf)) {
            has = true;
        } else if (flags & kLwColourSurfaceFallback) {
            buf.assign(p->points.size(), surface);
            has = true;
        }
        if (has && !store_colours(o, i, buf, flags))
            return kLwErrMemory;
    }
    return kLwOk;
}

void surface_fallback(LwObjectDatabase* o) {
    // This runs after another source has failed, so the error and message that source left on the
    // object are cleared first.
    o->error = kLwOk;
    lw_object_message(o, "");
    const int surfaces = lw_surface_count(o);
    for (int i = 0; i < surfaces; ++i) {
        const LwRuntimeSurface* s = lw_rsurf_get_or_default(o, i);
        lw_colour_add(o, s->colour.r, s->colour.g, s->colour.b, s->colour.a);
    }
    // Polygons whose surface is missing share one default colour.
    int fallback = -1;
    const int count = lw_polygon_count(o);
    for (int i = 0; i < count; ++i) {
        LwPolygon* p = lw_polygon_get(o, i);
        int id = p->surfaceIndex;
        if (id < 0 || id >= surfaces) {
            // The default colour is added when the first polygon needs it, so an object whose
            // polygons all have valid surfaces gets no extra entry.
            if (fallback < 0) {
                const LwRuntimeSurface* d = lw_rsurf_get_or_default(o, -1);
                fallback = lw_colour_add(o, d->colour.r, d->colour.g, d->colour.b, d->colour.a);
            }
            id = fallback;
        }
        p->colours.assign(p->points.size(), id);
    }
}

// One line of the side file: the colour that polygon `polygon` has at the point under which the
// line is listed.
struct VclEntry {
    int32_t polygon;
    uint8_t rgba[4];
};

// Text after the number is ignored, so "12abc" gives 12. Text that does not start with a number,
// such as a blank line, leaves `end` at the start and fails.
bool parse_int(const char* text, long& out) {
    if (!text)
        return false;
    char* end;
    out = strtol(text, &end, 10);
    return end != text;
}

// Reads the signature, two lines that are skipped, the point count, the total of entries, and then
// for each point a count line followed by that many entries. The entries of all points go into one
// table, and first and counts give each point its slice: counts of 2, 0 and 1 give starts of 0, 2
// and 2.
int read_vcl(LwObjectDatabase* o, PackFile* file, std::vector<int>& first, std::vector<int>& counts,
             std::vector<VclEntry>& entries) {
    char line[1024];
    char* tok[6];
    if (!lw_read_line(line, sizeof line, file) || strcmp(line, "VCLFILE") != 0)
        return kLwErrFormat;
    for (int i = 0; i < 2; ++i)
        if (!lw_read_line(line, sizeof line, file))
            return kLwErrFormat;
    long points = 0, total = 0;
    // The file lists points by position, so it can be matched to this object only if both have the
    // same number of points.
    if (!lw_read_line(line, sizeof line, file) || !parse_int(line, points) || points != lw_point_count(o))
        return kLwErrFormat;
    if (!lw_read_line(line, sizeof line, file) || !parse_int(line, total) || total < 0)
        return kLwErrFormat;
    try {
        // The announced total bounds the table; the file must really hold that many lines.
        entries.reserve(size_t(std::min<long>(total, 1 << 20)));
        first.assign(size_t(points), 0);
        counts.assign(size_t(points), 0);
        for (long pt = 0; pt < points; ++pt) {
            long n = 0;
            // A point may claim no more entries than the announced total has left. With a total of
            // 10 and 8 already read, a count of 3 is rejected.
            if (!lw_read_line(line, sizeof line, file) || lw_split_tokens(line, 2, tok) < 1 ||
                !parse_int(tok[0], n) || n < 0 || n > total - long(entries.size()))
                return kLwErrFormat;
            first[size_t(pt)] = int(entries.size());
            counts[size_t(pt)] = int(n);
            for (long e = 0; e < n; ++e) {
                if (!lw_read_line(line, sizeof line, file) || lw_split_tokens(line, 6, tok) < 5)
                    return kLwErrFormat;
                long values[5];
                for (int k = 0; k < 5; ++k)
                    if (!parse_int(tok[k], values[k]))
                        return kLwErrFormat;
                VclEntry entry{int32_t(values[0]), {}};
                // Components outside a byte's range are clamped rather than rejected: 300 becomes
                // 255 and -5 becomes 0.
                for (int k = 0; k < 4; ++k)
                    entry.rgba[k] = uint8_t(std::clamp(values[k + 1], 0L, 255L));
                entries.push_back(entry);
            }
        }
    } catch (const std::bad_alloc&) {
        return kLwErrMemory;
    }
    return kLwOk;
}

} // namespace

int lw_colour_count(LwObjectDatabase* o) {
    return o->currentLayer ? int(o->currentLayer->colours.size()) : 0;
}

// The pointer leads into the layer's vector, so it must not be kept across calls that add or free
// colours.
LwColour* lw_colour_get(LwObjectDatabase* o, int index) {
    LwLayer* l = o->currentLayer;
    if (!l || index < 0 || size_t(index) >= l->colours.size())
        return nullptr;
    return &l->colours[size_t(index)];
}

// Returns the new entry's index. A negative result means failure, and callers in this file test
// for that.
int lw_colour_add(LwObjectDatabase* o, float r, float g, float b, float a) {
    LwLayer* l = o->currentLayer;
    if (!l)
        return -1;
    LwColour c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    return lw_table_append(l->colours, c);
}

int lw_colour_add_bytes(LwObjectDatabase* o, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // The factor is 1/255, so byte 128 becomes about 0.502.
    const float k = 0.003921569f;
    return lw_colour_add(o, r * k, g * k, b * k, a * k);
}

// Looks for an equal colour among the polygon corners at `point` and adds a new entry if there is
// none. Colours elsewhere in the table are not considered, so equal colours at different points
// keep separate entries.
int lw_colour_find_or_add(LwObjectDatabase* o, int point, float r, float g, float b, float a) {
    LwLayer* l = o->currentLayer;
    if (!l)
        return -1;
    auto& polys = l->Polygons();
    auto matches = [&](const LwPolygon& p, size_t corner) {
        // Polygons that have not been given colours yet have a shorter or empty list. The size
        // test lets them pass as no match instead of reading beyond it.
        if (corner >= p.colours.size() || p.points[corner] != point)
            return -1;
        const int32_t i = p.colours[corner];
        if (i < 0 || size_t(i) >= l->colours.size())
            return -1;
        const LwColour& c = l->colours[size_t(i)];
        const bool same = std::fabs(c.r - r) < kEps && std::fabs(c.g - g) < kEps &&
                          std::fabs(c.b - b) < kEps && std::fabs(c.a - a) < kEps;
        return same ? i : -1;
    };
    const int found = lw_find_corner_value(o, point, polys, matches);
    if (found >= 0)
        return found;
    return lw_colour_add(o, r, g, b, a);
}

int lw_colour_free_all(LwObjectDatabase* o) {
    LwLayer* l = o->currentLayer;
    if (!l)
        return kLwOk;
    l->colours.clear();
    l->colours.shrink_to_fit();
    // The polygons of every kind are cleared, not just those of the current one, because their
    // indices would otherwise point into a table that has been emptied.
    for (auto& kb : l->kinds)
        for (auto& p : kb.polygons)
            p.colours.clear();
    return kLwOk;
}

int lw_load_vcl(LwObjectDatabase* o, uint32_t flags) {
    char path[kLwTextSize];
    LwFileRequest r;
    r.path = o->fileName;
    r.extension = const_cast<char*>(".vcl");
    r.output = path;
    r.capacity = sizeof path;
    if (!lw_file_name(4, &r))
        return kLwErrOpen;
    PackFile* file = lw_file_open(path);
    if (!file)
        return kLwErrOpen;
    std::vector<int> first, counts;
    std::vector<VclEntry> entries;
    const int result = read_vcl(o, file, first, counts, entries);
    // Closed before the result is looked at, so a malformed file is closed as well.
    lw_file_close(file);
    if (result != kLwOk)
        return result;
    std::vector<Rgba> buf;
    const int polygons = lw_polygon_count(o);
    for (int i = 0; i < polygons; ++i) {
        const LwPolygon* p = lw_polygon_get(o, i);
        buf.clear();
        for (int32_t point : p->points) {
            const VclEntry* found = nullptr;
            // Leaving the loop early makes the buffer shorter than the corner list, and the size
            // comparison below then skips the polygon.
            if (point < 0 || size_t(point) >= first.size())
                break;
            // Searches just this point's slice. If the file lists the polygon twice at one point,
            // the first entry wins.
            for (int e = first[size_t(point)]; e < first[size_t(point)] + counts[size_t(point)]; ++e)
                if (entries[size_t(e)].polygon == i) {
                    found = &entries[size_t(e)];
                    break;
                }
            if (!found)
                break;
            const float k = 0.003921569f;
            buf.push_back({found->rgba[0] * k, found->rgba[1] * k, found->rgba[2] * k, found->rgba[3] * k});
        }
        // A corner the file does not list leaves the whole polygon without colours.
        if (buf.size() == p->points.size() && !store_colours(o, i, buf, flags))
            return kLwErrMemory;
    }
    return kLwOk;
}

int lw_make_vertex_colours(LwObjectDatabase* o, uint32_t flags) {
    if (!o->currentLayer)
        return kLwErrParam;
    lw_colour_free_all(o);
    const bool share = (flags & kLwColourShare) && lw_point_count(o) > 0;
    // The point-to-polygon table is built before the first shared lookup and freed after the last,
    // including when the colour source fails. Without points there is nothing to share and the
    // step is left out.
    if (share && lw_build_point_polygons(o) != kLwOk)
        return o->error;
    // One RGBA or RGB map anywhere in the object is enough for the side file not to be read.
    const bool maps = lw_vmap_count(o, kRgba) > 0 || lw_vmap_count(o, kRgb) > 0;
    const int result = maps ? colours_from_maps(o, flags) : lw_load_vcl(o, flags);
    if (result != kLwOk && (flags & kLwColourSurfaceFallback))
        surface_fallback(o);
    if (share)
        lw_free_point_polygons(o);
    // A failure of the colour source is not passed on: an object without maps and without a side
    // file still ends with kLwOk.
    return kLwOk;
}
