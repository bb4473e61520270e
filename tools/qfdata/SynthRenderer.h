#pragma once
// Turns a parsed synth recipe sound into 16-bit PCM.
#include "SynthRecipe.h"

#include <cstdint>
#include <vector>

// Frames the sound lasts: its own length when given, else up to the end of its last release.
int64_t SynthSoundFrames(const SynthSound& sound);

// Interleaved signed 16-bit samples, `channels` per frame; the same sound gives the same samples.
std::vector<int16_t> RenderSynthSound(const SynthSound& sound);
