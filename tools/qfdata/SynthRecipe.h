#pragma once
// The text recipes of `qfdata synth`: sound effects as timed tones and music as patterns of notes
// placed on a beat grid.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

enum class SynthWave { Sine, Square, Saw, Triangle, Noise, Kick };

struct SynthEnvelope {
    double attack = 0.005; // seconds
    double decay = 0.05;   // seconds
    double sustain = 0.8;  // level 0..1 held until the gate closes
    double release = 0.05; // seconds after the gate
};

// One sounding note: a wave whose frequency glides exponentially from `from` to `to` over the
// gate, shaped by the envelope.
struct SynthNote {
    int64_t start = 0; // frame
    int64_t gate = 0;  // frames
    SynthWave wave = SynthWave::Sine;
    double from = 440.0;
    double to = 440.0;
    double volume = 1.0;
    double pan = 0.0; // -1 left .. 1 right
    SynthEnvelope envelope;
};

struct SynthInstrument {
    SynthWave wave = SynthWave::Sine;
    double volume = 1.0;
    double pan = 0.0;
    SynthEnvelope envelope;
};

// One step of a pattern: the notes that start there (none for a rest) and how many steps they
// sound.
struct SynthStep {
    std::vector<double> frequencies;
    int steps = 1;
};

struct SynthPattern {
    std::string instrument;
    double stepBeats = 1.0;
    std::vector<SynthStep> steps;
    int tokenCount = 0; // length in steps
};

struct SynthSound {
    enum class Kind { Wav, Ogg };
    std::string name;
    Kind kind = Kind::Wav;
    int rate = 22050;
    int channels = 1;
    float quality = 0.0f;
    std::string title;
    int64_t frames = -1; // -1: up to the end of the last note's release
    uint32_t seed = 1;
    double gain = 1.0;
    std::vector<SynthNote> notes;
};

struct SynthRecipeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Limits that keep a mistyped number from asking for gigabytes.
inline constexpr int kSynthMinRate = 8000;
inline constexpr int kSynthMaxRate = 48000;
inline constexpr double kSynthMaxSeconds = 300.0;

// Parses a whole recipe; throws SynthRecipeError with "line N: ..." on the first fault.
std::vector<SynthSound> ParseSynthRecipe(const std::string& text);

// "A4" = 440 Hz, "C#5", "Bb3", or a number of Hz; false when it is neither.
bool ParseSynthPitch(const std::string& word, double& hertz);
