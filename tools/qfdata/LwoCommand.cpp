// qfdata lwo FILE: loads a LightWave object from disk through the library and prints one fact per
// line, so data authors can check a model and tests can compare whole loads.
#include "Commands.h"

#include "LightWave/LwFileOpen.h"
#include "LightWave/LwMaps.h"
#include "LightWave/LwObject.h"
#include "LightWave/LwRuntimeSurface.h"
#include "LightWave/LwTriangulate.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace {

// The first character sits in the top byte: 0x54585556 gives "TXUV".
std::string IdText(LwId id) {
    char t[5] = {char(id >> 24), char(id >> 16), char(id >> 8), char(id), 0};
    return t;
}

// Loads as LWO2 and, when the file is not one, as LWOB; on failure returns null and the error.
LwObjectDatabase* Load(const char* path, int& error) {
    // Each attempt gets a fresh object, so nothing from a failed load carries over. The caller
    // owns the result and releases it with lw_object_free.
    LwObjectDatabase* o = nullptr;
    for (int format : {kLwFormatLwo2, kLwFormatLwob}) {
        o = lw_object_create(0);
        if (!o) {
            error = kLwErrMemory;
            return nullptr;
        }
        error = lw_object_load_format(o, path, format, nullptr);
        if (error == kLwOk)
            return o;
        lw_object_free(&o);
        // Only an unrecognised type moves on to the next format. Any other error ends the search,
        // so a damaged LWO2 file reports its own fault and not the LWOB attempt's.
        if (error != kLwErrUnknownType)
            break;
    }
    return nullptr;
}

void PrintSummary(LwObjectDatabase* o) {
    std::printf("format %s\n", lw_format_name(o->format));
    std::printf("layers %d\n", lw_layer_count(o));
    long points = 0, polygons = 0;
    // An ordered map, so the corner counts print in ascending order and two runs can be compared
    // line by line.
    std::map<int, long> byCorners;
    // These counts come before the triangulation below, so they describe the model as loaded.
    for (LwLayer* l = o->firstLayer; l; l = l->next) {
        points += long(l->points.size());
        for (auto& kind : l->kinds)
            for (auto& p : kind.polygons) {
                ++polygons;
                ++byCorners[p.CornerCount()];
            }
    }
    std::printf("points %ld\n", points);
    std::printf("polygons %ld\n", polygons);
    for (auto& [corners, count] : byCorners)
        std::printf("polygons with %d corners %ld\n", corners, count);

    long triangles = 0;
    for (LwLayer* l = o->firstLayer; l; l = l->next) {
        // lw_triangulate takes no layer or kind, so both must be selected first.
        lw_layer_select(o, l->index);
        lw_layer_select_kind(o, kLwKindFace);
        lw_triangulate(o, 0);
        // Adds 1 for a polygon with exactly three corners; one with one or two corners adds
        // nothing.
        for (auto& p : l->Polygons())
            triangles += p.CornerCount() == 3;
    }
    // Leaves layer 0 selected instead of the last one the loop visited.
    lw_layer_select(o, 0);
    std::printf("triangles %ld\n", triangles);

    std::printf("surfaces %d\n", lw_surface_count(o));
    for (auto& s : o->contents->surfaces) {
        // The name comes from the file's surface record, while colour and textures come from its
        // runtime form. The result is used without a null test, so the call has to supply a
        // surface each time.
        const LwRuntimeSurface* r = lw_rsurf_get_or_default(o, s->index);
        std::printf("surface \"%s\" colour %.4f %.4f %.4f textures %d\n", s->name, r->colour.r, r->colour.g,
                    r->colour.b, r->textureCount);
        for (const LwRuntimeTexture* t = r->textures; t; t = t->next)
            std::printf("texture \"%s\" channel 0x%02x layer %d projection %d image \"%s\" uv \"%s\"\n",
                        s->name, unsigned(t->channelMask), int(t->layer), int(t->projection), t->image,
                        t->uvMap);
    }
    for (LwLayer* l = o->firstLayer; l; l = l->next) {
        for (auto& m : l->vmaps)
            std::printf("vmap layer %d %s \"%s\" dimension %d entries %d\n", l->index, IdText(m.type).c_str(),
                        m.name, m.dimension, m.Count());
        for (auto& m : l->vmads)
            std::printf("vmad layer %d %s \"%s\" dimension %d points %d\n", l->index, IdText(m.type).c_str(),
                        m.name, m.dimension, m.Count());
    }
    std::printf("clips %d\n", lw_clip_count(o));
    for (auto& c : o->contents->clips)
        std::printf("clip %d \"%s\"\n", c->id, c->fileName);
    std::printf("envelopes %d\n", lw_envelope_count(o));
}

} // namespace

// Returns 2 for wrong usage, 1 when the load fails and 0 on success. Results go to stdout and
// errors to stderr.
int QfdataLwo(int argc, char** argv) {
    if (argc != 1) {
        std::fprintf(stderr, "qfdata lwo: usage: qfdata lwo FILE\n");
        return 2;
    }
    // Must be set before Load, which reads the path through the library. It is process-wide, so
    // both ways out below reset it.
    lw_set_file_opener(lw_open_disk_file);
    int error = 0;
    LwObjectDatabase* o = Load(argv[0], error);
    if (!o) {
        std::fprintf(stderr, "qfdata lwo: error %d %s\n", error, lw_error_text_of(error));
        lw_set_file_opener(nullptr);
        return 1;
    }
    PrintSummary(o);
    lw_object_free(&o);
    lw_set_file_opener(nullptr);
    return 0;
}
