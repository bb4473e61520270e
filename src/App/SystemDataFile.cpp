/*
 * Turns the settings into the system data file and back. For a save, the output of BuildRecords
 * goes to WriteBody or CreateBody, which deflate it, encipher it and put the header in front. For
 * a load, ReadBody checks the header, undoes those steps in reverse and returns the plain body,
 * which ParseRecords then reads into the settings. One random word W per file ties the parts
 * together: it carries the key slot, enters the key and masks the body length. A change to one
 * direction therefore needs its mirror in the other.
 */
#include "App/SystemDataFile.h"

#include "App/Settings.h"
#include "Data/SaveStream.h"
#include "Platform/IniFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program's signature table; the file holds it transformed (see EncodeSignature).
constexpr char kSignatureText[] = "QUILLFIRE# system data: options, records and progress of the game. "
                                  "Keep this file beside the program.";
// The terminating zero is not part of the signature, hence the - 1 here and in the calls below.
static_assert(sizeof kSignatureText - 1 <= SystemDataFile::kSignatureSize);
constexpr uint8_t kSignatureStart = 0xA5;
constexpr uint8_t kKeyStart = 0x6B;
// The key slot sits in bits 4, 12, 20 and 28 of W.
constexpr int kKeySlotShift = 4;

// Stored key bytes; the key is derived from them at run time. They only obfuscate the file.
constexpr uint8_t kKeyStored[SystemDataFile::kKeySize] = {
    0x3E, 0x91, 0x0C, 0xD7, 0x58, 0x2B, 0xE4, 0x76, 0x1F, 0xA0, 0x6D, 0xC3, 0x05, 0x9A, 0x47, 0xF8,
    0x82, 0x1B, 0xBE, 0x64, 0xD0, 0x39, 0x7F, 0x2E, 0xE9, 0x53, 0x96, 0x0A, 0xC5, 0x71, 0x4C, 0xB2,
};

// Writing by shifts fixes the file's byte order as low byte first, whatever the host uses: 256
// becomes 00 01.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void Put64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// Each byte is widened to unsigned before its shift; as a promoted int, a top byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint64_t Get64(const uint8_t* p) {
    return static_cast<uint64_t>(Get32(p)) | static_cast<uint64_t>(Get32(p + 4)) << 32;
}

void Record32(std::vector<uint8_t>& out, uint16_t tag, uint32_t value) {
    Put16(out, tag);
    Put32(out, 4);
    Put32(out, value);
}

void Record64(std::vector<uint8_t>& out, uint16_t tag, uint64_t value) {
    Put16(out, tag);
    Put32(out, 8);
    Put64(out, value);
}

bool ReadExactly(std::FILE* f, void* buffer, std::size_t size) {
    return std::fread(buffer, 1, size, f) == size;
}

// BuildKey fills a buffer of our size and save_stream reads it at its own, so the two sizes must
// agree.
static_assert(SystemDataFile::kKeySize == save_stream::kKeySize);

// Deciphers or enciphers the body in place with the key for W.
void ApplyCipher(uint8_t* data, std::size_t size, uint32_t w, int keySlot, bool encipher) {
    uint8_t key[SystemDataFile::kKeySize];
    SystemDataFile::BuildKey(w, keySlot, key);
    save_stream::ApplyCipher(data, size, key, encipher);
    save_stream::Wipe(key, sizeof key);
}

// Translates stream results into load codes. A broken stream counts as a damaged file, while a
// result not listed falls to kZlibFailed.
int Inflate(const uint8_t* in, std::size_t size, std::vector<uint8_t>& out) {
    switch (save_stream::Inflate(in, size, out, SIZE_MAX)) {
    case save_stream::ZResult::Ok:
        return SystemDataFile::kLoaded;
    case save_stream::ZResult::NoMemory:
        return SystemDataFile::kOutOfMemory;
    case save_stream::ZResult::Failed:
    case save_stream::ZResult::TooLarge:
        return SystemDataFile::kDamaged;
    default:
        return SystemDataFile::kZlibFailed;
    }
}

// Running out of memory has no save code of its own and is reported as kDeflateFailed.
int Deflate(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    switch (save_stream::Deflate(in.data(), in.size(), out)) {
    case save_stream::ZResult::Ok:
        return SystemDataFile::kSaved;
    case save_stream::ZResult::InitFailed:
        return SystemDataFile::kDeflateInitFailed;
    default:
        return SystemDataFile::kDeflateFailed;
    }
}

} // namespace

uint8_t SystemDataFile::SignatureTableByte(std::size_t index) {
    return save_stream::SignaturePlainByte(kSignatureText, sizeof kSignatureText - 1, index);
}

void SystemDataFile::EncodeSignature(uint8_t out[kSignatureSize]) {
    save_stream::EncodeSignature(kSignatureText, sizeof kSignatureText - 1, kSignatureStart, out, kSignatureSize);
}

bool SystemDataFile::CheckSignatureByte(std::size_t index, uint8_t stored, uint8_t previousTableByte) {
    // The mask depends on the plain byte before this one, so the bytes can only be checked in file
    // order. The cast keeps the subtraction modulo 256: stored 0x05 with mask 0x10 gives 0xF5.
    const uint8_t plain = static_cast<uint8_t>(stored - save_stream::SignatureMask(index, previousTableByte));
    return plain == SignatureTableByte(index);
}

uint32_t SystemDataFile::MakeRandomWord(int keySlot) {
    return save_stream::MakeTaggedWord(static_cast<uint32_t>(keySlot), kKeySlotShift);
}

int SystemDataFile::KeySlotOfWord(uint32_t w) {
    return static_cast<int>(save_stream::TagOfWord(w, kKeySlotShift));
}

void SystemDataFile::BuildKey(uint32_t w, int keySlot, uint8_t key[kKeySize]) {
    save_stream::BuildKey(kKeyStored, kKeyStart, w, keySlot, key);
}

std::vector<uint8_t> SystemDataFile::BuildRecords(const Settings& s) {
    std::vector<uint8_t> out;
    Record32(out, 256, static_cast<uint32_t>(s.fileVersion));
    uint32_t packed = 0;
    for (int m = 0; m < Settings::kModes; ++m) {
        // Mode 0 goes to the top byte: stages 3, 0, 5, 8 pack to 0x03000508. The mask keeps a
        // value beyond one byte from spilling into its neighbour's.
        packed |= (static_cast<uint32_t>(s.bestStage[m]) & 0xFFu) << (24 - 8 * m);
    }
    Record32(out, 12800, packed);
    Record32(out, 4609, static_cast<uint32_t>(s.playPoints));
    Record32(out, 514, static_cast<uint32_t>(s.playCount));
    Record64(out, 515, static_cast<uint64_t>(s.runTime));
    Record64(out, 516, static_cast<uint64_t>(s.playTime));
    Record32(out, 4613, s.musicHeard);
    Record32(out, 4614, s.endingsSeen);
    for (int m = 0; m < Settings::kModes; ++m) {
        // The scores of the two kinds alternate: mode 2 writes tags 534 and 535. ParseRecords
        // relies on the even and odd split.
        Record64(out, static_cast<uint16_t>(530 + 2 * m), static_cast<uint64_t>(s.bestScoreA[m]));
        Record64(out, static_cast<uint16_t>(531 + 2 * m), static_cast<uint64_t>(s.bestScoreB[m]));
    }
    for (int m = 0; m < Settings::kModes; ++m) {
        Record32(out, static_cast<uint16_t>(560 + m), static_cast<uint32_t>(s.optionA[m]));
    }
    for (int m = 0; m < Settings::kModes; ++m) {
        Record32(out, static_cast<uint16_t>(564 + m), static_cast<uint32_t>(s.optionB[m]));
    }
    Record32(out, 568, static_cast<uint32_t>(s.startHitPoints));
    Record32(out, 8960, static_cast<uint32_t>(s.gameMode));
    Record32(out, 8961, static_cast<uint32_t>(s.menuChoice));
    Record32(out, 8962, static_cast<uint32_t>(s.practiceStage));
    Record32(out, 8963, static_cast<uint32_t>(s.demoCounter));
    // Written by hand because the helpers emit only 4 and 8 byte values, and the parser accepts
    // this tag only at length 1.
    Put16(out, 569);
    Put32(out, 1);
    out.push_back(s.secondSwitch ? 1 : 0);
    Record32(out, 570, static_cast<uint32_t>(s.optionBits));
    // Without this end record the parser runs off the data and returns kTruncated before its final
    // checks.
    Put16(out, SystemDataEntry::kEndTag);
    Put32(out, 0);
    return out;
}

// Most fields are stored as their records are met, so kTruncated or kOutOfRange can leave the
// settings partly overwritten. A tag that is absent leaves its field as the caller had it.
int SystemDataFile::ParseRecords(Settings& s, const uint8_t* data, std::size_t size, std::size_t& consumed) {
    // These values are held back until the end record, so the outcome does not depend on where
    // their records stand in the file.
    int32_t oldScalePoints = 0;
    int32_t legacyStage4608 = 0;
    int32_t legacyStage8704 = 0;
    uint32_t packedStages = 0;
    std::size_t pos = 0;
    consumed = 0;
    for (;;) {
        // The subtraction cannot wrap: pos moves on only after the bytes it passes were found to
        // be present.
        if (size - pos < SystemDataEntry::kHeaderSize) {
            consumed = pos;
            return kTruncated;
        }
        SystemDataEntry entry;
        entry.tag = static_cast<uint16_t>(data[pos] | data[pos + 1] << 8);
        entry.length = Get32(data + pos + 2);
        pos += SystemDataEntry::kHeaderSize;
        // Comparing with the remaining bytes avoids computing pos + length, which could wrap where
        // size_t has 32 bits. On this failure consumed includes the record's header but not its
        // data.
        if (entry.length > size - pos) {
            consumed = pos;
            return kTruncated;
        }
        const uint8_t* v = data + pos;
        pos += entry.length;
        if (entry.tag == SystemDataEntry::kEndTag) {
            break;
        }
        // A known tag is taken only at its field's exact width; anything else is skipped, so a
        // damaged length can neither overrun a field nor leave stale bytes in it.
        const auto i32 = [&](int& field) {
            if (entry.length == 4) {
                field = static_cast<int32_t>(Get32(v));
            }
        };
        const auto i64 = [&](int64_t& field) {
            if (entry.length == 8) {
                field = static_cast<int64_t>(Get64(v));
            }
        };
        const uint16_t t = entry.tag;
        if (t >= 530 && t <= 537) {
            // Tag 533 is odd and lands in bestScoreB[1], from (533 - 531) / 2; tag 534 lands in
            // bestScoreA[2].
            i64((t & 1) ? s.bestScoreB[(t - 531) / 2] : s.bestScoreA[(t - 530) / 2]);
        } else if (t >= 560 && t <= 563) {
            i32(s.optionA[t - 560]);
        } else if (t >= 564 && t <= 567) {
            i32(s.optionB[t - 564]);
        } else {
            switch (t) {
            case 256:
                i32(s.fileVersion);
                break;
            case 12800:
                if (entry.length == 4) {
                    packedStages = Get32(v);
                }
                break;
            case 4609:
                i32(s.playPoints);
                break;
            case 514:
                i32(s.playCount);
                break;
            case 515:
                i64(s.runTime);
                break;
            case 516:
                i64(s.playTime);
                break;
            case 4613:
                if (entry.length == 4) {
                    s.musicHeard = Get32(v);
                }
                break;
            case 4614:
                if (entry.length == 4) {
                    s.endingsSeen = Get32(v);
                }
                break;
            case 568:
                i32(s.startHitPoints);
                break;
            case 8960:
                i32(s.gameMode);
                break;
            case 8961:
                i32(s.menuChoice);
                break;
            case 8962:
                i32(s.practiceStage);
                break;
            case 8963:
                i32(s.demoCounter);
                break;
            case 569:
                if (entry.length == 1) {
                    s.secondSwitch = v[0] != 0;
                }
                break;
            case 570:
                i32(s.optionBits);
                break;
            // Tags 513, 4608 and 8704 are understood on reading, but BuildRecords does not write
            // them; the next save stores their values under the current tags.
            case 513:
                i32(oldScalePoints);
                break;
            case 4608:
                i32(legacyStage4608);
                break;
            case 8704:
                i32(legacyStage8704);
                break;
            default:
                break;
            }
        }
    }
    consumed = pos;

    // The old points count only while playPoints is still 1, so a larger value from tag 4609 wins.
    // They are halved with a floor of 1: 300 becomes 150, and 1 stays 1.
    if (s.playPoints == 1 && oldScalePoints > 0) {
        s.playPoints = oldScalePoints / 2 > 1 ? oldScalePoints / 2 : 1;
    }
    // Later sources override earlier ones for mode 1: tag 8704 beats 4608, and a nonzero packed
    // value beats both.
    if (legacyStage4608 != 0) {
        s.bestStage[1] = legacyStage4608;
    }
    if (legacyStage8704 != 0) {
        s.bestStage[1] = legacyStage8704;
    }
    // A nonzero packed value replaces all four stages, including those whose byte is 0; 0x03000508
    // gives 3, 0, 5, 8. A packed value of zero changes nothing, so legacy stages survive it.
    if (packedStages != 0) {
        for (int m = 0; m < Settings::kModes; ++m) {
            s.bestStage[m] = static_cast<int>(packedStages >> (24 - 8 * m) & 0xFFu);
        }
    }
    // This runs after the legacy points are merged, so they are checked too: tag 513 holding 20002
    // becomes 10001 and is refused.
    if (s.playPoints < 1 || s.playPoints > 10000 || s.gameMode < 0 || s.gameMode > 3 || s.practiceStage < 0) {
        return kOutOfRange;
    }
    // The level has no record of its own; it is derived from the points on each successful load.
    s.level = Settings::LevelForPoints(s.playPoints);
    return kLoaded;
}

int SystemDataFile::ReadBody(const std::string& path, int keySlot, std::vector<uint8_t>& body) {
    body.clear();
    // Only a regular file is read, and opening never waits (a FIFO would block for a writer).
    const int fd = plat::file_open_regular(path);
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!f) {
        // When fdopen fails, the descriptor still belongs to this function. Once it succeeds,
        // fclose releases both.
        if (fd >= 0) {
            ::close(fd);
        }
        return kNoFile;
    }
    // Each error return after the open goes through here so that the file is closed.
    const auto fail = [f](int code) {
        std::fclose(f);
        return code;
    };
    uint8_t previous = kSignatureStart;
    for (std::size_t i = 0; i < kSignatureSize; ++i) {
        const int c = std::fgetc(f);
        // c stays an int until it has been compared with EOF, since a stored 0xFF is a valid byte.
        if (c == EOF || !CheckSignatureByte(i, static_cast<uint8_t>(c), previous)) {
            return fail(kBadSignature);
        }
        // The chain continues from the plain table byte, not from the stored one.
        previous = SignatureTableByte(i);
    }
    uint8_t word[4];
    if (!ReadExactly(f, word, 4)) {
        return fail(kTruncated);
    }
    const uint32_t w = Get32(word);
    // Tested before any deciphering, so a file for another slot is reported as such and not as
    // damaged.
    if (KeySlotOfWord(w) != keySlot) {
        return fail(kBadKeySlot);
    }
    if (!ReadExactly(f, word, 4)) {
        return fail(kTruncated);
    }
    // Undoes the masking in EncodeFile. With W = 16 and length 300, the stored word is ~300 - 16,
    // its complement is 316, and subtracting W gives 300.
    const uint32_t length = ~Get32(word) - w;
    // The limit comes before the allocation; a damaged length word could otherwise ask for almost
    // 4 GiB.
    if (length > kMaxBodyLength) {
        return fail(kDamaged);
    }
    std::vector<uint8_t> cipherBody;
    try {
        cipherBody.resize(length);
    } catch (const std::bad_alloc&) {
        return fail(kOutOfMemory);
    }
    if (!ReadExactly(f, cipherBody.data(), length)) {
        return fail(kTruncated);
    }
    std::fclose(f);
    ApplyCipher(cipherBody.data(), cipherBody.size(), w, keySlot, false);
    return Inflate(cipherBody.data(), cipherBody.size(), body);
}

namespace {

// The whole container of the records, or a save result.
int EncodeFile(int keySlot, const std::vector<uint8_t>& records, std::vector<uint8_t>& file) {
    // W is drawn first because both the key and the masked length need it.
    const uint32_t w = SystemDataFile::MakeRandomWord(keySlot);
    std::vector<uint8_t> compressed;
    const int deflated = Deflate(records, compressed);
    if (deflated != SystemDataFile::kSaved) {
        return deflated;
    }
    // Compression has to come before this step, as enciphered bytes hardly shrink.
    ApplyCipher(compressed.data(), compressed.size(), w, keySlot, true);
    // This reseeds the rand() sequence of the whole process. W is already drawn, so this file's W
    // does not depend on the new seed.
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    try {
        // The header's space is reserved first and filled in below, once the compressed size is
        // known.
        file.resize(SystemDataFile::kHeaderSize);
        file.insert(file.end(), compressed.begin(), compressed.end());
    } catch (const std::bad_alloc&) {
        return SystemDataFile::kDeflateFailed;
    }
    SystemDataFile::EncodeSignature(file.data());
    const uint32_t length = static_cast<uint32_t>(compressed.size());
    // Unsigned wraparound is intended here; ReadBody reverses it with ~stored - w.
    const uint32_t stored = ~length - w;
    for (int i = 0; i < 4; ++i) {
        // W takes bytes 108 to 111 and the masked length bytes 112 to 115; the body starts at 116.
        file[SystemDataFile::kSignatureSize + i] = static_cast<uint8_t>(w >> (8 * i));
        file[SystemDataFile::kSignatureSize + 4 + i] = static_cast<uint8_t>(stored >> (8 * i));
    }
    return SystemDataFile::kSaved;
}

} // namespace

int SystemDataFile::WriteBody(const std::string& path, int keySlot, const std::vector<uint8_t>& records) {
    std::vector<uint8_t> file;
    const int encoded = EncodeFile(keySlot, records, file);
    if (encoded != kSaved) {
        return encoded;
    }
    // The whole file is ready in memory by now, so an encoding failure returns without touching
    // the path.
    return plat::file_replace(path, file.data(), file.size()) ? kSaved : kCannotWrite;
}

int SystemDataFile::CreateBody(const std::string& path, int keySlot, const std::vector<uint8_t>& records) {
    std::vector<uint8_t> file;
    const int encoded = EncodeFile(keySlot, records, file);
    if (encoded != kSaved) {
        return encoded;
    }
    return plat::file_create_new_flush_later(path, file.data(), file.size()) == plat::NewFile::Created ? kSaved
                                                                                                       : kCannotWrite;
}
