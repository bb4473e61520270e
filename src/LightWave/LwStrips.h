// Polygon strips of a layer: the polygons of the current kind regrouped into triangle strips,
// fans, line strips and point lists of one surface each.
#pragma once

#include "LightWave/LwObject.h"

constexpr uint32_t kLwStripFansFirst = 0x01;
constexpr uint32_t kLwStripSort = 0x02;
constexpr uint32_t kLwStripJoinSeams = 0x04;
constexpr uint32_t kLwStripSearchCorners = 0x01;

struct LwStripOptions {
    uint32_t stripFlags = 0;
    uint32_t searchFlags = 1;
    uint32_t maximum = 0; // nodes per strip, 0 = no limit
    uint32_t minimum = 0; // fans: polygons at a centre and triangles of a kept fan
};

// Rebuilds the strips of the current layer and kind; 0 or an error code.
int lw_build_strips(LwObjectDatabase* o, const LwStripOptions* options);
int lw_strip_count(LwObjectDatabase* o);
LwStrip* lw_strip_get(LwObjectDatabase* o, int index);
// The n-th node of a strip; null past its end or for an unknown strip.
LwStripNode* lw_strip_polygon(LwObjectDatabase* o, int strip, int n);
int lw_strip_free_all(LwObjectDatabase* o);
// Orders the strips by sort key, unsigned ascending.
int lw_strip_sort(LwObjectDatabase* o);
