#include "Data/StreamCipher.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <atomic>
#include <immintrin.h>
#define QF_WIDE_VECTORS 1
#endif

// The keystreams are made a block at a time and the table rule then runs over the block. Nothing
// here may change a single output byte: archives and saves written by earlier builds must read back.

namespace {

constexpr int kN = StreamCipher::kMtSize;
constexpr int kM = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;

// Bytes handled per round: keystream, table step and the scratch arrays of one round stay in L1.
constexpr std::size_t kChunk = 2048;
// Below this a part chunk costs less byte by byte than setting up the side-by-side steps.
constexpr std::size_t kShortestPaddedChunk = 512;
// A deciphering chunk is cut into this many pieces that are stepped side by side.
constexpr std::size_t kSegments = 8;
constexpr std::size_t kSegmentLength = kChunk / kSegments;
// Mending beyond this many bytes is taken as a sign of repeating plain data; chunks stepped with
// guessed starting tables after such a sign.
constexpr std::size_t kLongMend = 32;
constexpr int kGuessChunks = 16;

void MtInit(uint32_t* mt, uint32_t& index, uint32_t seed) {
    mt[0] = seed;
    for (uint32_t i = 1; i < StreamCipher::kMtSize; ++i) {
        mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + i;
    }
    index = StreamCipher::kMtSize;
}

inline uint32_t TwistWord(uint32_t current, uint32_t next, uint32_t far) {
    const uint32_t y = (current & 0x80000000u) | (next & 0x7FFFFFFFu);
    return far ^ (y >> 1) ^ ((next & 1u) != 0 ? kMatrix : 0u);
}

// mt[i] for i in [from, to) from mt[i], mt[i + 1] and mt[i + farOffset]; every word read is either
// still old (ahead of i) or already new (far behind i), exactly as in the word-by-word loop.
void TwistRange(uint32_t* mt, int from, int to, int farOffset) {
    int i = from;
#if defined(__SSE2__)
    const __m128i upper = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128i lower = _mm_set1_epi32(0x7FFFFFFF);
    const __m128i one = _mm_set1_epi32(1);
    const __m128i matrix = _mm_set1_epi32(static_cast<int>(kMatrix));
    for (; i + 4 <= to; i += 4) {
        const __m128i current = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mt + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mt + i + 1));
        const __m128i far = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mt + i + farOffset));
        const __m128i y = _mm_or_si128(_mm_and_si128(current, upper), _mm_and_si128(next, lower));
        const __m128i odd = _mm_sub_epi32(_mm_setzero_si128(), _mm_and_si128(next, one));
        const __m128i word =
            _mm_xor_si128(_mm_xor_si128(far, _mm_srli_epi32(y, 1)), _mm_and_si128(odd, matrix));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mt + i), word);
    }
#endif
    for (; i < to; ++i) {
        mt[i] = TwistWord(mt[i], mt[i + 1], mt[i + farOffset]);
    }
}

void MtTwist(uint32_t* mt) {
    TwistRange(mt, 0, kN - kM, kM);
    TwistRange(mt, kN - kM, kN - 1, kM - kN);
    mt[kN - 1] = TwistWord(mt[kN - 1], mt[0], mt[kM - 1]);
}

inline uint32_t Temper(uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

// The low byte of each tempered word.
void TemperLowBytes(const uint32_t* words, uint8_t* out, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i mask1 = _mm_set1_epi32(static_cast<int>(0x9D2C5680u));
    const __m128i mask2 = _mm_set1_epi32(static_cast<int>(0xEFC60000u));
    const __m128i lowByte = _mm_set1_epi32(0xFF);
    for (; i + 16 <= n; i += 16) {
        __m128i low[4];
        for (int j = 0; j < 4; ++j) {
            __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i + 4 * j));
            y = _mm_xor_si128(y, _mm_srli_epi32(y, 11));
            y = _mm_xor_si128(y, _mm_and_si128(_mm_slli_epi32(y, 7), mask1));
            y = _mm_xor_si128(y, _mm_and_si128(_mm_slli_epi32(y, 15), mask2));
            y = _mm_xor_si128(y, _mm_srli_epi32(y, 18));
            low[j] = _mm_and_si128(y, lowByte);
        }
        const __m128i packed =
            _mm_packus_epi16(_mm_packs_epi32(low[0], low[1]), _mm_packs_epi32(low[2], low[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
#endif
    for (; i < n; ++i) {
        out[i] = static_cast<uint8_t>(Temper(words[i]));
    }
}

#if defined(QF_WIDE_VECTORS)
// The same steps eight words at a time where the processor has them; the baseline build still
// runs everywhere.
bool HasWideVectors() {
    // The processor model may not be read yet when a global object's constructor gets here.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

std::atomic<bool>& WideVectors() {
    static std::atomic<bool> wide{HasWideVectors()};
    return wide;
}

[[gnu::target("avx2")]] void TwistRangeWide(uint32_t* mt, int from, int to, int farOffset) {
    int i = from;
    const __m256i upper = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    const __m256i lower = _mm256_set1_epi32(0x7FFFFFFF);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i matrix = _mm256_set1_epi32(static_cast<int>(kMatrix));
    for (; i + 8 <= to; i += 8) {
        const __m256i current = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mt + i));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mt + i + 1));
        const __m256i far = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mt + i + farOffset));
        const __m256i y = _mm256_or_si256(_mm256_and_si256(current, upper), _mm256_and_si256(next, lower));
        const __m256i odd = _mm256_sub_epi32(_mm256_setzero_si256(), _mm256_and_si256(next, one));
        const __m256i word =
            _mm256_xor_si256(_mm256_xor_si256(far, _mm256_srli_epi32(y, 1)), _mm256_and_si256(odd, matrix));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(mt + i), word);
    }
    TwistRange(mt, i, to, farOffset);
}

[[gnu::target("avx2")]] void MtTwistWide(uint32_t* mt) {
    TwistRangeWide(mt, 0, kN - kM, kM);
    TwistRangeWide(mt, kN - kM, kN - 1, kM - kN);
    mt[kN - 1] = TwistWord(mt[kN - 1], mt[0], mt[kM - 1]);
}

// The low bytes of 32 tempered words.
[[gnu::target("avx2")]] inline void TemperBlockWide(const uint32_t* words, uint8_t* out) {
    const __m256i mask1 = _mm256_set1_epi32(static_cast<int>(0x9D2C5680u));
    const __m256i mask2 = _mm256_set1_epi32(static_cast<int>(0xEFC60000u));
    const __m256i lowByte = _mm256_set1_epi32(0xFF);
    // Packing works within each 128-bit half; this puts the four-word groups back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    __m256i low[4];
    for (int j = 0; j < 4; ++j) {
        __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + 8 * j));
        y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 11));
        y = _mm256_xor_si256(y, _mm256_and_si256(_mm256_slli_epi32(y, 7), mask1));
        y = _mm256_xor_si256(y, _mm256_and_si256(_mm256_slli_epi32(y, 15), mask2));
        y = _mm256_xor_si256(y, _mm256_srli_epi32(y, 18));
        low[j] = _mm256_and_si256(y, lowByte);
    }
    const __m256i packed =
        _mm256_packus_epi16(_mm256_packs_epi32(low[0], low[1]), _mm256_packs_epi32(low[2], low[3]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permutevar8x32_epi32(packed, order));
}

[[gnu::target("avx2")]] void TemperLowBytesWide(const uint32_t* words, uint8_t* out, std::size_t n) {
    if (n < 32) {
        TemperLowBytes(words, out, n);
        return;
    }
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        TemperBlockWide(words + i, out + i);
    }
    // A last part block is made as the block ending with it, writing some bytes again unchanged.
    if (i < n) {
        TemperBlockWide(words + n - 32, out + n - 32);
    }
}

bool UseWideVectors() {
    return WideVectors().load(std::memory_order_relaxed);
}
#else
bool UseWideVectors() {
    return false;
}
void MtTwistWide(uint32_t* mt) {
    MtTwist(mt);
}
void TemperLowBytesWide(const uint32_t* words, uint8_t* out, std::size_t n) {
    TemperLowBytes(words, out, n);
}
#endif

// The next n archive keystream bytes: the low byte of one MT19937 output each.
void ArchiveKeystream(uint32_t* mt, uint32_t& index, uint8_t* out, std::size_t n) {
    const bool wide = UseWideVectors();
    while (n > 0) {
        if (index >= static_cast<uint32_t>(kN)) {
            if (wide) {
                MtTwistWide(mt);
            } else {
                MtTwist(mt);
            }
            index = 0;
        }
        const std::size_t take = std::min<std::size_t>(n, kN - index);
        if (wide) {
            TemperLowBytesWide(mt + index, out, take);
        } else {
            TemperLowBytes(mt + index, out, take);
        }
        index += static_cast<uint32_t>(take);
        out += take;
        n -= take;
    }
}

uint32_t SaveStep(uint32_t* w, uint8_t& index) {
    const uint32_t l = index & 3u;
    const uint32_t a = w[(l + 1) % 4];
    const uint32_t b = w[l];
    const uint32_t c = w[(l + 2) % 4];
    const uint32_t d = w[(l + 3) % 4];
    const uint32_t next = ((a << 2) | (b >> 30)) ^ ~((c >> 31) | (d << 1));
    w[(l + 3) % 4] = next;
    index = static_cast<uint8_t>((l + 3) % 4);
    return next;
}

// Written out as one big-endian bit stream (oldest word first), the save generator's words obey
// bit[p] = bit[p - 62] ^ bit[p - 127] ^ 1; applied eight times over this becomes
// bit[p] = bit[p - 496] ^ bit[p - 1016] ^ 1, so every stream byte is the complement of the XOR of
// the bytes 62 and 127 before it. Sixteen bytes at a time follow from bytes already made.
constexpr std::size_t kSaveHistory = 128;
constexpr std::size_t kSaveLagNear = 62;
constexpr std::size_t kSaveLagFar = 127;
// Below this many bytes the word-by-word steps are cheaper than building the history.
constexpr std::size_t kSaveBulkMinimum = 256;

void PutBigEndian(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

uint32_t GetBigEndian(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Stream bytes [from, to) of s from the bytes before them; may write up to 15 bytes past `to`.
void ExtendSaveStream(uint8_t* s, std::size_t from, std::size_t to) {
    std::size_t q = from;
#if defined(__SSE2__)
    // The lagged bytes straddle blocks stored a few steps before; loading them back would wait on
    // those stores each step, so the last eight blocks stay in registers and are shifted together.
    static_assert(kSaveLagNear == 4 * 16 - 2 && kSaveLagFar == 8 * 16 - 1, "lags as the shifts take them");
    if (from >= 8 * 16) {
        const __m128i ones = _mm_set1_epi8(static_cast<char>(0xFF));
        __m128i w[8];
        for (int j = 0; j < 8; ++j) {
            w[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + q - 8 * 16 + 16 * j));
        }
        for (; q < to; q += 16) {
            const __m128i near = _mm_or_si128(_mm_srli_si128(w[4], 2), _mm_slli_si128(w[5], 14));
            const __m128i far = _mm_or_si128(_mm_srli_si128(w[0], 1), _mm_slli_si128(w[1], 15));
            const __m128i next = _mm_xor_si128(_mm_xor_si128(near, far), ones);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(s + q), next);
            for (int j = 0; j < 7; ++j) {
                w[j] = w[j + 1];
            }
            w[7] = next;
        }
    }
#endif
    for (; q < to; ++q) {
        s[q] = static_cast<uint8_t>(~(s[q - kSaveLagNear] ^ s[q - kSaveLagFar]));
    }
}

// out[j] = s[4j]: the top byte of each big-endian word.
void TopBytes(const uint8_t* s, uint8_t* out, std::size_t n) {
    std::size_t j = 0;
#if defined(__SSE2__)
    const __m128i lowByte = _mm_set1_epi32(0xFF);
    for (; j + 16 <= n; j += 16) {
        __m128i w[4];
        for (int v = 0; v < 4; ++v) {
            w[v] =
                _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * j + 16 * v)), lowByte);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                         _mm_packus_epi16(_mm_packs_epi32(w[0], w[1]), _mm_packs_epi32(w[2], w[3])));
    }
#endif
    for (; j < n; ++j) {
        out[j] = s[4 * j];
    }
}

// The next n save keystream bytes: the top byte of one generator word each.
void SaveKeystream(uint32_t* words, uint8_t& index, uint8_t* out, std::size_t n) {
    constexpr std::size_t kWarmWords = kSaveHistory / 4 - 4;
    if (n < kSaveBulkMinimum) {
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = static_cast<uint8_t>(SaveStep(words, index) >> 24);
        }
        return;
    }
    // The four words of the record are the newest stream bytes; the next words by single steps
    // fill the history that the byte rule needs.
    alignas(16) uint8_t s[kSaveHistory + 4 * kChunk + 16];
    const uint32_t l = index & 3u;
    for (uint32_t slot = 0; slot < 4; ++slot) {
        PutBigEndian(s + 4 * slot, words[(l + 3 - slot) % 4]);
    }
    for (std::size_t t = 0; t < kWarmWords; ++t) {
        const uint32_t z = SaveStep(words, index);
        out[t] = static_cast<uint8_t>(z >> 24);
        PutBigEndian(s + 16 + 4 * t, z);
    }
    std::size_t done = kWarmWords;
    while (done < n) {
        const std::size_t m = std::min(n - done, kChunk);
        ExtendSaveStream(s, kSaveHistory, kSaveHistory + 4 * m);
        TopBytes(s + kSaveHistory, out + done, m);
        done += m;
        std::memmove(s, s + 4 * m, kSaveHistory);
    }
    // The record keeps the newest word at its index and the older ones after it.
    index = static_cast<uint8_t>((index - (n - kWarmWords)) & 3u);
    for (uint32_t age = 0; age < 4; ++age) {
        words[(index + age) & 3u] = GetBigEndian(s + kSaveHistory - 4 - 4 * age);
    }
}

void ClearAllOnes(uint32_t* w) {
    if (w[0] == 0xFFFFFFFFu && w[1] == 0xFFFFFFFFu && w[2] == 0xFFFFFFFFu && w[3] == 0xFFFFFFFFu) {
        w[0] = w[1] = w[2] = w[3] = 0;
    }
}

// Draws a permutation of 0..255 per table from 1,024 pool-index bytes.
void BuildTables(uint8_t (&tables)[4][256], const uint8_t* draws) {
    for (auto& table : tables) {
        uint8_t pool[256];
        for (int i = 0; i < 256; ++i) {
            pool[i] = static_cast<uint8_t>(i);
        }
        for (int i = 0; i < 256; ++i) {
            const int remaining = 256 - i;
            const int draw = *draws++;
            const int j = draw < remaining ? draw : draw % remaining;
            table[i] = pool[j];
            std::memmove(pool + j, pool + j + 1, static_cast<std::size_t>(remaining - j - 1));
        }
    }
}

inline uint8_t TableByte(StreamCipher& c, uint8_t b, uint8_t k) {
    const int s = (c.feedback >> 2) & 3;
    const uint8_t out = c.direction == 0 ? c.tables[s][static_cast<uint8_t>(b + k)]
                                         : static_cast<uint8_t>(c.tables[s][b] - k);
    c.feedback = static_cast<uint8_t>(b ^ out);
    return out;
}

// The deciphering table step over one full chunk. Each output selects the next byte's table
// through two feedback bits, a chain of dependent loads; the chunk's pieces are stepped side by
// side, each piece but the first guessing its starting table. Once the previous piece's end is
// known a wrong guess is mended by stepping again until both runs pick the same table, which
// happens within a few bytes, after which the outputs agree.
class ChunkDecipherer {
public:
    explicit ChunkDecipherer(const uint8_t (&tables)[4][256]) {
        std::memset(nextTables_, 0, sizeof(nextTables_));
        // Output byte in the low bits, the table it selects (before the input's bits) at bits 8-9.
        for (int s = 0; s < 4; ++s) {
            for (int x = 0; x < 256; ++x) {
                const uint32_t out = tables[s][x];
                entries_[s * 256 + x] = static_cast<uint16_t>(out | ((out & 0x0Cu) << 6));
                nextTables_[x] = static_cast<uint16_t>(nextTables_[x] | ((out & 0x0Cu) << (4 * s)));
            }
        }
    }

    // Kept inline so that the tables stay addressed from the stack frame, leaving every
    // register to the side-by-side steps.
    [[gnu::always_inline]] void Run(uint8_t& feedback, uint8_t* b, const uint8_t* k) {
        const uint8_t lastInput = b[kChunk - 1];
        const uint32_t firstIndex = (((feedback >> 2) & 3u) << 8) | static_cast<uint8_t>(b[0] + k[0]);
        BuildSteps(b, k);
        uint32_t index[kSegments];
        index[0] = firstIndex;
        uint32_t guess[kSegments] = {};
        for (std::size_t j = 1; j < kSegments; ++j) {
            guess[j] = guessChunks_ > 0 ? Guess(j * kSegmentLength) : 0;
            index[j] = guess[j] | (steps_[j * kSegmentLength - 1] & 0xFFu);
        }
        for (std::size_t i = 0; i < kSegmentLength; ++i) {
#pragma GCC unroll 8
            for (std::size_t j = 0; j < kSegments; ++j) {
                const std::size_t at = j * kSegmentLength + i;
                const uint32_t entry = entries_[index[j]];
                b[at] = static_cast<uint8_t>(entry);
                index[j] = (entry & 0x300u) ^ steps_[at];
            }
        }
        // Guessing costs time too: it goes on while mending runs long or guesses come right.
        bool worthGuessing = false;
        for (std::size_t j = 1; j < kSegments; ++j) {
            const std::size_t stepped = Mend(b, j * kSegmentLength, guess[j]);
            worthGuessing = worthGuessing || stepped > kLongMend || (guess[j] != 0 && stepped == 0);
        }
        guessChunks_ = worthGuessing ? kGuessChunks : std::max(guessChunks_, 1) - 1;
        feedback = static_cast<uint8_t>(lastInput ^ b[kChunk - 1]);
    }

private:
    // steps_[i]: the input's two table bits at bits 8-9, the next byte's table index (input plus
    // keystream) in the low byte.
    void BuildSteps(const uint8_t* b, const uint8_t* k) {
        std::size_t i = 0;
        if (wide_) {
            i = BuildStepsWide(b, k);
        }
#if defined(__SSE2__)
        const __m128i tableBits = _mm_set1_epi8(3);
        for (; i + 16 < kChunk; i += 16) {
            const __m128i input = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            const __m128i next = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 1)),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + i + 1)));
            const __m128i bits = _mm_and_si128(_mm_srli_epi16(input, 2), tableBits);
            auto* out = reinterpret_cast<__m128i*>(steps_ + i);
            _mm_storeu_si128(out, _mm_unpacklo_epi8(next, bits));
            _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(next, bits));
        }
#endif
        for (; i + 1 < kChunk; ++i) {
            steps_[i] =
                static_cast<uint16_t>((((b[i] >> 2) & 3u) << 8) | static_cast<uint8_t>(b[i + 1] + k[i + 1]));
        }
        steps_[kChunk - 1] = static_cast<uint16_t>(((b[kChunk - 1] >> 2) & 3u) << 8);
    }

#if defined(QF_WIDE_VECTORS)
    // The same, 32 bytes at a time; returns how many steps it made.
    [[gnu::target("avx2")]] std::size_t BuildStepsWide(const uint8_t* b, const uint8_t* k) {
        std::size_t i = 0;
        const __m256i tableBits = _mm256_set1_epi8(3);
        for (; i + 32 < kChunk; i += 32) {
            const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
            const __m256i next =
                _mm256_add_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i + 1)),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(k + i + 1)));
            const __m256i bits = _mm256_and_si256(_mm256_srli_epi16(input, 2), tableBits);
            // Interleaving works within each 128-bit half: bytes 0-7 and 16-23, then 8-15 and 24-31.
            const __m256i low = _mm256_unpacklo_epi8(next, bits);
            const __m256i high = _mm256_unpackhi_epi8(next, bits);
            auto* out = reinterpret_cast<__m256i*>(steps_ + i);
            _mm256_storeu_si256(out, _mm256_permute2x128_si256(low, high, 0x20));
            _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(low, high, 0x31));
        }
        return i;
    }
#else
    std::size_t BuildStepsWide(const uint8_t*, const uint8_t*) {
        return 0;
    }
#endif

    // The table (at bits 8-9) to start the piece at `start` with. Plain data often repeats bytes
    // (runs of one value, records of two or four bytes), and there a wrong table can stay wrong
    // for the whole piece; so each table is tried for a few bytes and the one whose output
    // repeats is taken, table 0 when none does. Only speed depends on this.
    [[gnu::noinline]] uint32_t Guess(std::size_t start) const {
        constexpr std::size_t kProbe = 8;
        constexpr int kConvincing = 4;
        uint64_t out[4] = {};
        uint32_t index[4];
        for (uint32_t t = 0; t < 4; ++t) {
            index[t] = (t << 8) | (steps_[start - 1] & 0xFFu);
        }
        for (std::size_t i = 0; i < kProbe; ++i) {
            for (uint32_t t = 0; t < 4; ++t) {
                const uint32_t entry = entries_[index[t]];
                out[t] |= uint64_t{static_cast<uint8_t>(entry)} << (8 * i);
                index[t] = (entry & 0x300u) ^ steps_[start + i];
            }
        }
        uint32_t best = 0;
        int bestScore = kConvincing - 1;
        for (uint32_t t = 0; t < 4; ++t) {
            // Bytes equal to the one 1, 2 and 4 places before.
            const int score = EqualBytes(out[t], out[t] << 8, 0x8080808080808000ull) +
                              EqualBytes(out[t], out[t] << 16, 0x8080808080800000ull) +
                              EqualBytes(out[t], out[t] << 32, 0x8080808000000000ull);
            if (score > bestScore) {
                best = t;
                bestScore = score;
            }
        }
        return best << 8;
    }

    // How many of the bytes picked by `lanes` (their top bits) are equal in a and b.
    static int EqualBytes(uint64_t a, uint64_t b, uint64_t lanes) {
        constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
        const uint64_t d = a ^ b;
        const uint64_t equal = ~(((d & kLow7) + kLow7) | d | kLow7) & lanes;
        // One bit per byte: the multiply adds them up in the top byte.
        return static_cast<int>(((equal >> 7) * 0x0101010101010101ull) >> 56);
    }

    // Steps the piece starting at `start` again from the table its predecessor really ends on.
    // Long runs of equal plain bytes can keep the two runs apart for the whole piece, so the
    // chain carried from byte to byte is only the table (times four), picked out of a word that
    // holds the next table for each of the four: no table load waits on the previous byte.
    // Returns how many bytes it stepped.
    [[gnu::noinline]] std::size_t Mend(uint8_t* b, std::size_t start, uint32_t guessedTable) {
        const uint32_t before = steps_[start - 1];
        const uint32_t table = ((b[start - 1] & 0x0Cu) << 6) ^ (before & 0x300u);
        if (table == guessedTable) {
            return 0;
        }
        uint32_t shift = table >> 6;
        uint32_t x = before & 0xFFu;
        for (std::size_t at = start; at < start + kSegmentLength; ++at) {
            const uint32_t step = steps_[at];
            const uint32_t next = nextTables_[x] ^ (((step >> 8) & 3u) * 0x4444u);
            const uint8_t out = static_cast<uint8_t>(entries_[(shift << 6) | x]);
            const uint8_t guessed = b[at];
            b[at] = out;
            if (((out ^ guessed) & 0x0Cu) == 0) {
                return at - start + 1;
            }
            shift = (next >> shift) & 0xFu;
            x = step & 0xFFu;
        }
        return kSegmentLength;
    }

    uint16_t entries_[4 * 256];
    // For each table index byte, the output's two table bits under table s at bits 4s+2..4s+3.
    uint16_t nextTables_[256];
    uint16_t steps_[kChunk];
    int guessChunks_ = 0;
    bool wide_ = UseWideVectors();
};

// The table rule over a buffer whose keystream comes from `keystream(out, n)`.
template <class Keystream>
void ApplyStream(StreamCipher& c, uint8_t* buffer, std::size_t length, Keystream keystream) {
    alignas(16) uint8_t keys[kChunk + 16];
    if (c.direction == 0 && length >= kShortestPaddedChunk) {
        ChunkDecipherer decipherer(c.tables);
        for (; length >= kChunk; buffer += kChunk, length -= kChunk) {
            keystream(keys, kChunk);
            decipherer.Run(c.feedback, buffer, keys);
        }
        // A last part chunk (most of a small file's bytes) runs padded to a whole one: an output
        // depends only on the bytes before it, so the padding changes nothing but the feedback,
        // which is then taken from the last real byte.
        if (length >= kShortestPaddedChunk) {
            alignas(16) uint8_t padded[kChunk];
            keystream(keys, length);
            std::memcpy(padded, buffer, length);
            // Padding without short repeats, so that it steps side by side as noise does.
            for (std::size_t i = length; i < kChunk; ++i) {
                keys[i] = static_cast<uint8_t>(i * 167u + (i >> 8));
                padded[i] = static_cast<uint8_t>(i * 73u + (i >> 5));
            }
            const uint8_t lastInput = buffer[length - 1];
            decipherer.Run(c.feedback, padded, keys);
            std::memcpy(buffer, padded, length);
            c.feedback = static_cast<uint8_t>(lastInput ^ padded[length - 1]);
            length = 0;
        }
    }
    while (length > 0) {
        const std::size_t n = std::min(length, kChunk);
        keystream(keys, n);
        for (std::size_t i = 0; i < n; ++i) {
            buffer[i] = TableByte(c, buffer[i], keys[i]);
        }
        buffer += n;
        length -= n;
    }
}

// The archive key's first four bytes, big-endian: all the schedule depends on.
uint32_t ArchiveSeed(const uint8_t* key) {
    return (uint32_t{key[0]} << 24) | (uint32_t{key[1]} << 16) | (uint32_t{key[2]} << 8) | uint32_t{key[3]};
}

} // namespace

uint8_t StreamCipher::ApplyByte(uint8_t b, uint8_t k) {
    return TableByte(*this, b, k);
}

int StreamCipher::SetArchiveKey(const uint8_t* key, std::size_t length) {
    if (key == nullptr || length < 4) {
        return 0;
    }
    direction = 0;
    feedback = key[0];
    seed = ArchiveSeed(key);
    MtInit(mt, mtIndex, seed);

    // The tables come from a second generator with the same seed, so it starts as a copy.
    uint32_t tableMt[kMtSize];
    uint32_t tableIndex = mtIndex;
    uint8_t draws[4 * 256];
    std::memcpy(tableMt, mt, sizeof(tableMt));
    ArchiveKeystream(tableMt, tableIndex, draws, sizeof(draws));
    BuildTables(tables, draws);
    std::memset(tableMt, 0, sizeof(tableMt));
    std::memset(draws, 0, sizeof(draws));
    return 1;
}

bool StreamCipher::SameArchiveSeed(const uint8_t* key, std::size_t length) const {
    return key != nullptr && length >= 4 && seed == ArchiveSeed(key);
}

void StreamCipher::ApplyArchive(uint8_t* buffer, std::size_t length) {
    ApplyStream(*this, buffer, length,
                [this](uint8_t* out, std::size_t n) { ArchiveKeystream(mt, mtIndex, out, n); });
}

void StreamCipher::Restart() {
    feedback = static_cast<uint8_t>(seed >> 24);
    MtInit(mt, mtIndex, seed);
}

int StreamCipher::SetSaveKey(const uint8_t* key, std::size_t length) {
    // Other lengths would make the chunked table schedule read past the key.
    if (key == nullptr || length != kSaveKeyLength) {
        return 0;
    }
    direction = 0;
    feedback = key[0];
    saveWords[0] = saveWords[1] = saveWords[2] = saveWords[3] = 0;
    for (std::size_t i = 0; i < length; ++i) {
        saveWords[(i / 4) % 4] ^= uint32_t{key[i]} << (8 * (i % 4));
    }
    saveIndex = 0;
    ClearAllOnes(saveWords);

    uint8_t draws[4 * 256];
    for (uint32_t n = 0; n < 4; ++n) {
        const uint8_t* chunk = key + 8 * n;
        uint8_t x = 0;
        for (int i = 0; i < 8; ++i) {
            x ^= chunk[i];
        }
        uint32_t words[4];
        for (uint32_t i = 0; i < 4; ++i) {
            words[i] = (uint32_t{x} << 24) | (((4 * n + i) & 0xFFu) << 16) | (uint32_t{chunk[2 * i]} << 8) |
                       uint32_t{chunk[2 * i + 1]};
        }
        uint8_t index = 0;
        ClearAllOnes(words);
        SaveKeystream(words, index, draws, sizeof(draws));
        BuildTables(tables, draws);
    }
    std::memset(draws, 0, sizeof(draws));
    return 1;
}

void StreamCipher::ApplySave(uint8_t* buffer, std::size_t length) {
    ApplyStream(*this, buffer, length,
                [this](uint8_t* out, std::size_t n) { SaveKeystream(saveWords, saveIndex, out, n); });
}

void StreamCipher::Reverse() {
    for (auto& table : tables) {
        uint8_t inverse[256];
        for (int i = 0; i < 256; ++i) {
            inverse[table[i]] = static_cast<uint8_t>(i);
        }
        std::memcpy(table, inverse, sizeof(inverse));
    }
    direction ^= 1;
}

bool StreamCipher::SetWideVectors(bool enabled) {
#if defined(QF_WIDE_VECTORS)
    const bool wide = enabled && HasWideVectors();
    WideVectors().store(wide, std::memory_order_relaxed);
    return wide;
#else
    (void)enabled;
    return false;
#endif
}

static_assert(std::is_trivially_copyable_v<StreamCipher>, "Clear wipes the object's bytes");

void StreamCipher::Clear() {
    // Not optimised away like a plain memset of an object about to die, and as fast as one.
    explicit_bzero(this, sizeof(*this));
    mtIndex = kMtSize;
}
