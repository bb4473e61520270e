/*
 * Sums the registered buffers into float stereo and writes the result as 16-bit samples. One mutex
 * guards both the mixer's settings and the playback state of its buffers, so control calls and the
 * audio callback take turns. Buffers are held as raw pointers, which is why each one must
 * unregister before it goes away.
 */
#include "Platform/AudioMixer.h"

#include "Platform/AudioBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat {

AudioMixer::AudioMixer() {
    format.formatTag = kAudioFormatPcm;
    format.channels = 2;
    format.samplesPerSec = 22050;
    format.bitsPerSample = 8;
    format.blockAlign = 2;
    format.avgBytesPerSec = 44100;
}

int32_t AudioMixer::SetFormat(const AudioFormat& newFormat) {
    if (!audio_format_valid(newFormat)) {
        return kAudioErrBadFormat;
    }
    std::lock_guard<std::mutex> guard(mutex);
    format = newFormat;
    format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
    return kAudioOk;
}

AudioFormat AudioMixer::GetFormat() const {
    std::lock_guard<std::mutex> guard(mutex);
    return format;
}

// The caller must already hold the mutex; it is not recursive, so locking here would deadlock.
uint32_t AudioMixer::RequiredRateLocked() const {
    return std::max({kMinOutputRate, format.samplesPerSec, voiceRate});
}

uint32_t AudioMixer::RequiredOutputRate() const {
    std::lock_guard<std::mutex> guard(mutex);
    return RequiredRateLocked();
}

void AudioMixer::PinOutputRate(uint32_t rate) {
    std::lock_guard<std::mutex> guard(mutex);
    // A non-zero rate overrides the required one, so an open output keeps its rate while formats
    // change or buffers arrive; 0 lifts the override.
    pinnedRate = rate;
}

AudioFormat AudioMixer::GetOutputFormat() const {
    std::lock_guard<std::mutex> guard(mutex);
    AudioFormat out;
    out.formatTag = kAudioFormatPcm;
    out.channels = 2;
    out.bitsPerSample = 16;
    out.blockAlign = 4;
    out.samplesPerSec = pinnedRate != 0 ? pinnedRate : RequiredRateLocked();
    out.avgBytesPerSec = out.samplesPerSec * out.blockAlign;
    return out;
}

int32_t AudioMixer::SetVolume(int32_t millibels) {
    if (millibels < kAudioVolumeMin || millibels > kAudioVolumeMax) {
        return kAudioErrInvalidParam;
    }
    std::lock_guard<std::mutex> guard(mutex);
    volume = millibels;
    return kAudioOk;
}

int32_t AudioMixer::GetVolume() const {
    std::lock_guard<std::mutex> guard(mutex);
    return volume;
}

size_t AudioMixer::BufferCount() const {
    std::lock_guard<std::mutex> guard(mutex);
    return buffers.size();
}

void AudioMixer::Register(AudioBuffer* buffer) {
    std::lock_guard<std::mutex> guard(mutex);
    buffers.push_back(buffer);
    // Unregister does not lower this again, so the required rate stays up after a fast buffer is
    // gone.
    voiceRate = std::max(voiceRate, buffer->format.samplesPerSec);
}

void AudioMixer::Unregister(AudioBuffer* buffer) {
    std::lock_guard<std::mutex> guard(mutex);
    buffers.erase(std::remove(buffers.begin(), buffers.end(), buffer), buffers.end());
}

// Writes 4 bytes per frame to out. The mutex is held for the whole call, so no buffer can be
// removed midway.
void AudioMixer::Mix(void* out, uint32_t frames) {
    std::lock_guard<std::mutex> guard(mutex);
    const uint32_t rate = pinnedRate != 0 ? pinnedRate : RequiredRateLocked();
    const float master = audio_gain_from_millibels(volume);
    auto* samples = static_cast<uint8_t*>(out);
    while (frames > 0) {
        const uint32_t n = std::min(frames, kChunkFrames);
        // MixInto adds to what is there, so each chunk has to start from zero.
        std::fill(scratch.begin(), scratch.begin() + n * 2, 0.0f);
        for (AudioBuffer* buffer : buffers) {
            buffer->MixInto(scratch.data(), n, rate);
        }
        // Loud sums saturate: a wrapped sample would be a full-scale click.
        for (uint32_t i = 0; i < n * 2; ++i) {
            // Two voices at 0.75 sum to 1.5, or 49152 after scaling, and are held at 32767.
            const float scaled = std::clamp(scratch[i] * master * 32768.0f, -32768.0f, 32767.0f);
            const auto s = static_cast<int16_t>(std::lrint(scaled));
            std::memcpy(samples, &s, 2);
            samples += 2;
        }
        frames -= n;
    }
}

} // namespace plat
