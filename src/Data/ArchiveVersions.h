#pragma once

// Constants shared by the game's archive reader and the packer that writes the default data set.

#include <cstddef>
#include <cstdint>

// Archives searched by the game: data00 .. data03, all required.
inline constexpr int kArchiveCount = 4;
// Contexts the archive set keeps, one per archive number.
inline constexpr int kArchiveSlots = 10;

// Expected "NN.NNNN" version per archive: NN is the archive number, this is the second part.
inline constexpr int kArchiveVersionMinor[kArchiveCount] = {1, 1, 1, 1};
// Length of the version text that is compared.
inline constexpr std::size_t kArchiveVersionLength = 7;

inline constexpr std::size_t kArchiveKeyLength = 2;

// The archive key is never stored as it is; build it on the stack and wipe it after use.
inline void BuildArchiveKey(uint8_t (&key)[kArchiveKeyLength]) {
    constexpr uint8_t kStored[kArchiveKeyLength] = {0x2E, 0x9B};
    for (std::size_t i = 0; i < kArchiveKeyLength; ++i) {
        key[i] = static_cast<uint8_t>(kStored[i] + 0x35 + 0x4B * i);
    }
}

inline void WipeArchiveKey(uint8_t (&key)[kArchiveKeyLength]) {
    volatile uint8_t* p = key;
    for (std::size_t i = 0; i < kArchiveKeyLength; ++i) {
        p[i] = 0;
    }
}
