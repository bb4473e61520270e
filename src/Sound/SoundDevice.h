#pragma once

#include <cstdint>
#include <memory>

namespace plat {
class AudioDevice;
}

// The sound card for a window, with the primary format the application chooses.
class SoundDevice {
public:
    SoundDevice();
    virtual ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // Format flags: bit 0 stereo, bit 1 16-bit, bits 2-3 the rate index (8000, 11025, 22050,
    // 44100).
    virtual bool Open(void* window, uint32_t formatFlags);
    virtual bool Create(void* window, uint32_t rate, int32_t sixteenBit, int32_t stereo);
    virtual void Release();
    virtual bool SetFormatFlags(uint32_t formatFlags);
    virtual bool SetFormat(uint32_t rate, int32_t sixteenBit, int32_t stereo);
    virtual bool SetVolumeLinear(float x);
    virtual bool SetVolume(float gain);
    virtual int32_t GetLastResult() const;
    virtual void GetFormat(uint32_t* rateOut, int32_t* sixteenBitOut, int32_t* stereoOut) const;

    // The platform device the voices create their buffers on; null until created.
    const std::shared_ptr<plat::AudioDevice>& GetAudioDevice() const { return directSound; }

private:
    static uint32_t RateFromFlags(uint32_t formatFlags);

    int32_t lastResult = 0;
    void* window = nullptr;
    std::shared_ptr<plat::AudioDevice> directSound;
    bool primaryBuffer = false;
    uint32_t rate = 22050;
    int32_t sixteenBit = 0;
    int32_t stereo = 0;
};
