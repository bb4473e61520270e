#pragma once

#include "Platform/AudioFormat.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {

class Event;
class AudioMixer;

// A secondary buffer: PCM in the buffer's own format, played by the mixer once or looping,
// with its own cursor, volume, pan and frequency. Duplicates share the PCM bytes.
class AudioBuffer {
public:
    ~AudioBuffer();
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    // Size clamped by the caller; a size outside 4 .. 2^28-1 or a format the mixer cannot play
    // fails with a null result and the code in *result.
    static std::unique_ptr<AudioBuffer> Create(const std::shared_ptr<AudioMixer>& mixer,
                                               const AudioFormat& format, uint32_t bytes, uint32_t caps,
                                               int32_t* result);
    std::unique_ptr<AudioBuffer> Duplicate(int32_t* result) const;

    // Up to two regions: from offset to the end, then from the start when the span wraps.
    int32_t Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                 uint32_t* secondBytes);
    int32_t Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes);

    int32_t GetStatus(uint32_t* status) const;
    int32_t Play(bool loop);
    // Keeps the position, like a pause.
    int32_t Stop();
    int32_t Restore();
    int32_t SetCurrentPosition(uint32_t byteOffset);
    int32_t GetCurrentPosition(uint32_t* playCursor) const;
    int32_t SetVolume(int32_t millibels);
    int32_t GetVolume(int32_t* millibels) const;
    int32_t SetPan(int32_t pan);
    int32_t GetPan(int32_t* pan) const;
    // 0 restores the format's own rate.
    int32_t SetFrequency(uint32_t hz);
    int32_t GetFrequency(uint32_t* hz) const;
    int32_t GetFormat(AudioFormat* out) const;
    // Signals `event` whenever the play cursor passes one of the byte offsets; count 0 clears.
    int32_t SetNotificationPositions(uint32_t count, const uint32_t* offsets, Event* event);

    uint32_t Size() const { return bytes; }
    uint32_t Caps() const { return caps; }

private:
    friend class AudioMixer;
    AudioBuffer(std::shared_ptr<AudioMixer> mixer, std::shared_ptr<std::vector<uint8_t>> pcm,
                const AudioFormat& format, uint32_t caps);

    // Called by the mixer under its lock: adds this buffer's next frames into interleaved
    // stereo floats.
    void MixInto(float* stereo, uint32_t frames, uint32_t outRate);
    void ReadFrame(uint32_t frame, float* left, float* right) const;
    void NotifyPassed(uint64_t fromByte, uint64_t toByte);

    std::shared_ptr<AudioMixer> mixer;
    std::shared_ptr<std::vector<uint8_t>> pcm;
    AudioFormat format;
    uint32_t caps;
    uint32_t bytes;
    uint32_t frames;

    // Guarded by the mixer's lock.
    bool playing = false;
    bool looping = false;
    uint64_t position = 0; // frames, 32.32 fixed point
    int32_t volume = 0;
    int32_t pan = 0;
    uint32_t frequency = 0;
    std::vector<uint32_t> notifyOffsets;
    Event* notifyEvent = nullptr;
};

} // namespace plat
