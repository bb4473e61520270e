#pragma once

#include "Sound/SoundDecoder.h"

#include <vorbis/vorbisfile.h>

#include <cstdint>

// Ogg Vorbis files through libvorbisfile over the archive file system; delivers 16-bit signed
// little-endian samples.
class OggDecoder : public SoundDecoder {
public:
    OggDecoder();
    ~OggDecoder() override;
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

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

private:
    static constexpr uint32_t kStagingBytes = 4096;

    OggVorbis_File vorbis;
    vorbis_info info;
    PackFile* file = nullptr;
    bool open = false;
    bool cached = false;
    uint8_t staging[kStagingBytes];
    uint32_t stagingBytes = 0;
};
