#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class AudioBuffer;
class AudioDevice;
} // namespace plat
class SoundBuffer;
class SoundDecoder;
class SoundDevice;

// A loaded sound: decoded once into a device buffer that is duplicated per polyphony slot, so
// that the same sound can play several times at once.
class SoundVoice {
public:
    // Bits of the state word.
    static constexpr uint32_t kStateLoaded = 1;
    static constexpr uint32_t kStateStreaming = 2;
    // Request flag: fill the device buffer from the decoder without keeping a decoded copy.
    static constexpr int32_t kFlagDirectFill = 1;
    // Capability bits every voice buffer gets (global focus, frequency, pan, volume control).
    static constexpr uint32_t kBufferCaps = 0x80E0;
    // Mask bits of the per-buffer setters.
    static constexpr uint32_t kMaskStopped = 1;
    static constexpr uint32_t kMaskPlaying = 2;

    // Null device: a voice whose every operation fails quietly.
    explicit SoundVoice(SoundDevice* device);
    virtual ~SoundVoice();
    SoundVoice(const SoundVoice&) = delete;
    SoundVoice& operator=(const SoundVoice&) = delete;

    // Takes the decoder in every case.
    virtual bool Open(std::unique_ptr<SoundDecoder> decoder, const char* fileName, int32_t flags);
    virtual void Close();
    virtual bool IsPlaying(int32_t index);
    // Buffer index, or -1.
    virtual int32_t Play(bool loop, float gain, bool linear);
    virtual bool Stop(int32_t index);
    virtual bool Pause(int32_t index);
    virtual bool Resume(int32_t index);
    virtual bool ResetAll();
    virtual bool RestoreAll();
    virtual bool SetLoopRange(uint32_t start, uint32_t end);
    virtual bool SetFrequency(uint32_t hz, int32_t index, uint32_t mask);
    virtual bool SetPanLinear(float value, int32_t index, uint32_t mask);
    virtual bool SetPan(float value, int32_t index, uint32_t mask);
    virtual bool SetVolumeLinear(float value, int32_t index, uint32_t mask);
    virtual bool SetVolume(float value, int32_t index, uint32_t mask);
    virtual int32_t CountPlaying();
    virtual bool SetPolyphony(uint32_t count);
    virtual SoundBuffer* FindFreeBuffer();
    virtual bool Refill(plat::AudioBuffer* deviceBuffer);
    virtual bool SetId(int32_t id);
    virtual int32_t GetId() const;
    virtual uint32_t GetState() const;
    virtual uint32_t GetPosition(int32_t index);
    virtual bool AttachDecoder(std::unique_ptr<SoundDecoder> decoder, const char* fileName);
    virtual bool CreateBuffer(uint32_t bytes, uint32_t flags);

    int32_t GetLastResult() const { return lastResult; }
    size_t BufferCount() const { return buffers.size(); }
    SoundBuffer* GetBuffer(int32_t index) const;
    // Bytes of a whole sound of `frames` frames, computed without overflow.
    static uint64_t WholeSoundBytes(uint64_t frames, uint32_t channels, uint32_t bits);

protected:
    template <class Apply> bool ForBuffers(int32_t index, uint32_t mask, Apply apply);
    bool DecodeWhole();
    // Copies `decoded` (or, with a decoder, reads from it) into the whole device buffer, padding
    // with silence.
    bool CopyDecoded(plat::AudioBuffer* target);
    bool FillFromDecoder(plat::AudioBuffer* target);

    uint32_t state = 0;
    std::string fileName;
    int32_t lastResult = 0;
    std::unique_ptr<SoundDecoder> decoder;
    std::shared_ptr<plat::AudioDevice> device;
    std::vector<std::unique_ptr<SoundBuffer>> buffers;
    int32_t flags = 0;
    std::vector<uint8_t> decoded;
    std::unique_ptr<plat::AudioBuffer> pendingBuffer;
    uint32_t bufferBytes = 0;
    uint8_t silence = 0;
    int32_t id = 0;
    std::unique_ptr<SoundBuffer> defaultBuffer;
};
