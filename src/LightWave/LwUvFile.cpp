/*
 * Loads explicit texture coordinates from a side file named after the object. lw_load_uv opens the
 * file, reads the version from its first line and hands over to read_v12, where the meaning of a
 * line follows from its position, or read_v4, where lines start with a keyword. Both put images on
 * surfaces, drop the layer's old coordinates once the polygon count has matched, and then attach
 * new ones, but only to polygons whose surface received an image. They share one UvReader with a
 * single line buffer, so each Next overwrites the line before it.
 */
#include "LightWave/LwUvFile.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "LightWave/LwClip.h"
#include "LightWave/LwColours.h"
#include "LightWave/LwFileName.h"
#include "LightWave/LwFileOpen.h"
#include "LightWave/LwLineReader.h"
#include "LightWave/LwRuntimeSurface.h"
#include "LightWave/LwUv.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace {

// Copies as much of the text as fits, always terminated.
void copy_text(char* out, size_t cap, const char* text, size_t from = 0) {
    if (!cap)
        return;
    // Starting at an offset lets the function append. An offset past the end is pulled back to the
    // last byte, so with cap 4 and from 10 only the terminator is written, at index 3.
    size_t i = from < cap ? from : cap - 1;
    for (; text && *text && i + 1 < cap; ++text)
        out[i++] = *text;
    out[i] = 0;
}

struct UvSurfaceEntry {
    char name[kLwTextSize] = {};
    uint16_t image = 0;
};

// The state of one load, created by lw_load_uv, which also opens and closes the file; there is no
// destructor that does so. Tokens split from line have to be used before the next call of Next.
struct UvReader {
    LwObjectDatabase* o = nullptr;
    PackFile* file = nullptr;
    char fileName[kLwTextSize] = {};
    uint32_t flags = 0;
    char line[4096] = {};

    bool Next() { return lw_read_line(line, sizeof line, file) > 0; }

    // Every complaint is followed by the side file's name.
    int Fail(const char* format, ...) {
        char message[512] = {};
        if (format) {
            va_list args;
            va_start(args, format);
            vsnprintf(message, sizeof message, format, args);
            va_end(args);
        }
        copy_text(o->detail, sizeof o->detail, message);
        // Appends by starting at the end of the message just copied; with a null format that
        // message is empty and the name stands alone.
        copy_text(o->detail, sizeof o->detail, fileName, strlen(o->detail));
        return kLwErrFormat;
    }
    int Truncated() { return Fail(nullptr); }
};

// Text after the number is ignored, so "12abc" gives 12. Text without a number sets out to 0 and
// returns false, while null text leaves out as the caller set it.
bool parse_long(const char* text, long& out) {
    if (!text)
        return false;
    char* end;
    out = strtol(text, &end, 10);
    return end != text;
}

// Reads up to n numbers from the text; the count read.
int parse_doubles(const char* text, int n, double* out) {
    int k = 0;
    while (text && k < n) {
        char* end;
        // A failed read still stores 0 in out[k]. Callers start from zeros, so missing numbers
        // count as 0: "0.5 0.25" with n = 3 returns 2 and leaves the third at 0.
        out[k] = strtod(text, &end);
        if (end == text)
            break;
        text = end;
        ++k;
    }
    return k;
}

bool same_text(const char* a, TextId id) {
    return a && strcmp(a, Txt(id)) == 0;
}

// Gives surface `name` the image texture on its first colour layer and marks the entry.
void apply_image(UvReader& r, UvSurfaceEntry& entry, const char* imageLine) {
    char local[kLwTextSize];
    LwFileRequest q;
    q.path = imageLine;
    q.output = local;
    q.capacity = sizeof local;
    // Each early return leaves entry.image at 0, and the readers then pass over the coordinates of
    // that surface's polygons.
    if (!lw_file_name(1, &q))
        return;
    lw_clip_add_file(r.o, local);
    LwStoredSurface* stored = lw_surface_find(r.o, entry.name);
    LwRuntimeSurface* s = stored ? lw_rsurf_get(r.o, stored->index) : nullptr;
    if (!s)
        return;
    LwRuntimeTexture* t = lw_rtex_find(r.o, s, 0x01, 0);
    if (!t)
        t = lw_rtex_add(r.o, s);
    if (!t)
        return;
    t->flagsA |= 0x02;
    t->channelMask = 0x01;
    t->layer = 0;
    // 5 is kUvMap in LwUv.cpp, where lw_project_polygon takes coordinates from a vertex map
    // instead of computing them.
    t->projection = 5;
    copy_text(t->image, sizeof t->image, local);
    copy_text(s->uvFile, sizeof s->uvFile, r.fileName);
    entry.image = 1;
}

int out_of_memory(LwObjectDatabase* o) {
    o->error = kLwErrMemory;
    return kLwErrMemory;
}

// Selects the set for channel 0x01, layer 0 first, since lw_polygon_set_uvs is not told which set
// to fill. Of the results of that call only kLwErrMemory counts as a failure.
int attach_uvs(LwObjectDatabase* o, int polygon, const std::vector<int32_t>& indices) {
    if (!lw_polygon_select_uv_set(o, polygon, 0x01, 0))
        return out_of_memory(o);
    return lw_polygon_set_uvs(o, polygon, int(indices.size()), indices.data()) == kLwErrMemory
               ? out_of_memory(o)
               : kLwOk;
}

// Expects a surface count, that many names, that many image lines in the same order, the polygon
// count, and then for each polygon a line with its index and corner count followed by one line per
// corner. Running out of lines at any of these points is a format error.
int read_v12(UvReader& r) {
    LwObjectDatabase* o = r.o;
    long n = 0;
    if (!r.Next() || !parse_long(r.line, n) || n < 0)
        return r.Truncated();
    std::vector<UvSurfaceEntry> table;
    // Entries grow with the lines really read, so a huge announced count costs nothing.
    for (long i = 0; i < n; ++i) {
        if (!r.Next())
            return r.Truncated();
        if (!lw_surface_find(o, r.line))
            return r.Fail(Txt(txt::LwUvBadSurface), int(i), r.line);
        try {
            table.emplace_back();
        } catch (const std::bad_alloc&) {
            return kLwOk;
        }
        copy_text(table.back().name, sizeof table.back().name, r.line);
    }
    for (auto& entry : table) {
        if (!r.Next())
            return r.Truncated();
        if (!same_text(r.line, txt::LwUvNull))
            apply_image(r, entry, r.line);
    }
    long count = 0;
    if (!r.Next())
        return r.Truncated();
    if (!parse_long(r.line, count) || count != lw_polygon_count(o))
        return r.Fail(Txt(txt::LwUvBadPolyCount), r.line);
    // Done only after the count has matched, so a file written for another mesh leaves the
    // existing coordinates in place.
    lw_uv_free_all(o);
    std::vector<int32_t> indices;
    char* tok[3];
    for (long k = 0; k < count; ++k) {
        if (!r.Next())
            return r.Truncated();
        long index = -1, corners = -1;
        lw_split_tokens(r.line, 3, tok);
        parse_long(tok[0], index);
        if (tok[0])
            parse_long(tok[1], corners);
        // lw_polygon_get takes an int, so the bound keeps a larger long from being cut down to
        // some other polygon's index.
        LwPolygon* p = (index >= 0 && index <= 0x7FFFFFFF) ? lw_polygon_get(o, int(index)) : nullptr;
        if (!p || corners != p->CornerCount())
            return r.Fail(Txt(txt::LwUvBadPoly), int(index), int(corners));
        const UvSurfaceEntry* entry = nullptr;
        for (auto& e : table)
            if (p->surfaceName && strcmp(e.name, p->surfaceName) == 0) {
                entry = &e;
                break;
            }
        const bool use = entry && entry->image;
        indices.clear();
        for (long c = 0; c < corners; ++c) {
            // The line is read even when the polygon is not used; otherwise its corner lines would
            // be taken for the next polygon's header.
            if (!r.Next())
                return r.Truncated();
            if (!use)
                continue;
            double uvw[3] = {0, 0, 0};
            parse_doubles(r.line, 3, uvw);
            // The file's v runs the other way from the stored one, so 0.25 is stored as 0.75. Each
            // corner gets an entry of its own here, whatever the sharing flag says.
            const int idx = lw_uv_add(o, uvw[0], 1.0 - uvw[1], uvw[2]);
            if (idx < 0)
                return out_of_memory(o);
            indices.push_back(idx);
        }
        if (use) {
            const int a = attach_uvs(o, int(index), indices);
            if (a != kLwOk)
                return a;
        }
    }
    return kLwOk;
}

// Works as a state machine: lines for channel, surface, polygon and corner set the current
// position, and data lines apply to it. The end of the file is a normal end wherever it falls
// after the version line, unlike in read_v12.
int read_v4(UvReader& r) {
    LwObjectDatabase* o = r.o;
    char* tok[3];
    long version = 0;
    if (!r.Next())
        return r.Fail(Txt(txt::LwUvBadVersion4), 0);
    lw_split_tokens(r.line, 3, tok);
    const bool keyed = same_text(tok[0], txt::LwUvVersionKey);
    if (keyed)
        parse_long(tok[1], version);
    if (!keyed || version != 4)
        return r.Fail(Txt(txt::LwUvBadVersion4), int(version));

    // The table holds only the entries really named, so a huge announced count costs nothing.
    std::map<long, UvSurfaceEntry> table;
    long tableSize = 0;
    long channel = 0, surface = -1, polySurface = -1, poly = -1, vert = -1;
    int vertCount = 0; // 0 until POLY_VERT_COUNT has matched a polygon
    std::vector<int32_t> uvs, colours, normals;
    const bool share = r.flags & 0x02;
    // Null for an index outside the announced count and also for one inside it that was never
    // named.
    auto entry = [&](long i) -> UvSurfaceEntry* {
        if (i < 0 || i >= tableSize)
            return nullptr;
        auto it = table.find(i);
        return it == table.end() ? nullptr : &it->second;
    };
    auto complete = [](const std::vector<int32_t>& v) {
        for (int32_t i : v)
            if (i < 0)
                return false;
        return true;
    };

    while (r.Next()) {
        char* kv[2];
        lw_split_tokens(r.line, 2, kv);
        const char* key = kv[0];
        const char* value = kv[1] ? kv[1] : "";
        long n = 0;
        // A key without a value is parsed from an empty string, so n is 0.
        parse_long(value, n);
        if (!key)
            continue;
        if (same_text(key, txt::LwUvKeySurfaceCount)) {
            table.clear();
            tableSize = n < 0 ? 0 : n;
        } else if (same_text(key, txt::LwUvKeyChannel)) {
            channel = n;
        } else if (same_text(key, txt::LwUvKeySurface)) {
            surface = n;
        } else if (same_text(key, txt::LwUvKeySurfaceName)) {
            // The name stands on a line of its own and is taken whole, so it may contain spaces.
            if (!r.Next())
                break;
            if (!lw_surface_find(o, r.line))
                return r.Fail(Txt(txt::LwUvBadSurface), int(surface), r.line);
            // A name for an index outside the announced count must still be a known surface, but
            // is not stored.
            if (surface >= 0 && surface < tableSize) {
                try {
                    UvSurfaceEntry& e = table[surface];
                    copy_text(e.name, sizeof e.name, r.line);
                    e.image = 0;
                } catch (const std::bad_alloc&) {
                    return kLwOk;
                }
            }
        } else if (same_text(key, txt::LwUvKeyClamp)) {
        } else if (same_text(key, txt::LwUvKeySurfaceImage)) {
            // Read whatever the channel, so that the image line is not mistaken for a keyword.
            if (!r.Next())
                break;
            UvSurfaceEntry* e = entry(surface);
            if (channel == 0 && e && !same_text(r.line, txt::LwUvNull))
                apply_image(r, *e, r.line);
        } else if (channel != 0) {
            // Only channel 0 supplies polygon data. The test comes after the surface keys because
            // those take a second line, which has to be consumed for other channels too.
            continue;
        } else if (same_text(key, txt::LwUvKeyPolyCount)) {
            // A missing value would parse as 0 and match a layer without polygons, so its presence
            // is tested separately.
            if (!kv[1] || n != lw_polygon_count(o))
                return r.Fail(Txt(txt::LwUvBadPolyCount), value);
            lw_uv_free_all(o);
            if (r.flags & kLwUvSideColours)
                lw_colour_free_all(o);
            if (r.flags & kLwUvSideNormals)
                lw_normal_free_all(o);
        } else if (same_text(key, txt::LwUvKeyPoly)) {
            poly = n;
            // With a count of 0 no corner passes the range test below, so corner data is ignored
            // until this polygon's corner count has been checked.
            vertCount = 0;
        } else if (same_text(key, txt::LwUvKeyPolySurf)) {
            // Not reset by a new polygon, so it applies to the following ones until the file gives
            // another.
            polySurface = n;
        } else if (same_text(key, txt::LwUvKeyPolyUser)) {
        } else if (same_text(key, txt::LwUvKeyPolyVertCount)) {
            const LwPolygon* p = (poly >= 0 && poly <= 0x7FFFFFFF) ? lw_polygon_get(o, int(poly)) : nullptr;
            if (!p || n != p->CornerCount() || n > kLwUvMaxCorners)
                return r.Fail(Txt(txt::LwUvBadPoly), int(poly), int(n));
            vertCount = int(n);
            // -1 marks a corner without a value yet; complete looks for it before anything is
            // attached.
            uvs.assign(size_t(n), -1);
            colours.assign(size_t(n), -1);
            normals.assign(size_t(n), -1);
        } else if (same_text(key, txt::LwUvKeyVert)) {
            vert = n;
        } else {
            const bool cuv = same_text(key, txt::LwUvKeyVertCuv);
            const bool uv = same_text(key, txt::LwUvKeyVertUv);
            const bool rgb = same_text(key, txt::LwUvKeyVertRgb) && (r.flags & kLwUvSideColours);
            const bool normal = same_text(key, txt::LwUvKeyVertNormal) && (r.flags & kLwUvSideNormals);
            if (!(cuv || uv || rgb || normal) || vert < 0 || vert >= vertCount)
                continue;
            const LwPolygon* p = lw_polygon_get(o, int(poly));
            if (!p)
                continue;
            // Values are attached only when the highest corner arrives and the rest are already
            // filled. Four corners given in the order 0, 1, 3, 2 are never attached, because
            // corner 2 is still -1 when 3 is read.
            const bool last = vert == vertCount - 1;
            double x[3] = {0, 0, 0};
            parse_doubles(value, 3, x);
            if (cuv || uv) {
                const UvSurfaceEntry* e = entry(polySurface);
                if (!e || !e->image)
                    continue;
                // The cuv form has another number in front, so u and v are its second and third:
                // "0 0.25 0.75" gives u 0.25 and v 0.75, stored as 0.25.
                const double u = cuv ? x[1] : x[0], v = cuv ? x[2] : x[1];
                const int point = p->points[size_t(vert)];
                const int idx =
                    share ? lw_uv_find_or_add(o, point, u, 1.0 - v, 1.0) : lw_uv_add(o, u, 1.0 - v, 1.0);
                if (idx < 0)
                    return out_of_memory(o);
                uvs[size_t(vert)] = idx;
                // A polygon with a corner left out gets none of its values.
                if (last && complete(uvs)) {
                    const int a = attach_uvs(o, int(poly), uvs);
                    if (a != kLwOk)
                        return a;
                }
            } else if (rgb) {
                // Colours and normals need their flag but, unlike coordinates, no image on the
                // surface.
                const int idx = lw_colour_add(o, float(x[0]), float(x[1]), float(x[2]), 1.0f);
                if (idx < 0)
                    return out_of_memory(o);
                colours[size_t(vert)] = idx;
                if (last && complete(colours) &&
                    lw_polygon_set_colours(o, int(poly), vertCount, colours.data()) == kLwErrMemory)
                    return out_of_memory(o);
            } else {
                const int idx = lw_normal_add(o, x[0], x[1], x[2]);
                if (idx < 0)
                    return out_of_memory(o);
                normals[size_t(vert)] = idx;
                if (last && complete(normals) &&
                    lw_polygon_set_normals(o, int(poly), vertCount, normals.data()) == kLwErrMemory)
                    return out_of_memory(o);
            }
        }
    }
    return kLwOk;
}

} // namespace

// A missing object or layer gives the same result as a missing side file.
int lw_load_uv(LwObjectDatabase* o, uint32_t flags) {
    if (!o || !o->currentLayer)
        return kLwErrOpen;
    o->error = kLwOk;
    TextTable::Unscramble();
    // The nothrow form returns null instead of throwing, so a failure here can be reported as
    // kLwErrMemory.
    auto r = std::unique_ptr<UvReader>(new (std::nothrow) UvReader);
    if (!r)
        return out_of_memory(o);
    LwFileRequest q;
    q.path = o->fileName;
    q.extension = const_cast<char*>(Txt(txt::LwUvExtension));
    q.output = r->fileName;
    q.capacity = sizeof r->fileName;
    if (!lw_file_name(4, &q))
        return kLwErrOpen;
    r->file = lw_file_open(r->fileName);
    if (!r->file)
        return kLwErrOpen;
    r->o = o;
    r->flags = flags;
    long version = 0;
    if (r->Next())
        parse_long(r->line, version);
    else
        r->line[0] = 0;
    int result;
    if (version == 1 || version == 2)
        result = read_v12(*r);
    else if (version == 4)
        result = read_v4(*r);
    else
        result = r->Fail(Txt(txt::LwUvBadVersion), r->line);
    lw_file_close(r->file);
    // A bad file shows only in the result and the object's message. lw_make_uvs then falls back to
    // projection, and lw_make_uv_channel returns o->error, so a format error left here would make
    // that fail.
    o->error = result == kLwErrMemory ? kLwErrMemory : kLwOk;
    return result;
}
