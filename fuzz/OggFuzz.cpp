// Arbitrary bytes as an Ogg Vorbis file read through the archive file system: open, read the
// title, decode to the end, seek around and decode again.

#include <cstdint>
#include <string>
#include <vector>

#include "Data/PackFileSystem.h"
#include "FuzzScratchFile.h"
#include "Sound/OggDecoder.h"
#include "Sound/SoundDecoder.h"

namespace {

// Enough to pass several Vorbis pages without letting one input run for long.
constexpr uint32_t kMaxDecodedBytes = 1u << 21;

PackFileSystem* Context() {
    static PackFileSystem* context = pack_create_context();
    return context;
}

PackFile* OpenPlain(const char* name) {
    return pack_open(Context(), name, nullptr, 0);
}

void ReadSome(OggDecoder& decoder, std::vector<uint8_t>& buffer, uint32_t limit) {
    uint32_t total = 0;
    while (total < limit) {
        const int32_t got = decoder.Read(buffer.data(), static_cast<uint32_t>(buffer.size()));
        if (got <= 0) {
            break;
        }
        total += static_cast<uint32_t>(got);
    }
}

} // namespace

// libvorbisfile 1.3.7 drops its list of stream serial numbers when a file's headers are bad
// (8 bytes per refused open, allocated inside the library under ov_open_callbacks); the leak is
// the library's. Missing ov_clear calls on files that do open are still caught by the decoder
// tests under the leak checker. The library has no frame pointers: only the slow unwinder sees
// its frames, so the suppression can match them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbisfile.so.3\n";
}

extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz::WriteScratch(data, size)) {
        return 0;
    }
    SoundDecoder::SetFileOpener(OpenPlain);
    OggDecoder decoder;
    if (decoder.Open(fuzz::ScratchPath().c_str())) {
        std::string title;
        decoder.GetTitle(title);
        // Odd sizes so that reads end inside the decoder's staging block.
        std::vector<uint8_t> buffer(10007);
        const uint32_t length = decoder.GetLength();
        ReadSome(decoder, buffer, kMaxDecodedBytes);
        decoder.Tell();
        decoder.Seek(length / 2);
        ReadSome(decoder, buffer, 3 * static_cast<uint32_t>(buffer.size()));
        decoder.Seek(0xFFFFFFFFu);
        decoder.Read(buffer.data(), 7);
        decoder.Seek(0);
        decoder.Read(buffer.data(), 4096);
        decoder.Close();
    }
    SoundDecoder::SetFileOpener(nullptr);
    return 0;
}
