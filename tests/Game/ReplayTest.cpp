/*
 * Exercises replays from recording to file and back. A section keeps random seeds, player state,
 * input history and one input word per frame, and restoring it must bring these back. Encoding
 * writes a payload, compresses and enciphers it and puts a signature, a kind word and a length
 * word in front; decoding checks and undoes these. Helpers rebuild either layer without the checks
 * made before saving, so damaged payloads and containers reach the decoder. File tests run in a
 * temporary folder.
 */
#include "Game/Replay.h"

#include "Data/ProgramVersion.h"
#include "Data/RandomGenerator.h"
#include "Data/SaveStream.h"
#include "Game/Character/ChargeWeapon.h"
#include "Game/Character/Player.h"
#include "Game/Character/PlayerTestSupport.h"
#include "Game/ReplayFile.h"
#include "Game/ReplayFormat.h"
#include "Platform/Log.h"
#include "Input/InputManager.h"
#include "Support/PlatformTestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A finished two-section recording whose every field passes the load checks.
void FillValid(Replay& r) {
    // Reset supplies the id, program version and default rates but leaves the outcome unfinished,
    // which loading refuses, so the outcome is replaced below.
    r.Reset();
    r.header->difficulty = 1;
    r.header->outcome = 3;
    r.header->finalScore = 123456789;
    for (int stage = 1; stage <= 2; ++stage) {
        r.SelectSection(r.AddSection());
        ReplaySection& s = *r.CurrentSection();
        s.stage = stage;
        s.effectSeed = {1000 + stage, 0};
        s.gameSeed = {2000 + stage, 0};
        // The last two digits of a start score are the respawn count: 102 and 202 both mean 2.
        s.startScore = 100 * stage + 2;
        s.endScore = 5000 * stage;
        s.hitPoints = 300000;
        s.countdown = 10;
        s.invulnerableFrames = 300;
        s.x = 40.0f;
        s.y = 240.0f;
        s.weapon.x = 40.0f;
        s.weapon.y = 240.0f;
        s.frameCounter = 77 * stage;
        s.history.assign(InputManager::kHistoryWords, static_cast<std::uint16_t>(stage));
        for (std::uint32_t i = 0; i < 500; ++i) {
            // Below 256 the product repeats i in all four bytes; after that it wraps in 32 bits,
            // so 256 gives 0x01010100. Adding the stage number makes the two sections differ.
            s.inputs.push_back(i * 0x01010101u + static_cast<std::uint32_t>(stage));
        }
    }
    r.SelectSection(0);
}

// Writes the payload without the range checks that Encode makes, so a test can build one that
// Encode would refuse.
Bytes EncodedPayload(const Replay& r) {
    Bytes payload;
    replay_format::WritePayload(*r.header, r.sections, payload);
    return payload;
}

// Puts a payload in a well-formed container whatever its contents, which lets a bad payload get
// past the container checks and reach the parser.
Bytes Wrapped(const Bytes& payload) {
    Bytes file;
    EXPECT_EQ(replay_file::Wrap(payload, Replay::kKind, file), kReplayOk);
    return file;
}

// A container around an arbitrary zlib stream, built the way the writer builds one.
Bytes Container(Bytes stream, std::uint32_t lengthWordDelta = 0) {
    // The kind word comes first because both the cipher key and the length word are worked out
    // from it, and it holds random bits that differ between calls.
    const std::uint32_t kindWord = replay_file::MakeKindWord(Replay::kKind);
    std::uint8_t key[save_stream::kKeySize];
    replay_file::BuildKey(kindWord, Replay::kKind, key);
    save_stream::ApplyCipher(stream.data(), stream.size(), key, true);
    Bytes file(replay_file::kPrefixSize);
    replay_file::BuildSignature(file.data());
    // A nonzero delta makes the file claim a length other than that of the bytes that follow.
    const std::uint32_t lengthWord =
        replay_file::LengthWord(static_cast<std::uint32_t>(stream.size()), kindWord) + lengthWordDelta;
    // Both words are stored lowest byte first, unlike the big-endian integers of the payload.
    for (int i = 0; i < 4; ++i) {
        file[replay_file::kSignatureSize + i] = static_cast<std::uint8_t>(kindWord >> (8 * i));
        file[replay_file::kSignatureSize + 4 + i] = static_cast<std::uint8_t>(lengthWord >> (8 * i));
    }
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

int DecodeBytes(const Bytes& file) {
    Replay r;
    return r.Decode(file.data(), file.size());
}

// Overwrites four bytes in place and does not grow the vector, so at + 4 must not pass its end.
// The highest byte goes first: 0x40000001 becomes 40 00 00 01.
void PutBE32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    }
}

void ExpectSameReplay(const Replay& a, const Replay& b) {
    EXPECT_EQ(EncodedPayload(a), EncodedPayload(b));
    EXPECT_EQ(std::memcmp(a.header->id, b.header->id, sizeof a.header->id), 0);
    ASSERT_EQ(a.SectionCount(), b.SectionCount());
    for (int i = 0; i < a.SectionCount(); ++i) {
        EXPECT_EQ(a.sections[i]->inputs, b.sections[i]->inputs);
        EXPECT_EQ(a.sections[i]->history, b.sections[i]->history);
        EXPECT_EQ(a.sections[i]->startScore, b.sections[i]->startScore);
        EXPECT_EQ(a.sections[i]->weapon.lastLaunchX, b.sections[i]->weapon.lastLaunchX);
    }
}

TEST(ReplayTest, ResetGivesAFreshReadyReplayNamedByDateAndTime) {
    Replay r;
    r.header->outcome = 1;
    r.AddSection();
    r.ready = 0;
    r.Reset();
    EXPECT_EQ(r.ready, 1);
    EXPECT_EQ(r.kind, 5);
    EXPECT_EQ(r.SectionCount(), 0);
    EXPECT_EQ(r.header->outcome, Replay::kOutcomeUnfinished);
    EXPECT_EQ(r.header->major, program_version::Major());
    EXPECT_EQ(r.header->minor, program_version::Minor());
    EXPECT_EQ(r.header->scoreRateA, 10000);
    EXPECT_EQ(r.header->startHitPoints, 300000);
    EXPECT_EQ(r.header->runFlag, 1);
    EXPECT_EQ(r.header->startTime, r.header->endTime);
    // "YYYY-MM-DD_hhmmss.qfrep"
    ASSERT_EQ(r.name.size(), 23u) << r.name;
    // The date takes 10 characters, the underscore 1 and the time 6, so the extension starts at
    // 17; its 6 characters bring the length to 23.
    EXPECT_EQ(r.name.substr(17), ".qfrep");
    Replay other;
    EXPECT_NE(std::memcmp(r.header->id, other.header->id, sizeof r.header->id), 0) << "a new id each time";
}

// With nothing selected, the section operations report failure instead of touching a section. A
// refused selection leaves the earlier one in place, here section 1.
TEST(ReplayTest, SectionsAreSelectedInRangeOnly) {
    Replay r;
    EXPECT_EQ(r.CurrentSection(), nullptr);
    EXPECT_FALSE(r.BeginSection(1, 0, 0, 0, nullptr));
    EXPECT_EQ(r.RestoreSection(1, nullptr), 0);
    EXPECT_FALSE(r.StoreEndScore(nullptr));
    EXPECT_EQ(r.AddSection(), 0);
    EXPECT_EQ(r.AddSection(), 1);
    EXPECT_TRUE(r.SelectSection(1));
    EXPECT_FALSE(r.SelectSection(2));
    EXPECT_FALSE(r.SelectSection(-1));
    EXPECT_EQ(r.current, 1);
}

TEST(ReplayTest, InputsArePlayedBackInOrderThenEndWithZero) {
    Replay r;
    r.SelectSection(r.AddSection());
    ASSERT_TRUE(r.BeginSection(1, 2, 0, 40, nullptr));
    // Zero is among the recorded words, so a zero word does not mean the end; only the return
    // value tells.
    const std::uint32_t words[] = {7, 0xFFFFFFFFu, 0, 12345};
    for (const std::uint32_t w : words) {
        r.RecordInput(w);
    }
    // The fourth argument of BeginSection comes back from RestoreSection, and playback starts at
    // the first word.
    EXPECT_EQ(r.RestoreSection(1, nullptr), 40);
    for (const std::uint32_t w : words) {
        EXPECT_TRUE(r.HasInput());
        std::uint32_t got = 99;
        ASSERT_TRUE(r.NextInput(&got));
        EXPECT_EQ(got, w);
    }
    EXPECT_FALSE(r.HasInput());
    // Starts from 99 to show that a failed read writes zero rather than leaving the variable
    // alone.
    std::uint32_t got = 99;
    EXPECT_FALSE(r.NextInput(&got));
    EXPECT_EQ(got, 0u);
}

TEST(ReplayTest, AnHourOfInputWordsIsKeptWhole) {
    Replay r;
    r.SelectSection(r.AddSection());
    constexpr std::uint32_t kFrames = 216000;
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        r.RecordInput(i);
    }
    ASSERT_EQ(r.CurrentSection()->inputs.size(), kFrames);
    EXPECT_EQ(r.CurrentSection()->inputs[kFrames - 1], kFrames - 1);
}

// Takes a snapshot in two halves, changes the live state, then restores and compares. The first
// argument of BeginSection and RestoreSection picks the half: 0 covers the effect generator, 1 the
// game generator. The player is passed with the second half only.
TEST(ReplayTest, RestoringASectionRepeatsTheSeedsHistoryAndPlayer) {
    SessionState state;
    Player player;
    player.Reset();
    player.PlaceAt(123.0f, 321.0f);
    player.SetHitPoints(200000);
    player.invulnerableFrames = 55;
    // Ends in 03, which is what makes the respawn count come back as 3 below.
    player.Score().total = 987654303;
    // One frame with all bits set and one with none give the input history something to compare
    // after the restore.
    gInputManager.UnpackFrame(0xFFFFFFFFu);
    gInputManager.UnpackFrame(0);

    Replay r;
    r.SelectSection(r.AddSection());
    ASSERT_TRUE(r.BeginSection(0, 4, 0, 0, nullptr));
    // Drawn straight after the seed is recorded, this number is the first that playback must
    // produce again.
    const std::uint32_t effectFirst = gEffectRandom.NextU32();
    ASSERT_TRUE(r.BeginSection(1, 4, 0, 321, &player));
    const std::uint32_t gameFirst = gGameRandom.NextU32();
    const ReplaySection& s = *r.CurrentSection();
    EXPECT_EQ(s.stage, 4);
    EXPECT_EQ(s.history.size(), static_cast<std::size_t>(InputManager::kHistoryWords));
    EXPECT_EQ(s.startScore, 987654303);
    EXPECT_EQ(s.x, 123.0f);
    EXPECT_TRUE(ChargeWeapon::IsValidState(s.weapon));
    const int heldBefore = gInputManager.CountPresses(0, InputManager::kHistoryWords, 1);

    player.PlaceAt(300.0f, 100.0f);
    player.SetHitPoints(1);
    player.Score().total = 5;
    player.respawnCount = 0;
    gInputManager.ResetPort(1);
    gGameRandom.Seed(1);
    gEffectRandom.Seed(1);

    EXPECT_EQ(r.RestoreSection(0, nullptr), 0);
    EXPECT_EQ(gEffectRandom.NextU32(), effectFirst);
    EXPECT_EQ(r.RestoreSection(1, &player), 321);
    EXPECT_EQ(gGameRandom.NextU32(), gameFirst);
    EXPECT_EQ(player.GetX(), 123.0f);
    EXPECT_EQ(player.GetY(), 321.0f);
    EXPECT_EQ(player.GetHitPoints(), 200000);
    EXPECT_EQ(player.invulnerableFrames, 55);
    EXPECT_EQ(player.Score().total, 987654303);
    EXPECT_EQ(player.respawnCount, 3) << "the respawn count is the start score's last two digits";
    EXPECT_EQ(gInputManager.CountPresses(0, InputManager::kHistoryWords, 1), heldBefore);
    player.Score().total = 42;
    EXPECT_TRUE(r.StoreEndScore(&player));
    EXPECT_EQ(r.CurrentSection()->endScore, 42);
}

TEST(ReplayTest, SetResultFillsTheHeader) {
    Replay r;
    r.SetResult(99, 2, 7, 1234, 5, 6, 7);
    EXPECT_EQ(r.header->endTime, 99u);
    EXPECT_EQ(r.header->outcome, 2);
    EXPECT_EQ(r.header->lastStage, 7);
    EXPECT_EQ(r.header->scriptTime, 1234);
    EXPECT_EQ(r.header->finalScore, 5);
    EXPECT_EQ(r.header->bestNoRespawn, 6);
    EXPECT_EQ(r.header->bestWithRespawn, 7);
}

TEST(ReplayTest, EncodeThenDecodeGivesTheSameReplay) {
    Replay r;
    FillValid(r);
    Bytes file;
    ASSERT_EQ(r.Encode(file), kReplayOk);
    Replay loaded;
    // The name is not part of the encoded bytes, so decoding must leave it as it was; Load is what
    // sets it from the path.
    loaded.name = "kept";
    ASSERT_EQ(loaded.Decode(file.data(), file.size()), kReplayOk);
    ExpectSameReplay(r, loaded);
    EXPECT_EQ(loaded.current, 0);
    EXPECT_EQ(loaded.name, "kept");
}

TEST(ReplayTest, KindWordCarriesTheKindInBitsZeroEightSixteenAndTwentyFour) {
    std::uint32_t seen = 0;
    // 5 is binary 101, so with its lowest bit at bit 0 the word has bits 0 and 16 set and bits 8
    // and 24 clear, 0x00010001. Over 200 draws each remaining bit is bound, in practice, to be set
    // at least once.
    for (int i = 0; i < 200; ++i) {
        const std::uint32_t w = replay_file::MakeKindWord(5);
        EXPECT_EQ(w & 0x01010101u, 0x00010001u);
        EXPECT_EQ(replay_file::KindOfWord(w), 5);
        seen |= w;
    }
    EXPECT_EQ(seen & ~0x01010101u, 0xFEFEFEFEu) << "every other bit is random";
    for (std::uint32_t len : {0u, 1u, 10000000u, 0xFFFFFFFFu}) {
        const std::uint32_t kindWord = replay_file::MakeKindWord(5);
        const std::uint32_t lengthWord = replay_file::LengthWord(len, kindWord);
        // Unsigned arithmetic wraps, so the step can be undone for every length: adding the kind
        // word back gives ~len, and inverting that gives len. A length of 0 is stored as
        // 0xFFFFFFFF minus the kind word.
        EXPECT_EQ(lengthWord, ~len - kindWord);
        EXPECT_EQ(replay_file::StreamLength(lengthWord, kindWord), len);
    }
    Replay r;
    FillValid(r);
    Bytes file;
    ASSERT_EQ(r.Encode(file), kReplayOk);
    std::uint32_t kindWord = 0;
    std::uint32_t lengthWord = 0;
    // The signature fills bytes 0 to 101, the kind word 102 to 105 and the length word 106 to 109.
    // The stream starts at 110, so its length is the file size less 110.
    for (int i = 0; i < 4; ++i) {
        kindWord |= static_cast<std::uint32_t>(file[102 + i]) << (8 * i);
        lengthWord |= static_cast<std::uint32_t>(file[106 + i]) << (8 * i);
    }
    EXPECT_EQ(replay_file::KindOfWord(kindWord), 5);
    EXPECT_EQ(replay_file::StreamLength(lengthWord, kindWord), file.size() - 110);
}

TEST(ReplayTest, AnUnreadyReplayIsNotEncoded) {
    Replay r;
    r.ready = 0;
    Bytes file{1, 2, 3};
    EXPECT_EQ(r.Encode(file), kReplayNotReady);
    EXPECT_TRUE(file.empty());
    EXPECT_EQ(r.Save(), kReplayNotReady);
}

struct ValueCase {
    const char* what;
    std::function<void(Replay&)> change;
    int code;
};

// Loading a file and saving a recording answer alike: what the game would refuse is not written.
TEST(ReplayTest, EveryHeaderAndSectionRangeIsCheckedOnLoadAndBeforeSaving) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
    // Limits are tested from both sides: a countdown of 3601 is refused here while 3600 passes in
    // the last case. The major version has a code of its own; the other refusals share one.
    const ValueCase cases[] = {
        {"major version", [](Replay& r) { r.header->major += 1; }, kReplayBadVersion},
        {"difficulty -1", [](Replay& r) { r.header->difficulty = -1; }, kReplayOutOfRange},
        {"difficulty 4", [](Replay& r) { r.header->difficulty = 4; }, kReplayOutOfRange},
        {"outcome 4 (unfinished)", [](Replay& r) { r.header->outcome = 4; }, kReplayOutOfRange},
        {"outcome 5", [](Replay& r) { r.header->outcome = 5; }, kReplayOutOfRange},
        {"outcome -1", [](Replay& r) { r.header->outcome = -1; }, kReplayOutOfRange},
        {"no sections", [](Replay& r) { r.sections.clear(); }, kReplayOutOfRange},
        {"eleven sections",
         [](Replay& r) {
             while (r.SectionCount() < 11) {
                 r.sections.push_back(std::make_unique<ReplaySection>(*r.sections[0]));
             }
         },
         kReplayOutOfRange},
        {"stage -1", [](Replay& r) { r.sections[1]->stage = -1; }, kReplayOutOfRange},
        {"stage 9", [](Replay& r) { r.sections[1]->stage = 9; }, kReplayOutOfRange},
        {"hit points -1", [](Replay& r) { r.sections[0]->hitPoints = -1; }, kReplayOutOfRange},
        {"hit points 500001", [](Replay& r) { r.sections[0]->hitPoints = 500001; }, kReplayOutOfRange},
        {"countdown 3601", [](Replay& r) { r.sections[0]->countdown = 3601; }, kReplayOutOfRange},
        {"countdown -1", [](Replay& r) { r.sections[0]->countdown = -1; }, kReplayOutOfRange},
        {"invulnerable 3601", [](Replay& r) { r.sections[0]->invulnerableFrames = 3601; }, kReplayOutOfRange},
        {"invulnerable -1", [](Replay& r) { r.sections[0]->invulnerableFrames = -1; }, kReplayOutOfRange},
        {"x NaN", [nan](Replay& r) { r.sections[0]->x = nan; }, kReplayOutOfRange},
        {"x infinite", [inf](Replay& r) { r.sections[0]->x = inf; }, kReplayOutOfRange},
        {"x 640.1", [](Replay& r) { r.sections[0]->x = 640.1f; }, kReplayOutOfRange},
        {"x -0.1", [](Replay& r) { r.sections[0]->x = -0.1f; }, kReplayOutOfRange},
        {"y NaN", [nan](Replay& r) { r.sections[0]->y = nan; }, kReplayOutOfRange},
        {"y 480.5", [](Replay& r) { r.sections[0]->y = 480.5f; }, kReplayOutOfRange},
        {"weapon state 4", [](Replay& r) { r.sections[0]->weapon.state = 4; }, kReplayOutOfRange},
        {"weapon state -1", [](Replay& r) { r.sections[0]->weapon.state = -1; }, kReplayOutOfRange},
        {"weapon level NaN", [nan](Replay& r) { r.sections[0]->weapon.level = nan; }, kReplayOutOfRange},
        {"weapon level 2", [](Replay& r) { r.sections[0]->weapon.level = 2.0f; }, kReplayOutOfRange},
        {"weapon age -1", [](Replay& r) { r.sections[0]->weapon.age = -1; }, kReplayOutOfRange},
        {"weapon cooldown 31", [](Replay& r) { r.sections[0]->weapon.cooldown = 31; }, kReplayOutOfRange},
        {"weapon x off the field", [](Replay& r) { r.sections[0]->weapon.x = 700.0f; }, kReplayOutOfRange},
        {"weapon origin NaN", [nan](Replay& r) { r.sections[0]->weapon.originY = nan; }, kReplayOutOfRange},
        {"weapon no launch direction", [](Replay& r) { r.sections[0]->weapon.lastLaunchX = 0.0f; },
         kReplayOutOfRange},
        // A script that puts the ship far off the field, as a section begins.
        {"x 1e30", [](Replay& r) { r.sections[1]->x = 1e30f; }, kReplayOutOfRange},
        // The session fast-forwards the stage to the game seed's time before the first frame.
        {"game seed time past the longest stage", [](Replay& r) { r.sections[0]->gameSeed.scriptTime = kMaxScriptTime + 1; },
         kReplayOutOfRange},
        {"game seed time near 2^31", [](Replay& r) { r.sections[0]->gameSeed.scriptTime = kIntMax; }, kReplayOutOfRange},
        {"game seed time -1", [](Replay& r) { r.sections[1]->gameSeed.scriptTime = -1; }, kReplayOutOfRange},
        {"effect seed time past the longest stage",
         [](Replay& r) { r.sections[1]->effectSeed.scriptTime = kMaxScriptTime + 1; }, kReplayOutOfRange},
        // Playback counts a frame per input word (500 in each section) on from the counter.
        {"frame counter -1", [](Replay& r) { r.sections[0]->frameCounter = -1; }, kReplayOutOfRange},
        {"frame counter its inputs carry past 2^31",
         [kIntMax](Replay& r) { r.sections[1]->frameCounter = kIntMax - 499; }, kReplayOutOfRange},
        // The edges themselves load.
        {"edges",
         [](Replay& r) {
             r.header->difficulty = 3;
             r.header->outcome = 0;
             r.sections[0]->stage = 8;
             r.sections[0]->hitPoints = 500000;
             r.sections[0]->countdown = 3600;
             r.sections[0]->invulnerableFrames = 0;
             r.sections[0]->x = 640.0f;
             r.sections[0]->y = 480.0f;
             r.sections[1]->x = 0.0f;
             r.sections[1]->y = 0.0f;
             r.sections[1]->history.clear();
             r.sections[1]->inputs.clear();
             r.sections[0]->weapon.state = ChargeShot::kCooldown;
             r.sections[0]->weapon.level = 1.0f;
             r.sections[0]->gameSeed.scriptTime = kMaxScriptTime;
             r.sections[0]->effectSeed.scriptTime = kMaxScriptTime;
             // With 500 input words the counter ends exactly at the largest 32-bit integer. The
             // refused case above starts one higher and would pass it by one.
             r.sections[0]->frameCounter = kIntMax - 500;
             r.sections[1]->frameCounter = 0;
         },
         kReplayOk},
    };
    for (const ValueCase& c : cases) {
        Replay r;
        FillValid(r);
        c.change(r);
        Bytes file{1, 2, 3};
        EXPECT_EQ(r.Encode(file), c.code) << c.what;
        EXPECT_EQ(file.empty(), c.code != kReplayOk) << c.what;
        // Encode refuses bad values, so the file for Decode is built from the raw payload instead.
        EXPECT_EQ(DecodeBytes(Wrapped(EncodedPayload(r))), c.code) << c.what;
    }
}

// The result is a bad version in each case, even when another field is out of range. What varies
// is whether the loaded replay takes over the file's version numbers: it does when difficulty,
// outcome and minor version are plausible, and otherwise keeps those of the running program. A
// minor version of 7 passes, 10000 and -1 do not.
TEST(ReplayTest, AVersionMismatchTellsTheFilesVersionOnlyFromAHeaderThatPassesItsChecks) {
    struct Case {
        const char* what;
        std::int32_t difficulty, outcome, minor;
        bool named;
    };
    const Case cases[] = {
        {"a header of another version", 1, 3, 7, true},
        {"difficulty out of range", 77, 3, 7, false},
        {"outcome out of range", 1, -1486735744, 7, false},
        {"minor of more than four digits", 1, 3, 10000, false},
        {"minor negative", 1, 3, -1, false},
    };
    for (const Case& c : cases) {
        Replay r;
        FillValid(r);
        r.header->major = 42;
        r.header->minor = c.minor;
        r.header->difficulty = c.difficulty;
        r.header->outcome = c.outcome;
        Replay loaded;
        // Gives the target one section, so that a failed decode that cleared or replaced its list
        // would be noticed.
        loaded.SelectSection(loaded.AddSection());
        const Bytes file = Wrapped(EncodedPayload(r));
        ASSERT_EQ(loaded.Decode(file.data(), file.size()), kReplayBadVersion) << c.what;
        EXPECT_EQ(loaded.header->major, c.named ? 42 : program_version::Major()) << c.what;
        EXPECT_EQ(loaded.header->minor, c.named ? c.minor : program_version::Minor()) << c.what;
        EXPECT_EQ(loaded.SectionCount(), 1) << "the sections are left as they were";
    }
}

struct BytesCase {
    const char* what;
    std::function<void(Bytes&)> change;
    int code;
};

// Offsets into the payload of FillValid: header 92, count 4, then section 0.
constexpr std::size_t kCountAt = 92;
constexpr std::size_t kSection0 = 96;
// Two 8-byte seeds and 84 bytes of fixed fields come before the history count: 96 + 16 + 84 = 196.
constexpr std::size_t kHistoryCountAt = kSection0 + 100;
// Skips the four-byte count and two bytes for each history word.
constexpr std::size_t kInputCountAt = kHistoryCountAt + 4 + 2 * InputManager::kHistoryWords;

// A negative count is out of range, one that needs more than the remaining bytes is too short, and
// bytes left after the last section make the payload corrupt. A section count of one therefore
// gives corrupt, as the second section is left over, and three gives too short. In the last case
// 16 + 4 * 9 = 52 is the highest byte of the run flag, which follows the id and nine integers.
TEST(ReplayTest, CountsAndSizesFromThePayloadAreCheckedAgainstTheBytesLeft) {
    const BytesCase cases[] = {
        {"header short", [](Bytes& p) { p.resize(91); }, kReplayTooShort},
        {"count missing", [](Bytes& p) { p.resize(kCountAt + 3); }, kReplayTooShort},
        {"seed short", [](Bytes& p) { p.resize(kSection0 + 7); }, kReplayTooShort},
        {"second seed short", [](Bytes& p) { p.resize(kSection0 + 15); }, kReplayTooShort},
        {"fixed fields short", [](Bytes& p) { p.resize(kSection0 + 16 + 83); }, kReplayTooShort},
        {"history count missing", [](Bytes& p) { p.resize(kHistoryCountAt + 2); }, kReplayTooShort},
        {"history count negative", [](Bytes& p) { PutBE32(p, kHistoryCountAt, 0xFFFFFFFFu); }, kReplayOutOfRange},
        {"history count most negative", [](Bytes& p) { PutBE32(p, kHistoryCountAt, 0x80000000u); },
         kReplayOutOfRange},
        // x 2 overflows 32 bits to a small number; it must not pass.
        {"history count 0x7FFFFFFF", [](Bytes& p) { PutBE32(p, kHistoryCountAt, 0x7FFFFFFFu); }, kReplayTooShort},
        {"history count one past the bytes",
         [](Bytes& p) {
             // Dividing the bytes after the count by two gives the words that could fit; one more
             // must fail. This limit counts the whole rest of the payload, later section included.
             PutBE32(p, kHistoryCountAt, static_cast<std::uint32_t>((p.size() - kHistoryCountAt - 4) / 2 + 1));
         },
         kReplayTooShort},
        {"input count missing", [](Bytes& p) { p.resize(kInputCountAt + 1); }, kReplayTooShort},
        {"input count negative", [](Bytes& p) { PutBE32(p, kInputCountAt, 0xFFFFFFF0u); }, kReplayOutOfRange},
        // x 4 = 4 in 32 bits.
        {"input count 0x40000001", [](Bytes& p) { PutBE32(p, kInputCountAt, 0x40000001u); }, kReplayTooShort},
        {"inputs cut short", [](Bytes& p) { p.resize(p.size() - 1); }, kReplayTooShort},
        {"a byte left over", [](Bytes& p) { p.push_back(0); }, kReplayCorrupt},
        {"section count says one", [](Bytes& p) { PutBE32(p, kCountAt, 1); }, kReplayCorrupt},
        {"section count says three", [](Bytes& p) { PutBE32(p, kCountAt, 3); }, kReplayTooShort},
        {"run flag's upper bytes ignored", [](Bytes& p) { p[16 + 4 * 9] = 0xEE; }, kReplayOk},
    };
    Replay r;
    FillValid(r);
    const Bytes payload = EncodedPayload(r);
    for (const BytesCase& c : cases) {
        Bytes p = payload;
        c.change(p);
        EXPECT_EQ(DecodeBytes(Wrapped(p)), c.code) << c.what;
    }
}

// Damages each part of the container in turn. Cuts at 50, 104 and 108 bytes land inside the
// signature, the kind word and the length word, and byte 115 lies inside the stream. The kind word
// is stored lowest byte first, so its bit 24 is the lowest bit of byte 105.
TEST(ReplayTest, TheContainerIsCheckedInFileOrder) {
    Replay r;
    FillValid(r);
    Bytes valid;
    ASSERT_EQ(r.Encode(valid), kReplayOk);
    const BytesCase cases[] = {
        {"empty file", [](Bytes& f) { f.clear(); }, kReplayBadSignature},
        {"half a signature", [](Bytes& f) { f.resize(50); }, kReplayBadSignature},
        {"first signature byte", [](Bytes& f) { f[0] ^= 1; }, kReplayBadSignature},
        {"last signature byte", [](Bytes& f) { f[101] ^= 0x80; }, kReplayBadSignature},
        {"kind word cut", [](Bytes& f) { f.resize(104); }, kReplayTooShort},
        {"kind bit 0", [](Bytes& f) { f[102] ^= 1; }, kReplayBadKind},
        {"kind bit 24", [](Bytes& f) { f[105] ^= 1; }, kReplayBadKind},
        {"length word cut", [](Bytes& f) { f.resize(108); }, kReplayTooShort},
        {"stream cut", [](Bytes& f) { f.resize(f.size() - 1); }, kReplayTooShort},
        {"stream damaged", [](Bytes& f) { f[115] ^= 0x5A; }, kReplayCorrupt},
    };
    for (const BytesCase& c : cases) {
        Bytes f = valid;
        c.change(f);
        EXPECT_EQ(DecodeBytes(f), c.code) << c.what;
    }
}

TEST(ReplayTest, AStreamLengthOverTenMillionIsRefusedBeforeReading) {
    Bytes file = Container({1, 2, 3});
    EXPECT_EQ(DecodeBytes(file), kReplayCorrupt) << "not a zlib stream";
    // The file holds 3 bytes of stream but claims 10,000,001: too long, not too short.
    const std::uint32_t delta = static_cast<std::uint32_t>(0) - (10000001u - 3u);
    // The length word holds the inverted length, so it falls by one for each extra byte claimed.
    // Lowering it by 9,999,998 makes 3 read as 10,000,001, and adding 1 back makes it read as
    // 10,000,000.
    EXPECT_EQ(DecodeBytes(Container({1, 2, 3}, delta)), kReplayCorrupt);
    // Exactly 10,000,000 is allowed, and this file then is too short.
    EXPECT_EQ(DecodeBytes(Container({1, 2, 3}, delta + 1)), kReplayTooShort);
}

TEST(ReplayTest, ADecompressedPayloadPastTheCapIsRefused) {
    // One byte past the payload limit. Zeros compress so well that the stream stays within its own
    // limit, as asserted below, which leaves the payload limit as the reason for refusal.
    const Bytes zeros(replay_file::kMaxPayloadLength + 1, 0);
    Bytes stream;
    ASSERT_EQ(save_stream::Deflate(zeros.data(), zeros.size(), stream), save_stream::ZResult::Ok);
    ASSERT_LE(stream.size(), replay_file::kMaxStreamLength);
    EXPECT_EQ(DecodeBytes(Container(stream)), kReplayCorrupt);
    Bytes file;
    EXPECT_EQ(replay_file::Wrap(zeros, Replay::kKind, file), kReplayNoMemory) << "never written, never loadable";
}

class ReplayFileTest : public ::testing::Test {
protected:
    // Lives for one test; the relative paths below and folder_.Path() reach the same files.
    PlatformTestFolder folder_;
};

TEST_F(ReplayFileTest, SaveThenLoadGivesTheSameReplayNamedByItsFile) {
    Replay r;
    FillValid(r);
    const std::string name = r.name;
    ASSERT_EQ(r.Save(), kReplayOk);
    EXPECT_EQ(r.name, name);
    ASSERT_TRUE(std::filesystem::is_regular_file("replay/" + name));
    Replay loaded;
    ASSERT_EQ(loaded.Load(folder_.Path() + "/replay/" + name), kReplayOk);
    EXPECT_EQ(loaded.name, name);
    ExpectSameReplay(r, loaded);
}

TEST_F(ReplayFileTest, TwoSavesInOneSecondKeepBothFiles) {
    Replay first;
    FillValid(first);
    Replay second;
    FillValid(second);
    // Names come from the clock to the second, so a clash is forced here rather than left to
    // timing.
    second.name = first.name;
    second.header->finalScore = 1;
    ASSERT_EQ(first.Save(), kReplayOk);
    ASSERT_EQ(second.Save(), kReplayOk);
    EXPECT_NE(second.name, first.name);
    // The last 6 characters are the extension; the number goes in front of it, so X.qfrep becomes
    // X-2.qfrep. Save also updates the replay's own name, which the caller needs to find the file.
    EXPECT_EQ(second.name, first.name.substr(0, first.name.size() - 6) + "-2.qfrep");
    Replay a;
    Replay b;
    ASSERT_EQ(a.Load("replay/" + first.name), kReplayOk);
    ASSERT_EQ(b.Load("replay/" + second.name), kReplayOk);
    EXPECT_EQ(a.header->finalScore, 123456789);
    EXPECT_EQ(b.header->finalScore, 1);
}

// A save killed between its temporary file and the rename leaves the temporary; the next save
// removes it (no process has so high an id).
TEST_F(ReplayFileTest, SaveRemovesTheTemporaryFilesOfKilledSaves) {
    std::filesystem::create_directory("replay");
    const std::string stale = "replay/old.qfrep." + std::to_string(0x7FFFFFF0) + ".0.tmp";
    // The unnamed stream closes at the end of the statement, so the file is complete before Save
    // runs.
    std::ofstream(stale) << "partial";
    Replay r;
    FillValid(r);
    ASSERT_EQ(r.Save(), kReplayOk);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::is_regular_file("replay/" + r.name));
}

TEST_F(ReplayFileTest, SaveFailsWhenTheFolderCannotBeMade) {
    std::ofstream("replay") << "a file where the folder should be";
    Replay r;
    FillValid(r);
    EXPECT_EQ(r.Save(), kReplayCannotCreate);
}

TEST_F(ReplayFileTest, LoadReportsWhatCannotBeOpened) {
    Replay r;
    EXPECT_EQ(r.Load("missing.qfrep"), kReplayCannotOpen);
    std::filesystem::create_directory("folder.qfrep");
    EXPECT_EQ(r.Load("folder.qfrep"), kReplayCannotOpen);
    EXPECT_EQ(r.Load("missing.qfrep", true), kReplayCannotOpen);
    // This file opens but is shorter than the signature, so the answer changes from cannot open to
    // bad signature.
    std::ofstream("short.qfrep") << "QUILL";
    EXPECT_EQ(r.Load("short.qfrep"), kReplayBadSignature);
}

// The fuzz target starts from these inputs: a selector byte (0 the file, 1 the payload) and then a
// replay of this version, which must stay loadable.
TEST(ReplayFuzzSeedTest, CommittedSeedsLoad) {
    const char* source = std::getenv("QF_SOURCE_DIR");
    if (source == nullptr) {
        GTEST_SKIP() << "QF_SOURCE_DIR not set";
    }
    const std::string folder = std::string(source) + "/fuzz/corpus/ReplayLoadFuzz/";
    // Setting this variable rewrites both seeds first; the loop below then reads them back and
    // checks them in the same run.
    if (std::getenv("QF_WRITE_REPLAY_SEED") != nullptr) {
        Replay r;
        FillValid(r);
        for (auto& s : r.sections) {
            // Shorter lists keep the seeds small and still load, since neither list has a required
            // length.
            s->inputs.resize(20);
            s->history.resize(4);
        }
        Bytes file{0};
        Bytes encoded;
        ASSERT_EQ(r.Encode(encoded), kReplayOk);
        file.insert(file.end(), encoded.begin(), encoded.end());
        Bytes payload{1};
        const Bytes plain = EncodedPayload(r);
        payload.insert(payload.end(), plain.begin(), plain.end());
        for (const auto& [name, bytes] : {std::pair{"file", file}, std::pair{"payload", payload}}) {
            std::ofstream(folder + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    for (const char* name : {"file", "payload"}) {
        std::ifstream in(folder + name, std::ios::binary);
        Bytes seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be opened reads as empty, so this must stop the test before begin() +
        // 1 and seed[0] are used.
        ASSERT_GT(seed.size(), 1u) << name;
        const Bytes rest(seed.begin() + 1, seed.end());
        // The payload seed has no container, so one is put around it here before decoding.
        const int code = seed[0] == 0 ? DecodeBytes(rest) : DecodeBytes(Wrapped(rest));
        EXPECT_EQ(code, kReplayOk) << name << ": rewrite the seeds with QF_WRITE_REPLAY_SEED=1";
    }
}

// Collects what the sink receives; the sink is handed only the text, so the result is kept in a
// global.
std::string gLogged;

void CaptureLog(const char* piece) {
    gLogged += piece;
}

TEST(ReplayTest, TheSectionCheckLogsWhetherTheScoreMatches) {
    Replay r;
    FillValid(r);
    r.SelectSection(1);
    // Logging state is global, so both the flag and the sink are saved and are put back before the
    // text is examined.
    const unsigned char wasEnabled = gLogEnabled;
    gLogEnabled = 1;
    const LogSink previous = log_set_sink(CaptureLog);
    gLogged.clear();
    // Section 1 is the second one, whose recorded end score is 5000 * 2 = 10000.
    EXPECT_TRUE(r.CheckSectionScore(10000));
    const std::string matched = gLogged;
    gLogged.clear();
    EXPECT_FALSE(r.CheckSectionScore(9999));
    const std::string differed = gLogged;
    log_set_sink(previous);
    gLogEnabled = wasEnabled;
    EXPECT_NE(matched.find("replay section 2: score 10000 matches"), std::string::npos) << matched;
    EXPECT_NE(differed.find("replay section 2: score 9999 differs from the recorded 10000"), std::string::npos)
        << differed;
    // With no section there is no recorded score, so even zero does not match.
    Replay empty;
    EXPECT_FALSE(empty.CheckSectionScore(0));
}

} // namespace
