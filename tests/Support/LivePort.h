#pragma once
// Input words on the live port, as a keyboard would hold them: the word's buttons and stick for the
// next update, with no edges of their own.
#include <cstdint>

void HoldWordOnLivePort(std::uint32_t word);
