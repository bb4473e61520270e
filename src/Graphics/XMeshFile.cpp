/*
 * Loads a mesh file whole and parses it from memory, releasing the blob whether or not parsing
 * succeeds.
 */
#include "Graphics/XMeshFile.h"

#include "Data/PackMemoryBlob.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"

bool XMeshFile::Read(const char* path, plat::XMeshData* out, std::string* error) {
    MemoryBlob* blob = path != nullptr ? PackMemoryBlob::Create(path) : nullptr;
    if (blob == nullptr) {
        // The caller may pass null when it needs no reason.
        if (error != nullptr)
            *error = Txt(txt::XMeshUnreadable);
        return false;
    }
    const bool ok = plat::XMeshReader::Read(blob->Data(), blob->Size(), out, error);
    blob->Release();
    return ok;
}
