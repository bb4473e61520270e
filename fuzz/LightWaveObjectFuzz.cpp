// Arbitrary bytes as a LightWave object file (LWO2 or LWOB) followed by the load post-processing,
// or as the ".vcl" or ".uv" side file of a small object. The first byte picks the route; for side
// files the top bit of the second picks ".uv".
#include "LightWave/LwColours.h"
#include "LightWave/LwEdges.h"
#include "LightWave/LwFileOpen.h"
#include "LightWave/LwLwo2.h"
#include "LightWave/LwLwob.h"
#include "LightWave/LwObject.h"
#include "LightWave/LwRuntimeSurface.h"
#include "LightWave/LwSurface2.h"
#include "LightWave/LwTriangulate.h"
#include "LightWave/LwUv.h"
#include "LightWave/LwUvFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void PostProcess(LwObjectDatabase* o, uint8_t options) {
    for (LwLayer* l = o->firstLayer; l; l = l->next) {
        lw_layer_select(o, l->index);
        lw_make_uvs(o, 0xFF, 2, options & 0x06);
        lw_compute_normals(o, options & 0x07);
        lw_make_vertex_colours(o, (options >> 3) & 0x03);
        lw_triangulate(o, (options >> 5) & 0x03);
        lw_sort_polygons(o);
        lw_build_edges(o);
    }
}

const std::string& Folder() {
    static std::string folder = [] {
        char pattern[] = "/tmp/lwfuzzXXXXXX";
        return std::string(mkdtemp(pattern) ? pattern : "/tmp");
    }();
    return folder;
}

void SideFile(const uint8_t* data, size_t size, uint8_t options) {
    const bool uv = options & 0x80;
    const std::string side = Folder() + (uv ? "/obj.uv" : "/obj.vcl");
    FILE* f = std::fopen(side.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    LwObjectDatabase* o = lw_object_create(0);
    lw_layer_create(o, "");
    for (int i = 0; i < 4; ++i)
        lw_point_add(o, i & 1, i >> 1, 0);
    const int32_t a[3] = {0, 1, 2}, b[3] = {1, 3, 2};
    o->format = kLwFormatLwo2;
    lw_polygon_add(o, 3, a, lw_surface_add(o, "S"));
    lw_polygon_add(o, 3, b, lw_surface_add(o, "T"));
    std::snprintf(o->fileName, sizeof o->fileName, "%s/obj.lwo", Folder().c_str());
    lw_set_file_opener(lw_open_disk_file);
    if (uv) {
        lw_make_uvs(o, 0x01, 1, kLwUvSideFile | (options & 0x36));
        lw_triangulate(o, 0);
    } else {
        lw_make_vertex_colours(o, 0x03);
    }
    lw_set_file_opener(nullptr);
    lw_object_free(&o);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const uint8_t route = data[0], options = data[1];
    data += 2;
    size -= 2;
    if (route % 3 == 2) {
        SideFile(data, size, options);
        return 0;
    }
    LwObjectDatabase* o = lw_object_create(0);
    if (!o)
        return 0;
    const int r = route % 3 == 0 ? lw_read_lwo2_memory(o, "fuzz.lwo", data, size)
                                 : lw_read_lwob_memory(o, "fuzz.lwo", data, size);
    if (r == kLwOk) {
        PostProcess(o, options);
        // The engine parses every stored body with the LWO2 surface parser, whatever the format.
        for (auto& stored : o->contents->surfaces) {
            LwSurface surface;
            lw_read_surf2(o, stored->chunk.size(), stored->chunk.data(), &surface);
            lw_surf2_image_block(o, &surface, lw_id("COLR"), 0);
        }
    }
    lw_object_free(&o);
    return 0;
}
