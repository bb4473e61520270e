// Every benchmark program runs with the allocator tuned as the game's own process tunes it, so
// that what they measure is what the game pays.
#include "Platform/HeapWarmer.h"

namespace {
const bool gTuned = plat::KeepFreedMemory();
} // namespace
