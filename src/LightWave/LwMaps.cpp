/*
 * Hangs extra data on the points, normals and polygons of o->currentLayer, which has to be set
 * first. The tag and vertex maps are sparse: entries are packed in the order they were added, and
 * an inverse table turns an item number into an entry position, with -1 for none. A setter looks
 * there first, then overwrites or appends, growing the table when the item lies past its capacity;
 * a getter takes the same route and gives null when there is no entry. User blocks and use lists
 * instead cover the whole item array and are reached through each item's user field.
 */
#include "LightWave/LwMaps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Cuts the text to cap - 1 characters plus the terminator; a null src gives an empty string.
void copy_text(char* dst, size_t cap, const char* src) {
    snprintf(dst, cap, "%s", src ? src : "");
}

// Grows an inverse table to `capacity` slots, new slots -1.
bool grow_inverse(std::vector<int32_t>& inverse, int& capacity, int wanted) {
    // Slots already filled keep their entry positions, so growing needs no rebuild. capacity
    // follows only once the resize has worked, because the lookups bound their index by it.
    try {
        inverse.resize(size_t(wanted), -1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    capacity = wanted;
    return true;
}

template <typename Map> int count_of(const std::vector<Map>& maps, LwId type) {
    int n = 0;
    for (auto& m : maps)
        if (type == 0 || m.type == type)
            ++n;
    return n;
}

// Feeding each result back in as `previous` visits the maps of one type in order: with `previous`
// at position 2 the search starts at 3. A pointer outside the vector's present storage gives null,
// which ends the walk.
template <typename Map> Map* next_of(std::vector<Map>& maps, Map* previous, LwId type) {
    size_t start = 0;
    if (previous) {
        if (previous < maps.data() || previous >= maps.data() + maps.size())
            return nullptr;
        start = size_t(previous - maps.data()) + 1;
    }
    for (size_t i = start; i < maps.size(); ++i)
        if (type == 0 || maps[i].type == type)
            return &maps[i];
    return nullptr;
}

// Restores index == position after an erase. lw_vmap_remove depends on this when it passes a found
// map's index straight to lw_vmad_remove.
template <typename Map> void renumber(std::vector<Map>& maps) {
    for (size_t i = 0; i < maps.size(); ++i)
        maps[i].index = int(i);
}

// Type 0 drops the whole list, so nothing is left to renumber. Otherwise the remaining maps keep
// their order but move down, and pointers or indices taken earlier no longer fit.
template <typename Map> void remove_type(std::vector<Map>& maps, LwId type) {
    if (type == 0) {
        maps.clear();
        maps.shrink_to_fit();
        return;
    }
    maps.erase(std::remove_if(maps.begin(), maps.end(), [type](const Map& m) { return m.type == type; }),
               maps.end());
    renumber(maps);
}

template <typename Map> int remove_at(std::vector<Map>& maps, int index) {
    if (index < 0 || size_t(index) >= maps.size())
        return kLwErrParam;
    maps.erase(maps.begin() + index);
    renumber(maps);
    return kLwOk;
}

// Makes one zeroed block for all items and gives item i the address i * size bytes into it: with
// size 12, item 3 starts at byte 36. A repeated call replaces the block and points the items anew,
// so addresses kept from before must be dropped. The `assign` callback picks the item array whose
// user field is written.
int user_alloc(LwObjectDatabase* o, std::vector<uint8_t>& block, size_t count, int size,
               void (*assign)(LwLayer*, size_t, void*)) {
    LwLayer* l = o->currentLayer;
    if (!l || count == 0) {
        o->error = kLwErrDatabase;
        return kLwErrDatabase;
    }
    // A bad size or a failed allocation shows only in the return value, whereas the missing layer
    // or empty array above is also stored in o->error.
    if (size < 1)
        return kLwErrParam;
    try {
        block.assign(count * size_t(size), 0);
    } catch (const std::bad_alloc&) {
        return kLwErrMemory;
    }
    for (size_t i = 0; i < count; ++i)
        assign(l, i, block.data() + i * size_t(size));
    return kLwOk;
}

} // namespace

// ---- user blocks ----

int lw_polygon_alloc_user(LwObjectDatabase* o, int size) {
    // Tested here as well as in user_alloc, because the arguments of that call already read
    // through l.
    LwLayer* l = o->currentLayer;
    if (!l) {
        o->error = kLwErrDatabase;
        return kLwErrDatabase;
    }
    return user_alloc(o, l->polygonUserBlock, l->Polygons().size(), size,
                      [](LwLayer* layer, size_t i, void* p) { layer->Polygons()[i].user = p; });
}

// Writes the same user fields that lw_build_point_polygons fills, so whichever ran last decides
// what points[i].user refers to.
int lw_point_alloc_user(LwObjectDatabase* o, int size) {
    LwLayer* l = o->currentLayer;
    if (!l) {
        o->error = kLwErrDatabase;
        return kLwErrDatabase;
    }
    return user_alloc(o, l->pointUserBlock, l->points.size(), size,
                      [](LwLayer* layer, size_t i, void* p) { layer->points[i].user = p; });
}

// Shares the normals' user fields with lw_build_normal_polygons in the same way.
int lw_normal_alloc_user(LwObjectDatabase* o, int size) {
    LwLayer* l = o->currentLayer;
    if (!l) {
        o->error = kLwErrDatabase;
        return kLwErrDatabase;
    }
    return user_alloc(o, l->normalUserBlock, l->normals.size(), size,
                      [](LwLayer* layer, size_t i, void* p) { layer->normals[i].user = p; });
}

int lw_polygon_free_user(LwObjectDatabase* o) {
    if (LwLayer* l = o->currentLayer) {
        // Without this the polygons would keep addresses into the released block.
        for (auto& p : l->Polygons())
            p.user = nullptr;
        l->polygonUserBlock.clear();
        l->polygonUserBlock.shrink_to_fit();
    }
    return kLwOk;
}

// Ends both uses of points[i].user together, the user block and the use lists, since the field may
// point into either.
int lw_point_free_user(LwObjectDatabase* o) {
    if (LwLayer* l = o->currentLayer) {
        for (auto& p : l->points)
            p.user = nullptr;
        l->pointUserBlock.clear();
        l->pointUserBlock.shrink_to_fit();
        l->pointUser.clear();
        l->pointUser.shrink_to_fit();
        l->pointUses = LwUseEntries{};
    }
    return kLwOk;
}

// Drops block and lists together like its point counterpart; lw_normal_polygons then gives null
// until the lists are built again.
int lw_normal_free_user(LwObjectDatabase* o) {
    if (LwLayer* l = o->currentLayer) {
        for (auto& n : l->normals)
            n.user = nullptr;
        l->normalUserBlock.clear();
        l->normalUserBlock.shrink_to_fit();
        l->normalUser.clear();
        l->normalUser.shrink_to_fit();
        l->normalUses = LwUseEntries{};
    }
    return kLwOk;
}

// Lists (polygon, corner) for every item the corners name, polygons in index order and corners in
// corner order: counted first, then filled into one pair of arrays, so that no list has a block of
// its own.
static int build_lists(LwObjectDatabase* o, std::vector<LwUseList>& lists, LwUseEntries& entries,
                       size_t items, bool normals) {
    LwLayer* l = o->currentLayer;
    // Having no items is reported as kLwErrMemory too, before any list is touched.
    if (items == 0) {
        o->error = kLwErrMemory;
        return o->error;
    }
    auto& polys = l->Polygons();
    auto indices = [normals](const LwPolygon& p) -> const auto& {
        return normals ? p.normals : p.points;
    };
    try {
        lists.assign(items, LwUseList{});
        size_t total = 0;
        // Negative indices and those past the end are skipped here and again in the filling loop.
        // The two tests must agree, or a list would be filled beyond its counted share.
        for (const LwPolygon& p : polys)
            for (const int32_t item : indices(p))
                if (item >= 0 && size_t(item) < items) {
                    ++lists[size_t(item)].count;
                    ++total;
                }
        // Sized once to the final total: the spans set below point into these arrays, so a later
        // resize would leave them dangling.
        entries.polygons.assign(total, 0);
        entries.corners.assign(total, 0);
    } catch (const std::bad_alloc&) {
        // With the lists emptied, lw_point_polygons or lw_normal_polygons gives null rather than
        // half-built counts.
        lists.clear();
        entries = LwUseEntries{};
        o->error = kLwErrMemory;
        return o->error;
    }
    // Each list starts where the ones before it end; while they are filled, count tells how far.
    size_t start = 0;
    // Counts of 2, 0 and 1 give starts 0, 2 and 2, the middle span being empty. count drops to 0
    // here and is back at n when filling ends.
    for (LwUseList& u : lists) {
        const size_t n = size_t(u.count);
        u.polygons = {entries.polygons.data() + start, n};
        u.corners = {entries.corners.data() + start, n};
        start += n;
        u.count = 0;
    }
    for (size_t pi = 0; pi < polys.size(); ++pi) {
        const auto& idx = indices(polys[pi]);
        for (size_t c = 0; c < idx.size(); ++c) {
            const int32_t item = idx[c];
            if (item < 0 || size_t(item) >= items)
                continue;
            // A polygon that names the same item at two corners enters its list twice, once for
            // each corner.
            LwUseList& u = lists[size_t(item)];
            // The span's offset in the shared array plus the entries already written: a list that
            // starts at 2 and holds one entry writes slot 3 next.
            const size_t at = size_t(u.polygons.data() - entries.polygons.data()) + size_t(u.count);
            entries.polygons[at] = int32_t(pi);
            entries.corners[at] = int32_t(c);
            ++u.count;
        }
    }
    return kLwOk;
}

// Points each point's user field at its list, replacing any address from lw_point_alloc_user,
// though that block stays allocated until lw_point_free_user. The lists are a snapshot: after
// polygons or points change they have to be built again.
int lw_build_point_polygons(LwObjectDatabase* o) {
    LwLayer* l = o->currentLayer;
    if (!l) {
        o->error = kLwErrMemory;
        return o->error;
    }
    int r = build_lists(o, l->pointUser, l->pointUses, l->points.size(), false);
    if (!l->pointUser.empty())
        for (size_t i = 0; i < l->points.size(); ++i)
            l->points[i].user = &l->pointUser[i];
    return r;
}

// Works from the normal indices at the polygon corners instead of the point indices, and takes
// over normals[i].user in the same manner.
int lw_build_normal_polygons(LwObjectDatabase* o) {
    LwLayer* l = o->currentLayer;
    if (!l) {
        o->error = kLwErrMemory;
        return o->error;
    }
    int r = build_lists(o, l->normalUser, l->normalUses, l->normals.size(), true);
    if (!l->normalUser.empty())
        for (size_t i = 0; i < l->normals.size(); ++i)
            l->normals[i].user = &l->normalUser[i];
    return r;
}

// Because it goes through lw_point_free_user, this releases the points' user block too, not just
// the lists.
int lw_free_point_polygons(LwObjectDatabase* o) {
    return lw_point_free_user(o);
}
int lw_free_normal_polygons(LwObjectDatabase* o) {
    return lw_normal_free_user(o);
}

// Bounded by the list table, not by the number of points, so a point added after the build gives
// null. The address holds until the lists are rebuilt or freed.
const LwUseList* lw_point_polygons(LwObjectDatabase* o, int point) {
    LwLayer* l = o->currentLayer;
    if (!l || point < 0 || size_t(point) >= l->pointUser.size())
        return nullptr;
    return &l->pointUser[size_t(point)];
}

const LwUseList* lw_normal_polygons(LwObjectDatabase* o, int normal) {
    LwLayer* l = o->currentLayer;
    if (!l || normal < 0 || size_t(normal) >= l->normalUser.size())
        return nullptr;
    return &l->normalUser[size_t(normal)];
}

// ---- polygon-tag maps ----

int lw_ptag_count(LwObjectDatabase* o, LwId type) {
    return o->currentLayer ? count_of(o->currentLayer->Ptags(), type) : 0;
}

LwPolygonTagMap* lw_ptag_next(LwObjectDatabase* o, LwPolygonTagMap* previous, LwId type) {
    return o->currentLayer ? next_of(o->currentLayer->Ptags(), previous, type) : nullptr;
}

// Returns the new map's position, or -1 on failure. Appending can move the vector's storage, so a
// map pointer obtained earlier must be fetched again by index, as lw_ptag_set does.
int lw_ptag_add(LwObjectDatabase* o, LwId type) {
    LwLayer* l = o->currentLayer;
    if (!l || !lw_grow_for_append(l->Ptags(), 1024)) {
        o->error = kLwErrMemory;
        return -1;
    }
    LwPolygonTagMap m;
    m.index = int(l->Ptags().size());
    m.type = type;
    l->Ptags().push_back(std::move(m));
    return l->Ptags().back().index;
}

LwPolygonTagMap* lw_ptag_get(LwObjectDatabase* o, int index) {
    LwLayer* l = o->currentLayer;
    if (!l || index < 0 || size_t(index) >= l->Ptags().size())
        return nullptr;
    return &l->Ptags()[size_t(index)];
}

// Gives a polygon its tag in the first map of the type, creating that map if there is none. The
// result is the text held by the tag record, not the caller's pointer, and null means nothing was
// assigned.
const char* lw_ptag_set(LwObjectDatabase* o, int polygon, LwId type, const char* text) {
    LwLayer* l = o->currentLayer;
    const int polyCount = l ? int(l->Polygons().size()) : 0;
    if (!l || polygon < 0 || polygon >= polyCount)
        return nullptr;
    LwPolygonTagMap* map = lw_ptag_next(o, nullptr, type);
    if (!map) {
        int i = lw_ptag_add(o, type);
        if (i < 0)
            return nullptr;
        map = &l->Ptags()[size_t(i)];
    }
    int tag = lw_tag_add(o, text, type);
    if (tag < 0)
        return nullptr;
    const char* stored = lw_tag_get(o, tag)->text;
    // A polygon that already has an entry gets only its tag index replaced, so it occurs at most
    // once in the map.
    if (polygon < map->capacity && map->inverse[size_t(polygon)] >= 0) {
        map->tags[size_t(map->inverse[size_t(polygon)])] = tag;
        return stored;
    }
    // With 100 polygons, an empty map and polygon 5, the table gets max(100, 6) + 1024 = 1124
    // slots, so polygons up to number 1123 need no further growth.
    if (polygon >= map->capacity || map->Count() >= map->capacity) {
        if (!grow_inverse(map->inverse, map->capacity, std::max(polyCount, polygon + 1) + 1024)) {
            o->error = kLwErrMemory;
            return nullptr;
        }
    }
    try {
        map->polygons.push_back(polygon);
        map->tags.push_back(tag);
    } catch (const std::bad_alloc&) {
        o->error = kLwErrMemory;
        return nullptr;
    }
    // Set last, when both arrays hold the entry; set earlier, a failed push would leave the slot
    // naming an entry that does not exist.
    map->inverse[size_t(polygon)] = map->Count() - 1;
    return stored;
}

// Resumes after `previous`, so repeated calls list the maps in which the polygon has a tag. An
// entry counts only if its polygon number matches in return.
LwPolygonTagMap* lw_ptag_find_polygon(LwObjectDatabase* o, LwPolygonTagMap* previous, int polygon,
                                      LwId type) {
    for (LwPolygonTagMap* m = lw_ptag_next(o, previous, type); m; m = lw_ptag_next(o, m, type))
        if (polygon >= 0 && polygon < m->capacity) {
            int e = m->inverse[size_t(polygon)];
            if (e >= 0 && e < m->Count() && m->polygons[size_t(e)] == polygon)
                return m;
        }
    return nullptr;
}

// Goes from polygon to entry to tag index to tag record.
LwTag* lw_ptag_value(LwObjectDatabase* o, LwPolygonTagMap* map, int polygon) {
    if (!map || polygon < 0 || polygon >= map->capacity)
        return nullptr;
    int e = map->inverse[size_t(polygon)];
    if (e < 0 || e >= map->Count())
        return nullptr;
    return lw_tag_get(o, map->tags[size_t(e)]);
}

int lw_ptag_free(LwObjectDatabase* o, LwId type) {
    if (o->currentLayer)
        remove_type(o->currentLayer->Ptags(), type);
    return kLwOk;
}

int lw_ptag_copy(LwObjectDatabase* o, int from, int to) {
    LwLayer* l = o->currentLayer;
    if (!l)
        return kLwOk;
    // Setting tags may add maps; walk by position.
    for (size_t i = 0; i < l->Ptags().size(); ++i) {
        LwPolygonTagMap& m = l->Ptags()[i];
        // Where `from` has no tag in this map, `to` keeps what it had.
        LwTag* tag = lw_ptag_value(o, &m, from);
        if (tag) {
            LwId type = m.type;
            lw_ptag_set(o, to, type, tag->text);
        }
    }
    return kLwOk;
}

// Later maps move down by one, so when taking out several, start with the highest index.
int lw_ptag_remove(LwObjectDatabase* o, int index) {
    return o->currentLayer ? remove_at(o->currentLayer->Ptags(), index) : kLwErrParam;
}

// ---- vertex maps ----

int lw_vmap_count(LwObjectDatabase* o, LwId type) {
    return o->currentLayer ? count_of(o->currentLayer->vmaps, type) : 0;
}

LwVertexMap* lw_vmap_next(LwObjectDatabase* o, LwVertexMap* previous, LwId type) {
    return o->currentLayer ? next_of(o->currentLayer->vmaps, previous, type) : nullptr;
}

// A dimension of 0, or a negative one, which becomes 0, makes a map that only records which points
// belong to it; lw_vmap_value gives null for it.
int lw_vmap_add(LwObjectDatabase* o, LwId type, const char* name, int dimension) {
    LwLayer* l = o->currentLayer;
    if (!l || !lw_grow_for_append(l->vmaps, 16)) {
        o->error = kLwErrMemory;
        return -1;
    }
    LwVertexMap m;
    m.index = int(l->vmaps.size());
    m.type = type;
    copy_text(m.name, sizeof m.name, name);
    m.dimension = dimension < 0 ? 0 : dimension;
    l->vmaps.push_back(std::move(m));
    return l->vmaps.back().index;
}

// points and values run in parallel, entry e owning `dimension` floats from e * dimension on: in a
// map of dimension 2, entry 3 owns floats 6 and 7.
int lw_vmap_set(LwObjectDatabase* o, int mapIndex, int point, const float* values) {
    LwLayer* l = o->currentLayer;
    if (!l || mapIndex < 0 || size_t(mapIndex) >= l->vmaps.size())
        return kLwErrParam;
    LwVertexMap& m = l->vmaps[size_t(mapIndex)];
    const int pointCount = int(l->points.size());
    if (point < 0 || point >= pointCount)
        return kLwErrParam;
    const size_t dim = size_t(m.dimension);
    if (point < m.capacity && m.inverse[size_t(point)] >= 0) {
        // With null values a point already in the map keeps its numbers, while a new point below
        // starts with zeros.
        if (dim && values)
            std::copy(values, values + dim,
                      m.values.begin() + ptrdiff_t(size_t(m.inverse[size_t(point)]) * dim));
        return kLwOk;
    }
    if (point >= m.capacity || m.Count() >= m.capacity)
        if (!grow_inverse(m.inverse, m.capacity, std::max(pointCount, point + 1) + 1024)) {
            o->error = kLwErrMemory;
            return kLwErrMemory;
        }
    try {
        m.points.push_back(point);
        // Zeros must be appended even when no values are given, because later entries find their
        // floats by position.
        if (dim) {
            if (values)
                m.values.insert(m.values.end(), values, values + dim);
            else
                m.values.resize(m.values.size() + dim, 0.0f);
        }
    } catch (const std::bad_alloc&) {
        o->error = kLwErrMemory;
        return kLwErrMemory;
    }
    m.inverse[size_t(point)] = m.Count() - 1;
    return kLwOk;
}

// Gives the first map with exactly this type and name. Type 0 is no wildcard here, unlike in
// lw_vmap_count and lw_vmap_next.
LwVertexMap* lw_vmap_find(LwObjectDatabase* o, LwId type, const char* name) {
    if (!o->currentLayer || !name)
        return nullptr;
    for (auto& m : o->currentLayer->vmaps)
        if (m.type == type && strcmp(m.name, name) == 0)
            return &m;
    return nullptr;
}

// The result points into the map's common value array. Adding another point can move that array,
// so use or copy the floats before the next lw_vmap_set.
const float* lw_vmap_value(LwObjectDatabase*, LwVertexMap* map, int point) {
    if (!map || point < 0 || point >= map->capacity || map->dimension <= 0)
        return nullptr;
    int e = map->inverse[size_t(point)];
    if (e < 0 || e >= map->Count())
        return nullptr;
    return map->values.data() + size_t(e) * size_t(map->dimension);
}

// Discontinuous maps of the type go as well, and type 0 empties both lists.
int lw_vmap_free(LwObjectDatabase* o, LwId type) {
    lw_vmad_free(o, type);
    if (o->currentLayer)
        remove_type(o->currentLayer->vmaps, type);
    return kLwOk;
}

int lw_vmap_remove(LwObjectDatabase* o, int index) {
    LwLayer* l = o->currentLayer;
    if (!l || index < 0 || size_t(index) >= l->vmaps.size())
        return kLwErrParam;
    // The discontinuous partner is found by type and name, so it has to be removed while the
    // vertex map is still there to supply them.
    if (LwDiscVertexMap* d = lw_vmad_find(o, l->vmaps[size_t(index)].type, l->vmaps[size_t(index)].name))
        lw_vmad_remove(o, d->index);
    return remove_at(l->vmaps, index);
}

// Empties the map and its discontinuous partner, but both keep their position, type, name and
// dimension.
int lw_vmap_clear(LwObjectDatabase* o, int index) {
    LwLayer* l = o->currentLayer;
    if (!l || index < 0 || size_t(index) >= l->vmaps.size())
        return kLwErrParam;
    LwVertexMap& m = l->vmaps[size_t(index)];
    if (LwDiscVertexMap* d = lw_vmad_find(o, m.type, m.name))
        lw_vmad_clear(o, d->index);
    m.points = {};
    m.values = {};
    m.inverse = {};
    // Must fall together with inverse, since lookups test only capacity before indexing. The next
    // lw_vmap_set sees 0 and grows the table again.
    m.capacity = 0;
    return kLwOk;
}

int lw_vmap_rename(LwObjectDatabase* o, int index, const char* name) {
    LwLayer* l = o->currentLayer;
    if (!l || index < 0 || size_t(index) >= l->vmaps.size())
        return kLwErrParam;
    LwVertexMap& m = l->vmaps[size_t(index)];
    // The partner is renamed first, as it can be found only under the old name; otherwise the two
    // would lose their link.
    if (LwDiscVertexMap* d = lw_vmad_find(o, m.type, m.name))
        copy_text(d->name, sizeof d->name, name);
    copy_text(m.name, sizeof m.name, name);
    return kLwOk;
}

// ---- discontinuous vertex maps ----

int lw_vmad_count(LwObjectDatabase* o, LwId type) {
    return o->currentLayer ? count_of(o->currentLayer->vmads, type) : 0;
}

LwDiscVertexMap* lw_vmad_next(LwObjectDatabase* o, LwDiscVertexMap* previous, LwId type) {
    return o->currentLayer ? next_of(o->currentLayer->vmads, previous, type) : nullptr;
}

int lw_vmad_add(LwObjectDatabase* o, LwId type, const char* name, int dimension) {
    LwLayer* l = o->currentLayer;
    if (!l || !lw_grow_for_append(l->vmads, 1024)) {
        o->error = kLwErrMemory;
        return -1;
    }
    LwDiscVertexMap m;
    m.index = int(l->vmads.size());
    m.type = type;
    // Taken from the layer at the moment of creation; lw_vmap_add has no counterpart to this.
    m.kind = l->Kind();
    copy_text(m.name, sizeof m.name, name);
    m.dimension = dimension < 0 ? 0 : dimension;
    l->vmads.push_back(std::move(m));
    return l->vmads.back().index;
}

// Stores values per point and polygon: an entry for the point, holding a node for each polygon.
// Setting point 7 for polygon 3 and then for polygon 4 gives one entry with two nodes.
int lw_vmad_set(LwObjectDatabase* o, int mapIndex, int point, int polygon, const float* values) {
    LwLayer* l = o->currentLayer;
    if (!l || mapIndex < 0 || size_t(mapIndex) >= l->vmads.size())
        return kLwErrParam;
    LwDiscVertexMap& m = l->vmads[size_t(mapIndex)];
    const int pointCount = int(l->points.size());
    if (point < 0 || point >= pointCount || polygon < 0)
        return kLwErrParam;
    const size_t dim = size_t(m.dimension);
    try {
        if (point < m.capacity && m.inverse[size_t(point)] >= 0) {
            LwDiscEntry& e = m.entries[size_t(m.inverse[size_t(point)])];
            if (dim)
                for (auto& node : e.nodes)
                    if (node.polygon == polygon) {
                        // Null values leave an existing node as it is. The copy relies on the node
                        // having been given `dim` floats when it was made below.
                        if (values)
                            std::copy(values, values + dim, node.values.begin());
                        return kLwOk;
                    }
        } else {
            if (point >= m.capacity || m.Count() >= m.capacity)
                if (!grow_inverse(m.inverse, m.capacity, std::max(pointCount, point + 1) + 1024)) {
                    o->error = kLwErrMemory;
                    return kLwErrMemory;
                }
            LwDiscEntry e;
            e.point = point;
            m.entries.push_back(std::move(e));
            m.inverse[size_t(point)] = m.Count() - 1;
        }
        // Reached by a new point and also by a known point for which no node matched; in both
        // cases inverse already leads to the entry.
        LwPolyValue node;
        node.polygon = polygon;
        if (dim) {
            if (values)
                node.values.assign(values, values + dim);
            else
                node.values.assign(dim, 0.0f);
        }
        m.entries[size_t(m.inverse[size_t(point)])].nodes.push_back(std::move(node));
    } catch (const std::bad_alloc&) {
        o->error = kLwErrMemory;
        return kLwErrMemory;
    }
    return kLwOk;
}

// Also how the vertex-map functions reach the partner of a map, so the pair must agree in type and
// name.
LwDiscVertexMap* lw_vmad_find(LwObjectDatabase* o, LwId type, const char* name) {
    if (!o->currentLayer || !name)
        return nullptr;
    for (auto& m : o->currentLayer->vmads)
        if (m.type == type && strcmp(m.name, name) == 0)
            return &m;
    return nullptr;
}

// Finds the point's entry directly, then searches its nodes in turn. Null also covers a point that
// has values, but none for this polygon.
const float* lw_vmad_value(LwObjectDatabase*, LwDiscVertexMap* map, int point, int polygon) {
    if (!map || point < 0 || point >= map->capacity || map->dimension <= 0)
        return nullptr;
    int e = map->inverse[size_t(point)];
    if (e < 0 || e >= map->Count())
        return nullptr;
    for (auto& node : map->entries[size_t(e)].nodes)
        if (node.polygon == polygon)
            return node.values.data();
    return nullptr;
}

int lw_vmad_free(LwObjectDatabase* o, LwId type) {
    if (o->currentLayer)
        remove_type(o->currentLayer->vmads, type);
    return kLwOk;
}

int lw_vmad_remove(LwObjectDatabase* o, int index) {
    return o->currentLayer ? remove_at(o->currentLayer->vmads, index) : kLwErrParam;
}

// Leaves the vertex map of the same name alone, whereas lw_vmap_clear empties both.
int lw_vmad_clear(LwObjectDatabase* o, int index) {
    LwLayer* l = o->currentLayer;
    if (!l || index < 0 || size_t(index) >= l->vmads.size())
        return kLwErrParam;
    LwDiscVertexMap& m = l->vmads[size_t(index)];
    m.entries = {};
    m.inverse = {};
    m.capacity = 0;
    return kLwOk;
}
