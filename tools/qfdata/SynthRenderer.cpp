/*
 * Each note is synthesised sample by sample and added to a buffer of doubles; gain, clipping and
 * rounding to 16 bits come once, after the last note. The frame count worked out first fixes the
 * buffer size, and a note running past it is cut there. All notes of a sound draw from one noise
 * generator seeded by the sound, so their order matters to noise but not to the other waves.
 */
#include "SynthRenderer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Rounds up so that a part of a frame still counts: 0.05 s at 22050 Hz is 1102.5 frames and gives
// 1103. The length calculation and the note loop both use it, which keeps them in agreement.
int64_t ReleaseFrames(const SynthNote& note, int rate) {
    return static_cast<int64_t>(std::ceil(note.envelope.release * rate));
}

// Level of the envelope `t` frames into a gate of `gate` frames.
double GateLevel(const SynthEnvelope& envelope, double t, int rate) {
    const double attack = envelope.attack * rate;
    const double decay = envelope.decay * rate;
    // A zero attack or decay never reaches its division, because the strict comparison fails
    // first. With sustain 0.8, a note halfway through its decay is at 0.9.
    if (t < attack) {
        return t / attack;
    }
    if (t < attack + decay) {
        return 1.0 - (1.0 - envelope.sustain) * (t - attack) / decay;
    }
    return envelope.sustain;
}

// Removes most of the aliasing of a step in a naive saw or square (polynomial band-limited step).
double PolyBlep(double phase, double increment) {
    // Only phases within one increment of the wrap are corrected. At phase 0 this returns -1,
    // which turns the saw's -1 into 0, the middle of its jump.
    if (phase < increment) {
        const double t = phase / increment;
        return t + t - t * t - 1.0;
    }
    if (phase > 1.0 - increment) {
        const double t = (phase - 1.0) / increment;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

class NoiseSource {
public:
    // An xorshift state of 0 would stay 0 for good, so seed 0 becomes 1 and sounds the same as
    // seed 1.
    explicit NoiseSource(uint32_t seed) : state_(seed == 0 ? 1u : seed) {}
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // The state is never 0, so the result lies strictly between -1 and 1.
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

private:
    uint32_t state_;
};

void RenderNote(const SynthNote& note, int rate, int channels, NoiseSource& noise, std::vector<double>& mix) {
    const int64_t total = static_cast<int64_t>(mix.size()) / channels;
    const int64_t end = std::min(total, note.start + note.gate + ReleaseFrames(note, rate));
    // Leaves before any noise is drawn, so a note wholly past the end does not alter the noise of
    // later ones.
    if (note.start >= end) {
        return;
    }
    const double releaseFrames = std::max(1.0, note.envelope.release * rate);
    // The release falls from the level reached when the gate closes, which may still be inside the
    // attack or decay; starting from sustain instead would make a short note jump.
    const double gateEndLevel = GateLevel(note.envelope, static_cast<double>(note.gate), rate);
    // Ratio per frame, so that `gate` multiplications lead from `from` to `to`: 440 to 880 Hz over
    // 100 frames multiplies by the 100th root of 2 each time.
    const double glide = std::pow(note.to / note.from, 1.0 / static_cast<double>(note.gate));
    // The kick's extra pitch shrinks by a factor e every 25 ms. It starts at 3, so the first frame
    // sounds at four times the note's frequency.
    const double kickFall = std::exp(-1.0 / (0.025 * rate));
    double left = 1.0;
    double right = 1.0;
    if (channels == 2) {
        // Constant-power panning, scaled so that pan 0 gives 1.0 on both sides, the same as mono;
        // hard left gives about 1.414 and 0.
        const double angle = (note.pan + 1.0) * kPi / 4.0;
        left = std::cos(angle) * std::sqrt(2.0);
        right = std::sin(angle) * std::sqrt(2.0);
    }
    double frequency = note.from;
    double kick = 3.0;
    double phase = 0.0;
    // Drawn whatever the wave, so even a sine note moves the generator on for the noise notes
    // after it.
    double held = noise.Next();
    for (int64_t frame = note.start; frame < end; ++frame) {
        const int64_t t = frame - note.start;
        double level;
        if (t < note.gate) {
            level = GateLevel(note.envelope, static_cast<double>(t), rate);
        } else {
            level = gateEndLevel * std::max(0.0, 1.0 - static_cast<double>(t - note.gate) / releaseFrames);
        }
        double current = frequency;
        if (note.wave == SynthWave::Kick) {
            current *= 1.0 + kick;
            kick *= kickFall;
        }
        // The cap of half a cycle per frame is the highest pitch the rate can carry. It also keeps
        // the phase below 1.5 after the addition, so subtracting 1 once is enough to wrap it.
        const double increment = std::min(0.5, current / rate);
        double value = 0.0;
        switch (note.wave) {
        case SynthWave::Sine:
        case SynthWave::Kick:
            value = std::sin(2.0 * kPi * phase);
            break;
        case SynthWave::Square:
            // The second correction, half a cycle away, smooths the falling edge in the middle of
            // the square.
            value = (phase < 0.5 ? 1.0 : -1.0) + PolyBlep(phase, increment) -
                    PolyBlep(std::fmod(phase + 0.5, 1.0), increment);
            break;
        case SynthWave::Saw:
            value = 2.0 * phase - 1.0 - PolyBlep(phase, increment);
            break;
        case SynthWave::Triangle:
            value = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
            break;
        case SynthWave::Noise:
            // One random value is held for a whole cycle, so the note's frequency sets how often
            // the noise changes.
            value = held;
            break;
        }
        const double sample = value * level * note.volume;
        if (channels == 2) {
            mix[static_cast<size_t>(frame) * 2] += sample * left;
            mix[static_cast<size_t>(frame) * 2 + 1] += sample * right;
        } else {
            mix[static_cast<size_t>(frame)] += sample;
        }
        phase += increment;
        if (phase >= 1.0) {
            phase -= 1.0;
            if (note.wave == SynthWave::Noise) {
                held = noise.Next();
            }
        }
        // The glide ends with the gate; the release keeps the last frequency.
        if (t < note.gate) {
            frequency *= glide;
        }
    }
}

} // namespace

int64_t SynthSoundFrames(const SynthSound& sound) {
    // A given length wins even when it is 0 or shorter than the notes. Without one, a sound with
    // no notes lasts 0 frames.
    if (sound.frames >= 0) {
        return sound.frames;
    }
    int64_t end = 0;
    for (const SynthNote& note : sound.notes) {
        end = std::max(end, note.start + note.gate + ReleaseFrames(note, sound.rate));
    }
    return end;
}

std::vector<int16_t> RenderSynthSound(const SynthSound& sound) {
    const int64_t frames = SynthSoundFrames(sound);
    std::vector<double> mix(static_cast<size_t>(frames) * static_cast<size_t>(sound.channels), 0.0);
    NoiseSource noise(sound.seed);
    for (const SynthNote& note : sound.notes) {
        RenderNote(note, sound.rate, sound.channels, noise, mix);
    }
    std::vector<int16_t> pcm(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) {
        const double value = std::clamp(mix[i] * sound.gain, -1.0, 1.0);
        // Rounds to the nearest step. Scaling by 32767 keeps both ends in range: 1.0 gives 32767
        // and -1.0 gives -32767.
        pcm[i] = static_cast<int16_t>(std::floor(value * 32767.0 + 0.5));
    }
    return pcm;
}
