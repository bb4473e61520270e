// Per-layer tables that attach data to points and polygons: user blocks, point and normal
// adjacency lists, polygon-tag maps, vertex maps and discontinuous vertex maps.
#pragma once

#include "LightWave/LwObject.h"

#include <vector>

// User blocks and adjacency.
int lw_polygon_alloc_user(LwObjectDatabase* o, int size);
int lw_point_alloc_user(LwObjectDatabase* o, int size);
int lw_normal_alloc_user(LwObjectDatabase* o, int size);
int lw_polygon_free_user(LwObjectDatabase* o);
int lw_point_free_user(LwObjectDatabase* o);
int lw_normal_free_user(LwObjectDatabase* o);
int lw_build_point_polygons(LwObjectDatabase* o);
int lw_build_normal_polygons(LwObjectDatabase* o);
int lw_free_point_polygons(LwObjectDatabase* o);
int lw_free_normal_polygons(LwObjectDatabase* o);
// The polygons using a point (or normal) while the lists exist; null otherwise.
const LwUseList* lw_point_polygons(LwObjectDatabase* o, int point);
const LwUseList* lw_normal_polygons(LwObjectDatabase* o, int normal);

// The first corner of the point (among the polygons using it, or among all polygons when the lists
// do not exist) for which matches(polygon, corner) gives a table index; -1 when none does.
template <class Match>
int lw_find_corner_value(LwObjectDatabase* o, int point, const std::vector<LwPolygon>& polys, Match matches) {
    if (const LwUseList* list = lw_point_polygons(o, point)) {
        for (int k = 0; k < list->count; ++k) {
            const size_t pi = size_t(list->polygons[size_t(k)]);
            if (pi < polys.size()) {
                const int found = matches(polys[pi], size_t(list->corners[size_t(k)]));
                if (found >= 0)
                    return found;
            }
        }
        return -1;
    }
    for (const LwPolygon& p : polys)
        for (size_t c = 0; c < p.points.size(); ++c) {
            const int found = matches(p, c);
            if (found >= 0)
                return found;
        }
    return -1;
}

// Polygon-tag maps of the current kind (type 0 means any type).
int lw_ptag_count(LwObjectDatabase* o, LwId type);
LwPolygonTagMap* lw_ptag_next(LwObjectDatabase* o, LwPolygonTagMap* previous, LwId type);
int lw_ptag_add(LwObjectDatabase* o, LwId type);
const char* lw_ptag_set(LwObjectDatabase* o, int polygon, LwId type, const char* text);
LwPolygonTagMap* lw_ptag_get(LwObjectDatabase* o, int index);
LwPolygonTagMap* lw_ptag_find_polygon(LwObjectDatabase* o, LwPolygonTagMap* previous, int polygon, LwId type);
LwTag* lw_ptag_value(LwObjectDatabase* o, LwPolygonTagMap* map, int polygon);
int lw_ptag_free(LwObjectDatabase* o, LwId type);
int lw_ptag_copy(LwObjectDatabase* o, int from, int to);
int lw_ptag_remove(LwObjectDatabase* o, int index);

// Vertex maps.
int lw_vmap_count(LwObjectDatabase* o, LwId type);
LwVertexMap* lw_vmap_next(LwObjectDatabase* o, LwVertexMap* previous, LwId type);
int lw_vmap_add(LwObjectDatabase* o, LwId type, const char* name, int dimension);
int lw_vmap_set(LwObjectDatabase* o, int map, int point, const float* values);
LwVertexMap* lw_vmap_find(LwObjectDatabase* o, LwId type, const char* name);
const float* lw_vmap_value(LwObjectDatabase* o, LwVertexMap* map, int point);
int lw_vmap_free(LwObjectDatabase* o, LwId type);
int lw_vmap_remove(LwObjectDatabase* o, int index);
int lw_vmap_clear(LwObjectDatabase* o, int index);
int lw_vmap_rename(LwObjectDatabase* o, int index, const char* name);

// Discontinuous vertex maps.
int lw_vmad_count(LwObjectDatabase* o, LwId type);
LwDiscVertexMap* lw_vmad_next(LwObjectDatabase* o, LwDiscVertexMap* previous, LwId type);
int lw_vmad_add(LwObjectDatabase* o, LwId type, const char* name, int dimension);
int lw_vmad_set(LwObjectDatabase* o, int map, int point, int polygon, const float* values);
LwDiscVertexMap* lw_vmad_find(LwObjectDatabase* o, LwId type, const char* name);
const float* lw_vmad_value(LwObjectDatabase* o, LwDiscVertexMap* map, int point, int polygon);
int lw_vmad_free(LwObjectDatabase* o, LwId type);
int lw_vmad_remove(LwObjectDatabase* o, int index);
int lw_vmad_clear(LwObjectDatabase* o, int index);
