/*
 * Decodes Ogg Vorbis from an archive file into 16-bit PCM. The library pulls compressed bytes
 * through the callbacks, Refill puts one decoded block in the staging buffer, and Read and Skip
 * both drain it from the front. Both also advance deliveredBytes, the position from which Tell
 * reports and Seek chooses its route. OpenStream serves the first open and later restarts alike,
 * with frameBytes telling them apart. Seek can only move forward by decoding, so going back means
 * resuming at a scanned page or restarting.
 */
#include "Sound/OggDecoder.h"

#include "Data/PackFileSystem.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"

#include <algorithm>
#include <cstring>

namespace {

size_t ReadCallback(void* buffer, size_t size, size_t count, void* source) {
    const int64_t got = pack_read(buffer, size, count, static_cast<PackFile*>(source));
    // The library expects an unsigned count, so a negative result must become 0; cast directly it
    // would look like a huge read.
    return got < 0 ? 0 : static_cast<size_t>(got);
}

int SeekCallback(void* source, ogg_int64_t offset, int whence) {
    // The archive's "from the end" counts backwards (size minus offset), the stdio one forwards.
    if (whence == SEEK_END) {
        // An offset of -100 from the end, in stdio terms, reaches the archive as 100.
        return pack_seek(static_cast<PackFile*>(source), -offset, 2);
    }
    return pack_seek(static_cast<PackFile*>(source), offset, whence == SEEK_CUR ? 1 : 0);
}

// The decoder closes the file itself: a restart clears the library's stream but keeps the file.
int CloseCallback(void*) {
    return 0;
}

long TellCallback(void* source) {
    return static_cast<long>(pack_tell(static_cast<PackFile*>(source)));
}

} // namespace

OggDecoder::OggDecoder() {
    // The library's structs are plain C data without initial values, so they are zeroed here
    // before anything inspects them.
    std::memset(&vorbis, 0, sizeof vorbis);
    std::memset(&info, 0, sizeof info);
}

OggDecoder::~OggDecoder() {
    Close();
}

// OpenWith closes any earlier file and sets `file` before it runs the lambda, which OpenStream
// depends on. If the lambda returns false, OpenWith closes everything again.
bool OggDecoder::Open(const char* fileName) {
    return OpenWith(fileName, file, [this] {
        if (!OpenStream())
            return false;
        const ogg_int64_t total = ov_pcm_total(&vorbis, -1);
        // The library reports a negative total when it cannot tell the length, as with an
        // unseekable stream. Length is then 0, and Seek accepts frame 0 only. Totals beyond 32
        // bits are capped.
        length = total < 0 ? 0 : total > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
        return true;
    });
}

// After a false result `open` may still be true, because the format checks come after the library
// has opened the stream. The caller must then call Close, which releases the library's state.
bool OggDecoder::OpenStream() {
    if (open) {
        // Must come before the memset below, which would otherwise wipe the pointers to the
        // library's allocations and leak them.
        ov_clear(&vorbis);
        open = false;
    }
    std::memset(&vorbis, 0, sizeof vorbis);
    stagingBytes = 0;
    deliveredBytes = 0;
    pack_rewind(file);
    const ov_callbacks callbacks{ReadCallback, SeekCallback, CloseCallback, TellCallback};
    if (ov_open_callbacks(file, &vorbis, nullptr, 0, callbacks) != 0) {
        std::memset(&vorbis, 0, sizeof vorbis);
        return false;
    }
    open = true;
    const vorbis_info* current = ov_info(&vorbis, -1);
    if (current == nullptr || current->channels <= 0) {
        return false;
    }
    // A restart must find the stream it left.
    if (frameBytes != 0 && (current->channels != info.channels || current->rate != info.rate)) {
        return false;
    }
    info = *current;
    // Two bytes per sample for each channel: a stereo frame takes 4 bytes.
    frameBytes = 2 * static_cast<uint32_t>(info.channels);
    return true;
}

// Can be called repeatedly or on a decoder that was not opened, since each release is guarded. The
// per-file state goes too: a stale frameBytes would hold the next file to this one's format, and
// stale pages would point into the wrong file.
void OggDecoder::Close() {
    if (open) {
        ov_clear(&vorbis);
    }
    if (file != nullptr) {
        pack_close(file);
    }
    std::memset(&vorbis, 0, sizeof vorbis);
    std::memset(&info, 0, sizeof info);
    file = nullptr;
    open = false;
    cached = false;
    scanned = false;
    pages.clear();
    stagingBytes = 0;
    length = 0;
    frameBytes = 0;
    deliveredBytes = 0;
}

uint32_t OggDecoder::GetLength() {
    return open ? length : 0;
}

uint32_t OggDecoder::GetRate() {
    return open ? static_cast<uint32_t>(info.rate) : 0;
}

uint32_t OggDecoder::GetChannels() {
    return open ? static_cast<uint32_t>(info.channels) : 0;
}

uint32_t OggDecoder::GetBits() {
    // Matches the word size of 2 bytes that Refill requests from the library.
    return open ? 16 : 0;
}

// Writes from the start of staging, so it may only be called when stagingBytes is 0. One call can
// return much less than the block size, which is why the callers loop.
long OggDecoder::Refill() {
    int section = 0;
    const long got =
        ov_read(&vorbis, reinterpret_cast<char*>(staging), static_cast<int>(kStagingBytes), 0, 2, 1, &section);
    if (got > 0) {
        stagingBytes = static_cast<uint32_t>(got);
    }
    return got;
}

int32_t OggDecoder::Read(void* buffer, uint32_t bytes) {
    if (!open || buffer == nullptr) {
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t total = 0;
    // The count is returned as int32_t with -1 reserved for errors, so a request is capped at the
    // largest positive value.
    if (bytes > 0x7FFFFFFFu) {
        bytes = 0x7FFFFFFFu;
    }
    while (total < bytes) {
        if (stagingBytes == 0) {
            const long got = Refill();
            if (got < 0) {
                return -1;
            }
            if (got == 0) {
                break;
            }
        }
        // With 4096 bytes staged and 1000 wanted, 1000 are copied and the other 3096 move to the
        // front for the next call. The ranges can overlap, hence memmove.
        const uint32_t taken = std::min(stagingBytes, bytes - total);
        std::memcpy(out + total, staging, taken);
        std::memmove(staging, staging + taken, stagingBytes - taken);
        stagingBytes -= taken;
        total += taken;
    }
    deliveredBytes += total;
    return static_cast<int32_t>(total);
}

bool OggDecoder::Skip(uint64_t bytes) {
    while (bytes > 0) {
        if (stagingBytes == 0 && Refill() <= 0) {
            return false;
        }
        const uint32_t taken = static_cast<uint32_t>(std::min<uint64_t>(stagingBytes, bytes));
        std::memmove(staging, staging + taken, stagingBytes - taken);
        stagingBytes -= taken;
        bytes -= taken;
        // Updated in each round, so the position stays right even if a later Refill fails.
        deliveredBytes += taken;
    }
    return true;
}

uint32_t OggDecoder::Tell() {
    if (!open || frameBytes == 0) {
        return 0;
    }
    // Counts whole frames: 10 bytes delivered in stereo give 10 / 4 = 2.
    return static_cast<uint32_t>(std::min<uint64_t>(deliveredBytes / frameBytes, 0xFFFFFFFFu));
}

void OggDecoder::ScanPages() {
    // Set before the checks so that an unsuitable stream is not examined again at each seek. Its
    // page list stays empty, and ResumePageBefore then answers -1.
    scanned = true;
    pages.clear();
    // Chained or unseekable streams have no single page map; they restart from the start.
    if (!vorbis.seekable || vorbis.links != 1 || vorbis.dataoffsets == nullptr || vorbis.serialnos == nullptr)
        return;
    // The library reads on from where it left the file: the scan puts it back.
    const int64_t resumeAt = pack_tell(file);
    int64_t offset = vorbis.dataoffsets[0];
    if (pack_seek(file, offset, 0) >= 0) {
        ogg_sync_state sync;
        ogg_sync_init(&sync);
        for (;;) {
            ogg_page page;
            // A positive result is the length of a complete page, a negative one the number of
            // bytes skipped to find a page start, and 0 a request for more data. `offset` follows
            // along as the file position of the next unparsed byte.
            const long n = ogg_sync_pageseek(&sync, &page);
            if (n > 0) {
                // The page is recorded before `offset` moves past it, so the entry holds the
                // page's start. Pages with another serial number belong to a different logical
                // stream.
                if (ogg_page_serialno(&page) == vorbis.serialnos[0])
                    pages.push_back({offset, ogg_page_granulepos(&page)});
                offset += n;
            } else if (n < 0) {
                // n is negative here: -37 moves the offset forward by 37.
                offset -= n;
            } else {
                constexpr long kChunk = 65536;
                char* into = ogg_sync_buffer(&sync, kChunk);
                const int64_t got = into != nullptr ? pack_read(into, 1, kChunk, file) : -1;
                // The end of the file and a read error both end the scan; pages found so far are
                // kept.
                if (got <= 0)
                    break;
                ogg_sync_wrote(&sync, static_cast<long>(got));
            }
        }
        ogg_sync_clear(&sync);
    }
    pack_seek(file, resumeAt, 0);
}

int OggDecoder::ResumePageBefore(uint64_t frame) const {
    const vorbis_info* current = ov_info(const_cast<OggVorbis_File*>(&vorbis), -1);
    if (current == nullptr || vorbis.pcmlengths == nullptr)
        return -1;
    // A resumed decode gives nothing for its first packet, which may end a long block past the
    // page before it; the first pages and the last two (whose granules the library will not
    // trust after a jump) are left to the restart from the start.
    const int64_t reach = 2 * static_cast<int64_t>(vorbis_info_blocksize(const_cast<vorbis_info*>(current), 1));
    const int64_t start = vorbis.pcmlengths[0];
    // Goes from the back, so the first match is the nearest page. The granule of page k - 1 marks
    // where page k takes over. With long blocks of 2048, reach is 4096; a preceding granule of
    // 10000 and a start of 0 then suit frames from 14096 on. Granule -1 means no packet ends on
    // that page, so it gives no position.
    for (int k = static_cast<int>(pages.size()) - 3; k >= 2; --k) {
        const int64_t before = pages[static_cast<std::size_t>(k) - 1].granule;
        if (before >= 0 && before - start >= reach && before - start + reach <= static_cast<int64_t>(frame))
            return k;
    }
    return -1;
}

// A failed restart closes the decoder, while a failed Skip leaves it open where decoding stopped.
// Seeking to `length` itself is allowed and consumes the whole stream.
bool OggDecoder::Seek(uint32_t frame) {
    if (!open || frame > length) {
        return false;
    }
    if (!cached) {
        // A backward seek re-reads the member; an enciphered member would be deciphered again
        // each time. A deciphered copy in memory makes that cheap.
        pack_cache(file);
        cached = true;
    }
    if (!scanned)
        ScanPages();
    // Widened first, because 2^30 stereo frames of 4 bytes already exceed 32 bits.
    const uint64_t target = uint64_t{frame} * frameBytes;
    const int page = ResumePageBefore(frame);
    // Resuming at a page pays off when it lies past where the decoder already is.
    const bool ahead = target >= deliveredBytes;
    // With the decoder at frame 50000, a page whose predecessor ends at 90000 saves work, but one
    // at 40000 would decode the same audio twice. When the target lies behind, a usable page is
    // taken regardless.
    if (page >= 0 && (!ahead || pages[static_cast<std::size_t>(page) - 1].granule - vorbis.pcmlengths[0] >
                                    static_cast<int64_t>(deliveredBytes / frameBytes))) {
        if (ov_raw_seek(&vorbis, pages[static_cast<std::size_t>(page)].offset) == 0) {
            const ogg_int64_t at = ov_pcm_tell(&vorbis);
            // Skip cannot go back, and a landing point past the frame would make the unsigned
            // subtraction below wrap around.
            if (at >= 0 && static_cast<uint64_t>(at) <= frame) {
                // The staged samples belong to the old position and must not be delivered after
                // the jump.
                stagingBytes = 0;
                deliveredBytes = static_cast<uint64_t>(at) * frameBytes;
                return Skip(target - deliveredBytes);
            }
        }
        // The library could not resume there: start over.
        if (!OpenStream()) {
            Close();
            return false;
        }
    } else if (!ahead && !OpenStream()) {
        Close();
        return false;
    }
    return Skip(target - deliveredBytes);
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
        // The length must exceed the prefix, so a tag with an empty value is passed over. The
        // comparison is case-sensitive, the first match wins, and `title` is untouched when none
        // is found.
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
