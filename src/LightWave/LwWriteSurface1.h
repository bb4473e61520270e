// Laying a parsed LWOB surface out again as its sub-chunk area.
#pragma once

#include "LightWave/LwSurface1.h"

#include <cstddef>
#include <cstdint>

// The byte length of the area as lw_write_surf1 writes it; stores each value's data size.
int lw_surf1_size(LwObjectDatabase* o, LwSurface1* surface);
// Writes the area into a buffer of `capacity` bytes; the bytes written, or 0 when the buffer cannot
// hold them (nothing is written then).
int lw_write_surf1(LwObjectDatabase* o, uint8_t* buffer, size_t capacity, LwSurface1* surface);
