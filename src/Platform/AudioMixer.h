#pragma once

#include "Platform/AudioFormat.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace plat {

class AudioBuffer;

// Software mixer standing in for the sound card: sums every playing secondary buffer. The
// primary format is kept and reported as the application set it, but it limits nothing: like a
// system that mixes secondary buffers at their own resolution, the mixer renders 16-bit stereo at
// no less than the highest rate of its buffers (or the rate of the output it feeds). The audio
// callback pulls from it; tests pull from it directly.
class AudioMixer {
public:
    static constexpr uint32_t kMinOutputRate = 22050;

    AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    int32_t SetFormat(const AudioFormat& format);
    AudioFormat GetFormat() const;
    int32_t SetVolume(int32_t millibels);
    int32_t GetVolume() const;

    // What Mix renders: PCM, 2 channels, 16-bit, at the output rate.
    AudioFormat GetOutputFormat() const;
    // The least rate that loses none of the buffers' own: the highest of theirs, of the primary
    // format and of kMinOutputRate.
    uint32_t RequiredOutputRate() const;
    // Pins the output rate to that of an opened output; 0 lets it follow RequiredOutputRate.
    void PinOutputRate(uint32_t rate);

    // Renders `frames` frames of the output format into `out` and advances every playing
    // buffer by as much; position notifications are signalled as their offsets are passed.
    void Mix(void* out, uint32_t frames);

    size_t BufferCount() const;

private:
    friend class AudioBuffer;
    static constexpr uint32_t kChunkFrames = 256;

    void Register(AudioBuffer* buffer);
    void Unregister(AudioBuffer* buffer);

    uint32_t RequiredRateLocked() const;

    // Guards the formats, the list and every buffer's playback state.
    mutable std::mutex mutex;
    AudioFormat format;
    uint32_t pinnedRate = 0;
    // The highest rate any buffer was made with, kept after it goes: a device reopened for each
    // short cue would stall its thread every time.
    uint32_t voiceRate = 0;
    int32_t volume = 0;
    std::vector<AudioBuffer*> buffers;
    std::array<float, kChunkFrames * 2> scratch{};
};

} // namespace plat
