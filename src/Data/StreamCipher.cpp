#include "Data/StreamCipher.h"

#include <cstring>

namespace {

void MtInit(uint32_t* mt, uint32_t& index, uint32_t seed) {
    mt[0] = seed;
    for (uint32_t i = 1; i < StreamCipher::kMtSize; ++i) {
        mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + i;
    }
    index = StreamCipher::kMtSize;
}

uint32_t MtNext(uint32_t* mt, uint32_t& index) {
    constexpr int n = StreamCipher::kMtSize;
    constexpr int m = 397;
    if (index >= static_cast<uint32_t>(n)) {
        for (int i = 0; i < n; ++i) {
            uint32_t y = (mt[i] & 0x80000000u) | (mt[(i + 1) % n] & 0x7FFFFFFFu);
            mt[i] = mt[(i + m) % n] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
        }
        index = 0;
    }
    uint32_t y = mt[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

uint32_t SaveStep(uint32_t* w, uint8_t& index) {
    const uint32_t l = index;
    const uint32_t a = w[(l + 1) % 4];
    const uint32_t b = w[l];
    const uint32_t c = w[(l + 2) % 4];
    const uint32_t d = w[(l + 3) % 4];
    const uint32_t next = ((a << 2) | (b >> 30)) ^ ~((c >> 31) | (d << 1));
    w[(l + 3) % 4] = next;
    index = static_cast<uint8_t>((l + 3) % 4);
    return next;
}

void ClearAllOnes(uint32_t* w) {
    if (w[0] == 0xFFFFFFFFu && w[1] == 0xFFFFFFFFu && w[2] == 0xFFFFFFFFu && w[3] == 0xFFFFFFFFu) {
        w[0] = w[1] = w[2] = w[3] = 0;
    }
}

// Draws a permutation of 0..255 per table; draw() yields the byte used as the pool index source.
template <typename Draw> void BuildTables(uint8_t (&tables)[4][256], Draw draw) {
    for (auto& table : tables) {
        uint8_t pool[256];
        for (int i = 0; i < 256; ++i) {
            pool[i] = static_cast<uint8_t>(i);
        }
        for (int i = 0; i < 256; ++i) {
            const int remaining = 256 - i;
            const int j = static_cast<int>(draw()) % remaining;
            table[i] = pool[j];
            std::memmove(pool + j, pool + j + 1, static_cast<std::size_t>(remaining - j - 1));
        }
    }
}

} // namespace

uint8_t StreamCipher::ApplyByte(uint8_t b, uint8_t k) {
    const int s = (feedback >> 2) & 3;
    uint8_t out;
    if (direction == 0) {
        out = tables[s][static_cast<uint8_t>(b + k)];
    } else {
        out = static_cast<uint8_t>(tables[s][b] - k);
    }
    feedback = static_cast<uint8_t>(b ^ out);
    return out;
}

int StreamCipher::SetArchiveKey(const uint8_t* key, std::size_t length) {
    if (key == nullptr || length < 4) {
        return 0;
    }
    direction = 0;
    feedback = key[0];
    seed = (uint32_t{key[0]} << 24) | (uint32_t{key[1]} << 16) | (uint32_t{key[2]} << 8) | uint32_t{key[3]};
    MtInit(mt, mtIndex, seed);

    uint32_t tableMt[kMtSize];
    uint32_t tableIndex = 0;
    MtInit(tableMt, tableIndex, seed);
    BuildTables(tables, [&] { return MtNext(tableMt, tableIndex) & 0xFFu; });
    std::memset(tableMt, 0, sizeof(tableMt));
    return 1;
}

void StreamCipher::ApplyArchive(uint8_t* buffer, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const uint8_t k = static_cast<uint8_t>(MtNext(mt, mtIndex) & 0xFFu);
        buffer[i] = ApplyByte(buffer[i], k);
    }
}

void StreamCipher::Restart() {
    feedback = static_cast<uint8_t>(seed >> 24);
    MtInit(mt, mtIndex, seed);
}

int StreamCipher::SetSaveKey(const uint8_t* key, std::size_t length) {
    // Other lengths would make the chunked table schedule read past the key.
    if (key == nullptr || length != kSaveKeyLength) {
        return 0;
    }
    direction = 0;
    feedback = key[0];
    saveWords[0] = saveWords[1] = saveWords[2] = saveWords[3] = 0;
    for (std::size_t i = 0; i < length; ++i) {
        saveWords[(i / 4) % 4] ^= uint32_t{key[i]} << (8 * (i % 4));
    }
    saveIndex = 0;
    ClearAllOnes(saveWords);

    for (uint32_t n = 0; n < 4; ++n) {
        const uint8_t* chunk = key + 8 * n;
        uint8_t x = 0;
        for (int i = 0; i < 8; ++i) {
            x ^= chunk[i];
        }
        uint32_t words[4];
        for (uint32_t i = 0; i < 4; ++i) {
            words[i] = (uint32_t{x} << 24) | (((4 * n + i) & 0xFFu) << 16) | (uint32_t{chunk[2 * i]} << 8) |
                       uint32_t{chunk[2 * i + 1]};
        }
        uint8_t index = 0;
        ClearAllOnes(words);
        BuildTables(tables, [&] { return SaveStep(words, index) >> 24; });
    }
    return 1;
}

void StreamCipher::ApplySave(uint8_t* buffer, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const uint8_t k = static_cast<uint8_t>(SaveStep(saveWords, saveIndex) >> 24);
        buffer[i] = ApplyByte(buffer[i], k);
    }
}

void StreamCipher::Reverse() {
    for (auto& table : tables) {
        uint8_t inverse[256];
        for (int i = 0; i < 256; ++i) {
            inverse[table[i]] = static_cast<uint8_t>(i);
        }
        std::memcpy(table, inverse, sizeof(inverse));
    }
    direction ^= 1;
}

void StreamCipher::Clear() {
    volatile uint8_t* p = reinterpret_cast<volatile uint8_t*>(this);
    for (std::size_t i = 0; i < sizeof(*this); ++i) {
        p[i] = 0;
    }
    mtIndex = kMtSize;
}
