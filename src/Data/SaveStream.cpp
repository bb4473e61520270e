/*
 * Supplies the steps for keyed files: deriving a key, hiding a tag or signature, running the
 * cipher and packing with zlib. Deflate and Inflate each open a z_stream and let Pump do the
 * looping and buffer growth, then close the stream and empty the output on failure. Errors come
 * back as a ZResult, where an earlier failure wins over one from closing.
 */
#include "Data/SaveStream.h"

#include "Data/StreamCipher.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>
#include <zlib.h>

namespace save_stream {

namespace {

constexpr std::size_t kFirstBuffer = 8192;

// The next buffer size: doubled, but never past `limit`.
std::size_t Grown(std::size_t current, std::size_t limit) {
    // Comparing with half the limit keeps the doubling from overflowing.
    return current > limit / 2 ? limit : std::max(current * 2, kFirstBuffer);
}

uInt Chunk(std::size_t size) {
    // zlib counts in uInt, so a longer buffer goes through in several calls.
    return static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
}

// Runs deflate (to the end of the input) or inflate (to the end of the stream) into `out`, which
// starts at `first` bytes and doubles when full; more than `maxOut` bytes of output is TooLarge.
ZResult Pump(z_stream& zs, bool compress, const std::uint8_t* in, std::size_t size, std::vector<std::uint8_t>& out,
             std::size_t first, std::size_t maxOut) {
    // One byte of room past the limit tells a stream that would exceed it.
    const std::size_t limit = maxOut == SIZE_MAX ? maxOut : maxOut + 1;
    std::size_t consumed = 0;
    std::size_t total = 0;
    try {
        out.resize(std::min(limit, first));
        for (;;) {
            // Set afresh on each pass, since a resize may have moved the output buffer.
            zs.next_in = const_cast<Bytef*>(in + consumed);
            zs.avail_in = Chunk(size - consumed);
            zs.next_out = out.data() + total;
            zs.avail_out = Chunk(out.size() - total);
            const uInt availIn = zs.avail_in;
            const uInt availOut = zs.avail_out;
            // Z_FINISH may only come with the last input; empty input counts as last at once and
            // still gives a valid stream.
            const bool lastChunk = size - consumed == availIn;
            const int ret = compress ? deflate(&zs, lastChunk ? Z_FINISH : Z_NO_FLUSH) : inflate(&zs, Z_NO_FLUSH);
            consumed += availIn - zs.avail_in;
            total += availOut - zs.avail_out;
            // With maxOut 100 the buffer may reach 101 bytes: a 100-byte result passes, and a
            // 101st byte fails even if the stream ends there.
            if (total > maxOut) {
                return ZResult::TooLarge;
            }
            if (ret == Z_STREAM_END) {
                out.resize(total);
                return ZResult::Ok;
            }
            if (ret == Z_MEM_ERROR) {
                return ZResult::NoMemory;
            }
            // Deflating, Z_BUF_ERROR only asks for room; inflating, it means the input ended
            // before the stream did.
            if (ret != Z_OK && !(compress && ret == Z_BUF_ERROR)) {
                return ZResult::Failed;
            }
            if (total == out.size()) {
                out.resize(Grown(out.size(), limit));
            }
        }
    } catch (const std::bad_alloc&) {
        // Caught here so that the caller still gets to close its z_stream.
        return ZResult::NoMemory;
    }
}

} // namespace

void BuildKey(const std::uint8_t stored[kKeySize], std::uint8_t start, std::uint32_t word, int offset,
              std::uint8_t key[kKeySize]) {
    std::uint8_t previous = start;
    for (std::size_t i = 0; i < kKeySize; ++i) {
        // The chain runs through derived bytes, not stored ones: start 5 and stored 7 give 2, and
        // the next stored byte is then XORed with 2 + 29 = 31.
        key[i] = static_cast<std::uint8_t>(stored[i] ^ (previous + i * 29u));
        previous = key[i];
    }
    // The sign is tested first because -1 as std::size_t plus 4 wraps to 3 and would pass. Offsets
    // outside 0..28 leave the key without the word.
    if (offset >= 0 && static_cast<std::size_t>(offset) + 4 <= kKeySize) {
        for (int i = 0; i < 4; ++i) {
            key[offset + i] = static_cast<std::uint8_t>(word >> (8 * i));
        }
    }
}

std::uint32_t MakeTaggedWord(std::uint32_t tag, int shift) {
    // Separate statements fix the order of the two draws.
    const std::uint32_t high = static_cast<std::uint32_t>(std::rand());
    const std::uint32_t low = static_cast<std::uint32_t>(std::rand());
    // The random bits are shifted up by one, so clearing the bit below each tag bit frees it.
    const std::uint32_t tagBits = 0x01010101u << shift;
    std::uint32_t word = (((high << 16) | low) & ~(tagBits >> 1)) << 1;
    for (int i = 0; i < 4; ++i) {
        // Tag 5 with shift 2 sets bits 2 and 18 and leaves bits 10 and 26 clear.
        word |= ((tag >> i) & 1u) << (shift + 8 * i);
    }
    return word;
}

std::uint32_t TagOfWord(std::uint32_t word, int shift) {
    std::uint32_t tag = 0;
    for (int i = 0; i < 4; ++i) {
        // Undoes MakeTaggedWord only when given the same shift.
        tag |= ((word >> (shift + 8 * i)) & 1u) << i;
    }
    return tag;
}

std::uint8_t SignaturePlainByte(const char* text, std::size_t textLength, std::size_t index) {
    if (index < textLength) {
        return static_cast<std::uint8_t>(text[index]);
    }
    // Filler depends on the index alone, so it can be recomputed: index 10 gives 381, stored as
    // 125.
    return static_cast<std::uint8_t>(index * 37u + 11u);
}

std::uint8_t SignatureMask(std::size_t index, std::uint8_t previousPlain) {
    return static_cast<std::uint8_t>(previousPlain * 7u + index * 13u + 0x5Au);
}

void EncodeSignature(const char* text, std::size_t textLength, std::uint8_t start, std::uint8_t* out,
                     std::size_t size) {
    std::uint8_t previous = start;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t plain = SignaturePlainByte(text, textLength, i);
        out[i] = static_cast<std::uint8_t>(plain + SignatureMask(i, previous));
        // The mask follows the plain byte, not the stored one, so decoding must go in order from
        // the same start. With start 0, a first 'A' (65) is stored as 65 + 90 = 155.
        previous = plain;
    }
}

void Wipe(void* data, std::size_t size) {
    // Writes through volatile must be carried out even if the memory is never read again.
    volatile std::uint8_t* b = static_cast<volatile std::uint8_t*>(data);
    while (size--) {
        *b++ = 0;
    }
}

void ApplyCipher(std::uint8_t* data, std::size_t size, const std::uint8_t key[kKeySize], bool encipher) {
    StreamCipher cipher;
    cipher.SetSaveKey(key, kKeySize);
    if (encipher) {
        // Must follow SetSaveKey, which builds the tables and resets the direction that this
        // flips.
        cipher.Reverse();
    }
    cipher.ApplySave(data, size);
    cipher.Clear();
}

ZResult Deflate(const std::uint8_t* in, std::size_t size, std::vector<std::uint8_t>& out) {
    // The input must not lie inside `out`, which is cleared and resized before it is read.
    out.clear();
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) {
        return ZResult::InitFailed;
    }
    // Room for the whole stream at once where the input fits one zlib call.
    const std::size_t first = std::max<std::size_t>(kFirstBuffer, deflateBound(&zs, Chunk(size)));
    ZResult result = Pump(zs, true, in, size, out, first, SIZE_MAX);
    // Runs whatever Pump answered, to free zlib's state.
    if (deflateEnd(&zs) != Z_OK && result == ZResult::Ok) {
        result = ZResult::EndFailed;
    }
    if (result != ZResult::Ok) {
        out.clear();
    }
    return result;
}

ZResult Inflate(const std::uint8_t* in, std::size_t size, std::vector<std::uint8_t>& out, std::size_t maxOut) {
    out.clear();
    z_stream zs{};
    const int init = inflateInit(&zs);
    if (init != Z_OK) {
        return init == Z_MEM_ERROR ? ZResult::NoMemory : ZResult::InitFailed;
    }
    // A first guess of fourfold expansion: 5000 bytes start with 20000, 1000 bytes with 8192. Pump
    // cuts it to the limit.
    const std::size_t first = std::max(kFirstBuffer, size * 4);
    ZResult result = Pump(zs, false, in, size, out, first, maxOut);
    if (inflateEnd(&zs) != Z_OK && result == ZResult::Ok) {
        result = ZResult::EndFailed;
    }
    if (result != ZResult::Ok) {
        out.clear();
    }
    return result;
}

} // namespace save_stream
