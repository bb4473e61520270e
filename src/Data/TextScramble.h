#pragma once
// The running transformation that keeps the text table unreadable in the program file. Shared by
// the build-time generator and the start-up unscrambler, so the two can never drift apart.
#include <cstddef>
#include <cstdint>

namespace textscramble {

inline constexpr std::uint32_t kSeed = 0x5A17C3E1u;

inline std::uint8_t KeyByte(std::uint32_t state, std::size_t position) {
    return static_cast<std::uint8_t>((state >> 24) ^ (position * 0x9Du));
}

inline std::uint32_t Advance(std::uint32_t state, std::uint8_t plain) {
    return state * 1664525u + 1013904223u + plain;
}

// Scrambles (forward = true) or unscrambles in place; the state always advances on the plain byte.
inline void Apply(std::uint8_t* bytes, std::size_t size, bool forward) {
    std::uint32_t state = kSeed;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t key = KeyByte(state, i);
        const std::uint8_t plain = forward ? bytes[i] : static_cast<std::uint8_t>(bytes[i] ^ key);
        bytes[i] = static_cast<std::uint8_t>(bytes[i] ^ key);
        state = Advance(state, plain);
    }
}

} // namespace textscramble
