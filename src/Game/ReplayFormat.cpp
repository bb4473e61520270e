/*
 * Turns a replay header and its sections into payload bytes and parses them back under checks.
 * WritePayload writes the header, the section count and each section; ParsePayload reads the same
 * order through a Reader, which holds the position. The write and read functions must change
 * together, along with the byte-size constants. CheckReplay puts a replay in memory through the
 * same range helpers as the parser, so saving and loading agree on which values are allowed.
 */
#include "Game/ReplayFormat.h"

#include "Game/Character/ChargeWeapon.h"
#include "Game/ReplayError.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>

namespace replay_format {

namespace {

void PutBE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

void PutLE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

void PutI32(std::vector<std::uint8_t>& out, std::int32_t v) {
    PutBE32(out, static_cast<std::uint32_t>(v));
}

// High word first, each word big-endian.
void PutI64(std::vector<std::uint8_t>& out, std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    PutBE32(out, static_cast<std::uint32_t>(u >> 32));
    PutBE32(out, static_cast<std::uint32_t>(u));
}

// Stores the bit pattern, not a converted number, so a float comes back exactly as it was.
void PutFloatLE(std::vector<std::uint8_t>& out, float v) {
    PutLE32(out, std::bit_cast<std::uint32_t>(v));
}

// Reads from a payload whose length the caller checks before each record.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // The read methods advance without checking, so callers compare this with the record's size
    // first; once the position passed the end, this unsigned difference would wrap to a huge
    // number.
    std::size_t Left() const { return size_ - pos_; }

    std::uint32_t BE32() {
        const std::uint8_t* p = data_ + pos_;
        pos_ += 4;
        return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
               static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
    }
    std::uint32_t LE32() {
        const std::uint8_t* p = data_ + pos_;
        pos_ += 4;
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    std::uint16_t LE16() {
        const std::uint8_t* p = data_ + pos_;
        pos_ += 2;
        return static_cast<std::uint16_t>(p[0] | p[1] << 8);
    }
    std::int32_t I32() { return static_cast<std::int32_t>(BE32()); }
    // The high word is read in its own statement because C++ does not fix the order in which the
    // operands of | are evaluated; two reads in one expression could swap the halves.
    std::int64_t I64() {
        const std::uint64_t high = BE32();
        return static_cast<std::int64_t>(high << 32 | BE32());
    }
    float FloatLE() { return std::bit_cast<float>(LE32()); }
    void Bytes(std::uint8_t* out, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = data_[pos_ + i];
        }
        pos_ += n;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Both ends are included.
bool InRange(std::int32_t v, std::int32_t low, std::int32_t high) {
    return v >= low && v <= high;
}

// Written so that NaN fails too.
bool OnAxis(float v, float high) {
    return v >= 0.0f && v <= high;
}

// Ten four-byte fields, 40 of the 84 bytes in kFixedFieldBytes. ReadWeapon must keep this order
// and the same mix of little-endian floats and big-endian integers.
void WriteWeapon(const ChargeWeaponSnapshot& w, std::vector<std::uint8_t>& out) {
    PutFloatLE(out, w.x);
    PutFloatLE(out, w.y);
    PutFloatLE(out, w.lastLaunchX);
    PutFloatLE(out, w.lastLaunchY);
    PutFloatLE(out, w.level);
    PutI32(out, w.state);
    PutI32(out, w.age);
    PutI32(out, w.cooldown);
    PutFloatLE(out, w.originX);
    PutFloatLE(out, w.originY);
}

ChargeWeaponSnapshot ReadWeapon(Reader& r) {
    ChargeWeaponSnapshot w;
    w.x = r.FloatLE();
    w.y = r.FloatLE();
    w.lastLaunchX = r.FloatLE();
    w.lastLaunchY = r.FloatLE();
    w.level = r.FloatLE();
    w.state = r.I32();
    w.age = r.I32();
    w.cooldown = r.I32();
    w.originX = r.FloatLE();
    w.originY = r.FloatLE();
    return w;
}

// A count (int32 BE) and that many little-endian words. The count comes from the file: it is
// checked against the bytes left, in 64-bit, before anything is allocated.
template <class Word, class ReadWord>
int ReadCountedWords(Reader& r, std::vector<Word>& words, ReadWord read) {
    if (r.Left() < 4) {
        return kReplayTooShort;
    }
    const std::int64_t count = r.I32();
    if (count < 0) {
        return kReplayOutOfRange;
    }
    // Dividing the bytes left avoids a product that could overflow. With 10 bytes left, at most
    // five 16-bit or two 32-bit words pass. This relies on the read callback consuming exactly
    // sizeof(Word) bytes.
    if (static_cast<std::uint64_t>(count) > r.Left() / sizeof(Word)) {
        return kReplayTooShort;
    }
    // May throw bad_alloc, which ParsePayload catches and turns into an error code.
    words.resize(static_cast<std::size_t>(count));
    for (Word& word : words) {
        word = read(r);
    }
    return kReplayOk;
}

// Seed and script time, four bytes each. Two of these, the 84 fixed bytes and the two four-byte
// counts make up the 108 of kSectionFixedBytes.
constexpr std::size_t kSeedBytes = 8;
// Stage through frame counter.
constexpr std::size_t kFixedFieldBytes = 84;

// The fields before the history and the inputs.
bool FixedFieldsInRange(const ReplaySection& s) {
    // Seeds and scores are not limited here: any value of theirs is accepted. The test for a
    // negative frame counter also lets CountersInRange check the upper end alone.
    return InRange(s.effectSeed.scriptTime, 0, kMaxScriptTime) && InRange(s.gameSeed.scriptTime, 0, kMaxScriptTime) &&
           InRange(s.stage, 0, kMaxStage) && InRange(s.hitPoints, 0, kMaxHitPoints) &&
           InRange(s.countdown, 0, kMaxFrames) && InRange(s.invulnerableFrames, 0, kMaxFrames) &&
           OnAxis(s.x, kFieldWidth) && OnAxis(s.y, kFieldHeight) && ChargeWeapon::IsValidState(s.weapon) &&
           s.frameCounter >= 0;
}

// Playback counts one frame per input word on from the section's frame counter, as the recording
// did: a counter that the section's frames would carry past 32 bits was never recorded.
bool CountersInRange(const ReplaySection& s) {
    // Added in 64 bits, so the sum itself cannot overflow. A counter of 2147483600 passes with 47
    // inputs, which reach exactly the 32-bit maximum, and fails with 48.
    return static_cast<std::int64_t>(s.frameCounter) + static_cast<std::int64_t>(s.inputs.size()) <=
           std::numeric_limits<std::int32_t>::max();
}

// A fresh header has outcome 4 and fails here, so CheckReplay turns down a recording that has not
// been given a finished outcome.
bool HeaderInRange(const ReplayHeader& h) {
    return InRange(h.difficulty, 0, kMaxDifficulty) && IsFinishedOutcome(h.outcome);
}

// Reads in the order of WriteSection. Each fixed block gets one length check before its fields,
// and the section is filled as it goes, so after an error it holds partial data and the caller
// must drop it.
int ParseSection(Reader& r, ReplaySection& s) {
    for (ReplaySeed* seed : {&s.effectSeed, &s.gameSeed}) {
        if (r.Left() < kSeedBytes) {
            return kReplayTooShort;
        }
        seed->seed = r.I32();
        seed->scriptTime = r.I32();
    }
    if (r.Left() < kFixedFieldBytes) {
        return kReplayTooShort;
    }
    s.stage = r.I32();
    s.startScore = r.I64();
    s.endScore = r.I64();
    s.hitPoints = r.I32();
    s.countdown = r.I32();
    s.invulnerableFrames = r.I32();
    s.x = r.FloatLE();
    s.y = r.FloatLE();
    s.weapon = ReadWeapon(r);
    s.frameCounter = r.I32();
    // Checked before the two arrays are read, so a section with a bad value is refused without
    // allocating for them.
    if (!FixedFieldsInRange(s)) {
        return kReplayOutOfRange;
    }
    const int history = ReadCountedWords(r, s.history, [](Reader& rd) { return rd.LE16(); });
    if (history != kReplayOk) {
        return history;
    }
    const int inputs = ReadCountedWords(r, s.inputs, [](Reader& rd) { return rd.LE32(); });
    if (inputs != kReplayOk) {
        return inputs;
    }
    if (!CountersInRange(s)) {
        return kReplayOutOfRange;
    }
    // The position is not part of the file; playback starts at the first input.
    s.position = 0;
    return kReplayOk;
}

} // namespace

bool IsFinishedOutcome(std::int32_t outcome) {
    return InRange(outcome, 0, 3);
}

// Writes 16 id bytes, thirteen four-byte fields and three eight-byte scores: 16 + 52 + 24 = 92,
// which must stay equal to kHeaderBytes because the parser checks that length once for the whole
// header.
void WriteHeader(const ReplayHeader& h, std::vector<std::uint8_t>& out) {
    out.insert(out.end(), h.id, h.id + sizeof h.id);
    PutI32(out, h.major);
    PutI32(out, h.minor);
    PutBE32(out, h.startTime);
    PutBE32(out, h.endTime);
    PutI32(out, h.difficulty);
    PutI32(out, h.scoreRateA);
    PutI32(out, h.scoreRateB);
    PutI32(out, h.startHitPoints);
    PutI32(out, h.runOptions);
    // Only the low byte survives, so 0x101 is stored as 1; the parser applies the same mask.
    PutI32(out, h.runFlag & 0xFF);
    PutI32(out, h.outcome);
    PutI32(out, h.lastStage);
    PutI32(out, h.scriptTime);
    PutI64(out, h.finalScore);
    PutI64(out, h.bestNoRespawn);
    PutI64(out, h.bestWithRespawn);
}

void WriteSection(const ReplaySection& s, std::vector<std::uint8_t>& out) {
    PutI32(out, s.effectSeed.seed);
    PutI32(out, s.effectSeed.scriptTime);
    PutI32(out, s.gameSeed.seed);
    PutI32(out, s.gameSeed.scriptTime);
    PutI32(out, s.stage);
    PutI64(out, s.startScore);
    PutI64(out, s.endScore);
    PutI32(out, s.hitPoints);
    PutI32(out, s.countdown);
    PutI32(out, s.invulnerableFrames);
    PutFloatLE(out, s.x);
    PutFloatLE(out, s.y);
    WriteWeapon(s.weapon, out);
    PutI32(out, s.frameCounter);
    PutI32(out, static_cast<std::int32_t>(s.history.size()));
    for (const std::uint16_t word : s.history) {
        out.push_back(static_cast<std::uint8_t>(word));
        out.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    PutI32(out, static_cast<std::int32_t>(s.inputs.size()));
    for (const std::uint32_t word : s.inputs) {
        PutLE32(out, word);
    }
}

void WritePayload(const ReplayHeader& header, const SectionList& sections, std::vector<std::uint8_t>& out) {
    // The exact final size, so the buffer does not grow while writing. One section with 3 history
    // words and 60 inputs takes 108 + 6 + 240 = 354 bytes, and the payload 96 + 354 = 450.
    std::size_t size = kHeaderBytes + 4;
    for (const auto& s : sections) {
        size += kSectionFixedBytes + 2 * s->history.size() + 4 * s->inputs.size();
    }
    out.clear();
    out.reserve(size);
    WriteHeader(header, out);
    PutI32(out, static_cast<std::int32_t>(sections.size()));
    for (const auto& s : sections) {
        WriteSection(*s, out);
    }
}

int CheckReplay(const ReplayHeader& header, const SectionList& sections, std::int32_t programMajor) {
    // The version comes first, as in ParsePayload, so a replay that is wrong in both ways gets the
    // same code from either function.
    if (header.major != programMajor) {
        return kReplayBadVersion;
    }
    // The size is capped at 11 before it is narrowed to 32 bits, so a huge list cannot wrap into
    // the allowed range. An empty list fails the lower bound.
    if (!HeaderInRange(header) || !InRange(static_cast<std::int32_t>(std::min<std::size_t>(sections.size(), kMaxSections + 1)), 1,
                                           kMaxSections)) {
        return kReplayOutOfRange;
    }
    for (const auto& s : sections) {
        if (!FixedFieldsInRange(*s) || !CountersInRange(*s)) {
            return kReplayOutOfRange;
        }
    }
    return kReplayOk;
}

int ParsePayload(const std::uint8_t* data, std::size_t size, std::int32_t programMajor, ReplayHeader& header,
                 SectionList& sections) {
    // Everything is read into locals, so the early returns below leave the caller's sections
    // untouched.
    Reader r(data, size);
    if (r.Left() < kHeaderBytes) {
        return kReplayTooShort;
    }
    ReplayHeader h;
    r.Bytes(h.id, sizeof h.id);
    h.major = r.I32();
    h.minor = r.I32();
    h.startTime = r.BE32();
    h.endTime = r.BE32();
    h.difficulty = r.I32();
    h.scoreRateA = r.I32();
    h.scoreRateB = r.I32();
    h.startHitPoints = r.I32();
    h.runOptions = r.I32();
    h.runFlag = r.I32() & 0xFF;
    h.outcome = r.I32();
    h.lastStage = r.I32();
    h.scriptTime = r.I32();
    h.finalScore = r.I64();
    h.bestNoRespawn = r.I64();
    h.bestWithRespawn = r.I64();
    if (h.major != programMajor) {
        // The caller names the version that plays the file, when the header reads as one.
        if (HeaderInRange(h) && h.major >= 0 && InRange(h.minor, 0, kMaxMinorVersion)) {
            header.major = h.major;
            header.minor = h.minor;
        }
        return kReplayBadVersion;
    }
    if (!HeaderInRange(h)) {
        return kReplayOutOfRange;
    }
    if (r.Left() < 4) {
        return kReplayTooShort;
    }
    const std::int32_t count = r.I32();
    if (!InRange(count, 1, kMaxSections)) {
        return kReplayOutOfRange;
    }
    SectionList parsed;
    try {
        for (std::int32_t i = 0; i < count; ++i) {
            auto section = std::make_unique<ReplaySection>();
            const int result = ParseSection(r, *section);
            if (result != kReplayOk) {
                return result;
            }
            parsed.push_back(std::move(section));
        }
    } catch (const std::bad_alloc&) {
        return kReplayNoMemory;
    }
    // The sections must use up the payload exactly; leftover bytes mean the counts and the data
    // disagree.
    if (r.Left() != 0) {
        return kReplayCorrupt;
    }
    // Neither assignment can throw, so header and sections are replaced together or not at all.
    header = h;
    sections = std::move(parsed);
    return kReplayOk;
}

} // namespace replay_format
