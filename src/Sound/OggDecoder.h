#pragma once

#include "Sound/SoundDecoder.h"

#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <vector>

// Ogg Vorbis files through libvorbisfile over the archive file system; delivers 16-bit signed
// little-endian samples. A seek decodes forward to its frame from the nearest earlier point the
// decoder can resume from: where it is, the stream's start, or a page of the stream found by our
// own scan of the member (the library resumes there as it does at the start when it opens). The
// library's search by sample position is not used: it can crash on damaged streams (libogg 1.3.5,
// libvorbisfile 1.3.7).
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

    // Opens the library's stream over `file` from its first byte.
    bool OpenStream();
    // Decodes `bytes` bytes and drops them; false when the stream ends or fails first.
    bool Skip(uint64_t bytes);
    // Fills an empty staging block; the library's result (0 at the end, negative on an error).
    long Refill();
    // Lists the pages of a single-stream member once: where each starts and the granule position
    // it ends at.
    void ScanPages();
    // The last page to resume at so that decoding reaches `frame` from before it; -1 for none.
    int ResumePageBefore(uint64_t frame) const;

    struct Page {
        int64_t offset = 0;
        int64_t granule = -1;
    };

    OggVorbis_File vorbis;
    vorbis_info info;
    PackFile* file = nullptr;
    bool open = false;
    bool cached = false;
    uint8_t staging[kStagingBytes];
    uint32_t stagingBytes = 0;
    uint32_t length = 0;     // frames
    uint32_t frameBytes = 0;
    uint64_t deliveredBytes = 0; // since the stream's start
    bool scanned = false;
    std::vector<Page> pages;
};
