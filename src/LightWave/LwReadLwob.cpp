/*
 * Loads a FORM of type LWOB, from a path or from memory, into an LwObjectDatabase. Both entry
 * points lead to read_lwob, which checks the header, creates a layer and passes the chunks to
 * Reader::Chunk. Polygon and curve records refer to points and surfaces by number, so PNTS and
 * SRFS have to come before them, and SURF data is kept only for a name already in the database.
 * Image clips and surface links are made after a walk without error. Failures are recorded in
 * o->error.
 */
#include "LightWave/LwChunkSource.h"
#include "LightWave/LwClip.h"
#include "LightWave/LwFileOpen.h"
#include "LightWave/LwFormWalk.h"
#include "LightWave/LwLwob.h"
#include "LightWave/LwSurface1.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace {

void copy_text(char* dst, size_t cap, const char* src) {
    snprintf(dst, cap, "%s", src ? src : "");
}

struct Reader {
    LwObjectDatabase* o;
    std::vector<std::string> surfaces; // names by number - 1, as listed in SRFS

    // Numbers start at 1, so 1 gives surfaces[0]. Zero or a number past the list gives null, which
    // Pols and Crvs pass on as the surface name.
    const char* SurfaceName(int number) const {
        if (number < 1 || size_t(number) > surfaces.size())
            return nullptr;
        return surfaces[size_t(number - 1)].c_str();
    }

    // Keeps the name lw_surface_add returns, in file order, because the position in this list is
    // what polygon records refer to. A null return ends the list early.
    void Srfs(LwMemStream& m) {
        char name[kLwTextSize];
        while (lw_mem_left(&m) > 0) {
            lw_mget_s0(name, sizeof name, &m);
            const char* stored = lw_surface_add(o, name);
            if (!stored)
                return;
            surfaces.emplace_back(stored);
        }
    }

    // Polygon records: corner count, corners, surface number; a negative surface number is followed
    // by a count of detail polygons, which come next as ordinary records. A record that does not fit
    // in the words left, or a corner beyond the points, fails the load.
    bool Pols(const std::vector<uint16_t>& words, LwId kind) {
        // With a surface count of zero, the test further down would take any positive surface word
        // for one more corner.
        if (lw_surface_count(o) == 0) {
            o->error = kLwErrFormat;
            return false;
        }
        lw_layer_select_kind(o, kind);
        const size_t n = words.size();
        const uint32_t points = uint32_t(lw_point_count(o));
        const long surfaceCount = long(lw_surface_count(o));
        std::vector<int32_t> corners;
        size_t pos = 0;
        while (pos < n) {
            const int c = int16_t(words[pos++]);
            // The >= keeps a word in reserve for the surface number. For the words 3 0 1 2 1, pos
            // + c is 1 + 3 = 4, below 5; without the last word 4 >= 4 fails.
            if (c < 0 || pos + size_t(c) >= n) {
                o->error = kLwErrFormat;
                return false;
            }
            corners.clear();
            for (int k = 0; k < c; ++k)
                corners.push_back(words[pos++]);
            long s = int16_t(words[pos++]);
            // A surface word above the surface count is one more corner; the next word is the surface.
            while (s > surfaceCount) {
                if (pos >= n) {
                    o->error = kLwErrFormat;
                    return false;
                }
                // With two surfaces, the words 3 0 1 2 7 1 give s = 7 first: 7 joins the corners,
                // 1 becomes the surface, and the polygon has four corners.
                corners.push_back(int32_t(uint16_t(s)));
                s = int16_t(words[pos++]);
            }
            if (s < 0) {
                s = -s;
                if (pos >= n) {
                    o->error = kLwErrFormat;
                    return false;
                }
                ++pos; // detail count; the details follow as ordinary records
            }
            // The check waits until the surface word has been settled, since that step can add
            // corners, and comes before lw_polygon_add so that no bad index is stored.
            for (int32_t point : corners)
                if (uint32_t(point) >= points) {
                    o->error = kLwErrPolygon;
                    return false;
                }
            if (corners.empty())
                continue;
            if (lw_polygon_add(o, int(corners.size()), corners.data(), SurfaceName(int(s))) < 0) {
                o->error = kLwErrMemory;
                return false;
            }
        }
        lw_layer_store_kind(o);
        return true;
    }

    // Curve records hold a corner count, the corners, a surface number and a word of flags.
    // Nothing here is signed, and no detail count follows.
    bool Crvs(const std::vector<uint16_t>& words) {
        lw_layer_select_kind(o, kLwKindCurv);
        const size_t n = words.size();
        const uint32_t points = uint32_t(lw_point_count(o));
        std::vector<int32_t> corners;
        size_t pos = 0;
        while (pos < n) {
            const size_t c = words[pos++];
            // Two words must follow the corners, so c = 4 needs six words after the count.
            if (pos + c + 2 > n) {
                o->error = kLwErrFormat;
                return false;
            }
            corners.clear();
            for (size_t k = 0; k < c; ++k) {
                if (words[pos] >= points) {
                    o->error = kLwErrPolygon;
                    return false;
                }
                corners.push_back(words[pos++]);
            }
            const int s = words[pos++];
            const uint16_t flags = words[pos++];
            const int added = lw_polygon_add(o, int(c), corners.data(), SurfaceName(s));
            if (added < 0) {
                o->error = kLwErrMemory;
                return false;
            }
            lw_polygon_get(o, added)->flags = flags;
        }
        lw_layer_store_kind(o);
        return true;
    }

    bool Chunk(LwId id, std::span<const uint8_t> body) {
        LwMemStream m;
        lw_mem_stream_init(&m, body.data(), body.size());
        if (id == lw_id("PNTS")) {
            // Three 4-byte floats make a point; a remainder is dropped, so 25 bytes give two
            // points.
            const size_t n = body.size() / 12;
            try {
                o->currentLayer->points.reserve(n);
            } catch (const std::bad_alloc&) {
                o->error = kLwErrMemory;
                return false;
            }
            for (size_t i = 0; i < n; ++i) {
                float v[3];
                lw_mget_vec12(v, 1, &m);
                lw_point_add(o, v[0], v[1], v[2]);
            }
        } else if (id == lw_id("SRFS")) {
            Srfs(m);
        } else if (id == lw_id("POLS") || id == lw_id("PCHS") || id == lw_id("CRVS")) {
            std::vector<uint16_t> words(body.size() / 2);
            lw_mget_u2(words.data(), int(words.size()), &m);
            if (id == lw_id("CRVS"))
                return Crvs(words);
            return Pols(words, id == lw_id("POLS") ? kLwKindFace : kLwKindPtch);
        } else if (id == lw_id("SURF")) {
            char name[kLwTextSize];
            lw_mget_s0(name, sizeof name, &m);
            if (m.error) {
                o->error = kLwErrFormat;
                return false;
            }
            // Only the bytes after the name are stored, unparsed. Data for a surface the database
            // does not know is skipped without an error.
            if (lw_surface_find(o, name))
                lw_surface_set_data(o, name, int(m.size - m.count), m.base + m.count);
        }
        return o->error == kLwOk;
    }

    // Every image the listed surfaces name becomes a stored clip, once per image.
    void AddImageClips() {
        LwSurface1 parsed;
        for (const std::string& name : surfaces) {
            const LwStoredSurface* stored = lw_surface_find(o, name.c_str());
            if (!stored)
                continue;
            lw_read_surf1(o, stored->chunk.size(), stored->chunk.data(), &parsed);
            if (parsed.reflectionImage)
                lw_clip_add_image1(o, &*parsed.reflectionImage);
            for (const LwTexture1& t : parsed.textures) {
                if (t.image)
                    lw_clip_add_image1(o, &*t.image);
                if (t.alpha)
                    lw_clip_add_image1(o, &*t.alpha);
            }
            lw_free_surf1(o, &parsed);
        }
    }
};

int read_lwob(LwObjectDatabase* o, LwChunkSource& src) {
    uint8_t header[12];
    // The tag is read on its own, so input too short for it counts as an unknown type, while a
    // FORM cut off before its size and type is a read error.
    if (!src.Read(header, 4) || lw_be32(header) != lw_id("FORM")) {
        o->error = kLwErrUnknownType;
        return o->error;
    }
    if (!src.Read(header + 4, 8)) {
        o->error = kLwErrRead;
        return o->error;
    }
    if (lw_be32(header + 8) != lw_id("LWOB")) {
        o->error = kLwErrUnknownType;
        return o->error;
    }
    const uint64_t formSize = lw_be32(header + 4);
    o->format = kLwFormatLwob;
    // Chunk reserves points in o->currentLayer, so the layer has to exist before the walk.
    if (!lw_layer_create(o, o->fileName)) {
        o->error = kLwErrMemory;
        return o->error;
    }
    Reader reader{o, {}};
    lw_walk_form(o, src, formSize,
                 [&reader](LwId id, std::span<const uint8_t> body) { return reader.Chunk(id, body); });
    // PCHS and CRVS select their own kinds; this returns to faces, after a failed walk too.
    lw_layer_select_kind(o, kLwKindFace);
    if (o->error == kLwOk) {
        reader.AddImageClips();
        lw_object_resolve_surfaces(o);
    }
    return o->error;
}

} // namespace

int lw_read_lwob(LwObjectDatabase* o, const char* path, uint32_t) {
    return lw_read_object_file(o, path, read_lwob);
}

int lw_read_lwob_memory(LwObjectDatabase* o, const char* name, const void* data, size_t size) {
    // read_lwob sets o->error only on failure, so an earlier error is cleared first. It also takes
    // the layer name from o->fileName, hence the copy before the call.
    o->error = kLwOk;
    copy_text(o->fileName, sizeof o->fileName, name);
    LwChunkSource src;
    src.data = static_cast<const uint8_t*>(data);
    src.size = data ? size : 0;
    return read_lwob(o, src);
}
