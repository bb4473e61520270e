// Object saving in both formats. The save itself goes through the measuring writer and so writes
// no file; the same chunk writer can lay the object out in memory instead.
#pragma once

#include "LightWave/LwObject.h"

#include <cstdint>
#include <vector>

// The save of each format: opens the path read-only, measures, then fails at the first write.
// Returns the record's error: 2 (path not found), 6, or the error that made the object unwritable.
int lw_write_lwo2(LwObjectDatabase* o, const char* path);
int lw_write_lwob(LwObjectDatabase* o, const char* path);

// The whole file of a format (1 LWOB, 2 LWO2) in memory, as the save lays it out; odd-sized
// chunks are followed by a pad byte. Returns the record's error (0 = `out` holds the file):
// 8 for another format, 11 for a polygon the format cannot hold (too many corners, a point
// beyond the layer's points), 12 for more points than the format can index, 1 when memory runs
// out.
int lw_object_save_memory(LwObjectDatabase* o, int format, std::vector<uint8_t>* out);
