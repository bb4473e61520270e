#pragma once
// In-memory data files for graphics tests: a texture opener over a table of
// files and generated DDS images.

#include "Graphics/TextureFileOpener.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Files by resolved path; records every path asked for.
class MemoryFileOpener : public TextureFileOpener {
public:
    // Stored under the path a texture name resolves to.
    void AddTexture(const std::string& name, std::vector<uint8_t> bytes);
    // Stored under exactly this path (effect files are read as named).
    void AddData(const std::string& path, std::vector<uint8_t> bytes);
    void AddData(const std::string& path, const std::string& text);
    std::vector<std::string>* asked = nullptr;

protected:
    MemoryBlob* OpenPath(const std::string& path) override;

private:
    std::map<std::string, std::vector<uint8_t>> files_;
};

// A DDS file of w x h texels with `levels` levels, every texel `argb`
// (A8R8G8B8), or only its alpha byte (A8).
std::vector<uint8_t> TestDds(uint32_t w, uint32_t h, uint32_t levels, bool alphaOnly,
                             uint32_t argb = 0xFF336699u);
