#include "LightWave/LwChunkSource.h"
#include "LightWave/LwFileOpen.h"
#include "LightWave/LwObject.h"
#include "LightWave/LwWriteObject.h"

#include <cstdio>

int lw_read_object_file(LwObjectDatabase* o, const char* path, LwObjectReader read) {
    o->error = kLwOk;
    PackFile* file = lw_file_open(path);
    if (!file) {
        o->error = kLwErrOpen;
        std::snprintf(o->detail, sizeof o->detail, "%s", path ? path : "");
        return o->error;
    }
    std::snprintf(o->fileName, sizeof o->fileName, "%s", path ? path : "");
    LwChunkSource src;
    src.file = file;
    const int r = read(o, src);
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
