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
}

void AudioMixer::Unregister(AudioBuffer* buffer) {
    std::lock_guard<std::mutex> guard(mutex);
    buffers.erase(std::remove(buffers.begin(), buffers.end(), buffer), buffers.end());
}

void AudioMixer::Mix(void* out, uint32_t frames) {
    std::lock_guard<std::mutex> guard(mutex);
    const float master = audio_gain_from_millibels(volume);
    auto* bytes = static_cast<uint8_t*>(out);
    while (frames > 0) {
        const uint32_t n = std::min(frames, kChunkFrames);
        std::fill(scratch.begin(), scratch.begin() + n * 2, 0.0f);
        for (AudioBuffer* buffer : buffers) {
            buffer->MixInto(scratch.data(), n, format.samplesPerSec);
        }
        for (uint32_t i = 0; i < n; ++i) {
            float left = scratch[i * 2] * master;
            float right = scratch[i * 2 + 1] * master;
            float values[2] = {left, right};
            uint32_t count = 2;
            if (format.channels == 1) {
                values[0] = (left + right) * 0.5f;
                count = 1;
            }
            for (uint32_t c = 0; c < count; ++c) {
                if (format.bitsPerSample == 16) {
                    long v = std::lrint(values[c] * 32768.0f);
                    v = std::clamp(v, -32768L, 32767L);
                    const auto s = static_cast<int16_t>(v);
                    std::memcpy(bytes, &s, 2);
                    bytes += 2;
                } else {
                    long v = std::lrint(values[c] * 128.0f) + 128;
                    *bytes++ = static_cast<uint8_t>(std::clamp(v, 0L, 255L));
                }
            }
        }
        frames -= n;
    }
}

} // namespace plat
