// The edge table of a layer: which polygons share which edges, and how each polygon's edges link
// into a ring.
#pragma once

#include "LightWave/LwObject.h"

// Rebuilds the table for the current layer and kind: 0, or 1 when out of memory.
int lw_build_edges(LwObjectDatabase* o);
int lw_edge_count(LwObjectDatabase* o);
LwEdge* lw_edge_get(LwObjectDatabase* o, int index);
int lw_edge_free_all(LwObjectDatabase* o);
// The edge of polygon `polygon` between points a and b (either order), walking its ring from its
// recorded edge; -1 when there is none.
int lw_edge_of_polygon(LwObjectDatabase* o, int polygon, int a, int b);
