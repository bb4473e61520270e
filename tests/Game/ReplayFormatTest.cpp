/*
 * Fixes the byte layout of a replay payload from both directions. Sample structures are written
 * and compared with byte tables made by hand, then the same tables are parsed and compared with
 * the samples, so a matching mistake in writer and reader still shows. A payload is a header, a
 * four-byte section count and the sections. Integers are big-endian, while floats, history words
 * and input words are little-endian.
 */
#include "Game/ReplayFormat.h"

#include "Game/ReplayError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

ReplayHeader SampleHeader() {
    ReplayHeader h;
    // Bytes 0xA0 to 0xAF, so a shifted or reordered id shows.
    for (int i = 0; i < 16; ++i) {
        h.id[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    h.major = 1;
    h.minor = 0x0203;
    h.startTime = 0x11223344u;
    h.endTime = 0x55667788u;
    h.difficulty = 2;
    h.scoreRateA = 10000;
    // A negative rate shows that the sign survives as two's complement, FF FF FF FE.
    h.scoreRateB = -2;
    h.startHitPoints = 300000;
    h.runOptions = 0x0A;
    // Only the lowest byte is written.
    h.runFlag = 0x7701;
    h.outcome = 3;
    h.lastStage = 6;
    h.scriptTime = 0x00012345;
    // Eight different bytes make a swap of the 64-bit halves or of single bytes visible.
    h.finalScore = 0x0102030405060708;
    h.bestNoRespawn = -1;
    h.bestWithRespawn = 0x0000000100000002;
    return h;
}

// Values are chosen to expose layout mistakes: signed and extreme integers, floats whose bit
// patterns are given beside them, and unequal words in both lists.
ReplaySection SampleSection() {
    ReplaySection s;
    s.effectSeed = {0x01020304, 5};
    // Each seed pairs a generator seed with a script time, written in that order; -1 checks the
    // sign.
    s.gameSeed = {-1, 0x10};
    s.stage = 3;
    s.startScore = 0x0000000A0000000B;
    s.endScore = 0x7FFFFFFFFFFFFFFF;
    s.hitPoints = 200000;
    s.countdown = 3600;
    s.invulnerableFrames = 180;
    s.x = 1.0f;   // 0x3F800000
    s.y = -0.0f;  // 0x80000000, written little-endian
    s.weapon.x = 2.0f;            // 0x40000000
    s.weapon.y = 0.5f;            // 0x3F000000
    s.weapon.lastLaunchX = 15.0f; // 0x41700000
    s.weapon.lastLaunchY = -1.0f; // 0xBF800000
    s.weapon.level = 0.25f;       // 0x3E800000
    s.weapon.state = 2;
    s.weapon.age = 0x0102;
    s.weapon.cooldown = 30;
    s.weapon.originX = 3.0f; // 0x40400000
    s.weapon.originY = 4.0f; // 0x40800000
    s.frameCounter = 0x00ABCDEF;
    // As little-endian words these become 01 02 and FF 03.
    s.history = {0x0201, 0x03FF};
    s.inputs = {0x11223344u, 0xFFFFFFFFu};
    return s;
}

// Sixteen id bytes, thirteen four-byte integers and three eight-byte scores give 16 + 52 + 24 = 92
// bytes. For example, rate A of 10000 is 0x2710 and is stored as 00 00 27 10.
const Bytes kHeaderBytes = {
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, // id
    0x00, 0x00, 0x00, 0x01,                         // major
    0x00, 0x00, 0x02, 0x03,                         // minor
    0x11, 0x22, 0x33, 0x44,                         // start time
    0x55, 0x66, 0x77, 0x88,                         // end time
    0x00, 0x00, 0x00, 0x02,                         // difficulty
    0x00, 0x00, 0x27, 0x10,                         // rate A
    0xFF, 0xFF, 0xFF, 0xFE,                         // rate B
    0x00, 0x04, 0x93, 0xE0,                         // start hit points
    0x00, 0x00, 0x00, 0x0A,                         // run options
    0x00, 0x00, 0x00, 0x01,                         // run flag
    0x00, 0x00, 0x00, 0x03,                         // outcome
    0x00, 0x00, 0x00, 0x06,                         // last stage
    0x00, 0x01, 0x23, 0x45,                         // script time
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, // final score
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, // best without respawn
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, // best with respawn
};

// The fields before the history count take 100 bytes, and the two counts add 8. Two history words
// and two input words add 4 and 8 more, 120 in all. Byte order changes within the weapon: its
// floats are little-endian and its state, age and cooldown big-endian.
const Bytes kSectionBytes = {
    0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x05, // effect seed
    0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x10, // game seed
    0x00, 0x00, 0x00, 0x03,                         // stage
    0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x0B, // start score
    0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, // end score
    0x00, 0x03, 0x0D, 0x40,                         // hit points
    0x00, 0x00, 0x0E, 0x10,                         // countdown
    0x00, 0x00, 0x00, 0xB4,                         // invulnerable frames
    0x00, 0x00, 0x80, 0x3F,                         // x, little-endian
    0x00, 0x00, 0x00, 0x80,                         // y, little-endian
    0x00, 0x00, 0x00, 0x40,                         // weapon x (LE)
    0x00, 0x00, 0x00, 0x3F,                         // weapon y (LE)
    0x00, 0x00, 0x70, 0x41,                         // last launch x (LE)
    0x00, 0x00, 0x80, 0xBF,                         // last launch y (LE)
    0x00, 0x00, 0x80, 0x3E,                         // level (LE)
    0x00, 0x00, 0x00, 0x02,                         // state (BE)
    0x00, 0x00, 0x01, 0x02,                         // age (BE)
    0x00, 0x00, 0x00, 0x1E,                         // cooldown (BE)
    0x00, 0x00, 0x40, 0x40,                         // origin x (LE)
    0x00, 0x00, 0x80, 0x40,                         // origin y (LE)
    0x00, 0xAB, 0xCD, 0xEF,                         // frame counter
    0x00, 0x00, 0x00, 0x02,                         // history count
    0x01, 0x02, 0xFF, 0x03,                         // history, little-endian words
    0x00, 0x00, 0x00, 0x02,                         // input count
    0x44, 0x33, 0x22, 0x11, 0xFF, 0xFF, 0xFF, 0xFF, // inputs, little-endian words
};

TEST(ReplayFormatTest, HeaderIsNinetyTwoBytesInFileOrder) {
    Bytes out;
    replay_format::WriteHeader(SampleHeader(), out);
    // The length is asserted first, so that a missing or extra field is reported as such before
    // the bytes are compared.
    ASSERT_EQ(out.size(), replay_format::kHeaderBytes);
    EXPECT_EQ(out, kHeaderBytes);
}

TEST(ReplayFormatTest, SectionIsFixedBytesPlusTwoPerHistoryAndFourPerInputWord) {
    Bytes out;
    replay_format::WriteSection(SampleSection(), out);
    ASSERT_EQ(out.size(), replay_format::kSectionFixedBytes + 2 * 2 + 4 * 2);
    EXPECT_EQ(out, kSectionBytes);
}

TEST(ReplayFormatTest, HandMadePayloadParsesToTheSameFields) {
    Bytes payload = kHeaderBytes;
    // The section count, one, in big-endian order.
    payload.insert(payload.end(), {0x00, 0x00, 0x00, 0x01});
    payload.insert(payload.end(), kSectionBytes.begin(), kSectionBytes.end());
    ReplayHeader header;
    replay_format::SectionList sections;
    ASSERT_EQ(replay_format::ParsePayload(payload.data(), payload.size(), 1, header, sections), kReplayOk);
    const ReplayHeader want = SampleHeader();
    EXPECT_EQ(Bytes(header.id, header.id + 16), Bytes(want.id, want.id + 16));
    EXPECT_EQ(header.minor, want.minor);
    EXPECT_EQ(header.startTime, want.startTime);
    EXPECT_EQ(header.scoreRateB, want.scoreRateB);
    // The table holds 1 where the sample holds 0x7701, so this field cannot be compared with the
    // sample.
    EXPECT_EQ(header.runFlag, 1) << "bytes above the lowest are ignored";
    EXPECT_EQ(header.finalScore, want.finalScore);
    EXPECT_EQ(header.bestNoRespawn, -1);
    EXPECT_EQ(header.bestWithRespawn, want.bestWithRespawn);
    // The size must be right before the first section is dereferenced below.
    ASSERT_EQ(sections.size(), 1u);
    const ReplaySection& s = *sections[0];
    const ReplaySection w = SampleSection();
    EXPECT_EQ(s.gameSeed.seed, -1);
    EXPECT_EQ(s.effectSeed.scriptTime, 5);
    EXPECT_EQ(s.endScore, w.endScore);
    EXPECT_EQ(s.x, 1.0f);
    // Negative zero equals zero, so only the sign bit can tell that it was kept.
    EXPECT_TRUE(std::signbit(s.y));
    EXPECT_EQ(s.weapon.lastLaunchY, -1.0f);
    EXPECT_EQ(s.weapon.age, 0x0102);
    EXPECT_EQ(s.weapon.originY, 4.0f);
    EXPECT_EQ(s.frameCounter, w.frameCounter);
    EXPECT_EQ(s.history, w.history);
    EXPECT_EQ(s.inputs, w.inputs);
}

TEST(ReplayFormatTest, OnlyFinishedOutcomesAreLoadable) {
    for (std::int32_t outcome : {0, 1, 2, 3}) {
        EXPECT_TRUE(replay_format::IsFinishedOutcome(outcome)) << outcome;
    }
    // Values just outside the range at both ends are refused, and so is the smallest integer.
    for (std::int32_t outcome : {-1, 4, 5, 6, std::numeric_limits<std::int32_t>::min()}) {
        EXPECT_FALSE(replay_format::IsFinishedOutcome(outcome)) << outcome;
    }
}

} // namespace
