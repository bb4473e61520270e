#pragma once
// Reads texture files whole from the data archives: first the name with
// ".cache" appended, then the name itself; a ".psd" name is read as ".tga".

#include <string>

class MemoryBlob;

class TextureFileOpener {
public:
    virtual ~TextureFileOpener() = default;
    // One reference owned by the caller, or null.
    MemoryBlob* Open(const std::string& name);
    // One data file read as named, without the texture rules.
    MemoryBlob* OpenData(const std::string& path) { return OpenPath(path); }
    // The path the name is read from (before ".cache"); false when it cannot be formed.
    static bool ResolvePath(const std::string& name, std::string& path);

protected:
    // Reads one path; replaced by tests.
    virtual MemoryBlob* OpenPath(const std::string& path);
};
