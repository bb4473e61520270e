/*
 * Gives polygon corners their texture coordinates and keeps them in the current layer's list.
 * lw_make_uvs drives the work: it clears the old coordinates, tries the side file when asked and,
 * unless that succeeds, runs lw_make_uv_channel for the channel bits and layers wanted. That calls
 * lw_project_polygon for each polygon whose surface has such a texture, stores the results in the
 * list and puts their indices in a corner set of the polygon. Polygons hold indices, not values,
 * so the list and the corner sets have to be cleared together.
 */
#include "LightWave/LwUv.h"

#include "LightWave/LwMaps.h"
#include "LightWave/LwRuntimeSurface.h"
#include "LightWave/LwUvFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr double kEps = 1.1920929e-7;
constexpr double kPi = 3.14159265358979323846;

// The numbers are those of the texture's projection field, so they cannot be changed alone;
// apply_image in LwUvFile.cpp writes 5, kUvMap, directly.
enum Kind { kPlanar = 0, kCylindrical = 1, kSpherical = 2, kCubic = 3, kFront = 4, kUvMap = 5 };

// An angle in radians from -pi/2 up to 3*pi/2, and 0 when both arguments are 0. The branches on b
// extend atan to the full circle: heading(1, 1) is -pi/4 and heading(1, -1) is 5*pi/4. For
// positive a the angle jumps by a full turn where b passes through 0; this is the seam that
// fix_seam deals with.
double heading(double a, double b) {
    if (b > 0)
        return -std::atan(a / b);
    if (b < 0)
        return kPi - std::atan(a / b);
    if (a > 0)
        return -kPi / 2;
    if (a < 0)
        return kPi / 2;
    return 0;
}

// On the axis itself, where x and b are both 0, the division has no use, so the pitch is set to a
// quarter turn up or down, or to 0 at the origin.
void heading_pitch(double x, double a, double b, double& h, double& p) {
    h = heading(x, b);
    if (x == 0 && b == 0)
        p = a == 0 ? 0 : (a > 0 ? kPi / 2 : -kPi / 2);
    else
        p = std::atan(a / std::sqrt(x * x + b * b));
}

// Row-vector rotations, z (bank) first, then y (heading), then x (pitch).
void rotate(double& x, double& y, double& z, const float* hpb) {
    double c = std::cos(-double(hpb[2])), s = std::sin(-double(hpb[2]));
    // Both results need the old x and y, so neither is written back until both are computed; the
    // next two turns do the same.
    double nx = x * c - y * s, ny = x * s + y * c;
    x = nx;
    y = ny;
    c = std::cos(double(hpb[0]));
    s = std::sin(double(hpb[0]));
    nx = x * c + z * s;
    double nz = -x * s + z * c;
    x = nx;
    z = nz;
    c = std::cos(-double(hpb[1]));
    s = std::sin(-double(hpb[1]));
    ny = y * c - z * s;
    nz = y * s + z * c;
    y = ny;
    z = nz;
}

// A size of zero would divide by zero; it maps like a unit size.
double safe_size(float s) {
    return std::fabs(s) < kEps ? 1.0 : double(s);
}

double snap(double v) {
    if (!std::isfinite(v))
        return v;
    if (std::fabs(v) < kEps)
        return 0;
    // Truncation goes towards zero, so a value just past a whole number snaps to it: 2.00000005
    // becomes 2, while 1.99999995 stays. The finite test above matters because converting a NaN to
    // int16_t is undefined.
    const double whole = double(int16_t(std::clamp(std::trunc(v), -32768.0, 32767.0)));
    return std::fabs(v - whole) < kEps ? whole : v;
}

// Values past the wrap amount are brought back when that makes the polygon's values lie closer
// together, so a polygon across the seam does not span the whole texture.
void fix_seam(std::vector<double>& values, double wrap) {
    if (values.empty() || *std::max_element(values.begin(), values.end()) < wrap)
        return;
    // With wrap 1, {0.25, 1.25} shifts to {0.25, 0.25} and is taken, while {0.875, 1.125} would
    // become {0.875, 0.125}, a spread of 0.75 instead of 0.25, and is left alone.
    std::vector<double> shifted(values);
    for (double& v : shifted)
        if (v >= wrap - kEps)
            v = std::fabs(v - wrap) < kEps ? 0 : v - wrap;
    auto spread = [](const std::vector<double>& a) {
        auto [lo, hi] = std::minmax_element(a.begin(), a.end());
        return *hi - *lo;
    };
    // An equal spread also takes the shift, so a polygon wholly past the wrap comes back: {1.125,
    // 1.25} becomes {0.125, 0.25}.
    if (spread(shifted) <= spread(values))
        values = shifted;
}

// Moves all values by the same whole number so that the smallest lands between 0 and 1 and their
// differences stay. {2.25, 3.5} becomes {0.25, 1.5}; {-1.25, 0.5} gains 2 and becomes {0.75, 2.5}.
void whole_units(std::vector<double>& values) {
    if (values.empty())
        return;
    double lo = *std::min_element(values.begin(), values.end());
    if (lo < 0) {
        const double add = std::ceil(-lo);
        for (double& v : values)
            v += add;
        lo += add;
    }
    const double base = std::trunc(lo);
    for (double& v : values)
        v -= base;
}

// Coordinates from a "TXUV" polygon tag: pairs of numbers, one per corner, as far as they go.
void apply_uv_tag(LwObjectDatabase* o, int polygon, std::vector<LwUvCorner>& out) {
    LwPolygonTagMap* map = lw_ptag_next(o, nullptr, lw_id("TXUV"));
    LwTag* tag = map ? lw_ptag_value(o, map, polygon) : nullptr;
    if (!tag)
        return;
    const char* p = tag->text;
    for (auto& c : out) {
        char* end;
        // strtod leaves end at p when no number follows. A corner is written only once both its
        // numbers are read, so three numbers change the first corner and leave the second as it
        // was.
        const double u = strtod(p, &end);
        if (end == p)
            return;
        p = end;
        const double v = strtod(p, &end);
        if (end == p)
            return;
        p = end;
        c.u = u;
        c.v = v;
        c.w = 1.0;
    }
}

} // namespace

int lw_uv_count(LwObjectDatabase* o) {
    return o->currentLayer ? int(o->currentLayer->uvs.size()) : 0;
}

// Null without a current layer or for an index out of range. The pointer goes into the layer's
// list, so do not hold it across lw_uv_add or lw_uv_free_all.
LwTexCoord* lw_uv_get(LwObjectDatabase* o, int index) {
    LwLayer* l = o->currentLayer;
    if (!l || index < 0 || size_t(index) >= l->uvs.size())
        return nullptr;
    return &l->uvs[size_t(index)];
}

int lw_uv_add(LwObjectDatabase* o, double u, double v, double w) {
    LwLayer* l = o->currentLayer;
    if (!l)
        return -1;
    LwTexCoord t;
    t.u = u;
    t.v = v;
    t.w = w;
    return lw_table_append(l->uvs, t);
}

// Corners refer to entries by index, so changing a shared entry changes every corner that uses it.
int lw_uv_set(LwObjectDatabase* o, int index, double u, double v, double w) {
    LwTexCoord* t = lw_uv_get(o, index);
    if (!t)
        return kLwErrParam;
    t->u = u;
    t->v = v;
    t->w = w;
    return kLwOk;
}

// Searches by way of polygons, not the list: an entry matches only if a corner at this same point
// refers to it in its polygon's selected set and u, v and w each differ by less than kEps. An
// entry just added is therefore not found until a polygon refers to it.
int lw_uv_find_or_add(LwObjectDatabase* o, int point, double u, double v, double w) {
    LwLayer* l = o->currentLayer;
    if (!l)
        return -1;
    auto& polys = l->Polygons();
    auto matches = [&](const LwPolygon& p, size_t corner) {
        if (corner >= p.points.size() || p.points[corner] != point || p.selectedSet < 0)
            return -1;
        const auto& uvs = p.cornerSets[size_t(p.selectedSet)].uvs;
        if (corner >= uvs.size())
            return -1;
        const int32_t i = uvs[corner];
        if (i < 0 || size_t(i) >= l->uvs.size())
            return -1;
        const LwTexCoord& t = l->uvs[size_t(i)];
        return (std::fabs(t.u - u) < kEps && std::fabs(t.v - v) < kEps && std::fabs(t.w - w) < kEps) ? i : -1;
    };
    const int found = lw_find_corner_value(o, point, polys, matches);
    if (found >= 0)
        return found;
    return lw_uv_add(o, u, v, w);
}

int lw_uv_free_all(LwObjectDatabase* o) {
    LwLayer* l = o->currentLayer;
    if (!l)
        return kLwOk;
    l->uvs.clear();
    l->uvs.shrink_to_fit();
    // The sets index the list just emptied, so they go for every kind of polygon in the layer, and
    // selectedSet, an index into them, returns to -1.
    for (auto& kb : l->kinds)
        for (auto& p : kb.polygons) {
            p.cornerSets.clear();
            p.selectedSet = -1;
        }
    return kLwOk;
}

int lw_surfaces_have_texture(LwObjectDatabase* o, uint16_t mask, uint16_t layer) {
    for (auto& s : o->contents->surfaces) {
        LwRuntimeSurface* r = lw_rsurf_get(o, s->index);
        if (r && lw_rtex_find(o, r, mask, layer))
            return 1;
    }
    return 0;
}

// Works across all layers of the object. Mask 0 clears the choice; with any other mask, a surface
// or polygon without a match keeps the choice it had.
int lw_select_uv_channel(LwObjectDatabase* o, uint16_t mask, uint16_t layer) {
    for (auto& s : o->contents->surfaces)
        if (s->runtime) {
            if (mask == 0)
                s->runtime->currentTexture = nullptr;
            else if (LwRuntimeTexture* t = lw_rtex_find(o, s->runtime, mask, layer))
                s->runtime->currentTexture = t;
        }
    for (LwLayer* l = o->firstLayer; l; l = l->next)
        for (auto& p : l->Polygons()) {
            if (mask == 0) {
                p.selectedSet = -1;
                continue;
            }
            for (size_t i = 0; i < p.cornerSets.size(); ++i)
                if (p.cornerSets[i].channelMask == mask && p.cornerSets[i].layer == layer)
                    p.selectedSet = int(i);
        }
    return kLwOk;
}

// Fills out with one entry per corner in polygon order, replacing what it held. The projection or
// vertex map comes first, then the optional shift to whole units, and last the polygon tag, whose
// values thus win and are not shifted.
int lw_project_polygon(LwObjectDatabase* o, const LwRuntimeTexture* t, uint32_t flags, int polygon,
                       std::vector<LwUvCorner>& out) {
    LwPolygon* p = lw_polygon_get(o, polygon);
    LwLayer* l = o->currentLayer;
    if (!p || !t)
        return kLwErrParam;
    out.assign(p->points.size(), LwUvCorner{});
    for (size_t c = 0; c < out.size(); ++c)
        out[c].point = p->points[c];

    int kind = t->projection;
    int axis = t->axis;
    // The largest part of the face normal picks the axis: (0.2, 0.9, 0.3) gives 1. Ties go to the
    // later axis, so a zero normal gives 2.
    if (kind == kCubic) {
        const double nx = std::fabs(p->faceNormal[0]), ny = std::fabs(p->faceNormal[1]),
                     nz = std::fabs(p->faceNormal[2]);
        kind = kPlanar;
        axis = (nx > ny && nx > nz) ? 0 : (ny > nz ? 1 : 2);
    }
    // The corners stay at u 0, v 0 and w 1, the polygon tag is not read, and lw_make_uv_channel
    // still stores them.
    if (kind == kFront || kind > kUvMap)
        return kLwOk; // no coordinates are defined for front projection

    if (kind == kUvMap) {
        LwDiscVertexMap* disc = lw_vmad_find(o, lw_id("TXUV"), t->uvMap);
        LwVertexMap* map = lw_vmap_find(o, lw_id("TXUV"), t->uvMap);
        // A map with fewer than two values per point cannot give coordinates.
        if (disc && disc->dimension < 2)
            disc = nullptr;
        if (map && map->dimension < 2)
            map = nullptr;
        int result = kLwOk;
        for (auto& c : out) {
            // The value for this point in this polygon wins over the one for the point alone, so
            // neighbouring polygons can differ at a shared point. A corner with neither fails the
            // whole polygon.
            const float* v = disc ? lw_vmad_value(o, disc, c.point, polygon) : nullptr;
            if (!v && map)
                v = lw_vmap_value(o, map, c.point);
            if (!v) {
                result = kLwErrUvTexture;
                continue;
            }
            c.u = v[0];
            c.v = v[1];
        }
        if (result != kLwOk)
            return result;
    } else {
        const double sx = safe_size(t->size[0]), sy = safe_size(t->size[1]), sz = safe_size(t->size[2]);
        const double wrapW = t->wrapAmount[0], wrapH = t->wrapAmount[1];
        for (auto& c : out) {
            const LwPoint& q = l->points[size_t(c.point)];
            const double in[4] = {q.x, q.y, q.z, 1.0};
            double tp[3];
            // A row vector times the matrix; the fourth row is multiplied by 1 and so adds the
            // translation. The centre is subtracted before the rotation, which makes the texture
            // turn about its centre.
            for (int j = 0; j < 3; ++j)
                tp[j] = in[0] * t->transform[0][j] + in[1] * t->transform[1][j] + in[2] * t->transform[2][j] +
                        in[3] * t->transform[3][j];
            double X = tp[0] - t->centre[0], Y = tp[1] - t->centre[1], Z = tp[2] - t->centre[2];
            rotate(X, Y, Z, t->rotation);
            double u = 0, v = 0;
            if (kind == kPlanar) {
                if (axis == 0) {
                    u = Z / sz + 0.5;
                    v = 0.5 - Y / sy;
                } else if (axis == 1) {
                    u = X / sx + 0.5;
                    v = 0.5 - Z / sz;
                } else {
                    // With X and Y at 1 and both sizes 4, u is 0.75 and v is 0.25, which the flip
                    // below stores as 0.75.
                    u = X / sx + 0.5;
                    v = 0.5 - Y / sy;
                }
            } else if (kind == kCylindrical) {
                const double h = axis == 0 ? heading(Z, -Y) : axis == 1 ? heading(-X, Z) : heading(-X, -Y);
                // Before scaling, u runs from 0.25 to 1.25. About axis 1 a point at +Z gives 1, at
                // +X 0.75, at -Z 0.5 and at -X 1.25, so values past the wrap amount are normal
                // here and fix_seam follows.
                u = 1 - h / (2 * kPi);
                if (wrapW != 1)
                    u *= wrapW;
                v = axis == 0 ? 0.5 - X / sx : axis == 1 ? 0.5 - Y / sy : 0.5 - Z / sz;
            } else {
                double h, pitch;
                if (axis == 0)
                    heading_pitch(Z, X, -Y, h, pitch);
                else if (axis == 1)
                    heading_pitch(-X, Y, Z, h, pitch);
                else
                    heading_pitch(-X, Z, -Y, h, pitch);
                u = 1 - h / (2 * kPi);
                if (wrapW != 1)
                    u *= wrapW;
                v = 0.5 - pitch / kPi;
                if (wrapH != 1)
                    v *= wrapH;
            }
            c.u = snap(u);
            c.v = snap(1 - v);
        }
        // Along a cylinder's axis v is a plain distance with no seam, so only a sphere has its v
        // values checked too.
        if (kind == kCylindrical || kind == kSpherical) {
            std::vector<double> us, vs;
            for (auto& c : out) {
                us.push_back(c.u);
                vs.push_back(c.v);
            }
            fix_seam(us, wrapW);
            if (kind == kSpherical)
                fix_seam(vs, wrapH);
            for (size_t i = 0; i < out.size(); ++i) {
                out[i].u = us[i];
                out[i].v = vs[i];
            }
        }
    }
    if (flags & kLwUvWholeUnits) {
        std::vector<double> us, vs;
        for (auto& c : out) {
            us.push_back(c.u);
            vs.push_back(c.v);
        }
        whole_units(us);
        whole_units(vs);
        for (size_t i = 0; i < out.size(); ++i) {
            out[i].u = us[i];
            out[i].v = vs[i];
        }
    }
    apply_uv_tag(o, polygon, out);
    return kLwOk;
}

// A polygon that cannot be projected leaves its code in o->error and is skipped, so the others
// still get coordinates. o->error is not reset here, so an error set before the call is returned
// as well.
int lw_make_uv_channel(LwObjectDatabase* o, uint16_t bit, uint16_t layer, uint32_t flags) {
    if (!lw_surfaces_have_texture(o, bit, layer))
        return kLwOk;
    std::vector<LwUvCorner> corners;
    std::vector<int32_t> indices;
    const int count = lw_polygon_count(o);
    for (int i = 0; i < count; ++i) {
        LwRuntimeSurface* s = lw_rsurf_get(o, lw_polygon_get(o, i)->surfaceIndex);
        const LwRuntimeTexture* t = s ? lw_rtex_find(o, s, bit, layer) : nullptr;
        if (!t)
            continue;
        const int r = lw_project_polygon(o, t, flags, i, corners);
        if (r != kLwOk) {
            o->error = r;
            continue;
        }
        indices.clear();
        for (const auto& c : corners) {
            const int idx = (flags & kLwUvShare) ? lw_uv_find_or_add(o, c.point, c.u, c.v, c.w)
                                                 : lw_uv_add(o, c.u, c.v, c.w);
            if (idx < 0) {
                o->error = kLwErrMemory;
                return o->error;
            }
            indices.push_back(idx);
        }
        // lw_polygon_set_uvs takes no channel, so the set for this bit and layer has to be
        // selected first.
        if (!lw_polygon_select_uv_set(o, i, bit, layer)) {
            o->error = kLwErrMemory;
            return o->error;
        }
        lw_polygon_set_uvs(o, i, int(indices.size()), indices.data());
    }
    return o->error;
}

// A side file that loads replaces projection altogether; if it fails, the textures are projected
// instead. Channels run in bit order and stop at the first error.
int lw_make_uvs(LwObjectDatabase* o, uint16_t mask, uint16_t layers, uint32_t flags) {
    lw_uv_free_all(o);
    if ((flags & kLwUvSideFile) && lw_load_uv(o, flags) == kLwOk)
        return kLwOk;
    // The lists serve only the channels that have a texture to project; an untextured object (or
    // layer) needs none.
    bool textured = false;
    for (int b = 0; b < 8 && !textured; ++b)
        for (uint16_t layer = 0; layer < layers && !textured && (mask & (1u << b)); ++layer)
            textured = lw_surfaces_have_texture(o, uint16_t(1u << b), layer) != 0;
    if (textured && (flags & kLwUvShare) && lw_point_count(o) > 0) {
        const int r = lw_build_point_polygons(o);
        if (r != kLwOk)
            return r;
    }
    int result = kLwOk;
    for (int b = 0; b < 8 && result == kLwOk; ++b) {
        const uint16_t bit = uint16_t(1u << b);
        if (!(mask & bit))
            continue;
        for (uint16_t layer = 0; layer < layers && result == kLwOk; ++layer)
            result = lw_make_uv_channel(o, bit, layer, flags);
    }
    // Clearing comes first because a polygon without a set for channel 0x01, layer 0 would
    // otherwise keep the one selected before.
    lw_select_uv_channel(o, 0, 0);
    lw_select_uv_channel(o, 0x01, 0);
    lw_free_point_polygons(o);
    return result;
}
