#pragma once

#include <cstdint>

namespace plat {
class AudioBuffer;
}
class StreamingVoice;

// Optional observer of a streaming voice: told the stream's details, its state and, when it
// asks, the decoded data and the bytes played.
class StreamListener {
public:
    // Bits of WantedDetails.
    static constexpr uint32_t kWantTitle = 1;
    static constexpr uint32_t kWantLengthAndFormat = 2;
    static constexpr uint32_t kWantData = 4;
    static constexpr uint32_t kWantPlayed = 8;

    // States.
    static constexpr int kNoStream = 1;
    static constexpr int kReady = 2;
    static constexpr int kStarting = 3;
    static constexpr int kPlaying = 4;
    static constexpr int kPlayingTail = 5;
    static constexpr int kRefilling = 6;
    static constexpr int kEnded = 7;

    virtual ~StreamListener() = default;

    // False refuses the buffer.
    virtual bool AttachBuffer(plat::AudioBuffer* buffer) = 0;
    // The owning voice, or null on detach.
    virtual void SetVoice(StreamingVoice* voice) = 0;
    virtual void SetState(int state) = 0;
    // Null when the stream names no title.
    virtual void SetTitle(const char* title) = 0;
    virtual void SetLength(uint32_t frames) = 0;
    virtual void SetFormat(uint32_t rate, uint32_t bytesPerSample, uint32_t channels) = 0;
    virtual void SetBufferSize(uint32_t bytes) = 0;
    virtual void OnData(uint32_t streamPosition, const uint8_t* bytes, uint32_t count) = 0;
    virtual void SetPlayedBytes(uint32_t bytes) = 0;
    virtual uint32_t WantedDetails() = 0;
};
