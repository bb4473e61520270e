#pragma once

#include "Sound/SoundVoice.h"

#include <cstdint>
#include <memory>

namespace plat {
class Event;
class RecursiveMutex;
class Thread;
} // namespace plat
class StreamListener;

// A long sound played from one looping device buffer that a worker thread refills each time
// the play cursor passes a quarter of it; an optional loop range in sample frames.
class StreamingVoice : public SoundVoice {
public:
    static constexpr uint32_t kBufferBytes = 65536;
    static constexpr uint32_t kStreamCaps = 0x10100; // accurate cursor, position notification

    explicit StreamingVoice(SoundDevice* device);
    ~StreamingVoice() override;

    bool Open(std::unique_ptr<SoundDecoder> decoder, const char* fileName, int32_t flags) override;
    void Close() override;
    // 0, or -1; the loop flag is not used (the device buffer always loops).
    int32_t Play(bool loop, float gain, bool linear) override;
    bool Stop(int32_t index) override;
    bool Pause(int32_t index) override;
    bool Resume(int32_t index) override;
    bool ResetAll() override;
    bool SetLoopRange(uint32_t start, uint32_t end) override;
    bool SetPolyphony(uint32_t count) override;
    SoundBuffer* FindFreeBuffer() override;
    bool Refill(plat::AudioBuffer* deviceBuffer) override;
    uint32_t GetPosition(int32_t index) override;
    virtual bool SetListener(StreamListener* listener);
    virtual bool RemoveListener(StreamListener* listener);

protected:
    // Starts ThreadMain on a worker; a test replaces it to run the worker's steps by hand.
    virtual bool StartWorker();
    void ThreadMain();
    // The worker's steps: the prefill and first play (false ends the stream), one wake-up on a
    // notification (false ends the stream) and the end of the stream.
    bool WorkerBegin();
    bool WorkerOnNotify();
    void WorkerEnd();
    bool Fill(uint32_t bytes);
    // Copies `bytes` new bytes of the ring at ringRead to the device at deviceWrite.
    bool CopyToDevice(uint32_t bytes);

    void Lock();
    void Unlock();
    uint32_t FrameBytes();
    uint64_t StreamBytes();
    void TellListener(int listenerState);
    void TellListenerDetails(bool reopenDecoder);
    void EndStreamLocked();
    void ZeroCounters();

    std::unique_ptr<plat::Thread> thread;
    std::unique_ptr<plat::Event> notifyEvent;
    std::unique_ptr<plat::Event> stopEvent;
    std::unique_ptr<plat::RecursiveMutex> lock;
    uint32_t ringWrite = 0;
    uint32_t ringRead = 0;
    uint32_t deviceWrite = 0;
    uint32_t lastCursor = 0;
    uint32_t decodedBytes = 0;
    uint32_t playedBytes = 0;
    bool ended = false;
    bool looping = false;
    bool listenerDue = false;
    bool paused = false;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t listenerFlags = 0;
    StreamListener* listener = nullptr;
    // Set while a worker (or a test driving its steps) owns the stream.
    bool workerActive = false;
};
