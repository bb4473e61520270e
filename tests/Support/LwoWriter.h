#pragma once
// Test-side assembler of IFF object files (LWO2, LWOB): big-endian primitives and nested chunks
// whose sizes are patched when they close. Independent of the library under test.
#include <cstdint>
#include <string>
#include <vector>

class LwoWriter {
public:
    LwoWriter& Id(const char* id4);
    LwoWriter& U1(uint8_t v);
    LwoWriter& U2(uint16_t v);
    LwoWriter& I2(int16_t v) { return U2(uint16_t(v)); }
    LwoWriter& U4(uint32_t v);
    LwoWriter& F4(float v);
    LwoWriter& Vec(float x, float y, float z) { return F4(x).F4(y).F4(z); }
    LwoWriter& Vx(uint32_t index);
    LwoWriter& S0(const std::string& text);
    LwoWriter& Raw(const std::vector<uint8_t>& bytes);

    // A chunk with a 32-bit size, padded to even length when it closes (unless told not to).
    LwoWriter& Begin(const char* id4);
    // A sub-chunk with a 16-bit size, never padded.
    LwoWriter& BeginSub(const char* id4);
    LwoWriter& End(bool pad = true);
    // Overwrites the 32-bit big-endian value at a byte offset (for corrupt fixtures).
    LwoWriter& PatchU4(size_t offset, uint32_t v);

    size_t Size() const { return bytes_.size(); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    struct Open {
        size_t sizeAt;
        bool wide;
    };
    std::vector<uint8_t> bytes_;
    std::vector<Open> open_;
};

// Convenience: "FORM", size, type, then the given chunk bytes.
std::vector<uint8_t> LwoForm(const char* type, const std::vector<uint8_t>& chunks);
// Writes bytes to a file; returns false on failure.
bool LwoWriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
