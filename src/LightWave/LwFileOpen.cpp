/*
 * Sends opens through a replaceable function pointer that is read on each call, so installing an
 * opener affects later opens only.
 */
#include "LightWave/LwFileOpen.h"

#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"

static LwFileOpener gLwOpener = nullptr;

void lw_set_file_opener(LwFileOpener opener) {
    gLwOpener = opener;
}

PackFile* lw_file_open(const char* path) {
    // Null and empty paths fail here, before an opener sees them.
    if (!path || !*path)
        return nullptr;
    return gLwOpener ? gLwOpener(path) : pack_open_data(path);
}

void lw_file_close(PackFile* file) {
    if (file)
        pack_close(file);
}

PackFile* lw_open_disk_file(const char* path) {
    return pack_open(nullptr, path, nullptr, 0);
}
