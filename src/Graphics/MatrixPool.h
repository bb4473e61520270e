#pragma once
// Process-wide pool of 64-byte matrix blocks. Blocks come from page-aligned
// chunks, so every block is 64-byte aligned; the pool only grows until
// ReleaseAll at program exit. Main thread only.

#include "Platform/GfxMath.h"

#include <cstddef>

namespace MatrixPool {

inline constexpr std::size_t kChunkBytes = 0x40000;
inline constexpr std::size_t kBlocksPerChunk = kChunkBytes / sizeof(plat::Matrix);

// Last freed block first; refills when empty. Throws std::bad_alloc when the
// system cannot supply a chunk.
plat::Matrix* Alloc();
void Free(plat::Matrix* block);
void Refill();
// Returns every chunk to the system; only at exit, when no block is in use.
void ReleaseAll();

std::size_t ChunkCount();
std::size_t FreeCount();

} // namespace MatrixPool
