#pragma once
// Reading a file at a given offset.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace plat {

// Up to n bytes of the open file from `offset` into `out`, without moving the stream's position or
// using its buffer: one system call where a seek would cost two and a refill. Fewer bytes only at
// the end of the file or on a read error.
std::size_t ReadAt(std::FILE* stream, uint64_t offset, void* out, std::size_t n);

} // namespace plat
