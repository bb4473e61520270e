// Texture coordinates for polygon corners: from planar, cylindrical, spherical and cubic projections,
// from "TXUV" vertex maps and from "TXUV" polygon tags.
#pragma once

#include "LightWave/LwObject.h"

struct LwRuntimeTexture;

// Lets corners at the same point refer to one list entry. read_v4 in LwUvFile.cpp tests this bit
// as a plain 0x02, so the two must stay equal.
constexpr uint32_t kLwUvShare = 0x02;
constexpr uint32_t kLwUvWholeUnits = 0x04;

// Carries one corner from projection to storage; point is an index into the layer's points.
struct LwUvCorner {
    double u = 0, v = 0, w = 1.0;
    int32_t point = 0;
};

int lw_uv_count(LwObjectDatabase* o);
LwTexCoord* lw_uv_get(LwObjectDatabase* o, int index);
int lw_uv_add(LwObjectDatabase* o, double u, double v, double w);
int lw_uv_set(LwObjectDatabase* o, int index, double u, double v, double w);
int lw_uv_find_or_add(LwObjectDatabase* o, int point, double u, double v, double w);
int lw_uv_free_all(LwObjectDatabase* o);
int lw_make_uvs(LwObjectDatabase* o, uint16_t channelMask, uint16_t layersPerChannel, uint32_t flags);
int lw_make_uv_channel(LwObjectDatabase* o, uint16_t bit, uint16_t layer, uint32_t flags);
// Replaces the contents of out, so one vector can serve many calls; w is 1 for every corner.
int lw_project_polygon(LwObjectDatabase* o, const LwRuntimeTexture* texture, uint32_t flags, int polygon,
                       std::vector<LwUvCorner>& out);
int lw_surfaces_have_texture(LwObjectDatabase* o, uint16_t channelMask, uint16_t layer);
int lw_select_uv_channel(LwObjectDatabase* o, uint16_t channelMask, uint16_t layer);
