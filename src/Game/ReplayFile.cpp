/*
 * Packs a replay payload into the bytes of a file and unpacks it again. Wrap deflates the payload,
 * enciphers the result and puts the signature, kind word and length word in front; Unwrap checks
 * those in file order, then deciphers and inflates. Both directions build the key from the kind
 * word, so that word stands outside the enciphered part. The functions keep no state between calls
 * and report through ReplayError codes.
 */
#include "Game/ReplayFile.h"

#include "Game/ReplayError.h"

#include <cstring>
#include <new>

namespace replay_file {

namespace {

// The program's own signature text; the file holds it masked.
constexpr char kSignatureText[] = "QUILLFIRE# replay: the inputs and seeds of one recorded run, section by section.";
// The subtraction leaves out the literal's terminating NUL, so a text that outgrows the signature
// block stops the build.
static_assert(sizeof kSignatureText - 1 <= kSignatureSize);
constexpr std::uint8_t kSignatureStart = 0x3C;

// Stored key bytes; the key is derived from them at run time.
constexpr std::uint8_t kKeyStored[save_stream::kKeySize] = {
    0xC1, 0x5E, 0x27, 0x9B, 0x04, 0xE6, 0x73, 0x38, 0xAD, 0x12, 0xF0, 0x6C, 0x85, 0x4F, 0xD9, 0x21,
    0x7A, 0xB4, 0x0E, 0x63, 0xCF, 0x98, 0x31, 0x57, 0xEB, 0x46, 0x8D, 0x1C, 0xA2, 0x75, 0x3B, 0xF4,
};
constexpr std::uint8_t kKeyStart = 0x91;

// The kind's bits sit in bits 0, 8, 16 and 24.
constexpr int kKindShift = 0;

// Each byte is widened before its shift, because p[3] << 24 on a promoted int could reach the sign
// bit. The caller must have checked that four bytes are there.
std::uint32_t GetLE32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PutLE32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// Works in place and leaves the size as it is. When reading, kindWord must be the word taken from
// the file, since the key carries the whole word and not just the kind.
void Encipher(std::uint8_t* data, std::size_t size, std::uint32_t kindWord, std::int32_t kind, bool encipher) {
    std::uint8_t key[save_stream::kKeySize];
    BuildKey(kindWord, kind, key);
    save_stream::ApplyCipher(data, size, key, encipher);
    save_stream::Wipe(key, sizeof key);
}

} // namespace

void BuildSignature(std::uint8_t out[kSignatureSize]) {
    save_stream::EncodeSignature(kSignatureText, sizeof kSignatureText - 1, kSignatureStart, out, kSignatureSize);
}

std::uint32_t MakeKindWord(std::int32_t kind) {
    return save_stream::MakeTaggedWord(static_cast<std::uint32_t>(kind), kKindShift);
}

std::int32_t KindOfWord(std::uint32_t word) {
    return static_cast<std::int32_t>(save_stream::TagOfWord(word, kKindShift));
}

std::uint32_t LengthWord(std::uint32_t streamLength, std::uint32_t kindWord) {
    return ~streamLength - kindWord;
}

// The same formula undoes LengthWord. With length 100 and kind word 1, the stored word is ~100 - 1
// = 0xFFFFFF9A; its complement is 101, and taking 1 away gives 100 again.
std::uint32_t StreamLength(std::uint32_t lengthWord, std::uint32_t kindWord) {
    return ~lengthWord - kindWord;
}

void BuildKey(std::uint32_t kindWord, std::int32_t kind, std::uint8_t key[save_stream::kKeySize]) {
    save_stream::BuildKey(kKeyStored, kKeyStart, kindWord, kind, key);
}

int Wrap(const std::vector<std::uint8_t>& payload, std::int32_t kind, std::vector<std::uint8_t>& file) {
    // Filled only after the last step that can fail, so an error leaves the output empty.
    file.clear();
    if (payload.size() > kMaxPayloadLength) {
        return kReplayNoMemory;
    }
    const std::uint32_t kindWord = MakeKindWord(kind);
    std::vector<std::uint8_t> stream;
    switch (save_stream::Deflate(payload.data(), payload.size(), stream)) {
    case save_stream::ZResult::Ok:
        break;
    case save_stream::ZResult::InitFailed:
        return kReplayCompressor;
    default:
        return kReplayNoMemory;
    }
    // Besides matching the limit in Unwrap, this makes the later cast of the size to 32 bits
    // lossless.
    if (stream.size() > kMaxStreamLength) {
        return kReplayNoMemory;
    }
    Encipher(stream.data(), stream.size(), kindWord, kind, true);
    try {
        file.resize(kPrefixSize + stream.size());
    } catch (const std::bad_alloc&) {
        return kReplayNoMemory;
    }
    BuildSignature(file.data());
    PutLE32(file.data() + kSignatureSize, kindWord);
    PutLE32(file.data() + kSignatureSize + 4, LengthWord(static_cast<std::uint32_t>(stream.size()), kindWord));
    std::memcpy(file.data() + kPrefixSize, stream.data(), stream.size());
    return kReplayOk;
}

int Unwrap(const std::uint8_t* data, std::size_t size, std::int32_t kind, std::vector<std::uint8_t>& payload) {
    payload.clear();
    std::uint8_t signature[kSignatureSize];
    BuildSignature(signature);
    // Input shorter than the signature counts as a bad signature, not as too short.
    bool same = size >= kSignatureSize;
    for (std::size_t i = 0; same && i < kSignatureSize; ++i) {
        same = data[i] == signature[i];
    }
    save_stream::Wipe(signature, sizeof signature);
    if (!same) {
        return kReplayBadSignature;
    }
    // Only the kind word is needed at this point, so a file cut off inside its length word still
    // reports a wrong kind first.
    if (size < kSignatureSize + 4) {
        return kReplayTooShort;
    }
    const std::uint32_t kindWord = GetLE32(data + kSignatureSize);
    if (KindOfWord(kindWord) != kind) {
        return kReplayBadKind;
    }
    if (size < kPrefixSize) {
        return kReplayTooShort;
    }
    const std::uint32_t length = StreamLength(GetLE32(data + kSignatureSize + 4), kindWord);
    if (length > kMaxStreamLength) {
        return kReplayCorrupt;
    }
    // The subtraction cannot wrap because the prefix size was checked above. A 150-byte file
    // leaves 40 bytes: a length of 41 is too short, while 39 passes and the extra byte is ignored.
    if (size - kPrefixSize < length) {
        return kReplayTooShort;
    }
    // Deciphering overwrites its buffer and the caller's bytes are const, so it needs a copy.
    std::vector<std::uint8_t> stream;
    try {
        stream.assign(data + kPrefixSize, data + kPrefixSize + length);
    } catch (const std::bad_alloc&) {
        return kReplayNoMemory;
    }
    Encipher(stream.data(), stream.size(), kindWord, kind, false);
    switch (save_stream::Inflate(stream.data(), stream.size(), payload, kMaxPayloadLength)) {
    case save_stream::ZResult::Ok:
        return kReplayOk;
    case save_stream::ZResult::NoMemory:
        return kReplayNoMemory;
    case save_stream::ZResult::Failed:
    case save_stream::ZResult::TooLarge:
        return kReplayCorrupt;
    default:
        return kReplayCompressor;
    }
}

} // namespace replay_file
