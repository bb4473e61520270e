// Reader of LWO2 object files into an object record.
#pragma once

#include "LightWave/LwObject.h"

// Reads the file at `path` (through the library's file opener); returns the record's error.
int lw_read_lwo2(LwObjectDatabase* o, const char* path, uint32_t word);
// The same from bytes in memory; `name` becomes the record's file name.
int lw_read_lwo2_memory(LwObjectDatabase* o, const char* name, const void* data, size_t size);
