/*
 * Assembles IFF data by appending to one growing buffer. Begin and BeginSub write an id, push the
 * position of the size field on a stack and append a zero in its place; End closes the innermost
 * open chunk and fills in its size. So each opened chunk needs its own End before the bytes are
 * used.
 */
#include "Support/LwoWriter.h"

#include <cstdio>
#include <cstring>

LwoWriter& LwoWriter::Id(const char* id4) {
    for (int i = 0; i < 4; ++i)
        bytes_.push_back(uint8_t(id4[i]));
    return *this;
}

LwoWriter& LwoWriter::U1(uint8_t v) {
    bytes_.push_back(v);
    return *this;
}

LwoWriter& LwoWriter::U2(uint16_t v) {
    bytes_.push_back(uint8_t(v >> 8));
    bytes_.push_back(uint8_t(v));
    return *this;
}

LwoWriter& LwoWriter::U4(uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        bytes_.push_back(uint8_t(v >> s));
    return *this;
}

LwoWriter& LwoWriter::F4(float v) {
    uint32_t u;
    // Copies the bit pattern instead of converting the value: 1.0f is written as 3F 80 00 00.
    std::memcpy(&u, &v, 4);
    return U4(u);
}

LwoWriter& LwoWriter::Vx(uint32_t index) {
    // Short indices never start with the byte FF, which marks the long form: 0x1234 becomes 12 34
    // and 0x12345 becomes FF 01 23 45. The index must fit in 24 bits.
    if (index < 0xFF00)
        return U2(uint16_t(index));
    return U4(0xFF000000u | index);
}

LwoWriter& LwoWriter::S0(const std::string& text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0);
    // Text and terminator together take an even number of bytes: "abc" needs one zero, "ab" two.
    if ((text.size() + 1) & 1)
        bytes_.push_back(0);
    return *this;
}

LwoWriter& LwoWriter::Raw(const std::vector<uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

LwoWriter& LwoWriter::Begin(const char* id4) {
    Id(id4);
    open_.push_back({bytes_.size(), true});
    return U4(0);
}

LwoWriter& LwoWriter::BeginSub(const char* id4) {
    Id(id4);
    open_.push_back({bytes_.size(), false});
    return U2(0);
}

LwoWriter& LwoWriter::End(bool pad) {
    Open o = open_.back();
    open_.pop_back();
    // The size leaves out the id and the size field. The pad byte is not counted either, though an
    // enclosing chunk does count it.
    const size_t start = o.sizeAt + (o.wide ? 4 : 2);
    const size_t size = bytes_.size() - start;
    if (o.wide) {
        PatchU4(o.sizeAt, uint32_t(size));
        if (pad && (size & 1))
            bytes_.push_back(0);
    } else {
        // Only 16 bits are stored, so a sub-chunk's content must stay below 65536 bytes.
        bytes_[o.sizeAt] = uint8_t(size >> 8);
        bytes_[o.sizeAt + 1] = uint8_t(size);
    }
    return *this;
}

LwoWriter& LwoWriter::PatchU4(size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes_[offset + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    return *this;
}

std::vector<uint8_t> LwoForm(const char* type, const std::vector<uint8_t>& chunks) {
    LwoWriter w;
    w.Begin("FORM").Id(type).Raw(chunks).End();
    return w.Bytes();
}

bool LwoWriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is called first so that the file is closed even after a short write; a failed close
    // also counts as failure.
    return std::fclose(f) == 0 && ok;
}
