// The ".uv" side file beside an object: explicit per-corner texture coordinates and an image per
// surface, and in its keyword form also per-corner colours and normals.
#pragma once

#include "LightWave/LwObject.h"

constexpr uint32_t kLwUvSideFile = 0x08;
constexpr uint32_t kLwUvSideColours = 0x10;
constexpr uint32_t kLwUvSideNormals = 0x20;
constexpr int kLwUvMaxCorners = 4096;

// Reads the side file into the current layer: 0 read, 1 out of memory, 2 no side file, 7 bad file
// (the object's message then names the fault and the file).
int lw_load_uv(LwObjectDatabase* o, uint32_t flags);
