/*
 * Holds the stream cipher to a slow reference model, to frozen bytes and digests, and to its own
 * results under different call sizes. The helpers key a fresh state, reverse it when enciphering
 * is wanted, then transform a buffer in place. The state carries its keystream position and
 * feedback from one call to the next, so bytes must be passed in stream order and a key must be
 * set first. Tests aimed at the bulk paths run once with wide and once with baseline vectors, and
 * several compare the whole record as well as the output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Data/StreamCipher.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Selects both the key schedule and the keystream: Archive takes a key of at least four bytes and
// draws from a Mersenne Twister, Save takes exactly 32 bytes and draws from a four-word shift
// generator. A state keyed for one must be applied with the matching method.
enum class Variant { Archive, Save };

const Bytes kArchiveKey = {0x12, 0x34, 0x56, 0x78};

Bytes SaveKey() {
    Bytes key(32);
    for (int i = 0; i < 32; ++i) {
        key[i] = static_cast<uint8_t>(i + 1);
    }
    return key;
}

Bytes Plain32() {
    const char* text = "QUILLFIRE# golden vector 0123456";
    // Copies exactly 32 characters and leaves out the terminating zero, so the result has the
    // length of the golden vectors.
    return Bytes(text, text + 32);
}

// Returns a state ready to decipher, since keying alone leaves it in that direction. A refused key
// is reported as a failure but does not stop the caller.
StreamCipher Keyed(Variant variant, const Bytes& key) {
    StreamCipher state;
    const int ok = variant == Variant::Archive ? state.SetArchiveKey(key.data(), key.size())
                                               : state.SetSaveKey(key.data(), key.size());
    EXPECT_EQ(ok, 1);
    return state;
}

void Apply(Variant variant, StreamCipher& state, uint8_t* data, std::size_t length) {
    if (variant == Variant::Archive) {
        state.ApplyArchive(data, length);
    } else {
        state.ApplySave(data, length);
    }
}

Bytes Encipher(Variant variant, const Bytes& key, Bytes data) {
    StreamCipher state = Keyed(variant, key);
    // Reversal comes after keying because it inverts the tables that the key has just built.
    state.Reverse();
    Apply(variant, state, data.data(), data.size());
    return data;
}

Bytes Decipher(Variant variant, const Bytes& key, Bytes data) {
    StreamCipher state = Keyed(variant, key);
    Apply(variant, state, data.data(), data.size());
    return data;
}

// Compares raw bytes, so tables, keystream position, feedback and direction must agree, along with
// whatever else the record holds. This catches a state that gave the right output but would go
// wrong on the next call.
bool SameRecord(const StreamCipher& a, const StreamCipher& b) {
    return std::memcmp(&a, &b, sizeof(StreamCipher)) == 0;
}

// Runs `body` with the wide bulk steps (where the processor has them) and with the baseline ones.
template <class Body> void ForEachVectorWidth(Body body) {
    for (bool wide : {true, false}) {
        // The switch happens inside the trace argument, so removing the trace would also remove
        // the change of width. The return value picks the label, which lets a processor without
        // wide vectors report baseline on both passes.
        SCOPED_TRACE(StreamCipher::SetWideVectors(wide) ? "wide vectors" : "baseline vectors");
        body();
    }
    // The setting is shared by all StreamCipher objects, so it is put back for later tests. A
    // failed ASSERT in the body returns only from the body, and this line still runs.
    StreamCipher::SetWideVectors(true);
}

struct CipherCase {
    const char* name;
    Variant variant;
    Bytes key;
};

std::vector<CipherCase> Cases() {
    return {{"archive", Variant::Archive, kArchiveKey}, {"save", Variant::Save, SaveKey()}};
}

// A plain, slow cipher written from the description of the rule and the two key schedules alone,
// byte by byte with the standard library's Mersenne Twister: the goldens and digests below only
// freeze what the code does, this checks that it does the right thing.
class ReferenceCipher {
public:
    // Feedback starts as the first key byte in both variants, so the key also decides which table
    // handles the first data byte.
    ReferenceCipher(Variant variant, const Bytes& key) : variant_(variant), feedback_(key[0]) {
        if (variant == Variant::Archive) {
            // The first four bytes form the seed with the first on top: 12 34 56 78 gives
            // 0x12345678. Restart relies on this order to get the initial feedback back from the
            // seed.
            seed_ = (uint32_t(key[0]) << 24) | (uint32_t(key[1]) << 16) | (uint32_t(key[2]) << 8) | key[3];
            keystream_.seed(seed_);
            // Tables draw from a second generator with the same seed, so the keystream still
            // begins at output one instead of after the 1024 table draws.
            std::mt19937 tableDraws(seed_);
            BuildTables([&] { return static_cast<uint8_t>(tableDraws() & 0xFF); });
            return;
        }
        for (std::size_t i = 0; i < key.size(); ++i) {
            // Bytes fill the words lowest byte first, and byte i + 16 is folded onto byte i by
            // xor. With the test key, bytes 0 and 16 are 1 and 17, which leave 0x10.
            words_[(i / 4) % 4] ^= uint32_t(key[i]) << (8 * (i % 4));
        }
        ClearAllOnes(words_);
        for (int n = 0; n < 4; ++n) {
            const uint8_t* chunk = &key[8 * n];
            uint8_t x = 0;
            for (int i = 0; i < 8; ++i) {
                x ^= chunk[i];
            }
            uint32_t t[4];
            for (int i = 0; i < 4; ++i) {
                // Packs the xor of the chunk, the word's position and two key bytes. For key bytes
                // 1 to 8 the xor is 8, so the first word is 0x08000102 and the second 0x08010304.
                t[i] = (uint32_t(x) << 24) | (uint32_t(4 * n + i) << 16) | (uint32_t(chunk[2 * i]) << 8) |
                       chunk[2 * i + 1];
            }
            ClearAllOnes(t);
            // Captured by reference below, so the position in the shift register carries on from
            // draw to draw within one chunk.
            int index = 0;
            BuildTables([&] { return static_cast<uint8_t>(ShiftStep(t, index) >> 24); });
        }
    }

    // Replaces each table with its inverse and flips the direction, so a second call restores the
    // first state. It needs the tables to be permutations; a repeated value would leave some
    // entries of the inverse unset.
    void Reverse() {
        for (auto& table : tables_) {
            uint8_t inverse[256];
            for (int i = 0; i < 256; ++i) {
                inverse[table[i]] = static_cast<uint8_t>(i);
            }
            // Copied back only after the loop, since the loop still reads the old table while it
            // fills the inverse.
            std::copy(inverse, inverse + 256, table);
        }
        encipher_ = !encipher_;
    }

    // Rewinds the keystream and feedback but keeps the tables and direction. It serves the archive
    // variant only, as the save constructor leaves the seed at 0.
    void Restart() {
        feedback_ = static_cast<uint8_t>(seed_ >> 24);
        keystream_.seed(seed_);
    }

    // Transforms the half-open range from..to and keeps the feedback and keystream for the next
    // call, so adjoining ranges give the same bytes as one long range.
    void Apply(Bytes& data, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const uint8_t b = data[i];
            // Bits 2 and 3 of the feedback choose one of four tables. A feedback of 0x12 shifts to
            // 4, whose low two bits are 0, so table 0 is used.
            const int s = (feedback_ >> 2) & 3;
            // One keystream step is spent per data byte: the low byte of a Mersenne Twister
            // output, or the top byte of a new shift word.
            const uint8_t k = variant_ == Variant::Archive ? static_cast<uint8_t>(keystream_() & 0xFF)
                                                           : static_cast<uint8_t>(ShiftStep(words_, index_) >> 24);
            // The two directions undo each other because the steps are swapped as well as the
            // tables inverted: look up then subtract, against add then look up. Both wrap at 256,
            // so 3 - 5 gives 254 and 254 + 5 gives 3 again.
            const uint8_t out = encipher_ ? static_cast<uint8_t>(tables_[s][b] - k)
                                          : tables_[s][static_cast<uint8_t>(b + k)];
            // Input xor output is the same value in both directions, plain byte xor cipher byte,
            // so encipherer and decipherer pick the same table for the next byte.
            feedback_ = b ^ out;
            data[i] = out;
        }
    }

private:
    // All ones is a fixed point of ShiftStep: the left term is all ones, the complemented right
    // term is 0, and the new word is all ones again. The output would stay 0xFF for ever, so that
    // state is replaced with zeros, from which the generator does move.
    static void ClearAllOnes(uint32_t (&w)[4]) {
        if (w[0] == 0xFFFFFFFFu && w[1] == 0xFFFFFFFFu && w[2] == 0xFFFFFFFFu && w[3] == 0xFFFFFFFFu) {
            w[0] = w[1] = w[2] = w[3] = 0;
        }
    }
    // Treats the four words as a ring and makes 32 new bits at a time. The word just before
    // position l is overwritten and becomes the new position, so l runs 0, 3, 2, 1, 0. From an
    // all-zero ring the first result is 0xFFFFFFFF.
    static uint32_t ShiftStep(uint32_t (&w)[4], int& l) {
        const uint32_t a = w[(l + 1) % 4];
        const uint32_t b = w[l];
        const uint32_t c = w[(l + 2) % 4];
        const uint32_t d = w[(l + 3) % 4];
        const uint32_t next = ((a << 2) | (b >> 30)) ^ ~((c >> 31) | (d << 1));
        w[(l + 3) % 4] = next;
        l = (l + 3) % 4;
        return next;
    }
    // Fills each table by drawing without replacement, which makes it a permutation of 0 to 255.
    // The order of draws is part of the rule: 256 per table, including the last one, where a
    // single value is left and the draw cannot matter.
    template <class Draw> void BuildTables(Draw draw) {
        for (auto& table : tables_) {
            std::vector<uint8_t> pool(256);
            for (int i = 0; i < 256; ++i) {
                pool[i] = static_cast<uint8_t>(i);
            }
            for (int i = 0; i < 256; ++i) {
                const std::size_t j = draw() % (256 - i);
                table[i] = pool[j];
                // Erasing keeps the rest in order, and the result depends on that. If the first
                // two draws are both 5, the table starts 5, 6, because 6 has moved into slot 5;
                // swapping in the last value would give other tables.
                pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(j));
            }
        }
    }

    Variant variant_;
    bool encipher_ = false;
    // Xor of the latest input and output bytes, or the first key byte before any data.
    uint8_t feedback_;
    uint32_t seed_ = 0;
    std::mt19937 keystream_;
    uint32_t words_[4] = {};
    int index_ = 0;
    uint8_t tables_[4][256] = {};
};

// Keys, lengths, directions and call boundaries drawn at random; the archive keys sometimes longer
// than four bytes, the save keys sometimes folding to all-ones words.
TEST(StreamCipherTest, MatchesTheReferenceOverVariedInputs) {
    ForEachVectorWidth([&] {
        // Created inside the body, so both vector widths see the same keys, data and split points.
        std::mt19937 random(1234);
        const auto byte = [&] { return static_cast<uint8_t>(random() & 0xFF); };
        for (int round = 0; round < 48; ++round) {
            const Variant variant = round % 2 == 0 ? Variant::Archive : Variant::Save;
            Bytes key(variant == Variant::Archive ? 4 + random() % 5 : 32);
            std::generate(key.begin(), key.end(), byte);
            // Remainder 3 of 8 falls only on odd rounds, which are the save ones.
            if (variant == Variant::Save && round % 8 == 3) {
                // Bytes 16 to 31 fold onto 0 to 15: these make every generator word all ones.
                std::fill(key.begin(), key.begin() + 16, 0xFF);
                std::fill(key.begin() + 16, key.end(), 0x00);
            }
            // Changes every two rounds while the variant changes every round, so both variants are
            // run in both directions.
            const bool encipher = (round / 2) % 2 == 1;
            // Every fifth round uses fewer than 40 bytes and may use none, which leaves the loop
            // below with nothing to do.
            Bytes data(round % 5 == 0 ? random() % 40 : random() % 6000);
            std::generate(data.begin(), data.end(), byte);
            // Long runs of one value, where block-wise steps are most tempting.
            if (round % 3 == 0 && !data.empty()) {
                std::fill(data.begin() + static_cast<std::ptrdiff_t>(data.size() / 3), data.end(), data[0]);
            }
            SCOPED_TRACE(std::string(variant == Variant::Archive ? "archive" : "save") +
                         (encipher ? " encipher" : " decipher") + " round " + std::to_string(round) +
                         ", " + std::to_string(data.size()) + " bytes");

            ReferenceCipher reference(variant, key);
            StreamCipher state = Keyed(variant, key);
            if (encipher) {
                reference.Reverse();
                state.Reverse();
            }
            Bytes expected = data;
            Bytes actual = data;
            std::size_t at = 0;
            while (at < data.size()) {
                // The added 1 keeps a piece from being empty, so the loop moves on each time.
                const std::size_t end = std::min(data.size(), at + 1 + random() % 1500);
                reference.Apply(expected, at, end);
                Apply(variant, state, actual.data() + at, end - at);
                at = end;
            }
            ASSERT_EQ(actual, expected);
            if (variant == Variant::Archive) {
                // A restart runs the keystream from the beginning again over the same tables.
                reference.Restart();
                state.Restart();
                // The second pass takes the first pass's output as its input, which works because
                // both buffers have just been found equal.
                reference.Apply(expected, 0, expected.size());
                Apply(variant, state, actual.data(), actual.size());
                ASSERT_EQ(actual, expected) << "after a restart";
            }
        }
    });
}

// Frozen outputs, beside the reference: authored archives and saves must stay readable across builds.
TEST(StreamCipherTest, GoldenVectorsPerVariant) {
    struct Golden {
        Variant variant;
        Bytes key;
        Bytes enciphered;    // Reverse, then apply to the plain text
        Bytes decipheredRaw; // a fresh state applied to the plain text
    };
    const Golden goldens[] = {
        {Variant::Archive,
         kArchiveKey,
         {0x4B, 0xB8, 0x7A, 0xB8, 0xA7, 0x2A, 0x43, 0xF2, 0x30, 0x70, 0x3C, 0x15, 0xCE, 0x8B, 0x75, 0xE4,
          0xEB, 0x06, 0x4D, 0x4D, 0xD4, 0x50, 0x56, 0xA3, 0x41, 0x4F, 0x8B, 0x4A, 0xD0, 0x4B, 0xDD, 0xE0},
         {0x75, 0x42, 0x92, 0xDB, 0xC7, 0x07, 0x7A, 0xFD, 0x11, 0x6C, 0x17, 0x41, 0x4D, 0xAC, 0x8D, 0xFF,
          0x04, 0x29, 0xBE, 0xD2, 0x9F, 0xDE, 0x81, 0x6D, 0x08, 0xEE, 0xB7, 0x48, 0x7B, 0x41, 0xB4, 0xE5}},
        {Variant::Save,
         SaveKey(),
         {0xC8, 0xBC, 0x74, 0x9C, 0x1F, 0xB7, 0x8A, 0x0B, 0x5E, 0xFE, 0xFF, 0xEC, 0xAF, 0x53, 0xFD, 0xD4,
          0xC7, 0x1C, 0x5E, 0x69, 0x53, 0xEE, 0x69, 0xB3, 0xD1, 0xC1, 0xF8, 0x4A, 0x0C, 0x5D, 0xE6, 0x81},
         {0xDB, 0xF9, 0xFD, 0x9C, 0x01, 0x9D, 0xFA, 0xCF, 0x94, 0x6D, 0x6D, 0xD0, 0x44, 0x77, 0x04, 0xAA,
          0x98, 0xB5, 0xBF, 0xE2, 0xB7, 0x01, 0x30, 0x3F, 0x8A, 0xC7, 0xBF, 0x96, 0x0D, 0xE4, 0x25, 0xCD}},
    };
    for (const Golden& g : goldens) {
        SCOPED_TRACE(g.variant == Variant::Archive ? "archive" : "save");
        EXPECT_EQ(Encipher(g.variant, g.key, Plain32()), g.enciphered);
        EXPECT_EQ(Decipher(g.variant, g.key, g.enciphered), Plain32());
        // Running plain text through the decipherer pins that direction by itself; the round trip
        // above would also pass if both directions changed together.
        EXPECT_EQ(Decipher(g.variant, g.key, Plain32()), g.decipheredRaw);
    }
}

// Folds in one byte at a time, xor first and then multiply, with the product wrapping at 64 bits.
// The frozen digests hold only for this start value, multiplier and order.
uint64_t Fnv1a(const Bytes& data) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : data) {
        h = (h ^ b) * 1099511628211ull;
    }
    return h;
}

// Long enough to cross every block size the cipher works in, and not a multiple of any.
Bytes LongPlain() {
    Bytes plain(70001);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // The product alone repeats every 256 bytes; adding i >> 7 shifts the pattern every 128
        // bytes. At i = 128 the product ends in 128 and the shift adds 1, giving 129.
        plain[i] = static_cast<uint8_t>(i * 131 + (i >> 7));
    }
    return plain;
}

// Digests of long streams made by the byte-at-a-time cipher that packed the shipped archives.
TEST(StreamCipherTest, LongStreamsMatchFrozenDigestsWholeAndInPieces) {
    ForEachVectorWidth([&] {
        struct Frozen {
            Variant variant;
            Bytes key;
            bool encipher;
            uint64_t digest;
            uint8_t feedback;
        };
        const Frozen frozen[] = {
            {Variant::Archive, kArchiveKey, false, 0x241f344aa13e129aull, 195},
            {Variant::Archive, kArchiveKey, true, 0xcfd8438f5f397341ull, 132},
            {Variant::Save, SaveKey(), false, 0xc4577da5d38f6712ull, 60},
            {Variant::Save, SaveKey(), true, 0x77db5d3beefdcb5eull, 95},
        };
        std::mt19937 random(5);
        for (const Frozen& f : frozen) {
            SCOPED_TRACE(std::string(f.variant == Variant::Archive ? "archive" : "save") +
                         (f.encipher ? " encipher" : " decipher"));
            for (int pieces = 0; pieces < 4; ++pieces) {
                StreamCipher state = Keyed(f.variant, f.key);
                if (f.encipher) {
                    state.Reverse();
                }
                Bytes data = LongPlain();
                std::size_t at = 0;
                while (at < data.size()) {
                    // Whole in the first round, then pieces both below and above the bulk sizes.
                    const std::size_t n = pieces == 0 ? data.size() : random() % 9000;
                    const std::size_t take = std::min(n, data.size() - at);
                    Apply(f.variant, state, data.data() + at, take);
                    at += take;
                }
                EXPECT_EQ(Fnv1a(data), f.digest);
                // Checks the carried state too: a bulk path could write the right bytes and still
                // leave the wrong feedback for the next call.
                EXPECT_EQ(state.feedback, f.feedback);
            }
        }
    });
}

// One byte per call takes the plain word-by-word paths; a long call takes the block paths. Both
// must leave the same bytes and the same record behind.
TEST(StreamCipherTest, LongCallsMatchOneByteCalls) {
    ForEachVectorWidth([&] {
        std::mt19937 random(11);
        Bytes noise(40000);
        for (uint8_t& b : noise) {
            b = static_cast<uint8_t>(random());
        }
        // Whole chunks, and last part chunks below, at and above the length that runs them padded.
        const Bytes inputs[] = {noise,
                                Bytes(40000, 0),
                                LongPlain(),
                                Bytes(noise.begin(), noise.begin() + 511),
                                Bytes(noise.begin(), noise.begin() + 512),
                                Bytes(noise.begin(), noise.begin() + 2047),
                                Bytes(noise.begin(), noise.begin() + 2048 + 600),
                                Bytes(1500, 0)};
        for (const CipherCase& c : Cases()) {
            for (bool encipher : {false, true}) {
                for (const Bytes& input : inputs) {
                    SCOPED_TRACE(std::string(c.name) + (encipher ? " encipher" : " decipher") + " " +
                                 std::to_string(input.size()));
                    StreamCipher bulk = Keyed(c.variant, c.key);
                    // Start partway into the generator so blocks do not line up with the call.
                    Bytes lead(7);
                    // These bytes are always run in the deciphering direction; the reversal comes
                    // afterwards, so the enciphering cases also start from a state that is already
                    // in use.
                    Apply(c.variant, bulk, lead.data(), lead.size());
                    if (encipher) {
                        bulk.Reverse();
                    }
                    // Copied after the lead and the reversal, so both states start from identical
                    // records and any difference comes from the size of the calls.
                    StreamCipher single = bulk;
                    Bytes a = input;
                    Bytes b = input;
                    Apply(c.variant, bulk, a.data(), a.size());
                    for (uint8_t& byte : b) {
                        Apply(c.variant, single, &byte, 1);
                    }
                    EXPECT_EQ(a, b);
                    EXPECT_TRUE(SameRecord(bulk, single));
                }
            }
        }
    });
}

// Enciphered plain data that repeats (runs of one value, records of two or four bytes) between
// stretches of noise: the long-call decipherer must give back the plain bytes and end in the
// same record as one-byte calls, whichever starting tables it tries along the way.
TEST(StreamCipherTest, RepeatingPlainDataDeciphersInLongCalls) {
    ForEachVectorWidth([&] {
        std::mt19937 random(5);
        const Bytes patterns[] = {{0}, {0xFF}, {0x12, 0x00}, {0x00, 0x00, 0x80, 0x3F}, {1, 2, 3, 4}};
        Bytes plain;
        for (int round = 0; round < 3; ++round) {
            for (const Bytes& pattern : patterns) {
                for (int i = 0; i < 9000; ++i) {
                    // 9000 is a multiple of 1, 2 and 4, so each run ends on a complete record of
                    // its pattern.
                    plain.push_back(pattern[i % pattern.size()]);
                }
                for (int i = 0; i < 3000; ++i) {
                    plain.push_back(static_cast<uint8_t>(random()));
                }
            }
        }
        // Under this archive key a wrong starting table stays wrong through runs of zeros, so the
        // decipherer goes on to guess tables other than the first.
        const CipherCase cases[] = {{"archive", Variant::Archive, {0x01, 0x34, 0x56, 0x78}},
                                    {"save", Variant::Save, SaveKey()}};
        for (const CipherCase& c : cases) {
            SCOPED_TRACE(c.name);
            const Bytes enciphered = Encipher(c.variant, c.key, plain);
            StreamCipher bulk = Keyed(c.variant, c.key);
            // The copy must be taken before the bulk call advances the state.
            StreamCipher single = bulk;
            Bytes a = enciphered;
            Apply(c.variant, bulk, a.data(), a.size());
            // Each path is compared with the plain data rather than with the other, so an error
            // common to both would show.
            EXPECT_EQ(a, plain);
            Bytes b = enciphered;
            for (uint8_t& byte : b) {
                Apply(c.variant, single, &byte, 1);
            }
            EXPECT_EQ(b, plain);
            EXPECT_TRUE(SameRecord(bulk, single));
        }
    });
}

TEST(StreamCipherTest, RoundTripSplitAtRandomBoundaries) {
    std::mt19937 random(20261214);
    Bytes plain(5000);
    for (uint8_t& b : plain) {
        b = static_cast<uint8_t>(random());
    }
    for (const CipherCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Bytes whole = Encipher(c.variant, c.key, plain);
        // Guards the round trip below, which a cipher that changed nothing would also pass.
        EXPECT_NE(whole, plain);
        for (int trial = 0; trial < 5; ++trial) {
            // Encipher and decipher in independent random pieces.
            StreamCipher enc = Keyed(c.variant, c.key);
            enc.Reverse();
            StreamCipher dec = Keyed(c.variant, c.key);
            Bytes data = plain;
            std::size_t at = 0;
            while (at < data.size()) {
                // The explicit type lets min accept the generator's own integer type beside
                // size_t. A length of 0 is possible and merely costs another turn.
                const std::size_t n = std::min<std::size_t>(random() % 700, data.size() - at);
                Apply(c.variant, enc, data.data() + at, n);
                at += n;
            }
            EXPECT_EQ(data, whole);
            at = 0;
            while (at < data.size()) {
                // New lengths are drawn here, so the decipherer's pieces need not line up with the
                // encipherer's.
                const std::size_t n = std::min<std::size_t>(random() % 700, data.size() - at);
                Apply(c.variant, dec, data.data() + at, n);
                at += n;
            }
            EXPECT_EQ(data, plain);
        }
    }
}

TEST(StreamCipherTest, SecondHalfAloneDecipheresWrongly) {
    Bytes plain(64);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        plain[i] = static_cast<uint8_t>(i * 7);
    }
    for (const CipherCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Bytes cipher = Encipher(c.variant, c.key, plain);
        const Bytes secondHalf(cipher.begin() + 32, cipher.end());
        const Bytes expected(plain.begin() + 32, plain.end());
        // A fresh state starts at the first keystream byte with the key's feedback, whereas byte
        // 32 was enciphered with the state left by the 32 bytes before it. Reading from the middle
        // therefore means deciphering from the start.
        EXPECT_NE(Decipher(c.variant, c.key, secondHalf), expected);
    }
}

TEST(StreamCipherTest, ReverseTwiceRestoresTheDecipherer) {
    for (const CipherCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const StreamCipher fresh = Keyed(c.variant, c.key);
        StreamCipher state = fresh;
        state.Reverse();
        EXPECT_EQ(state.direction, 1);
        // Shows that the reversal really alters the record, so that the equality after the second
        // one means something.
        EXPECT_FALSE(SameRecord(state, fresh));
        state.Reverse();
        EXPECT_TRUE(SameRecord(state, fresh));
    }
}

TEST(StreamCipherTest, ArchiveKeyBytesPastTheFourthAreIgnored) {
    const Bytes shortKey = {0xA1, 0xB2, 0xC3, 0xD4};
    const Bytes longKey = {0xA1, 0xB2, 0xC3, 0xD4, 0x00, 0xFF, 0x42};
    EXPECT_TRUE(SameRecord(Keyed(Variant::Archive, shortKey), Keyed(Variant::Archive, longKey)));
    EXPECT_EQ(Encipher(Variant::Archive, shortKey, Plain32()),
              Encipher(Variant::Archive, longKey, Plain32()));
    // Differs from the short key only in the fourth byte, which shows that the cut-off falls after
    // that byte and not before it.
    const Bytes otherSalt = {0xA1, 0xB2, 0xC3, 0xD5};
    EXPECT_NE(Encipher(Variant::Archive, shortKey, Plain32()),
              Encipher(Variant::Archive, otherSalt, Plain32()));
}

TEST(StreamCipherTest, RefusedKeysLeaveTheStateUnchanged) {
    const Bytes key = SaveKey();
    StreamCipher state = Keyed(Variant::Archive, kArchiveKey);
    Bytes scratch = Plain32();
    // Moves the state on by five bytes, so a refused key that reset the keystream or feedback to
    // their starting values would be noticed.
    state.ApplyArchive(scratch.data(), 5);
    const StreamCipher before = state;
    struct Refusal {
        const char* name;
        bool save;
        std::size_t length;
    };
    // Lengths 1-3 would read a seed past the key; any save length but 32 would read past it in
    // the chunked table schedule.
    const Refusal refusals[] = {{"archive 0", false, 0}, {"archive 3", false, 3}, {"save 0", true, 0},
                                {"save 16", true, 16},   {"save 31", true, 31},   {"save 33", true, 33}};
    // Longer than any length tried below, so the refusal of 33 is tested with 33 real bytes behind
    // the pointer.
    Bytes longKey(40, 0x5A);
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const int result =
            r.save ? state.SetSaveKey(longKey.data(), r.length) : state.SetArchiveKey(key.data(), r.length);
        EXPECT_EQ(result, 0);
        // The same state goes through every refusal, so a change made by one would also show in
        // those after it.
        EXPECT_TRUE(SameRecord(state, before));
    }
}

TEST(StreamCipherTest, RestartReplaysTheKeystreamWithTheSameTables) {
    Bytes cipher = Encipher(Variant::Archive, kArchiveKey, Plain32());
    StreamCipher state = Keyed(Variant::Archive, kArchiveKey);
    Bytes first = cipher;
    state.ApplyArchive(first.data(), first.size());
    ASSERT_EQ(first, Plain32());
    // Without this, the second pass would go on at keystream byte 33 with the feedback of the last
    // byte, and the same cipher text would come out differently.
    state.Restart();
    Bytes again = cipher;
    state.ApplyArchive(again.data(), again.size());
    EXPECT_EQ(again, Plain32());
}

TEST(StreamCipherTest, TablesArePermutations) {
    for (const CipherCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const StreamCipher state = Keyed(c.variant, c.key);
        for (const auto& table : state.tables) {
            // 256 entries without a repeat among 256 possible values means that each value occurs
            // once, which is what lets Reverse build a complete inverse.
            bool seen[256] = {};
            for (uint8_t v : table) {
                EXPECT_FALSE(seen[v]);
                seen[v] = true;
            }
        }
    }
}

} // namespace
