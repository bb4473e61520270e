// Surface bodies in the other object format: a stored surface's sub-chunk area parsed in the
// format of the file it came from and laid out again in the other one.
#pragma once

#include "LightWave/LwSurface1.h"
#include "LightWave/LwSurface2.h"

#include <cstdint>
#include <string>
#include <vector>

// A copy of a stored surface whose body is in the target format. Converting to the record's own
// format shares the stored surface's bytes.
struct LwConvertedSurface {
    char name[kLwTextSize] = {};
    char sourceName[kLwTextSize] = {};
    const LwStoredSurface* from = nullptr;
    const uint8_t* data = nullptr; // the body: either from->chunk or converted
    size_t size = 0;
    std::vector<uint8_t> converted;
    bool Shares() const { return from && data == from->chunk.data() && size == from->chunk.size(); }
};

// Null when the surface is null or memory runs out.
LwConvertedSurface* lw_convert_surface(LwObjectDatabase* o, const LwStoredSurface* surface, int format);
LwConvertedSurface* lw_convert_surface_at(LwObjectDatabase* o, int position, int format);
LwConvertedSurface* lw_convert_surface_named(LwObjectDatabase* o, const char* name, int format);
void lw_free_converted_surface(LwObjectDatabase* o, LwConvertedSurface* copy);

// Whole parsed surfaces; each fills `to` (cleared first) and returns the size of the result as
// written.
int lw_surf1_to_surf2(LwObjectDatabase* o, const LwSurface1& from, LwSurface& to);
int lw_surf2_to_surf1(LwObjectDatabase* o, const LwSurface& from, LwSurface1& to);

// One texture each way; false when it has no counterpart (the texture is dropped).
bool lw_tex1_to_block(LwObjectDatabase* o, const LwTexture1& texture, LwSurface& to);
bool lw_block_to_tex1(LwObjectDatabase* o, const LwTextureBlock& block, LwSurface1& to);

// Translation tables (0 or the empty text when there is no counterpart).
LwId lw_channel_to_tex1_kind(LwId channel);
LwId lw_tex1_kind_to_channel(LwId kind);
const char* lw_projection_name(int projection);
int lw_projection_number(const char* name); // -1 when the name is no image map
LwId lw_tex1_block_kind(const char* name);  // "IMAP" or "PROC"
// LWO2 procedural name to LWOB for a channel; `translated` is false for an unknown name, which
// keeps its text.
std::string lw_proc_name_to_lwob(const char* name, LwId channel, bool* translated);
std::string lw_proc_name_to_lwo2(const char* name, bool* translated);
int lw_wrap_to_lwob(int mode);
int lw_wrap_to_lwo2(int mode);
