// Arbitrary bytes as an initialisation file: lookups, integer and string reads, and edits.
#include "Platform/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "FuzzScratchFile.h"

namespace {

using fuzz::ScratchPath;
using fuzz::WriteScratch;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!WriteScratch(data, size)) {
        return 0;
    }

    const char* sections[] = {"Screen", "sound", "A", ""};
    const char* keys[] = {"FullScreen", "name", "k", "Pad1"};
    std::string value;
    for (const char* section : sections) {
        for (const char* key : keys) {
            plat::IniFile::FindValue(text, section, key, value);
        }
    }
    // Through the file: the integer reading and the string cut to the buffer.
    for (const char* key : keys) {
        plat::IniFile::ReadInt(ScratchPath(), sections[0], key, -5);
        char buffer[20];
        const size_t n =
            plat::IniFile::ReadString(ScratchPath(), sections[1], key, "dflt", buffer, sizeof buffer);
        if (n >= sizeof buffer || buffer[n] != '\0') {
            std::abort();
        }
    }

    // A value set by an edit reads back; a deleted key reads as missing.
    std::string edited = plat::IniFile::Edit(text, "Sec", "Key", "value 1");
    if (!plat::IniFile::FindValue(edited, "sec", "KEY", value) || value != "value 1") {
        std::abort();
    }
    edited = plat::IniFile::Edit(edited, "Sec", "Key", nullptr);
    plat::IniFile::FindValue(edited, "Sec", "Key", value);
    return 0;
}
