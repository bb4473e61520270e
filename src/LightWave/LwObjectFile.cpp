#include "LightWave/LwChunkSource.h"
#include "LightWave/LwFileOpen.h"
#include "LightWave/LwObject.h"
#include "LightWave/LwWriteObject.h"

#include <cstdio>
#include <cstdlib>

int lw_read_object_file(LwObjectDatabase* o, const char* path, LwObjectReader read) {
    o->error = kLwOk;
    PackFile* file = lw_file_open(path);
    if (!file) {
        o->error = kLwErrOpen;
        std::snprintf(o->detail, sizeof o->detail, "%s", path ? path : "");
        return o->error;
    }
    std::snprintf(o->fileName, sizeof o->fileName, "%s", path ? path : "");
    // One read of the whole file, its chunks then parsed where they lie; a file that cannot be had
    // in one piece is read chunk by chunk.
    LwChunkSource src;
    const uint32_t size = file->state != nullptr ? file->state->size : 0;
    uint8_t* whole = size > 0 ? pack_load_all(file) : nullptr;
    if (whole != nullptr) {
        src.data = whole;
        src.size = size;
    } else {
        src.file = file;
    }
    const int r = read(o, src);
    std::free(whole);
    lw_file_close(file);
    return r;
}

int lw_object_save(LwObjectDatabase* o, const char* path, int format, uint32_t) {
    if (!o)
        return kLwErrParam;
    if (format == kLwFormatLwo2)
        return lw_write_lwo2(o, path);
    if (format == kLwFormatLwob)
        return lw_write_lwob(o, path);
    return kLwErrParam;
}
