/*
 * Opens files through one context made on the first call; if making it fails, every call returns
 * null.
 */
#include "Support/LwDiskOpener.h"

#include "Data/PackFileSystem.h"

PackFile* LwTestDiskOpen(const char* path) {
    static PackFileSystem* const context = pack_create_context();
    return context != nullptr ? pack_open(context, path, nullptr, 0) : nullptr;
}
