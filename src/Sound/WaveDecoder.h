#pragma once

#include "Sound/SoundDecoder.h"

#include <cstdint>

// RIFF WAVE files with PCM data, read through the archive file system.
class WaveDecoder : public SoundDecoder {
public:
    // The format record as stored in the file (18 bytes).
    struct Format {
        uint16_t formatTag = 0;
        uint16_t channels = 0;
        uint32_t samplesPerSec = 0;
        uint32_t avgBytesPerSec = 0;
        uint16_t blockAlign = 0;
        uint16_t bitsPerSample = 0;
        uint16_t extraSize = 0;
    };
    struct Chunk {
        uint32_t id = 0;
        uint32_t size = 0;
        uint32_t formType = 0;
        uint32_t dataOffset = 0;
        uint32_t flags = 0;
    };

    WaveDecoder() = default;
    ~WaveDecoder() override;
    WaveDecoder(const WaveDecoder&) = delete;
    WaveDecoder& operator=(const WaveDecoder&) = delete;

    bool Open(const char* fileName) override;
    void Close() override;
    uint32_t GetLength() override;
    uint32_t GetRate() override;
    uint32_t GetChannels() override;
    uint32_t GetBits() override;
    int32_t Read(void* buffer, uint32_t bytes) override;
    uint32_t Tell() override;
    bool Seek(uint32_t frame) override;
    bool GetTitle(std::string& title) override;
    bool IsOpen() override;

    const Format& GetFormat() const { return format; }
    // Whether the data chunk claimed more bytes than the file holds (it is read as cut), and
    // what it claimed.
    bool IsTruncated() const { return claimedDataBytes > chunk.size; }
    uint32_t ClaimedDataBytes() const { return claimedDataBytes; }

private:
    bool ParseHeader();
    // Scans the chunks from the file's position up to `end` for `id`; on success the file is
    // at the chunk's data.
    bool FindChunk(uint32_t id, uint64_t end, Chunk& chunk);

    PackFile* file = nullptr;
    uint64_t fileSize = 0;
    Format format;
    Chunk riff;
    Chunk chunk;
    uint32_t claimedDataBytes = 0;
    uint32_t dataPos = 0;
};
