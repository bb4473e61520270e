#pragma once
// Writes rendered synth sounds as files the game reads: RIFF WAVE with 16-bit PCM, and Ogg
// Vorbis through libvorbisenc with a serial number fixed by the sound's name.
#include "SynthRecipe.h"

#include <cstdint>
#include <string>
#include <vector>

// In memory, so that callers can compare or write them; the Ogg encoder throws SynthRecipeError
// when it refuses the rate, channels or quality.
std::vector<uint8_t> EncodeSynthWav(const SynthSound& sound, const std::vector<int16_t>& pcm);
std::vector<uint8_t> EncodeSynthOgg(const SynthSound& sound, const std::vector<int16_t>& pcm);
