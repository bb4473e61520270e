/*
 * Builds, queries and frees the contents of an object database: a linked list of layers with
 * points, polygons and normals, and the tags, surfaces, clips and envelopes kept in o->contents.
 * The point, polygon and normal functions act on o->currentLayer, so a layer has to be created or
 * selected before them. Polygons refer to points and normals by index, which is why freeing either
 * table also empties the matching corner lists. A polygon knows its surface twice, by a pointer to
 * a name text and by an index; lw_object_resolve_surfaces walks every layer and renews the index
 * from the name.
 */
#include "LightWave/LwFileName.h"
#include "LightWave/LwMaps.h"
#include "LightWave/LwObject.h"
#include "LightWave/LwRuntimeSurface.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Cuts the text to cap - 1 characters and ends it with a zero, as snprintf does; a null source
// gives an empty string.
void copy_text(char* dst, size_t cap, const char* src) {
    snprintf(dst, cap, "%s", src ? src : "");
}

// The result also serves as an index into a layer's kinds array, because lw_layer_create fills
// that array in the order of kLwKinds.
int kind_position(LwId kind) {
    for (int i = 0; i < 5; ++i)
        if (kLwKinds[i] == kind)
            return i;
    return -1;
}

} // namespace

// ---- layers ----

LwLayer* lw_layer_create(LwObjectDatabase* o, const char* name) {
    auto* layer = new (std::nothrow) LwLayer;
    if (!layer)
        return nullptr;
    for (int i = 0; i < 5; ++i)
        layer->kinds[i].kind = kLwKinds[i];
    copy_text(layer->name, sizeof layer->name, name);
    // The tail is looked up before the new layer is linked in; a null result means the list is
    // empty and the layer becomes its head.
    LwLayer* last = lw_layer_last(o);
    if (last) {
        last->next = layer;
        // Both values carry on from the last layer and not from the layer count: after a layer
        // with index 1 and number 4 comes one with index 2 and number 5.
        layer->index = last->index + 1;
        layer->number = last->number + 1;
    } else {
        o->firstLayer = layer;
    }
    ++o->layerCount;
    // A new layer becomes the current one at once, so points and polygons added next go into it
    // without a separate select.
    o->currentLayer = layer;
    return layer;
}

// A null layer starts the walk, and a null result ends it.
LwLayer* lw_layer_next(LwObjectDatabase* o, LwLayer* layer) {
    return layer ? layer->next : o->firstLayer;
}

LwLayer* lw_layer_last(LwObjectDatabase* o) {
    LwLayer* l = o->firstLayer;
    while (l && l->next)
        l = l->next;
    return l;
}

int lw_layer_count(LwObjectDatabase* o) {
    return o->layerCount;
}

// Takes position steps from the head, so 0 is the first layer; a negative position or one past the
// end gives null.
LwLayer* lw_layer_get(LwObjectDatabase* o, int position) {
    if (position < 0)
        return nullptr;
    LwLayer* l = o->firstLayer;
    for (int i = 0; l && i < position; ++i)
        l = l->next;
    return l;
}

int lw_layer_select(LwObjectDatabase* o, int position) {
    LwLayer* l = lw_layer_get(o, position);
    if (!l)
        return kLwErrParam;
    o->currentLayer = l;
    return kLwOk;
}

int lw_layer_select_scene_number(LwObjectDatabase* o, int sceneLayer) {
    // Scene layers count from one while number counts from zero, so scene layer 3 matches the
    // layer with number 2. Zero or less means the first layer.
    if (sceneLayer <= 0)
        return lw_layer_select(o, 0);
    // The place in the list is counted separately, since lw_layer_select takes a position and the
    // numbers may have gaps.
    int position = 0;
    for (LwLayer* l = o->firstLayer; l; l = l->next, ++position)
        if (l->number + 1 == sceneLayer)
            return lw_layer_select(o, position);
    return kLwErrParam;
}

int lw_layer_get_pivot(LwObjectDatabase* o, double* xyz) {
    LwLayer* l = o->currentLayer;
    if (!l)
        return kLwErrParam;
    memcpy(xyz, l->pivot, sizeof l->pivot);
    return kLwOk;
}

int lw_layer_set_pivot(LwObjectDatabase* o, double x, double y, double z) {
    LwLayer* l = o->currentLayer;
    if (!l)
        return kLwErrParam;
    l->pivot[0] = x;
    l->pivot[1] = y;
    l->pivot[2] = z;
    return kLwOk;
}

int lw_layer_get_parent_name(LwObjectDatabase* o, char* out, int cap) {
    LwLayer* l = o->currentLayer;
    if (!l)
        return kLwErrParam;
    // Emptied first, so a layer without a parent, or with one that is not in the list, yields an
    // empty string and still kLwOk.
    if (cap > 0)
        out[0] = 0;
    for (LwLayer* p = o->firstLayer; p; p = p->next)
        if (l->parent >= 0 && p->index == l->parent) {
            copy_text(out, size_t(cap), p->name);
            break;
        }
    return kLwOk;
}

int lw_layer_set_parent(LwObjectDatabase* o, const char* name) {
    LwLayer* l = o->currentLayer;
    if (!l)
        return kLwErrParam;
    // The old parent is dropped before the search: a null or unknown name leaves the layer without
    // a parent and is no error. If several layers share the name, the first in the list wins.
    l->parent = -1;
    for (LwLayer* p = o->firstLayer; p; p = p->next)
        if (name && strcmp(p->name, name) == 0) {
            l->parent = p->index;
            break;
        }
    return kLwOk;
}

int lw_layer_compute_bounds(LwObjectDatabase* o) {
    LwLayer* l = o->currentLayer;
    // A layer without points keeps the bounds it had, and that counts as success.
    if (!l || l->points.empty())
        return kLwOk;
    double* b = l->bounds;
    const LwPoint& first = l->points[0];
    // Slots 0 to 2 hold the minimum and 3 to 5 the maximum, both started from the first point so
    // that no sentinel value is needed. Points (1, 5, 0) and (3, 2, 0) give 1, 2, 0, 3, 5, 0.
    b[0] = b[3] = first.x;
    b[1] = b[4] = first.y;
    b[2] = b[5] = first.z;
    for (const LwPoint& p : l->points) {
        const double c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            if (c[k] < b[k])
                b[k] = c[k];
            if (c[k] > b[k + 3])
                b[k + 3] = c[k];
        }
    }
    return kLwOk;
}

int lw_layer_get_bounds(LwObjectDatabase* o, double* six) {
    LwLayer* l = o->currentLayer;
    if (!l)
        return kLwErrParam;
    // Hands out the stored values without computing them; lw_layer_compute_bounds has to run first
    // when points have changed.
    memcpy(six, l->bounds, sizeof l->bounds);
    return kLwOk;
}

int lw_layer_select_kind(LwObjectDatabase* o, LwId kind) {
    LwLayer* l = o->currentLayer;
    if (!l)
        return kLwErrParam;
    int k = kind_position(kind);
    // An unknown kind falls back to the first block, so currentKind stays a valid index into
    // kinds.
    l->currentKind = k < 0 ? 0 : k;
    return kLwOk;
}

// The current kind's tables live in their kind block already; nothing is stale.
int lw_layer_store_kind(LwObjectDatabase*) {
    return kLwOk;
}

LwId lw_layer_next_kind(LwObjectDatabase*, LwId kind) {
    // Zero both starts and ends the walk: it is answered with the face kind, and the last of the
    // five kinds, or an unknown one, is answered with zero.
    if (kind == 0)
        return kLwKindFace;
    int k = kind_position(kind);
    return (k < 0 || k == 4) ? 0 : kLwKinds[k + 1];
}

// ---- tag strings ----

int lw_tag_count(LwObjectDatabase* o) {
    return int(o->contents->tags.size());
}

int lw_tag_add(LwObjectDatabase* o, const char* text, LwId type) {
    auto& tags = o->contents->tags;
    // A typed tag is stored once and found again by text and type. Type 0 skips the search, so
    // such a call appends a new entry even for a text already there.
    if (type != 0)
        if (LwTag* t = lw_tag_find(o, text, type))
            return t->index;
    auto* t = new (std::nothrow) LwTag;
    // Growth is checked while t is still a raw pointer, so a failure can delete it here; after
    // emplace_back the list owns it.
    if (!t || !lw_grow_for_append(tags, 64)) {
        delete t;
        o->error = kLwErrMemory;
        return -1;
    }
    t->index = int(tags.size());
    t->type = type;
    copy_text(t->text, sizeof t->text, text);
    // The list holds pointers to the tags, so its growth leaves the texts where they are, and a
    // pointer to one stays good until the tags are freed.
    tags.emplace_back(t);
    return t->index;
}

LwTag* lw_tag_get(LwObjectDatabase* o, int index) {
    auto& tags = o->contents->tags;
    return (index >= 0 && size_t(index) < tags.size()) ? tags[size_t(index)].get() : nullptr;
}

LwTag* lw_tag_find(LwObjectDatabase* o, const char* text, LwId type) {
    if (!text)
        return nullptr;
    for (auto& t : o->contents->tags)
        if (t->type == type && strcmp(t->text, text) == 0)
            return t.get();
    return nullptr;
}

int lw_tag_free_all(LwObjectDatabase* o) {
    o->contents->tags.clear();
    return kLwOk;
}

// ---- points ----

int lw_point_count(LwObjectDatabase* o) {
    return o->currentLayer ? int(o->currentLayer->points.size()) : 0;
}

int lw_point_add(LwObjectDatabase* o, double x, double y, double z) {
    LwLayer* l = o->currentLayer;
    if (!l || !lw_grow_for_append(l->points, 1024))
        return -1;
    LwPoint p;
    p.x = x;
    p.y = y;
    p.z = z;
    l->points.push_back(p);
    return int(l->points.size()) - 1;
}

LwPoint* lw_point_get(LwObjectDatabase* o, int index) {
    LwLayer* l = o->currentLayer;
    if (!l || index < 0 || size_t(index) >= l->points.size())
        return nullptr;
    // Points into the vector itself, so adding or freeing points can invalidate the result; keep
    // the index instead.
    return &l->points[size_t(index)];
}

int lw_point_free_all(LwObjectDatabase* o) {
    LwLayer* l = o->currentLayer;
    if (!l)
        return kLwOk;
    // Corners are point indices and mean nothing once the points are gone. The corner lists are
    // therefore emptied for all kinds, not just the current one, while the polygon records stay,
    // with no corners.
    l->points.clear();
    l->points.shrink_to_fit();
    for (auto& kb : l->kinds)
        for (auto& p : kb.polygons)
            p.points.clear();
    return kLwOk;
}

// ---- polygons ----

int lw_polygon_count(LwObjectDatabase* o) {
    return o->currentLayer ? int(o->currentLayer->Polygons().size()) : 0;
}

int lw_corner_total(LwObjectDatabase* o) {
    if (!o->currentLayer)
        return 0;
    int total = 0;
    for (auto& p : o->currentLayer->Polygons())
        total += p.CornerCount();
    return total;
}

void lw_polygon_face_normal(LwObjectDatabase* o, LwPolygon* p) {
    // Cleared first, so each early return below leaves a zero normal, the mark for a polygon
    // without a usable plane.
    p->faceNormal[0] = p->faceNormal[1] = p->faceNormal[2] = 0;
    LwLayer* l = o->currentLayer;
    int n = p->CornerCount();
    if (!l || n <= 2)
        return;
    const size_t count = l->points.size();
    // The plane comes from the edges that leave the first corner, towards the second and the last.
    // With corners (0, 0, 0), (1, 0, 0) and (0, 1, 0) the cross product is (0, 0, 1), so
    // counter-clockwise corners face the viewer in a right-handed system.
    const int32_t i0 = p->points[0], i1 = p->points[1], il = p->points[size_t(n - 1)];
    // Corners are checked when polygons are read; a hand-made polygon may still be out of range.
    if (i0 < 0 || i1 < 0 || il < 0 || size_t(i0) >= count || size_t(i1) >= count || size_t(il) >= count)
        return;
    const LwPoint &a = l->points[size_t(i0)], &b = l->points[size_t(i1)], &c = l->points[size_t(il)];
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Written as a negation so that a NaN length is refused along with zero.
    if (!(len > 0))
        return;
    p->faceNormal[0] = nx / len;
    p->faceNormal[1] = ny / len;
    p->faceNormal[2] = nz / len;
}

int lw_polygon_add(LwObjectDatabase* o, int corners, const int32_t* points, const char* surface) {
    LwLayer* l = o->currentLayer;
    if (!l || corners < 0)
        return -1;
    auto& polys = l->Polygons();
    if (!lw_grow_for_append(polys, 1024))
        return -1;
    LwPolygon p;
    try {
        p.points.assign(points, points + corners);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The index equals the position at the time of adding; lw_sort_polygons restores this after it
    // reorders the list.
    p.index = int(polys.size());
    polys.push_back(std::move(p));
    LwPolygon& added = polys.back();
    // Computed right away from the current points, so these should be added before the polygons
    // that use them.
    lw_polygon_face_normal(o, &added);
    if (surface)
        lw_polygon_set_surface(o, added.index, surface);
    return added.index;
}

LwPolygon* lw_polygon_get(LwObjectDatabase* o, int index) {
    LwLayer* l = o->currentLayer;
    if (!l || index < 0 || size_t(index) >= l->Polygons().size())
        return nullptr;
    return &l->Polygons()[size_t(index)];
}

int lw_polygon_get_normal(LwObjectDatabase* o, int index, double* xyz) {
    LwPolygon* p = lw_polygon_get(o, index);
    if (!p)
        return kLwErrParam;
    // A zero normal on a polygon with three or more corners may just mean that its points were not
    // there when it was added, so it is tried again here. A truly flat one stays zero.
    if (p->faceNormal[0] == 0 && p->faceNormal[1] == 0 && p->faceNormal[2] == 0 && p->CornerCount() > 2)
        lw_polygon_face_normal(o, p);
    if (p->CornerCount() <= 2)
        xyz[0] = xyz[1] = xyz[2] = 0;
    else
        memcpy(xyz, p->faceNormal, sizeof p->faceNormal);
    return kLwOk;
}

int lw_polygon_count_surface(LwObjectDatabase* o, const char* name) {
    if (!o->currentLayer || !name)
        return 0;
    int n = 0;
    for (auto& p : o->currentLayer->Polygons())
        if (p.surfaceName && strcmp(p.surfaceName, name) == 0)
            ++n;
    return n;
}

int lw_polygon_set_surface(LwObjectDatabase* o, int index, const char* name) {
    LwPolygon* p = lw_polygon_get(o, index);
    if (!p || !name)
        return kLwErrParam;
    // The polygon keeps the returned text and not the caller's name, so the caller may release its
    // own string afterwards.
    const char* text = lw_ptag_set(o, index, kLwTagSurf, name);
    if (!text)
        return kLwErrMemory;
    p = lw_polygon_get(o, index);
    p->surfaceName = text;
    // The surface need not be stored yet: the index then keeps its value, and
    // lw_object_resolve_surfaces can fill it in later from the name.
    if (LwStoredSurface* s = lw_surface_find(o, name))
        p->surfaceIndex = s->index;
    return kLwOk;
}

int lw_polygon_set_points(LwObjectDatabase* o, int index, int count, const int32_t* points) {
    LwPolygon* p = lw_polygon_get(o, index);
    if (!p || count < 0)
        return kLwErrParam;
    try {
        // Replaces the corner list alone. The face normal and the per-corner arrays keep their old
        // contents, so a caller that changes the shape has to renew them.
        p->points.assign(points, points + count);
    } catch (const std::bad_alloc&) {
        return kLwErrMemory;
    }
    return kLwOk;
}

static int set_corner_array(LwPolygon* p, LwCornerArray& dst, int count, const int32_t* values) {
    // Corner arrays run parallel to the points, entry i belonging to corner i, so a count other
    // than the polygon's corner count is refused.
    if (!p || count != p->CornerCount())
        return kLwErrParam;
    try {
        dst.assign(values, values + count);
    } catch (const std::bad_alloc&) {
        return kLwErrMemory;
    }
    return kLwOk;
}

int lw_polygon_set_normals(LwObjectDatabase* o, int index, int count, const int32_t* normals) {
    LwPolygon* p = lw_polygon_get(o, index);
    return p ? set_corner_array(p, p->normals, count, normals) : kLwErrParam;
}

int lw_polygon_set_colours(LwObjectDatabase* o, int index, int count, const int32_t* colours) {
    LwPolygon* p = lw_polygon_get(o, index);
    return p ? set_corner_array(p, p->colours, count, colours) : kLwErrParam;
}

int lw_polygon_set_uvs(LwObjectDatabase* o, int index, int count, const int32_t* uvs) {
    LwPolygon* p = lw_polygon_get(o, index);
    // The values go into the set chosen by lw_polygon_select_uv_set, which has to come first;
    // without a valid selection nothing is written.
    if (!p || p->selectedSet < 0 || size_t(p->selectedSet) >= p->cornerSets.size())
        return kLwErrParam;
    return set_corner_array(p, p->cornerSets[size_t(p->selectedSet)].uvs, count, uvs);
}

LwCornerSet* lw_polygon_find_uv_set(LwObjectDatabase* o, int index, uint16_t mask, uint16_t layer) {
    LwPolygon* p = lw_polygon_get(o, index);
    if (!p)
        return nullptr;
    for (auto& set : p->cornerSets)
        if (set.channelMask == mask && set.layer == layer)
            return &set;
    return nullptr;
}

LwCornerSet* lw_polygon_select_uv_set(LwObjectDatabase* o, int index, uint16_t mask, uint16_t layer) {
    LwPolygon* p = lw_polygon_get(o, index);
    if (!p)
        return nullptr;
    // An existing set with this mask and layer is selected again, so the pair stays unique within
    // the polygon.
    for (size_t i = 0; i < p->cornerSets.size(); ++i)
        if (p->cornerSets[i].channelMask == mask && p->cornerSets[i].layer == layer) {
            p->selectedSet = int(i);
            return &p->cornerSets[i];
        }
    try {
        LwCornerSet set;
        set.channelMask = mask;
        set.layer = layer;
        // One slot per corner from the start, all pointing at UV 0, so the new set is parallel to
        // the points before lw_polygon_set_uvs fills it.
        set.uvs.assign(size_t(p->CornerCount()), 0);
        p->cornerSets.push_back(std::move(set));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    p->selectedSet = int(p->cornerSets.size()) - 1;
    // The address lies in the vector and can become stale as soon as another set is added to this
    // polygon.
    return &p->cornerSets.back();
}

int lw_object_resolve_surfaces(LwObjectDatabase* o) {
    LwLayer* savedLayer = o->currentLayer;
    // Polygons name their surface by a tag's text, shared by runs of them: one look-up per run.
    const char* lastName = nullptr;
    LwStoredSurface* last = nullptr;
    for (LwLayer* l = o->firstLayer; l; l = l->next)
        for (auto& kb : l->kinds)
            for (auto& p : kb.polygons) {
                // Compares the pointers, not the texts: equal texts at two addresses cost one more
                // look-up but give the same result.
                if (p.surfaceName != lastName) {
                    lastName = p.surfaceName;
                    last = lw_surface_find(o, p.surfaceName);
                }
                // A polygon without a name, or with one that no stored surface bears, keeps the
                // index it has.
                if (last)
                    p.surfaceIndex = last->index;
            }
    o->currentLayer = savedLayer;
    return kLwOk;
}

int lw_polygon_free_all(LwObjectDatabase* o) {
    if (o->currentLayer) {
        auto& polys = o->currentLayer->Polygons();
        polys.clear();
        polys.shrink_to_fit();
    }
    return kLwOk;
}

// ---- normals ----

int lw_normal_count(LwObjectDatabase* o) {
    return o->currentLayer ? int(o->currentLayer->normals.size()) : 0;
}

int lw_normal_add(LwObjectDatabase* o, double x, double y, double z) {
    LwLayer* l = o->currentLayer;
    if (!l || !lw_grow_for_append(l->normals, 1024))
        return -1;
    LwNormal n;
    n.x = x;
    n.y = y;
    n.z = z;
    l->normals.push_back(n);
    return int(l->normals.size()) - 1;
}

LwNormal* lw_normal_get(LwObjectDatabase* o, int index) {
    LwLayer* l = o->currentLayer;
    if (!l || index < 0 || size_t(index) >= l->normals.size())
        return nullptr;
    return &l->normals[size_t(index)];
}

// Searches the corners at the point: through its polygon list when one is built (ordered by
// polygon, so the first match equals a scan of every polygon), else every polygon.
int lw_normal_find_or_add(LwObjectDatabase* o, int point, double x, double y, double z) {
    LwLayer* l = o->currentLayer;
    if (!l)
        return -1;
    auto& polys = l->Polygons();
    // Gives the corner's normal index if the corner lies at the point and its normal is close
    // enough, else -1. The limit applies to the squared distance: a difference of 1e-7 on one axis
    // gives 1e-14 and matches, 2e-7 gives 4e-14 and does not. Corners with no normal yet hold a
    // negative index and are passed over.
    auto matches = [&](const LwPolygon& p, size_t corner) {
        if (corner >= p.normals.size() || p.points[corner] != point)
            return -1;
        int32_t ni = p.normals[corner];
        if (ni < 0 || size_t(ni) >= l->normals.size())
            return -1;
        const LwNormal& n = l->normals[size_t(ni)];
        const double dx = n.x - x, dy = n.y - y, dz = n.z - z;
        return dx * dx + dy * dy + dz * dz <= 1.4210855e-14 ? ni : -1;
    };
    if (const LwUseList* list = lw_point_polygons(o, point)) {
        for (int k = 0; k < list->count; ++k) {
            size_t pi = size_t(list->polygons[size_t(k)]);
            if (pi < polys.size()) {
                int found = matches(polys[pi], size_t(list->corners[size_t(k)]));
                if (found >= 0)
                    return found;
            }
        }
    } else {
        for (auto& p : polys)
            for (size_t c = 0; c < p.points.size(); ++c) {
                int found = matches(p, c);
                if (found >= 0)
                    return found;
            }
    }
    // No corner at this point has a matching normal, so a new one is added; an equal normal used
    // only at other points is not shared.
    return lw_normal_add(o, x, y, z);
}

int lw_normal_free_all(LwObjectDatabase* o) {
    LwLayer* l = o->currentLayer;
    if (!l)
        return kLwOk;
    l->normals.clear();
    l->normals.shrink_to_fit();
    // The corner entries index the table just emptied, so they are cleared in every kind.
    for (auto& kb : l->kinds)
        for (auto& p : kb.polygons)
            p.normals.clear();
    return kLwOk;
}

// ---- stored surfaces ----

int lw_surface_count(LwObjectDatabase* o) {
    return int(o->contents->surfaces.size());
}

const char* lw_surface_add(LwObjectDatabase* o, const char* name) {
    // Names are unique: adding one that exists returns the stored text and creates nothing.
    if (LwStoredSurface* s = lw_surface_find(o, name))
        return s->name;
    auto& list = o->contents->surfaces;
    auto* s = new (std::nothrow) LwStoredSurface;
    if (!s || !lw_grow_for_append(list, 16)) {
        delete s;
        o->error = kLwErrMemory;
        return nullptr;
    }
    s->index = int(list.size());
    copy_text(s->name, sizeof s->name, name);
    list.emplace_back(s);
    return s->name;
}

LwStoredSurface* lw_surface_find(LwObjectDatabase* o, const char* name) {
    if (!name)
        return nullptr;
    for (auto& s : o->contents->surfaces)
        if (strcmp(s->name, name) == 0)
            return s.get();
    return nullptr;
}

const char* lw_surface_next_name(LwObjectDatabase* o, const char* name) {
    auto& list = o->contents->surfaces;
    if (!name)
        return list.empty() ? nullptr : list[0]->name;
    // A null name starts the walk over the surfaces; an unknown name ends it just as the last one
    // does.
    for (size_t i = 0; i < list.size(); ++i)
        if (strcmp(list[i]->name, name) == 0)
            return i + 1 < list.size() ? list[i + 1]->name : nullptr;
    return nullptr;
}

LwStoredSurface* lw_surface_get(LwObjectDatabase* o, int index) {
    // Goes by the index field and not by the place in the list, so it holds even where the two
    // differ.
    for (auto& s : o->contents->surfaces)
        if (s->index == index)
            return s.get();
    return nullptr;
}

int lw_surface_set_data(LwObjectDatabase* o, const char* name, int length, const void* bytes) {
    LwStoredSurface* s = lw_surface_find(o, name);
    if (!s || length < 0)
        return kLwErrParam;
    try {
        const uint8_t* b = static_cast<const uint8_t*>(bytes);
        // The bytes are copied, so the caller keeps its buffer. Zero length or a null pointer
        // empties the chunk and is no error.
        if (length > 0 && b)
            s->chunk.assign(b, b + length);
        else
            s->chunk.clear();
    } catch (const std::bad_alloc&) {
        return kLwErrMemory;
    }
    return kLwOk;
}

int lw_surface_rename(LwObjectDatabase* o, const char* oldName, const char* newName) {
    if (!oldName || !newName || !*oldName || !*newName)
        return kLwErrParam;
    LwStoredSurface* s = lw_surface_find(o, oldName);
    if (!s)
        return kLwErrParam;
    // The tag text is rewritten in place, so polygons pointing at it take on the new name without
    // being visited. The tag and the surface have to change together, or
    // lw_object_resolve_surfaces would no longer find the surface by the polygons' name.
    if (LwTag* t = lw_tag_find(o, oldName, kLwTagSurf))
        copy_text(t->text, sizeof t->text, newName);
    copy_text(s->name, sizeof s->name, newName);
    return kLwOk;
}

int lw_surface_free_all(LwObjectDatabase* o) {
    // The runtime surfaces are released while the records that hold them still exist; after the
    // clear there would be nothing left to reach them by.
    for (auto& s : o->contents->surfaces)
        lw_rsurf_free(o, s->runtime);
    o->contents->surfaces.clear();
    return kLwOk;
}

// ---- stored clips ----

int lw_clip_count(LwObjectDatabase* o) {
    return int(o->contents->clips.size());
}

int lw_clip_next_id(LwObjectDatabase* o) {
    // One more than the highest id, so gaps are not filled: ids 1, 5 and 3 give 6, and an empty
    // list gives 1.
    int next = 1;
    for (auto& c : o->contents->clips)
        if (c->id >= next)
            next = c->id + 1;
    return next;
}

int lw_clip_add(LwObjectDatabase* o, int id) {
    auto& list = o->contents->clips;
    auto* c = new (std::nothrow) LwStoredClip;
    if (!c || !lw_grow_for_append(list, 16)) {
        delete c;
        o->error = kLwErrMemory;
        return -1;
    }
    c->id = id;
    list.emplace_back(c);
    // Returns the position, which the other clip functions take, and not the id; lw_clip_position
    // turns an id into a position.
    return int(list.size()) - 1;
}

static int set_chunk(std::vector<uint8_t>& dst, int length, const void* bytes) {
    if (length < 0)
        return kLwErrParam;
    try {
        const uint8_t* b = static_cast<const uint8_t*>(bytes);
        if (length > 0 && b)
            dst.assign(b, b + length);
        else
            dst.clear();
    } catch (const std::bad_alloc&) {
        return kLwErrMemory;
    }
    return kLwOk;
}

int lw_clip_set_data(LwObjectDatabase* o, int position, int length, const void* bytes) {
    LwStoredClip* c = lw_clip_get(o, position);
    return c ? set_chunk(c->chunk, length, bytes) : kLwErrParam;
}

LwStoredClip* lw_clip_get(LwObjectDatabase* o, int position) {
    auto& list = o->contents->clips;
    return (position >= 0 && size_t(position) < list.size()) ? list[size_t(position)].get() : nullptr;
}

int lw_clip_position(LwObjectDatabase* o, int id) {
    auto& list = o->contents->clips;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->id == id)
            return int(i);
    return -1;
}

int lw_clip_set_name(LwObjectDatabase* o, int position, const char* text) {
    LwStoredClip* c = lw_clip_get(o, position);
    if (!c)
        return kLwErrParam;
    copy_text(c->fileName, sizeof c->fileName, text);
    return kLwOk;
}

int lw_clip_find_name(LwObjectDatabase* o, const char* text) {
    if (!text)
        return 0;
    // The comparison returns 0 for equal texts. The result is the clip's id, with 0 for none, a
    // value lw_clip_next_id never hands out.
    for (auto& c : o->contents->clips)
        if (lw_text_equal_nocase(c->fileName, text) == 0)
            return c->id;
    return 0;
}

int lw_clip_free_all(LwObjectDatabase* o) {
    o->contents->clips.clear();
    return kLwOk;
}

// ---- stored envelopes ----

int lw_envelope_count(LwObjectDatabase* o) {
    return int(o->contents->envelopes.size());
}

int lw_envelope_add(LwObjectDatabase* o, int id) {
    auto& list = o->contents->envelopes;
    auto* e = new (std::nothrow) LwStoredEnvelope;
    if (!e || !lw_grow_for_append(list, 16)) {
        delete e;
        o->error = kLwErrMemory;
        return -1;
    }
    e->id = id;
    list.emplace_back(e);
    // As with clips, this is the position in the list and not the id.
    return int(list.size()) - 1;
}

int lw_envelope_set_data(LwObjectDatabase* o, int position, int length, const void* bytes) {
    LwStoredEnvelope* e = lw_envelope_get(o, position);
    return e ? set_chunk(e->chunk, length, bytes) : kLwErrParam;
}

LwStoredEnvelope* lw_envelope_get(LwObjectDatabase* o, int position) {
    auto& list = o->contents->envelopes;
    return (position >= 0 && size_t(position) < list.size()) ? list[size_t(position)].get() : nullptr;
}

int lw_envelope_free_all(LwObjectDatabase* o) {
    o->contents->envelopes.clear();
    return kLwOk;
}

// ---- whole layer ----

int lw_translate(LwObjectDatabase* o, double dx, double dy, double dz) {
    // Moves the points alone; stored bounds keep their values until lw_layer_compute_bounds runs
    // again.
    if (o->currentLayer)
        for (auto& p : o->currentLayer->points) {
            p.x += dx;
            p.y += dy;
            p.z += dz;
        }
    return kLwOk;
}

// Scales about the origin, not the pivot: x = 3 with sx = 2 becomes 6. Bounds and face normals are
// left as they were and have to be renewed by the caller.
int lw_scale(LwObjectDatabase* o, double sx, double sy, double sz) {
    if (o->currentLayer)
        for (auto& p : o->currentLayer->points) {
            p.x *= sx;
            p.y *= sy;
            p.z *= sz;
        }
    return kLwOk;
}
