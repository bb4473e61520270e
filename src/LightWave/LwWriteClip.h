// Laying a parsed clip body out again: its size and its writing into memory.
#pragma once

#include "LightWave/LwClip.h"

#include <cstddef>
#include <cstdint>

// The byte length of the body as lw_write_clip writes it; stores each value's data size.
int lw_clip_size(LwObjectDatabase* o, LwClip* clip);
// Writes the body's sub-chunks in table order into a buffer of `capacity` bytes; the bytes
// written, or 0 when the buffer cannot hold them (nothing is written then).
int lw_write_clip(LwObjectDatabase* o, uint8_t* buffer, size_t capacity, LwClip* clip);
