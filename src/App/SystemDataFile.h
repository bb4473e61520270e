#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Settings;

// One tagged record of the decompressed body: tag (u16), length (u32), then the field's bytes.
struct SystemDataEntry {
    static constexpr std::size_t kHeaderSize = 6;
    static constexpr uint16_t kEndTag = 0xFFFF;

    uint16_t tag = 0;
    uint32_t length = 0;
};

// The container of the system data file: signature, random word W, obfuscated length and a body
// that is a zlib stream enciphered with the save cipher; and the record list inside the body.
class SystemDataFile {
public:
    static constexpr std::size_t kSignatureSize = 108;
    static constexpr std::size_t kHeaderSize = kSignatureSize + 8;
    static constexpr uint32_t kMaxBodyLength = 10000;
    static constexpr std::size_t kKeySize = 32;

    enum LoadResult {
        kLoaded = 0,
        kZlibFailed = 1,
        kOutOfMemory = 2,
        kNoFile = 4,
        kTruncated = 5,
        kBadSignature = 6,
        kBadKeySlot = 7,
        kDamaged = 8,
        kOutOfRange = 10,
    };
    enum SaveResult {
        kSaved = 0,
        kDeflateInitFailed = 1,
        kDeflateFailed = 2,
        kCannotWrite = 3,
    };

    // The record list the writer emits for these settings.
    static std::vector<uint8_t> BuildRecords(const Settings& settings);

    // Reads records into the settings (known tags of the right width only), applies the legacy
    // tags and the range checks at the end record; `consumed` receives the bytes up to and
    // including the end record. Returns a load result.
    static int ParseRecords(Settings& settings, const uint8_t* data, std::size_t size, std::size_t& consumed);

    // Opens the container file and returns its decompressed body; `keySlot` must match the slot
    // carried by W. Returns a load result (kNoFile when the file cannot be opened).
    static int ReadBody(const std::string& path, int keySlot, std::vector<uint8_t>& body);

    // Compresses, enciphers and writes the records; the old file stays intact unless the new one
    // was written completely. Returns a save result.
    static int WriteBody(const std::string& path, int keySlot, const std::vector<uint8_t>& records);
    // The same for a file that must not exist yet: it is never replaced, and the flush to disk
    // follows on a worker (plat::file_create_new_flush_later). kCannotWrite when it exists.
    static int CreateBody(const std::string& path, int keySlot, const std::vector<uint8_t>& records);

    // The random word with the key slot's bits in bits 4, 12, 20 and 28, and its inverse.
    static uint32_t MakeRandomWord(int keySlot);
    static int KeySlotOfWord(uint32_t w);

    // The save key with W at the key slot's byte offset.
    static void BuildKey(uint32_t w, int keySlot, uint8_t key[kKeySize]);

    // The signature as written to the file, and the byte-by-byte check of the reader.
    static void EncodeSignature(uint8_t out[kSignatureSize]);
    static bool CheckSignatureByte(std::size_t index, uint8_t stored, uint8_t previousTableByte);
    static uint8_t SignatureTableByte(std::size_t index);
};
