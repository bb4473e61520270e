// qfdata sound FILE: decodes a WAV or Ogg Vorbis file from disk through the game's decoders and
// prints its layout and peak level, one fact per line.
#include "Commands.h"

#include "Data/PackFileSystem.h"
#include "Sound/OggDecoder.h"
#include "Sound/SoundDecoder.h"
#include "Sound/WaveDecoder.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// SetFileOpener takes a plain function that is handed only a name, so the context reaches
// OpenFromDisk through this pointer. QfdataSound sets it before installing the opener and clears
// it after removing it.
PackFileSystem* gSoundContext = nullptr;

PackFile* OpenFromDisk(const char* name) {
    return pack_open(gSoundContext, name, nullptr, 0);
}

// What Measure found: frames counts one sample per channel as one frame, and peak is the largest
// magnitude as a fraction of full scale, 0 to 1.
struct Decoded {
    uint64_t frames = 0;
    double peak = 0.0;
};

// Reads the decoder to its end; false on a decoding error or a sample size it cannot measure.
bool Measure(SoundDecoder& decoder, Decoded& out) {
    const uint32_t bits = decoder.GetBits();
    const uint32_t channels = decoder.GetChannels();
    const uint32_t sampleBytes = bits / 8;
    // Rejects a zero frame size before it is used as a divisor below, and sample widths that are
    // not one to four whole bytes.
    if (bits == 0 || bits % 8 != 0 || bits > 32 || channels == 0) {
        return false;
    }
    const uint32_t frameBytes = sampleBytes * channels;
    // The magnitude of the most negative sample, 32768 for 16 bits, so that sample gives a peak of
    // exactly 1.
    const double full = std::ldexp(1.0, static_cast<int>(bits) - 1);
    // A whole number of frames: 24-bit stereo has 6-byte frames, so the block is 65532 bytes
    // instead of 65536.
    std::vector<uint8_t> block(65536 - 65536 % frameBytes);
    uint64_t bytes = 0;
    int64_t peak = 0;
    for (;;) {
        const int32_t got = decoder.Read(block.data(), static_cast<uint32_t>(block.size()));
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        bytes += static_cast<uint32_t>(got);
        for (int32_t i = 0; i + static_cast<int32_t>(sampleBytes) <= got;
             i += static_cast<int32_t>(sampleBytes)) {
            int64_t value;
            if (bits == 8) {
                // 8-bit samples are unsigned with silence at 128, so byte 0 becomes -128 and byte
                // 255 becomes 127.
                value = static_cast<int64_t>(block[static_cast<size_t>(i)]) - 128;
            } else {
                uint64_t raw = 0;
                for (uint32_t b = 0; b < sampleBytes; ++b) {
                    raw |= static_cast<uint64_t>(block[static_cast<size_t>(i) + b]) << (8 * b);
                }
                // Flipping the sign bit and subtracting it again extends the sign from any width:
                // 16-bit 0xFFFF becomes 0x7FFF, and 32767 - 32768 = -1.
                const uint64_t sign = uint64_t{1} << (bits - 1);
                value = static_cast<int64_t>(raw ^ sign) - static_cast<int64_t>(sign);
            }
            peak = std::max(peak, value < 0 ? -value : value);
        }
    }
    out.frames = bytes / frameBytes;
    out.peak = std::min(1.0, static_cast<double>(peak) / full);
    return true;
}

} // namespace

// Returns 2 for wrong usage, 1 for a failure and 0 once the facts are printed. Nothing goes to
// standard output unless the whole file decoded, because printing waits for Measure and the
// truncation check.
int QfdataSound(int argc, char** argv) {
    if (argc != 1) {
        std::fprintf(stderr, "qfdata sound: expected one FILE (usage: qfdata sound FILE)\n");
        return 2;
    }
    const char* path = argv[0];
    gSoundContext = pack_create_context();
    if (gSoundContext == nullptr) {
        std::fprintf(stderr, "qfdata sound: out of memory\n");
        return 1;
    }
    SoundDecoder::SetFileOpener(OpenFromDisk);

    int status = 1;
    const char* formatName = nullptr;
    // Stays 0 unless a WAV reports truncation, so the later comparison with the decoded frames
    // cannot fire for other files.
    uint64_t claimedFrames = 0;
    std::unique_ptr<SoundDecoder> decoder = std::make_unique<WaveDecoder>();
    if (decoder->Open(path)) {
        formatName = "wav";
        const auto& wave = static_cast<const WaveDecoder&>(*decoder);
        if (wave.IsTruncated() && wave.GetFormat().blockAlign != 0) {
            claimedFrames = wave.ClaimedDataBytes() / wave.GetFormat().blockAlign;
        }
    } else {
        // A fresh decoder replaces the one that refused the file. If this one refuses too,
        // formatName stays null and marks the failure.
        decoder = std::make_unique<OggDecoder>();
        if (decoder->Open(path)) {
            formatName = "ogg";
        }
    }
    Decoded decoded;
    if (formatName == nullptr) {
        std::fprintf(stderr, "qfdata sound: cannot decode '%s': not a readable PCM WAV or Ogg Vorbis file\n",
                     path);
    } else if (!Measure(*decoder, decoded)) {
        std::fprintf(stderr, "qfdata sound: decoding '%s' failed\n", path);
    } else if (claimedFrames > decoded.frames) {
        // The data chunk claims more than the file holds: the file was cut.
        std::fprintf(stderr, "qfdata sound: '%s' is truncated: %llu of %llu frames present\n", path,
                     static_cast<unsigned long long>(decoded.frames), static_cast<unsigned long long>(claimedFrames));
    } else {
        std::printf("format %s\n", formatName);
        std::printf("channels %u\n", decoder->GetChannels());
        std::printf("rate %u\n", decoder->GetRate());
        std::printf("bits %u\n", decoder->GetBits());
        std::printf("frames %llu\n", static_cast<unsigned long long>(decoded.frames));
        std::printf("peak %.6f\n", decoded.peak);
        status = 0;
    }
    // The decoder may still hold a file opened through the context, so it goes before the context
    // does.
    decoder.reset();
    SoundDecoder::SetFileOpener(nullptr);
    pack_destroy_context(gSoundContext);
    gSoundContext = nullptr;
    return status;
}
