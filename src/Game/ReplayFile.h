#pragma once
// The replay file around a payload: a fixed signature block, a kind word with the container kind
// spread over bits 0, 8, 16 and 24, a length word, and the payload deflated and enciphered with
// the save cipher under a key that carries the kind word. Obfuscation only: neither integrity nor
// authenticity.
#include "Data/SaveStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace replay_file {

constexpr std::size_t kSignatureSize = 102;
constexpr std::size_t kPrefixSize = kSignatureSize + 8;
constexpr std::uint32_t kMaxStreamLength = 10000000;
// Far above any recorded run (a one-hour section is under 1 MB), far below what hurts to allocate.
constexpr std::size_t kMaxPayloadLength = 64u << 20;

void BuildSignature(std::uint8_t out[kSignatureSize]);
std::uint32_t MakeKindWord(std::int32_t kind);
std::int32_t KindOfWord(std::uint32_t word);
// The length word stores (NOT length) - kind word, modulo 2^32.
std::uint32_t LengthWord(std::uint32_t streamLength, std::uint32_t kindWord);
std::uint32_t StreamLength(std::uint32_t lengthWord, std::uint32_t kindWord);
// The key with the kind word written at byte offset `kind`.
void BuildKey(std::uint32_t kindWord, std::int32_t kind, std::uint8_t key[save_stream::kKeySize]);

// 0, 3 (memory, compressor, or a payload or stream too large to load again) or 8.
int Wrap(const std::vector<std::uint8_t>& payload, std::int32_t kind, std::vector<std::uint8_t>& file);
// 0 or 3, 4, 5, 6, 7, 8; checked in file order.
int Unwrap(const std::uint8_t* data, std::size_t size, std::int32_t kind, std::vector<std::uint8_t>& payload);

} // namespace replay_file
