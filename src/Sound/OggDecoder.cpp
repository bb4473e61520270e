#include "Sound/OggDecoder.h"

#include "Data/PackFileSystem.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"

#include <cstring>

namespace {

size_t ReadCallback(void* buffer, size_t size, size_t count, void* source) {
    const int64_t got = pack_read(buffer, size, count, static_cast<PackFile*>(source));
    return got < 0 ? 0 : static_cast<size_t>(got);
}

int SeekCallback(void* source, ogg_int64_t offset, int whence) {
    // The archive's "from the end" counts backwards (size minus offset), the stdio one forwards.
    if (whence == SEEK_END) {
        return pack_seek(static_cast<PackFile*>(source), -offset, 2);
    }
    return pack_seek(static_cast<PackFile*>(source), offset, whence == SEEK_CUR ? 1 : 0);
}

int CloseCallback(void* source) {
    pack_close(static_cast<PackFile*>(source));
    return 0;
}

long TellCallback(void* source) {
    return static_cast<long>(pack_tell(static_cast<PackFile*>(source)));
}

} // namespace

OggDecoder::OggDecoder() {
    std::memset(&vorbis, 0, sizeof vorbis);
    std::memset(&info, 0, sizeof info);
}

OggDecoder::~OggDecoder() {
    Close();
}

bool OggDecoder::Open(const char* fileName) {
    Close();
    if (fileName == nullptr || fileName[0] == '\0') {
        return false;
    }
    file = OpenFile(fileName);
    if (file == nullptr) {
        return false;
    }
    const ov_callbacks callbacks{ReadCallback, SeekCallback, CloseCallback, TellCallback};
    if (ov_open_callbacks(file, &vorbis, nullptr, 0, callbacks) != 0) {
        // On failure libvorbisfile leaves the source to the caller.
        pack_close(file);
        file = nullptr;
        std::memset(&vorbis, 0, sizeof vorbis);
        return false;
    }
    open = true;
    const vorbis_info* current = ov_info(&vorbis, -1);
    if (current == nullptr) {
        Close();
        return false;
    }
    info = *current;
    return true;
}

void OggDecoder::Close() {
    if (open) {
        ov_clear(&vorbis); // closes the file through the close callback
    }
    std::memset(&vorbis, 0, sizeof vorbis);
    std::memset(&info, 0, sizeof info);
    file = nullptr;
    open = false;
    cached = false;
    stagingBytes = 0;
}

uint32_t OggDecoder::GetLength() {
    if (!open) {
        return 0;
    }
    const ogg_int64_t total = ov_pcm_total(&vorbis, -1);
    if (total < 0) {
        return 0;
    }
    return total > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
}

uint32_t OggDecoder::GetRate() {
    return open ? static_cast<uint32_t>(info.rate) : 0;
}

uint32_t OggDecoder::GetChannels() {
    return open ? static_cast<uint32_t>(info.channels) : 0;
}

uint32_t OggDecoder::GetBits() {
    return open ? 16 : 0;
}

int32_t OggDecoder::Read(void* buffer, uint32_t bytes) {
    if (!open || buffer == nullptr) {
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t total = 0;
    if (bytes > 0x7FFFFFFFu) {
        bytes = 0x7FFFFFFFu;
    }
    while (total < bytes) {
        if (stagingBytes == 0) {
            int section = 0;
            const long got = ov_read(&vorbis, reinterpret_cast<char*>(staging),
                                     static_cast<int>(kStagingBytes), 0, 2, 1, &section);
            if (got < 0) {
                return -1;
            }
            if (got == 0) {
                break;
            }
            stagingBytes = static_cast<uint32_t>(got);
        }
        const uint32_t wanted = bytes - total;
        if (stagingBytes >= wanted) {
            std::memcpy(out + total, staging, wanted);
            std::memmove(staging, staging + wanted, stagingBytes - wanted);
            stagingBytes -= wanted;
            total += wanted;
            break;
        }
        std::memcpy(out + total, staging, stagingBytes);
        total += stagingBytes;
        stagingBytes = 0;
    }
    return static_cast<int32_t>(total);
}

uint32_t OggDecoder::Tell() {
    if (!open) {
        return 0;
    }
    const ogg_int64_t at = ov_pcm_tell(&vorbis);
    return at < 0 ? 0 : static_cast<uint32_t>(at);
}

bool OggDecoder::Seek(uint32_t frame) {
    if (!open) {
        return false;
    }
    if (!cached) {
        // Seeking bisects with backward moves; an enciphered member re-reads from its start
        // for each of them, which can miss a streaming refill. A deciphered copy in memory makes
        // every later seek cheap.
        pack_cache(file);
        cached = true;
    }
    if (ov_pcm_seek(&vorbis, frame) != 0) {
        return false;
    }
    stagingBytes = 0;
    return true;
}

bool OggDecoder::GetTitle(std::string& title) {
    if (!open) {
        return false;
    }
    const vorbis_comment* comment = ov_comment(&vorbis, -1);
    if (comment == nullptr) {
        return false;
    }
    const char* key = Txt(txt::SoundOggTitleKey);
    const size_t keyLength = std::strlen(key);
    for (int i = 0; i < comment->comments; ++i) {
        const char* text = comment->user_comments[i];
        const int length = comment->comment_lengths != nullptr ? comment->comment_lengths[i] : 0;
        if (text != nullptr && length > static_cast<int>(keyLength) &&
            std::strncmp(text, key, keyLength) == 0) {
            title.assign(text + keyLength, static_cast<size_t>(length) - keyLength);
            return true;
        }
    }
    return false;
}

bool OggDecoder::IsOpen() {
    return open;
}
