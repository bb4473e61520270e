#pragma once

#include <cstdint>
#include <memory>

namespace plat {
class AudioBuffer;
}
class SoundVoice;

// One device buffer of a voice, taking the engine's values in engine units: gains 0..1,
// pans -1..1, frequencies in Hz.
class SoundBuffer {
public:
    // Retries of a play that keeps reporting a lost buffer before giving up.
    static constexpr int kLostRetries = 3;

    SoundBuffer(SoundVoice* owner, std::unique_ptr<plat::AudioBuffer> buffer, int32_t index);
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    bool IsPlaying();
    bool Stop();
    bool Pause();
    bool Resume();
    bool Restore();
    bool SetFrequency(uint32_t hz);
    bool SetVolumeLinear(float x);
    bool SetPanLinear(float x);
    uint32_t GetPosition();
    bool Play(bool loop);
    bool SetVolume(float gain);
    bool SetPan(float p);
    bool Reset();

    plat::AudioBuffer* GetDeviceBuffer() const { return buffer.get(); }
    int32_t GetIndex() const { return index; }
    int32_t GetLastResult() const { return lastResult; }

private:
    bool IsLost();

    SoundVoice* owner;
    int32_t lastResult = 0;
    std::unique_ptr<plat::AudioBuffer> buffer;
    int32_t index;
    bool looping = false;
    bool started = false;
};
