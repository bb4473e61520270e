#pragma once

#include "Platform/AudioFormat.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace plat {

class AudioBuffer;

// Software mixer standing in for the sound card: sums every playing secondary buffer into the
// primary format. The audio callback pulls from it; tests pull from it directly.
class AudioMixer {
public:
    AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    int32_t SetFormat(const AudioFormat& format);
    AudioFormat GetFormat() const;
    int32_t SetVolume(int32_t millibels);
    int32_t GetVolume() const;

    // Renders `frames` frames of the primary format into `out` and advances every playing
    // buffer by as much; position notifications are signalled as their offsets are passed.
    void Mix(void* out, uint32_t frames);

    size_t BufferCount() const;

private:
    friend class AudioBuffer;
    static constexpr uint32_t kChunkFrames = 256;

    void Register(AudioBuffer* buffer);
    void Unregister(AudioBuffer* buffer);

    // Guards the format, the list and every buffer's playback state.
    mutable std::mutex mutex;
    AudioFormat format;
    int32_t volume = 0;
    std::vector<AudioBuffer*> buffers;
    std::array<float, kChunkFrames * 2> scratch{};
};

} // namespace plat
