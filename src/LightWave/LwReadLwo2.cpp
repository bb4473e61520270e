/*
 * Reads an LWO2 object from a file or from memory into an object record. Both entry points lead to
 * read_lwo2, which checks the header, has read_chunk pass each chunk body to its handler, and then
 * sorts the layers and applies the polygon tags. Handlers share the object's current layer and
 * that layer's current polygon kind, so a chunk's meaning depends on those before it: points must
 * precede polygons, and polygons must precede their tags. The outcome is whatever o->error holds
 * at the end.
 */
#include "Data/PackFileSystem.h"
#include "LightWave/LwChunkSource.h"
#include "LightWave/LwClip.h"
#include "LightWave/LwFileOpen.h"
#include "LightWave/LwFormWalk.h"
#include "LightWave/LwLwo2.h"
#include "LightWave/LwMaps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// A null source becomes an empty string, and text longer than cap - 1 is cut and still terminated.
void copy_text(char* dst, size_t cap, const char* src) {
    snprintf(dst, cap, "%s", src ? src : "");
}

// Each handler parses one chunk body; a malformed body stores an error and returns false to stop
// the load.
bool read_layr(LwObjectDatabase* o, LwMemStream* m) {
    const uint16_t number = lw_mread_u2(m);
    const uint16_t flags = lw_mread_u2(m);
    float pivot[3];
    lw_mget_vec12(pivot, 1, m);
    char name[kLwTextSize];
    lw_mget_s0(name, sizeof name, m);
    // One test covers the four reads above and comes before a layer is created, so a cut-off body
    // adds none.
    if (m->error) {
        o->error = kLwErrFormat;
        return false;
    }
    LwLayer* l = lw_layer_create(o, name);
    if (!l) {
        o->error = kLwErrMemory;
        return false;
    }
    // The file's own number, which may have gaps or be out of order; sort_layers later derives the
    // position from it.
    l->number = number;
    l->flags = flags;
    lw_layer_set_pivot(o, pivot[0], pivot[1], pivot[2]);
    // The parent is an optional last field, present when exactly two bytes remain. Otherwise the
    // value from lw_layer_create stands.
    if (lw_mem_left(m) == 2)
        l->parent = lw_mread_u2(m);
    return true;
}

bool read_pnts(LwObjectDatabase* o, LwMemStream* m) {
    LwLayer* l = o->currentLayer;
    // A point is three 4-byte floats. Leftover bytes are ignored: a body of 30 bytes gives 2
    // points.
    const size_t n = m->size / 12;
    try {
        // A second PNTS chunk for the same layer replaces its points rather than adding to them.
        l->points.clear();
        lw_reserve_table(l->points, n);
    } catch (const std::bad_alloc&) {
        o->error = kLwErrMemory;
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        float v[3];
        lw_mget_vec12(v, 1, m);
        lw_point_add(o, v[0], v[1], v[2]);
    }
    return true;
}

bool read_bbox(LwObjectDatabase* o, LwMemStream* m) {
    // The file holds floats and the layer doubles, so the six values pass through a float array
    // and are widened one by one.
    float b[6];
    lw_mget_u4(b, 6, m);
    for (int i = 0; i < 6; ++i)
        o->currentLayer->bounds[i] = b[i];
    return true;
}

bool read_vmap(LwObjectDatabase* o, LwMemStream* m, bool discontinuous) {
    const LwId type = lw_mread_u4(m);
    const int dim = lw_mread_u2(m);
    char name[kLwTextSize];
    lw_mget_s0(name, sizeof name, m);
    if (m->error) {
        o->error = kLwErrFormat;
        return false;
    }
    const int map = discontinuous ? lw_vmad_add(o, type, name, dim) : lw_vmap_add(o, type, name, dim);
    // A map that cannot be added is passed over and the load goes on.
    if (map < 0)
        return true;
    std::vector<float> values(size_t(dim), 0.0f);
    // Indices are checked against the counts at this moment, so the layer's points, and for VMAD
    // the polygons of the current kind, must already be loaded.
    const int points = lw_point_count(o);
    const int polygons = lw_polygon_count(o);
    // A record that does not fit in what is left of the body ends the map.
    while (lw_mem_left(m) > 0) {
        const uint32_t point = lw_mread_vx(m);
        const uint32_t polygon = discontinuous ? lw_mread_vx(m) : 0;
        if (m->error || lw_mem_left(m) < size_t(dim) * 4)
            break;
        // The values are read before the indices are judged, so that a skipped record still leaves
        // the stream at the start of the next one.
        lw_mget_u4(values.data(), dim, m);
        if (point >= uint32_t(points) || (discontinuous && polygon >= uint32_t(polygons)))
            continue;
        if (discontinuous)
            lw_vmad_set(o, map, int(point), int(polygon), values.data());
        else
            lw_vmap_set(o, map, int(point), values.data());
    }
    return true;
}

// The polygons of a POLS body (after its kind) plus the triangles beyond the first that each would
// be cut into, read from the corner counts alone.
size_t count_triangles(const LwMemStream& body) {
    // Works on a copy of the stream, so the caller's position stays put for the real parse.
    LwMemStream m = body;
    size_t count = 0;
    while (lw_mem_left(&m) >= 2 && !m.error) {
        const int corners = lw_mread_u2(&m) & 0x03FF;
        // The polygon itself counts as the first triangle: 5 corners give 1 + 2 = 3, while 3
        // corners or fewer give 1.
        count += 1 + size_t(std::max(corners - 3, 0));
        // Steps over the corner indices without decoding them: one that starts with 0xFF takes 4
        // bytes, any other 2.
        for (int c = 0; c < corners && lw_mem_left(&m) > 0; ++c)
            m.count += m.base[m.count] == 0xFF ? 4 : 2;
    }
    return count;
}

bool read_pols(LwObjectDatabase* o, LwMemStream* m) {
    const LwId kind = lw_mread_u4(m);
    lw_layer_select_kind(o, kind);
    LwLayer* l = o->currentLayer;
    // Must follow the kind selection, because Polygons() picks the table by the layer's current
    // kind.
    auto& polys = l->Polygons();
    const uint32_t points = uint32_t(l->points.size());
    try {
        polys.clear();
        // Room for the polygons and for the triangles they may be cut into, as loads triangulate:
        // a table that grows moves every record it holds. A polygon of n corners takes 2 + 2n
        // bytes and gives n - 2 triangles, so what the body holds bounds the count.
        lw_reserve_table(polys, std::min<size_t>(count_triangles(*m), m->size / 2));
    } catch (const std::bad_alloc&) {
        o->error = kLwErrMemory;
        return false;
    }
    std::vector<int32_t> corners;
    while (lw_mem_left(m) > 0) {
        // The low 10 bits are the corner count and the high 6 the flags: 0x0403 means 3 corners
        // and flags 1.
        const uint16_t word = lw_mread_u2(m);
        const int count = word & 0x03FF;
        corners.resize(size_t(count));
        for (int c = 0; c < count; ++c) {
            const uint32_t index = lw_mread_vx(m);
            // A bad corner index ends the load, whereas the vertex and tag maps merely skip a
            // record with one.
            if (index >= points) {
                o->error = kLwErrPolygon;
                return false;
            }
            corners[size_t(c)] = int32_t(index);
        }
        if (m->error) {
            o->error = kLwErrFormat;
            return false;
        }
        // No surface is given yet; apply_polygon_tags fills in the name once all chunks have been
        // read.
        const int added = lw_polygon_add(o, count, corners.data(), nullptr);
        if (added < 0) {
            o->error = kLwErrMemory;
            return false;
        }
        polys[size_t(added)].flags = word >> 10;
    }
    lw_layer_store_kind(o);
    return true;
}

bool read_ptag(LwObjectDatabase* o, LwMemStream* m) {
    const LwId type = lw_mread_u4(m);
    // Counts polygons of the current kind, so the tags belong to the kind the latest POLS chunk
    // selected.
    const int n = lw_polygon_count(o);
    const int slot = lw_ptag_add(o, type);
    if (slot < 0) {
        o->error = kLwErrDatabase;
        // Returning true records the error without asking the walk to stop.
        return true;
    }
    LwPolygonTagMap& map = o->currentLayer->Ptags()[size_t(slot)];
    try {
        // One slot per polygon, where -1 means that no tag of this type has been read for it.
        map.inverse.assign(size_t(n), -1);
        map.capacity = n;
        // A record takes at least 4 bytes, a 2-byte index and a 2-byte tag, so the body size
        // bounds the room as well: 40 bytes reserve at most 10 entries, however many polygons
        // there are.
        map.polygons.reserve(std::min<size_t>(size_t(n), m->size / 4));
        map.tags.reserve(map.polygons.capacity());
    } catch (const std::bad_alloc&) {
        o->error = kLwErrMemory;
        return true;
    }
    while (lw_mem_left(m) > 0 && map.Count() < n) {
        const uint32_t polygon = lw_mread_vx(m);
        const uint16_t tag = lw_mread_u2(m);
        if (m->error)
            break;
        if (polygon >= uint32_t(n))
            continue;
        map.polygons.push_back(int32_t(polygon));
        map.tags.push_back(tag);
        // Points back at the entry just pushed. If a polygon appears twice, both entries stay and
        // the slot refers to the later one.
        map.inverse[polygon] = map.Count() - 1;
    }
    lw_layer_store_kind(o);
    return true;
}

bool read_tags(LwObjectDatabase* o, LwMemStream* m) {
    char text[kLwTextSize];
    while (lw_mem_left(m) > 0) {
        lw_mget_s0(text, sizeof text, m);
        // The type stays 0 here; apply_polygon_tags sets it from the map that refers to the
        // string.
        if (lw_tag_add(o, text, 0) < 0)
            return false;
    }
    return true;
}

bool read_clip(LwObjectDatabase* o, LwMemStream* m) {
    // Tested first because the size is unsigned: with a body of 3 bytes, size - 4 below would wrap
    // to a huge length.
    if (m->size < 4) {
        o->error = kLwErrFormat;
        return false;
    }
    const uint32_t index = lw_mread_u4(m);
    const int position = lw_clip_add(o, int(index));
    if (position < 0)
        return true;
    // Keeps the bytes after the 4-byte index raw.
    lw_clip_set_data(o, position, int(m->size - 4), m->base + 4);
    lw_clip_take_name(o, position);
    return true;
}

bool read_envl(LwObjectDatabase* o, LwMemStream* m) {
    // Guards size - 2 below in the same way as the check in read_clip.
    if (m->size < 2) {
        o->error = kLwErrFormat;
        return false;
    }
    const uint16_t index = lw_mread_u2(m);
    const int position = lw_envelope_add(o, index);
    if (position >= 0)
        lw_envelope_set_data(o, position, int(m->size - 2), m->base + 2);
    return true;
}

bool read_surf(LwObjectDatabase* o, LwMemStream* m) {
    char name[kLwTextSize], source[kLwTextSize];
    lw_mget_s0(name, sizeof name, m);
    // The source name is read to get past it; it is not handed on to the stored surface.
    lw_mget_s0(source, sizeof source, m);
    // A position beyond the end must be caught as well, since size - count is unsigned and would
    // wrap.
    if (m->error || m->count > m->size) {
        o->error = kLwErrFormat;
        return false;
    }
    const char* stored = lw_surface_add(o, name);
    if (stored)
        lw_surface_set_data(o, stored, int(m->size - m->count), m->base + m->count);
    return true;
}

// Lists the chunks whose handlers work on the current layer. A new handler that uses
// o->currentLayer must be added here, or it could meet a null pointer.
bool needs_layer(LwId id) {
    return id == lw_id("PNTS") || id == lw_id("BBOX") || id == lw_id("VMAP") || id == lw_id("VMAD") ||
           id == lw_id("POLS") || id == lw_id("PTAG");
}

bool read_chunk(LwObjectDatabase* o, LwId id, std::span<const uint8_t> body) {
    if (needs_layer(id) && !o->currentLayer) {
        o->error = kLwErrFormat;
        return false;
    }
    LwMemStream m;
    lw_mem_stream_init(&m, body.data(), body.size());
    switch (id) {
    case lw_id("LAYR"):
        return read_layr(o, &m);
    case lw_id("PNTS"):
        return read_pnts(o, &m);
    case lw_id("BBOX"):
        return read_bbox(o, &m);
    case lw_id("VMAP"):
        return read_vmap(o, &m, false);
    case lw_id("VMAD"):
        return read_vmap(o, &m, true);
    case lw_id("POLS"):
        return read_pols(o, &m);
    case lw_id("PTAG"):
        return read_ptag(o, &m);
    case lw_id("TAGS"):
        return read_tags(o, &m);
    case lw_id("CLIP"):
        return read_clip(o, &m);
    case lw_id("ENVL"):
        return read_envl(o, &m);
    case lw_id("SURF"):
        return read_surf(o, &m);
    default:
        // An unknown chunk counts as read, so files with extra chunks still load.
        return true;
    }
}

void sort_layers(LwObjectDatabase* o) {
    if (o->layerCount < 2)
        return;
    std::vector<LwLayer*> layers;
    for (LwLayer* l = o->firstLayer; l; l = l->next)
        layers.push_back(l);
    // A stable sort keeps layers with equal numbers in the order of the list.
    std::stable_sort(layers.begin(), layers.end(),
                     [](const LwLayer* a, const LwLayer* b) { return a->number < b->number; });
    for (size_t i = 0; i < layers.size(); ++i) {
        // Positions are renumbered along with the links, because apply_polygon_tags selects layers
        // by index. Layers numbered 5, 0, 2 become 0, 2, 5 with indices 0, 1, 2.
        layers[i]->index = int(i);
        layers[i]->next = i + 1 < layers.size() ? layers[i + 1] : nullptr;
    }
    o->firstLayer = layers[0];
}

void apply_polygon_tags(LwObjectDatabase* o) {
    for (LwLayer* l = o->firstLayer; l; l = l->next) {
        // The polygon lookup below works on the current layer and kind, so both are selected
        // before the maps are walked.
        lw_layer_select(o, l->index);
        for (LwId kind : kLwKinds) {
            lw_layer_select_kind(o, kind);
            for (auto& map : l->Ptags())
                for (size_t e = 0; e < map.polygons.size(); ++e) {
                    // A tag index beyond the tag strings leaves the polygon untagged.
                    LwTag* tag = lw_tag_get(o, map.tags[e]);
                    LwPolygon* p = lw_polygon_get(o, map.polygons[e]);
                    if (!tag || !p)
                        continue;
                    // A string used by maps of different types ends up with the type applied last.
                    tag->type = map.type;
                    if (map.type == kLwTagSurf) {
                        // Borrows the tag's text instead of copying it, so the tag must outlive
                        // the polygon's use of the name.
                        p->surfaceName = tag->text;
                        // A surface named by a tag alone, without a SURF chunk, gets an entry too.
                        // This has to wait until the walk is over, as a SURF chunk may come after
                        // the PTAG that names it.
                        if (!lw_surface_find(o, tag->text))
                            lw_surface_add(o, tag->text);
                    }
                }
        }
        // Leaves each layer on FACE, whichever kind its chunks selected last.
        lw_layer_select_kind(o, kLwKindFace);
    }
    lw_layer_select(o, 0);
}

int read_lwo2(LwObjectDatabase* o, LwChunkSource& src) {
    uint8_t header[12];
    // The 12 bytes are FORM, the form size and LWO2. On a mismatch nothing has been added to the
    // object yet.
    if (!src.Read(header, 12) || lw_be32(header) != lw_id("FORM") || lw_be32(header + 8) != lw_id("LWO2")) {
        o->error = kLwErrUnknownType;
        return o->error;
    }
    const uint64_t formSize = lw_be32(header + 4);
    o->format = kLwFormatLwo2;
    // The steps below run even if a handler stopped the walk; the error it stored is what reports
    // the failure.
    lw_walk_form(o, src, formSize,
                 [o](LwId id, std::span<const uint8_t> body) { return read_chunk(o, id, body); });
    // Sorting comes first because the tag pass finds layers by their new indices.
    sort_layers(o);
    apply_polygon_tags(o);
    lw_object_resolve_surfaces(o);
    return o->error;
}

} // namespace

int lw_read_lwo2(LwObjectDatabase* o, const char* path, uint32_t) {
    return lw_read_object_file(o, path, read_lwo2);
}

// Parses a caller's buffer in place, so it must stay valid during the call; name is merely
// recorded as the file name.
int lw_read_lwo2_memory(LwObjectDatabase* o, const char* name, const void* data, size_t size) {
    // Cleared here because read_lwo2 returns o->error and sets it only on failure, so an old error
    // would look like a new one.
    o->error = kLwOk;
    copy_text(o->fileName, sizeof o->fileName, name);
    LwChunkSource src;
    src.data = static_cast<const uint8_t*>(data);
    // Null data counts as zero bytes, whatever size says.
    src.size = data ? size : 0;
    return read_lwo2(o, src);
}
