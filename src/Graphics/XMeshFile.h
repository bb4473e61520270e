#pragma once
// Text ".x" mesh files read from the game data (archives or loose folders).

#include "Platform/XMeshReader.h"

#include <string>

class XMeshFile {
public:
    // The mesh at a "data\..." path; false with a reason in *error when the
    // file cannot be read or is not a well formed text mesh.
    static bool Read(const char* path, plat::XMeshData* out, std::string* error);
};
