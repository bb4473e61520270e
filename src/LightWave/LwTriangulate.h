// Cutting polygons of four or more corners into triangles that keep the polygon's surface, tags and
// per-corner data.
#pragma once

#include "LightWave/LwObject.h"

constexpr uint32_t kLwTriKeepQuads = 0x01;
constexpr uint32_t kLwTriKeepConvex = 0x02;

// Triangulates every polygon of the current kind that exists when the call starts.
int lw_triangulate(LwObjectDatabase* o, uint32_t flags);
// 8 for an index out of range, else 0.
int lw_triangulate_one(LwObjectDatabase* o, int index, uint32_t flags);
