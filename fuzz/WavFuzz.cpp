// Arbitrary bytes as a WAV file read through the archive file system: open, read to the end,
// seek around and read again.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Data/PackFileSystem.h"
#include "Sound/SoundDecoder.h"
#include "Sound/WaveDecoder.h"

namespace {

// The directory is made once per process and every input overwrites the same file in it. mkdtemp
// writes the final name into its argument, so the pattern has to be a writable array, not a
// pointer to a literal.
const std::string& WavPath() {
    static const std::string path = [] {
        char pattern[] = "/tmp/qf-wavfuzz-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (dir == nullptr) {
            std::abort();
        }
        return std::string(dir) + "/f.wav";
    }();
    return path;
}

PackFileSystem* Context() {
    static PackFileSystem* context = pack_create_context();
    return context;
}

// Fits pack_open to the one-argument opener the decoder is given, with the shared context filled
// in.
PackFile* OpenPlain(const char* name) {
    return pack_open(Context(), name, nullptr, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(WavPath().c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    // Closing flushes the data, so the decoder, which opens the file by path, sees all of it.
    std::fclose(file);

    SoundDecoder::SetFileOpener(OpenPlain);
    WaveDecoder decoder;
    if (decoder.Open(WavPath().c_str())) {
        std::vector<uint8_t> buffer(4096);
        const uint32_t length = decoder.GetLength();
        // Ends only when Read returns 0, so a decoder that kept reporting data would show up as a
        // hang.
        while (decoder.Read(buffer.data(), static_cast<uint32_t>(buffer.size())) > 0) {
        }
        // Seeks back from the end to the middle, then reads 7 bytes, a count that is no multiple
        // of a 2 or 4 byte sample.
        decoder.Seek(length / 2);
        decoder.Read(buffer.data(), 7);
        // The largest 32-bit position, followed by a read to exercise whatever place the seek
        // left.
        decoder.Seek(0xFFFFFFFFu);
        decoder.Read(buffer.data(), 16);
        decoder.Tell();
        decoder.Close();
    }
    return 0;
}
