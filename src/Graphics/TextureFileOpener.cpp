/*
 * Turns a texture name into a full path and opens it as a memory blob, preferring the cached copy.
 * All reads go through the virtual OpenPath.
 */
#include "Graphics/TextureFileOpener.h"

#include "Data/PackMemoryBlob.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Platform/Path.h"

#include <cstring>

namespace {
constexpr size_t kMaxPath = 1023;
}

bool TextureFileOpener::ResolvePath(const std::string& name, std::string& path) {
    // Names come from data files: refuse what would not fit a path.
    if (name.empty() || name.size() > kMaxPath || !plat::PathMakeFull(name, path) || path.size() > kMaxPath)
        return false;
    const char* psd = Txt(txt::TexturePsdExtension);
    size_t n = std::strlen(psd);
    if (path.size() >= n && plat::PathEqualNoCase(std::string_view(path).substr(path.size() - n), psd)) {
        // Just the last three characters are exchanged; everything before them stays as it was.
        path.resize(path.size() - 3);
        path += Txt(txt::TextureTgaExtension);
    }
    return true;
}

MemoryBlob* TextureFileOpener::Open(const std::string& name) {
    std::string path;
    if (!ResolvePath(name, path))
        return nullptr;
    // The suffix follows the exchanged extension, so a ".psd" name looks for ".tga.cache".
    if (MemoryBlob* blob = OpenPath(path + Txt(txt::TextureCacheSuffix)))
        return blob;
    return OpenPath(path);
}

MemoryBlob* TextureFileOpener::OpenPath(const std::string& path) {
    return PackMemoryBlob::Create(path.c_str());
}
