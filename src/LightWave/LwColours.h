// Per-corner colours of a layer: from RGBA and RGB vertex maps, from the ".vcl" side file beside
// the object, or from the surface colours.
#pragma once

#include "LightWave/LwObject.h"

constexpr uint32_t kLwColourShare = 0x01;
constexpr uint32_t kLwColourSurfaceFallback = 0x02;

int lw_colour_count(LwObjectDatabase* o);
LwColour* lw_colour_get(LwObjectDatabase* o, int index);
int lw_colour_add(LwObjectDatabase* o, float r, float g, float b, float a);
int lw_colour_add_bytes(LwObjectDatabase* o, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
int lw_colour_find_or_add(LwObjectDatabase* o, int point, float r, float g, float b, float a);
int lw_colour_free_all(LwObjectDatabase* o);
int lw_make_vertex_colours(LwObjectDatabase* o, uint32_t flags);
// 0, 2 (no side file), 7 (malformed) or 1 (out of memory).
int lw_load_vcl(LwObjectDatabase* o, uint32_t flags);
