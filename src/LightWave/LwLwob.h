// Reader of the older LWOB object files into an object record.
#pragma once

#include "LightWave/LwObject.h"

int lw_read_lwob(LwObjectDatabase* o, const char* path, uint32_t word);
int lw_read_lwob_memory(LwObjectDatabase* o, const char* name, const void* data, size_t size);
