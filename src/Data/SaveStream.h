#pragma once
// What the keyed save files (the system data file and replays) share: the save cipher applied
// with a 32-byte key, and zlib compression into a buffer that grows geometrically.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace save_stream {

constexpr std::size_t kKeySize = 32;

// A key derived at run time from stored bytes (each byte mixed with the one before it, starting
// from `start`), with `word` written little-endian at byte `offset` when it fits.
void BuildKey(const std::uint8_t stored[kKeySize], std::uint8_t start, std::uint32_t word, int offset,
              std::uint8_t key[kKeySize]);

// A signature's plain byte: the text, then filler bytes past its end.
std::uint8_t SignaturePlainByte(const char* text, std::size_t textLength, std::size_t index);
// The byte that hides a plain byte, from the plain byte before it (`start` before the first).
std::uint8_t SignatureMask(std::size_t index, std::uint8_t previousPlain);
// The signature as stored: each plain byte plus its mask.
void EncodeSignature(const char* text, std::size_t textLength, std::uint8_t start, std::uint8_t* out,
                     std::size_t size);

// A word whose bits shift, shift + 8, shift + 16 and shift + 24 (shift 0..7) hold bits 0..3 of
// `tag`; the other bits come from two values of std::rand.
std::uint32_t MakeTaggedWord(std::uint32_t tag, int shift);
std::uint32_t TagOfWord(std::uint32_t word, int shift);

// Keys the save cipher, reverses it when enciphering, runs it over the buffer in place and wipes
// the cipher state.
void ApplyCipher(std::uint8_t* data, std::size_t size, const std::uint8_t key[kKeySize], bool encipher);

// Overwrites the bytes in a way the compiler keeps.
void Wipe(void* data, std::size_t size);

enum class ZResult { Ok, InitFailed, NoMemory, Failed, TooLarge, EndFailed };

// Deflates at the default level; `out` is empty unless the answer is Ok.
ZResult Deflate(const std::uint8_t* in, std::size_t size, std::vector<std::uint8_t>& out);

// Inflates one zlib stream; more than `maxOut` bytes of output is TooLarge and a damaged or
// unfinished stream is Failed. `out` is empty unless the answer is Ok.
ZResult Inflate(const std::uint8_t* in, std::size_t size, std::vector<std::uint8_t>& out, std::size_t maxOut);

} // namespace save_stream
