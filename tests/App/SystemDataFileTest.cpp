/*
 * Checks that settings survive a trip through the system data file and that damaged, short, old or
 * hostile files end in the expected result code. Crafted record lists are assembled byte by byte,
 * wrapped in a valid container by WriteBody and loaded into fresh settings, so that record faults
 * are tested apart from container faults. Container faults start from the bytes of a good save,
 * which are altered and written back before loading. Settings objects can save themselves when
 * destroyed, so tests clear saveSystemDataAtExit wherever that write would disturb the folder. The
 * last tests cover failed writes, backups and a FIFO in place of the file.
 */
#include "App/SystemDataFile.h"
#include "App/Settings.h"
#include "App/SettingsTestSupport.h"
#include "Data/StreamCipher.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Record builders for crafted bodies.
void Rec(Bytes& out, uint16_t tag, const Bytes& value) {
    // A record is a 2-byte tag, a 4-byte length and the value, with the low byte first. Rec32(out,
    // 4609, 1234) therefore appends 01 12, then 04 00 00 00, then D2 04 00 00.
    out.push_back(static_cast<uint8_t>(tag));
    out.push_back(static_cast<uint8_t>(tag >> 8));
    const uint32_t n = static_cast<uint32_t>(value.size());
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    }
    out.insert(out.end(), value.begin(), value.end());
}

Bytes Le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

void Rec32(Bytes& out, uint16_t tag, uint32_t v) {
    Rec(out, tag, Le32(v));
}

// The end record has no value, so it is exactly six bytes: FF FF and a zero length.
// RecordListCodes relies on that size when it cuts the end record off.
void End(Bytes& out) {
    Rec(out, SystemDataEntry::kEndTag, {});
}

class SystemDataTest : public SettingsFolderTest {
protected:
    std::string Name() const { return Txt(txt::SystemDataFileName); }
    Bytes ReadFile(const std::string& name) const {
        std::ifstream in(name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // The stream is a temporary that is destroyed at the end of the statement, so the bytes are
    // flushed and the file closed before a test loads it. An existing file is truncated first.
    void WriteFile(const std::string& name, const Bytes& bytes) const {
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Writes a container holding exactly these records and loads it into fresh settings.
    int LoadRecords(const Bytes& records, RecordingSettings& s) {
        // The records go in as given, without BuildRecords, so a malformed list still arrives in a
        // container whose signature, key and length are right. EXPECT is used because ASSERT needs
        // a function returning void.
        EXPECT_EQ(SystemDataFile::WriteBody(Name(), 0, records), SystemDataFile::kSaved);
        const int result = s.LoadSystemData();
        // The settings object belongs to the caller and outlives this call. Left on, its exit
        // write would replace the crafted file and, after a rejected load, add a backup.
        s.saveSystemDataAtExit = false;
        return result;
    }
    // The bytes are read from disk after a real save. The value 77 is the mark by which later
    // tests recognise this save, in ContainerLayout and when the file is loaded under its older
    // name.
    Bytes SavedFixture() {
        RecordingSettings s;
        s.playPoints = 77;
        EXPECT_EQ(s.SaveSystemData(), SystemDataFile::kSaved);
        return ReadFile(Name());
    }
    int LoadFile(const Bytes& bytes) {
        WriteFile(Name(), bytes);
        RecordingSettings s;
        const int result = s.LoadSystemData();
        s.saveSystemDataAtExit = false;
        return result;
    }
};

// The values are picked so that a swapped tag, a wrong width or a reversed byte order changes the
// bytes GoldenRecordList compares. Changing one here means changing its golden bytes too.
void FillDistinct(Settings& s) {
    s.fileVersion = 4;
    s.bestStage[0] = 1;
    s.bestStage[1] = 2;
    s.bestStage[2] = 3;
    s.bestStage[3] = 7;
    s.playPoints = 1234;
    s.playCount = 56;
    // Eight different bytes, so both a reversed order and a value cut to 32 bits would show.
    s.runTime = 0x0102030405060708LL;
    s.playTime = 987654321012LL;
    s.musicHeard = 0x800F0001u;
    s.endingsSeen = 3;
    for (int m = 0; m < 4; ++m) {
        s.bestScoreA[m] = 1000000000000LL * (m + 1) + 1;
        s.bestScoreB[m] = -(m + 2); // stored as the unsigned bit pattern
        s.optionA[m] = 11000 + m;
        s.optionB[m] = 21000 + m;
    }
    s.startHitPoints = 500000;
    s.gameMode = 3;
    s.menuChoice = 2;
    s.practiceStage = 5;
    s.demoCounter = 42;
    // False is the telling value: a load that skips record 569 leaves the switch true, as
    // KnownTagWithWrongWidthIsSkipped shows.
    s.secondSwitch = false;
    s.optionBits = 13;
}

TEST_F(SystemDataTest, NoFileGivesFourThenExitWriteLoadsBack) {
    {
        RecordingSettings s;
        EXPECT_EQ(s.LoadSystemData(), SystemDataFile::kNoFile);
        // A missing file must leave the exit write on, otherwise the first run would never create
        // one.
        EXPECT_TRUE(s.saveSystemDataAtExit);
        FillDistinct(s);
    }                                                       // the destructor saves
    EXPECT_EQ(Entries(), std::vector<std::string>{Name()}); // no backup for a missing file, no temporary
    RecordingSettings r;
    ASSERT_EQ(r.LoadSystemData(), SystemDataFile::kLoaded);
    r.saveSystemDataAtExit = false;
    RecordingSettings expected;
    FillDistinct(expected);
    // Comparing the rebuilt record lists covers the stored fields in one step. A mistake in
    // BuildRecords could hide on both sides, so the checks below also pin some loaded values
    // directly.
    EXPECT_EQ(SystemDataFile::BuildRecords(r), SystemDataFile::BuildRecords(expected));
    EXPECT_EQ(r.runTime, 0x0102030405060708LL);
    EXPECT_EQ(r.bestScoreB[2], -4);
    EXPECT_EQ(r.demoCounter, 42);
    EXPECT_FALSE(r.secondSwitch);
    // The level has no record of its own; loading has to derive it from the points.
    EXPECT_EQ(r.level, Settings::LevelForPoints(1234));
}

// Freezes the record list: order, tags, widths and byte order.
TEST_F(SystemDataTest, GoldenRecordList) {
    RecordingSettings s;
    FillDistinct(s);
    // The stages are packed with index 0 in the top byte: 1, 2, 3 and 7 give 0x01020307, written
    // as 07 03 02 01. Records 530 to 537 alternate between bestScoreA and bestScoreB, while 560 to
    // 567 hold the four optionA values and then the four optionB values.
    const Bytes golden = {
        0x00, 0x01, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,                         // 256 version
        0x00, 0x32, 0x04, 0x00, 0x00, 0x00, 0x07, 0x03, 0x02, 0x01,                         // 12800 stages
        0x01, 0x12, 0x04, 0x00, 0x00, 0x00, 0xD2, 0x04, 0x00, 0x00,                         // 4609 points
        0x02, 0x02, 0x04, 0x00, 0x00, 0x00, 0x38, 0x00, 0x00, 0x00,                         // 514 play count
        0x03, 0x02, 0x08, 0x00, 0x00, 0x00, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, // 515 run time
        0x04, 0x02, 0x08, 0x00, 0x00, 0x00, 0x74, 0xF3, 0xC8, 0xF4, 0xE5, 0x00, 0x00, 0x00, // 516 play time
        0x05, 0x12, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x0F, 0x80,                         // 4613 music
        0x06, 0x12, 0x04, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,                         // 4614 endings
        0x12, 0x02, 0x08, 0x00, 0x00, 0x00, 0x01, 0x10, 0xA5, 0xD4, 0xE8, 0x00, 0x00, 0x00, // 530
        0x13, 0x02, 0x08, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, // 531
        0x14, 0x02, 0x08, 0x00, 0x00, 0x00, 0x01, 0x20, 0x4A, 0xA9, 0xD1, 0x01, 0x00, 0x00, // 532
        0x15, 0x02, 0x08, 0x00, 0x00, 0x00, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, // 533
        0x16, 0x02, 0x08, 0x00, 0x00, 0x00, 0x01, 0x30, 0xEF, 0x7D, 0xBA, 0x02, 0x00, 0x00, // 534
        0x17, 0x02, 0x08, 0x00, 0x00, 0x00, 0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, // 535
        0x18, 0x02, 0x08, 0x00, 0x00, 0x00, 0x01, 0x40, 0x94, 0x52, 0xA3, 0x03, 0x00, 0x00, // 536
        0x19, 0x02, 0x08, 0x00, 0x00, 0x00, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, // 537
        0x30, 0x02, 0x04, 0x00, 0x00, 0x00, 0xF8, 0x2A, 0x00, 0x00,                         // 560
        0x31, 0x02, 0x04, 0x00, 0x00, 0x00, 0xF9, 0x2A, 0x00, 0x00,                         // 561
        0x32, 0x02, 0x04, 0x00, 0x00, 0x00, 0xFA, 0x2A, 0x00, 0x00,                         // 562
        0x33, 0x02, 0x04, 0x00, 0x00, 0x00, 0xFB, 0x2A, 0x00, 0x00,                         // 563
        0x34, 0x02, 0x04, 0x00, 0x00, 0x00, 0x08, 0x52, 0x00, 0x00,                         // 564
        0x35, 0x02, 0x04, 0x00, 0x00, 0x00, 0x09, 0x52, 0x00, 0x00,                         // 565
        0x36, 0x02, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x52, 0x00, 0x00,                         // 566
        0x37, 0x02, 0x04, 0x00, 0x00, 0x00, 0x0B, 0x52, 0x00, 0x00,                         // 567
        0x38, 0x02, 0x04, 0x00, 0x00, 0x00, 0x20, 0xA1, 0x07, 0x00,                         // 568 hit points
        0x00, 0x23, 0x04, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,                         // 8960 mode
        0x01, 0x23, 0x04, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, // 8961 menu choice
        0x02, 0x23, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, // 8962 practice stage
        0x03, 0x23, 0x04, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00, // 8963 demo counter
        0x39, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00,                   // 569 second switch
        0x3A, 0x02, 0x04, 0x00, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x00, // 570 option bits
        0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00,                         // end
    };
    EXPECT_EQ(SystemDataFile::BuildRecords(s), golden);
}

TEST_F(SystemDataTest, ContainerLayout) {
    const Bytes file = SavedFixture();
    ASSERT_GT(file.size(), SystemDataFile::kHeaderSize);
    // W occupies bytes 108 to 111 and the stored length bytes 112 to 115. The top byte is cast
    // before shifting because, as an int, a byte of 0x80 or more would be shifted into the sign
    // bit.
    const uint32_t w = file[108] | file[109] << 8 | file[110] << 16 | uint32_t(file[111]) << 24;
    const uint32_t stored = file[112] | file[113] << 8 | file[114] << 16 | uint32_t(file[115]) << 24;
    // Bits 4, 12, 20 and 28 of W carry the key slot, one bit of it in each byte, so slot 0 leaves
    // all four clear.
    EXPECT_EQ(w & 0x10101010u, 0u); // key slot 0
    // The length is stored as ~length - W, and ~stored - W undoes it. With W = 5 and length 100,
    // stored is 0xFFFFFF96, its complement is 105, and taking off 5 gives 100 again.
    EXPECT_EQ(~stored - w, file.size() - SystemDataFile::kHeaderSize);

    // The body is the zlib stream of the records, enciphered with the save cipher keyed for W.
    Bytes body(file.begin() + SystemDataFile::kHeaderSize, file.end());
    uint8_t key[SystemDataFile::kKeySize];
    SystemDataFile::BuildKey(w, 0, key);
    EXPECT_EQ(std::memcmp(key, &w, 4), 0); // W enters the key at the slot's offset (little-endian)
    StreamCipher cipher;
    ASSERT_EQ(cipher.SetSaveKey(key, sizeof key), 1);
    cipher.ApplySave(body.data(), body.size());
    // The list is 353 bytes long, far below this room. With too little room uncompress would
    // return Z_BUF_ERROR instead of Z_OK.
    Bytes plain(4096);
    uLongf plainSize = plain.size();
    ASSERT_EQ(uncompress(plain.data(), &plainSize, body.data(), body.size()), Z_OK);
    plain.resize(plainSize);
    RecordingSettings expected;
    expected.playPoints = 77;
    EXPECT_EQ(plain, SystemDataFile::BuildRecords(expected));
}

TEST_F(SystemDataTest, SignatureIsTransformedAndCheckedByteByByte) {
    uint8_t sig[SystemDataFile::kSignatureSize];
    SystemDataFile::EncodeSignature(sig);
    int same = 0;
    for (std::size_t i = 0; i < sizeof sig; ++i) {
        same += sig[i] == SystemDataFile::SignatureTableByte(i);
        // The check of a byte depends on the table byte before it, not on the stored, transformed
        // one. The first byte has no predecessor and uses 0xA5.
        const uint8_t previous = i == 0 ? 0xA5 : SystemDataFile::SignatureTableByte(i - 1);
        EXPECT_TRUE(SystemDataFile::CheckSignatureByte(i, sig[i], previous));
        EXPECT_FALSE(SystemDataFile::CheckSignatureByte(i, static_cast<uint8_t>(sig[i] ^ 1), previous));
    }
    // Up to seven bytes may match their table value by chance.
    EXPECT_LT(same, 8); // not stored as plain text
}

// One fault: the byte at offset is XORed with xorMask, and the load must return expected.
struct MutationCase {
    const char* what;
    std::size_t offset;
    uint8_t xorMask;
    int expected;
};

TEST_F(SystemDataTest, DamagedContainerCodes) {
    const Bytes good = SavedFixture();
    const MutationCase cases[] = {
        {"first signature byte", 0, 0x01, SystemDataFile::kBadSignature},
        {"middle signature byte", 50, 0x80, SystemDataFile::kBadSignature},
        {"last signature byte", 107, 0x20, SystemDataFile::kBadSignature},
        {"W bit 4", 108, 0x10, SystemDataFile::kBadKeySlot},
        {"W bit 28", 111, 0x10, SystemDataFile::kBadKeySlot},
        {"body byte", SystemDataFile::kHeaderSize + 3, 0x5A, SystemDataFile::kDamaged},
    };
    for (const MutationCase& c : cases) {
        // Each case starts from a fresh copy, so faults don't add up. The body fault leaves
        // signature, key slot and length valid and has to be noticed in the body itself.
        Bytes bad = good;
        bad[c.offset] ^= c.xorMask;
        EXPECT_EQ(LoadFile(bad), c.expected) << c.what;
    }
}

TEST_F(SystemDataTest, LengthAndTruncationCodes) {
    const Bytes good = SavedFixture();
    const uint32_t w = good[108] | good[109] << 8 | good[110] << 16 | uint32_t(good[111]) << 24;
    // Forges the length field while keeping W and the body, using the same formula as a real save,
    // so the reader decodes exactly the length asked for.
    const auto withLength = [&](uint32_t length) {
        Bytes b = good;
        const uint32_t stored = ~length - w;
        for (int i = 0; i < 4; ++i) {
            b[112 + i] = static_cast<uint8_t>(stored >> (8 * i));
        }
        return b;
    };
    // 10000 is the largest length accepted. One more, or the largest 32-bit value, counts as
    // damage rather than as missing bytes.
    EXPECT_EQ(LoadFile(withLength(10001)), SystemDataFile::kDamaged);
    EXPECT_EQ(LoadFile(withLength(0xFFFFFFFFu)), SystemDataFile::kDamaged);
    EXPECT_EQ(LoadFile(withLength(10000)), SystemDataFile::kTruncated); // accepted length, bytes missing
    // The cut decides the code. One byte short of the body, inside W (110) or inside the length
    // (114) is a truncated file; a cut inside the signature, or an empty file, is a bad signature.
    EXPECT_EQ(LoadFile(Bytes(good.begin(), good.end() - 1)), SystemDataFile::kTruncated);
    EXPECT_EQ(LoadFile(Bytes(good.begin(), good.begin() + 110)), SystemDataFile::kTruncated);
    EXPECT_EQ(LoadFile(Bytes(good.begin(), good.begin() + 114)), SystemDataFile::kTruncated);
    EXPECT_EQ(LoadFile(Bytes(good.begin(), good.begin() + 60)), SystemDataFile::kBadSignature);
    EXPECT_EQ(LoadFile(Bytes()), SystemDataFile::kBadSignature);
    Bytes extra = good;
    extra.push_back(0); // bytes after the body are never read
    EXPECT_EQ(LoadFile(extra), SystemDataFile::kLoaded);
}

TEST_F(SystemDataTest, RecordListCodes) {
    RecordingSettings defaults;
    const Bytes full = SystemDataFile::BuildRecords(defaults);
    // Drops the six bytes of the end record. Running out of data where a record could start is not
    // a valid end.
    Bytes noEnd(full.begin(), full.end() - 6);
    Bytes trailing = full;
    // A byte after the end record is damage, whereas LengthAndTruncationCodes accepts a byte after
    // the container's body.
    trailing.push_back(0);
    Bytes shortTail = noEnd;
    shortTail.insert(shortTail.end(), {0xFF, 0xFF, 0x00}); // fewer than 6 bytes where a record starts
    Bytes longRecord = noEnd;
    Rec32(longRecord, 514, 1);
    longRecord.pop_back(); // its length runs past the data

    const std::pair<const Bytes*, int> cases[] = {
        {&noEnd, SystemDataFile::kTruncated},
        {&shortTail, SystemDataFile::kTruncated},
        {&longRecord, SystemDataFile::kTruncated},
        {&trailing, SystemDataFile::kDamaged},
    };
    for (const auto& [records, expected] : cases) {
        RecordingSettings s;
        EXPECT_EQ(LoadRecords(*records, s), expected);
    }
}

struct RangeCase {
    uint16_t tag;
    uint32_t value;
    int expected;
};

TEST_F(SystemDataTest, ValuesOutOfRangeGiveTen) {
    // Points must lie in 1 to 10000 and the mode in 0 to 3. Values are read as signed, so
    // 0x80000000 and 0xFFFFFFFF are negative and are refused, not clamped.
    const RangeCase cases[] = {
        {4609, 0, SystemDataFile::kOutOfRange}, {4609, 10001, SystemDataFile::kOutOfRange},
        {4609, 10000, SystemDataFile::kLoaded}, {4609, 0x80000000u, SystemDataFile::kOutOfRange},
        {8960, 4, SystemDataFile::kOutOfRange}, {8960, 0xFFFFFFFFu, SystemDataFile::kOutOfRange},
        {8960, 0, SystemDataFile::kLoaded},     {8962, 0xFFFFFFFFu, SystemDataFile::kOutOfRange},
        {8962, 9, SystemDataFile::kLoaded},
    };
    for (const RangeCase& c : cases) {
        Bytes records;
        Rec32(records, c.tag, c.value);
        End(records);
        RecordingSettings s;
        EXPECT_EQ(LoadRecords(records, s), c.expected) << c.tag << "=" << c.value;
    }
}

TEST_F(SystemDataTest, LegacyRecords) {
    {
        // Record 513 holds points on the older, doubled scale. Points of 1 in 4609 still let it
        // apply, so 9 halves to 4, rounding down, and the level follows from the converted points.
        Bytes records;
        Rec32(records, 4609, 1);
        Rec32(records, 513, 9);
        End(records);
        RecordingSettings s;
        ASSERT_EQ(LoadRecords(records, s), SystemDataFile::kLoaded);
        EXPECT_EQ(s.playPoints, 4);
        EXPECT_EQ(s.level, 3);
    }
    {
        Bytes records;
        Rec32(records, 513, 1); // old scale 1 halves to 0: at least 1
        End(records);
        RecordingSettings s;
        ASSERT_EQ(LoadRecords(records, s), SystemDataFile::kLoaded);
        EXPECT_EQ(s.playPoints, 1);
    }
    {
        Bytes records;
        Rec32(records, 4609, 6); // points already on the new scale: 513 is ignored
        Rec32(records, 513, 40);
        End(records);
        RecordingSettings s;
        ASSERT_EQ(LoadRecords(records, s), SystemDataFile::kLoaded);
        EXPECT_EQ(s.playPoints, 6);
    }
    {
        Bytes records;
        // Both older records set bestStage[1]. The losing one comes last here, so simply letting
        // the later record win would give 3.
        Rec32(records, 8704, 5);
        Rec32(records, 4608, 3); // 8704 wins whatever the order
        End(records);
        RecordingSettings s;
        ASSERT_EQ(LoadRecords(records, s), SystemDataFile::kLoaded);
        EXPECT_EQ(s.bestStage[1], 5);
    }
    {
        Bytes records;
        Rec32(records, 8704, 5);
        Rec32(records, 12800, 0x01020304u); // the packed record wins over both
        End(records);
        RecordingSettings s;
        ASSERT_EQ(LoadRecords(records, s), SystemDataFile::kLoaded);
        EXPECT_EQ(s.bestStage[0], 1);
        EXPECT_EQ(s.bestStage[1], 2);
        EXPECT_EQ(s.bestStage[3], 4);
    }
}

TEST_F(SystemDataTest, OptionB6666ResetsOptionTables) {
    Bytes records;
    // The value 6666 in 566 triggers a reset of the option tables. It stands first on purpose: the
    // reset must win over 560 and 567, which follow it, so 12000 becomes 10000 and 5000 becomes
    // 4000.
    Rec32(records, 566, 6666);
    Rec32(records, 560, 12000);
    Rec32(records, 567, 5000);
    End(records);
    RecordingSettings s;
    ASSERT_EQ(LoadRecords(records, s), SystemDataFile::kLoaded);
    EXPECT_EQ(s.optionB[2], 7000);
    EXPECT_EQ(s.optionA[0], 10000);
    EXPECT_EQ(s.optionB[3], 4000);
    EXPECT_EQ(s.optionBRef[2], 7000);
}

TEST_F(SystemDataTest, KnownTagWithWrongWidthIsSkipped) {
    Bytes records;
    // The first four bytes would be a valid 9, so a reader that ignored the width would show up as
    // 9 points instead of 1.
    Rec(records, 4609, {0x09, 0, 0, 0, 0x77, 0x77, 0x77, 0x77}); // 8 bytes for a 4-byte field
    Rec(records, 8960, {0x02, 0x00});                            // 2 bytes for a 4-byte field
    Rec(records, 569, {0, 0, 0, 0});                             // 4 bytes for a 1-byte field
    Rec(records, 515, {1, 2, 3, 4});                             // 4 bytes for an 8-byte field
    Rec(records, 9999, Bytes(300, 0xEE));                        // unknown tags are skipped
    Rec32(records, 514, 8);
    End(records);
    RecordingSettings s;
    ASSERT_EQ(LoadRecords(records, s), SystemDataFile::kLoaded);
    // These are the values left when no usable record arrives. The play count of 8 proves that
    // each skip moved on by the record's stated length and found the next tag.
    EXPECT_EQ(s.playPoints, 1);
    EXPECT_EQ(s.gameMode, 1);
    EXPECT_TRUE(s.secondSwitch);
    EXPECT_EQ(s.runTime, 0);
    EXPECT_EQ(s.playCount, 8);
}

TEST_F(SystemDataTest, HugeRecordLengthIsRejectedWithoutOverflow) {
    Bytes records;
    Rec32(records, 514, 3);
    // Six header bytes plus this length wrap to 0 in 32 bits. A bounds check on that sum would
    // pass and the parser would stay on the same record, so the length has to be held against the
    // bytes left.
    const Bytes header = {0x01, 0x12, 0xFA, 0xFF, 0xFF, 0xFF}; // 4609, length 2^32 - 6
    records.insert(records.end(), header.begin(), header.end());
    records.insert(records.end(), {1, 0, 0, 0});
    End(records);
    RecordingSettings s;
    EXPECT_EQ(LoadRecords(records, s), SystemDataFile::kTruncated);
    std::size_t consumed = 0;
    // Parses the same bytes directly, so the result doesn't depend on the container around them.
    EXPECT_EQ(SystemDataFile::ParseRecords(s, records.data(), records.size(), consumed),
              SystemDataFile::kTruncated);
}

// A member pointer names the field to check, so one loop can cover different int fields of
// Settings.
struct ClampCase {
    uint16_t tag;
    uint32_t value;
    int Settings::*field;
    int expected;
};

TEST_F(SystemDataTest, IndexingValuesAreBroughtIntoRange) {
    // The two fields are corrected differently. The demo counter wraps modulo 50, so 123 gives 23
    // and -1 gives 49, while the menu choice is clamped to 0 to 2, so 7 gives 2 and -3 gives 0.
    const ClampCase cases[] = {
        {8963, 123, &Settings::demoCounter, 23},
        {8963, 49, &Settings::demoCounter, 49},
        {8963, 50, &Settings::demoCounter, 0},
        {8963, 0xFFFFFFFFu, &Settings::demoCounter, 49},
        {8963, 0x80000000u, &Settings::demoCounter, 2}, // -2147483648 mod 50, non-negative
        {8961, 7, &Settings::menuChoice, 2},
        {8961, 0xFFFFFFFDu, &Settings::menuChoice, 0},
        {8961, 1, &Settings::menuChoice, 1},
    };
    for (const ClampCase& c : cases) {
        Bytes records;
        Rec32(records, c.tag, c.value);
        End(records);
        RecordingSettings s;
        ASSERT_EQ(LoadRecords(records, s), SystemDataFile::kLoaded);
        EXPECT_EQ(s.*c.field, c.expected) << c.tag << "=" << c.value;
    }
    Bytes records;
    // Packed stages are unsigned bytes capped at 8: FF counts as 255 and becomes 8, and 09 becomes
    // 8 too. The older record below is a signed 32-bit value, so 0xFFFFFFF0 is -16 and becomes 0.
    Rec32(records, 12800, 0xFF090800u);
    End(records);
    RecordingSettings s;
    ASSERT_EQ(LoadRecords(records, s), SystemDataFile::kLoaded);
    EXPECT_EQ(s.bestStage[0], 8);
    EXPECT_EQ(s.bestStage[1], 8);
    EXPECT_EQ(s.bestStage[2], 8);
    EXPECT_EQ(s.bestStage[3], 0);

    Bytes legacy;
    Rec32(legacy, 8704, 0xFFFFFFF0u);
    End(legacy);
    RecordingSettings t;
    ASSERT_EQ(LoadRecords(legacy, t), SystemDataFile::kLoaded);
    EXPECT_EQ(t.bestStage[1], 0);
}

// A rejected file must not leave a menu choice that selects an unknown start kind.
TEST_F(SystemDataTest, MenuChoiceIsClampedEvenWhenTheFileIsRejected) {
    Bytes records;
    // The menu record comes before the mode record that gets the file rejected, so its 4 can
    // already have been taken over when loading stops.
    Rec32(records, 8961, 4);
    Rec32(records, 8960, 9);
    End(records);
    RecordingSettings s;
    EXPECT_EQ(LoadRecords(records, s), SystemDataFile::kOutOfRange);
    EXPECT_EQ(s.menuChoice, 2);
}

TEST_F(SystemDataTest, UnreadableFileIsKeptAsBackupBeforeTheExitWrite) {
    const Bytes garbage = {'n', 'o', 't', ' ', 'o', 'u', 'r', 's'};
    WriteFile(Name(), garbage);
    {
        RecordingSettings s;
        EXPECT_EQ(s.LoadSystemData(), SystemDataFile::kBadSignature);
        s.ResetProgress();
    } // exit write
    const std::string backup1 = Name() + ".1.bak";
    ASSERT_TRUE(fs::exists(backup1));
    EXPECT_EQ(ReadFile(backup1), garbage);
    {
        RecordingSettings s;
        EXPECT_EQ(s.LoadSystemData(), SystemDataFile::kLoaded);
    }
    // A second failure keeps the first backup and adds another.
    const Bytes other = {'x'};
    WriteFile(Name(), other);
    {
        RecordingSettings s;
        // The exit write that follows this failed load must pick the next free number instead of
        // overwriting the first backup.
        EXPECT_NE(s.LoadSystemData(), SystemDataFile::kLoaded);
    }
    EXPECT_EQ(ReadFile(backup1), garbage);
    EXPECT_EQ(ReadFile(Name() + ".2.bak"), other);
    RecordingSettings s;
    EXPECT_EQ(s.LoadSystemData(), SystemDataFile::kLoaded);
    s.saveSystemDataAtExit = false;
    // The current file and two backups. The exit write after the good load in between must not
    // have added a third.
    EXPECT_EQ(Entries().size(), 3u);
}

TEST_F(SystemDataTest, OlderNameIsReadWhenTheFirstIsMissing) {
    SavedFixture();
    fs::rename(Name(), Txt(txt::SystemDataOldFileName));
    RecordingSettings s;
    EXPECT_EQ(s.LoadSystemData(), SystemDataFile::kLoaded);
    EXPECT_EQ(s.playPoints, 77);
    s.saveSystemDataAtExit = false;
}

TEST_F(SystemDataTest, WriteFailureIsReportedAndLeavesNoTemporary) {
    // A directory that isn't empty holds the file's name, so no new file can be moved over it.
    // Loading treats it as no file, while saving must report the failure.
    fs::create_directories(fs::path(Name()) / "occupied");
    RecordingSettings s;
    EXPECT_EQ(s.LoadSystemData(), SystemDataFile::kNoFile);
    EXPECT_EQ(s.SaveSystemData(), SystemDataFile::kCannotWrite);
    s.saveSystemDataAtExit = false;
    EXPECT_EQ(Entries(), std::vector<std::string>{Name()});
    EXPECT_TRUE(fs::is_directory(Name()));
}

// Runs a save in a child process set up by `prepare` (limits and rights that must not outlive the
// save); the save's result, or -1 when the child did not finish.
int SaveInChild(void (*prepare)()) {
    // The result travels back as the exit status. Leaving by _exit keeps the child from running
    // the test program's exit handlers or flushing its copied output buffers.
    const pid_t child = ::fork();
    if (child == 0) {
        prepare();
        RecordingSettings s;
        const int result = s.SaveSystemData();
        s.saveSystemDataAtExit = false;
        ::_exit(result);
    }
    int status = 0;
    // A failed fork is tested first, because waitpid with -1 would wait for any child. A child
    // ended by a signal also gives -1.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// Takes from the effective set the rights by which root writes through any file's permissions.
void DropFileRightsOfRoot() {
    // Version 3 of the interface spreads the rights over two 32-bit words, hence the array of two.
    // Pid 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
        ::_exit(100);
    }
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        // The quotient picks the word and the remainder the bit: the three rights are numbers 1, 2
        // and 3, all in word 0. Other rights stay as capget returned them.
        data[cap / 32].effective &= ~(1u << (cap % 32));
    }
    if (::syscall(SYS_capset, &header, data) != 0) {
        ::_exit(101);
    }
}

TEST_F(SystemDataTest, FailedSaveKeepsThePreviousFile) {
    struct Case {
        const char* name;
        bool readOnlyFolder;
        void (*prepare)();
    };
    const Case cases[] = {
        // No byte may be written: the new file cannot be completed.
        {"file size limit", false,
         [] {
             ::signal(SIGXFSZ, SIG_IGN);
             // With SIGXFSZ ignored, a write past the limit fails with an error the save can
             // report; by default the signal would kill the child.
             const rlimit none{0, 0};
             if (::setrlimit(RLIMIT_FSIZE, &none) != 0) {
                 ::_exit(102);
             }
         }},
        // Nothing may be created beside the file: the new file cannot be made at all.
        {"read-only folder", true, DropFileRightsOfRoot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes before = SavedFixture();
        if (c.readOnlyFolder) {
            fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
        }
        const int result = SaveInChild(c.prepare);
        // Restored before the checks, since the next case has to save into this folder again.
        fs::permissions(dir_, fs::perms::owner_all);
        EXPECT_EQ(result, SystemDataFile::kCannotWrite);
        EXPECT_EQ(ReadFile(Name()), before);
        EXPECT_EQ(Entries(), std::vector<std::string>{Name()}) << "a temporary was left behind";
    }
}

TEST_F(SystemDataTest, RandomWordCarriesTheKeySlot) {
    // Four bits of W hold the slot, which gives 16 slots. The rest of the word is random, and
    // reading the slot back must not depend on it.
    for (int slot = 0; slot < 16; ++slot) {
        const uint32_t w = SystemDataFile::MakeRandomWord(slot);
        EXPECT_EQ(SystemDataFile::KeySlotOfWord(w), slot);
    }
}

TEST_F(SystemDataTest, AFifoInPlaceOfTheFileIsNotWaitedFor) {
    ASSERT_EQ(::mkfifo(Txt(txt::SystemDataFileName), 0600), 0);
    std::vector<uint8_t> body;
    auto reading = std::async(std::launch::async,
                              [&] { return SystemDataFile::ReadBody(Txt(txt::SystemDataFileName), 0, body); });
    // Opening a FIFO for reading normally blocks until a writer appears, so the read runs on its
    // own thread with a time limit.
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Opening the write end releases a reader stuck in open. O_NONBLOCK makes this call fail,
        // not block, when no reader is there.
        const int fd = ::open(Txt(txt::SystemDataFileName), O_WRONLY | O_NONBLOCK);
        reading.wait();
        if (fd >= 0) {
            ::close(fd);
        }
        FAIL() << "reading the system data file blocked";
    }
    EXPECT_EQ(reading.get(), SystemDataFile::kNoFile);
}

} // namespace
