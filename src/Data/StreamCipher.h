#pragma once

#include <cstddef>
#include <cstdint>

// Keyed byte-stream cipher with two key schedules sharing one record and one encryption rule.
// Each output byte depends on every byte before it through the feedback byte, so a stream can only
// be deciphered from its first byte. The record is plain data: copying it snapshots the stream.
class StreamCipher {
public:
    static constexpr int kMtSize = 624;
    static constexpr std::size_t kSaveKeyLength = 32;

    // Archive variant (MT19937 keystream). Needs at least four bytes; bytes past the fourth are
    // ignored. Returns 0 and leaves the state untouched when the key is too short.
    int SetArchiveKey(const uint8_t* key, std::size_t length);
    // Whether SetArchiveKey(key, length) would make the schedule this record was keyed with: the
    // same seed. Lets a caller keep one freshly keyed record and copy it instead of keying again.
    bool SameArchiveSeed(const uint8_t* key, std::size_t length) const;
    void ApplyArchive(uint8_t* buffer, std::size_t length);
    void Restart();

    // Save variant (four-word shift-register keystream); the key must be exactly 32 bytes.
    int SetSaveKey(const uint8_t* key, std::size_t length);
    void ApplySave(uint8_t* buffer, std::size_t length);

    // Inverts the tables: a freshly keyed (deciphering) state becomes the matching encipherer.
    void Reverse();

    // Wipes the whole record, key-derived material included.
    void Clear();

    // Where the processor has 256-bit integer vectors the bulk steps use them; every byte is the
    // same either way. Turning them off lets the baseline steps be checked on such a processor.
    // Returns whether they are in use now.
    static bool SetWideVectors(bool enabled);

    uint8_t direction = 0; // 0 decipher, 1 encipher
    uint8_t feedback = 0;
    uint8_t saveIndex = 0;
    uint32_t saveWords[4] = {};
    uint32_t seed = 0;
    uint32_t mt[kMtSize] = {};
    uint32_t mtIndex = kMtSize;
    uint8_t tables[4][256] = {};

private:
    uint8_t ApplyByte(uint8_t b, uint8_t k);
};
