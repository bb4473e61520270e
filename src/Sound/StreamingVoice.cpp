/*
 * Plays one sound by decoding it piece by piece on a worker thread into a looping device buffer.
 * Open prepares the decoder, the device buffer and the ring `decoded`. Play starts the thread,
 * which fills the device once, then sleeps until the play cursor passes a notification offset and
 * refills what has been played. Data goes from the decoder through Fill into the ring, and through
 * CopyToDevice on to the device. Positions and flags shared with callers are guarded by a mutex
 * that exists only from Play to Stop; Stop joins the thread before it drops the events and the
 * mutex.
 */
#include "Sound/StreamingVoice.h"

#include "Platform/AudioBuffer.h"
#include "Platform/AudioFormat.h"
#include "Platform/Event.h"
#include "Platform/RecursiveMutex.h"
#include "Platform/Thread.h"
#include "Sound/SoundBuffer.h"
#include "Sound/SoundDecoder.h"
#include "Sound/StreamListener.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
// Each offset is the last byte of a 16384-byte block (2 * 16384 - 1 = 32767), so the worker is
// woken four times per lap of 65536 bytes.
constexpr uint32_t kNotifyOffsets[4] = {16383, 32767, 49151, 65535};
}

StreamingVoice::StreamingVoice(SoundDevice* soundDevice) : SoundVoice(soundDevice) {
    state = kStateStreaming;
}

// Stop has to come first: it joins the worker, which reads from the decoder without holding the
// mutex.
StreamingVoice::~StreamingVoice() {
    Stop(-1);
    RemoveListener(listener);
    state &= ~kStateLoaded;
    if (decoder) {
        decoder->Close();
    }
}

// Does nothing while no mutex exists, that is, while no worker can be running. The mutex must be
// recursive because WorkerBegin holds it while calling Fill, which locks it again.
void StreamingVoice::Lock() {
    if (lock) {
        lock->Lock();
    }
}

void StreamingVoice::Unlock() {
    if (lock) {
        lock->Unlock();
    }
}

// 16 bits and 2 channels give 16 / 8 * 2 = 4. The result is 0 without a decoder, so callers must
// rule that out before dividing by it.
uint32_t StreamingVoice::FrameBytes() {
    if (!decoder) {
        return 0;
    }
    return decoder->GetBits() / 8 * decoder->GetChannels();
}

// Multiplied in 64 bits, since a large 32-bit frame count would overflow once turned into bytes.
uint64_t StreamingVoice::StreamBytes() {
    return decoder ? uint64_t{decoder->GetLength()} * FrameBytes() : 0;
}

// Closes before checking the arguments, so even a call that fails has already stopped the previous
// stream.
bool StreamingVoice::Open(std::unique_ptr<SoundDecoder> newDecoder, const char* name, int32_t newFlags) {
    Close();
    if (!device || !newDecoder) {
        return false;
    }
    flags = newFlags;
    if (!AttachDecoder(std::move(newDecoder), name) || !CreateBuffer(kBufferBytes, kStreamCaps)) {
        Close();
        return false;
    }
    buffers.push_back(std::make_unique<SoundBuffer>(this, std::move(pendingBuffer), -1));
    try {
        // The ring is as large as the device buffer; Fill refuses to run when the two sizes
        // differ.
        decoded.assign(bufferBytes, silence);
    } catch (const std::bad_alloc&) {
        Close();
        return false;
    }
    if (!decoder->Open(fileName.c_str())) {
        return false;
    }
    state |= kStateLoaded;
    return true;
}

void StreamingVoice::Close() {
    Stop(-1);
    RemoveListener(listener);
    state &= ~kStateLoaded;
    if (decoder) {
        decoder->Close();
    }
    SoundVoice::Close();
}

// Restarts from the beginning and returns 0, the index of the sole buffer, or -1. The loop
// argument is ignored, as looping comes from SetLoopRange. Success only means that the thread
// started: if the first fill or the device then fails, the worker ends by itself and the listener
// is told kEnded.
int32_t StreamingVoice::Play(bool, float gain, bool linear) {
    if (!Stop(-1)) {
        return -1;
    }
    if (buffers.empty()) {
        return -1;
    }
    SoundBuffer* buffer = buffers[0].get();
    if (!(linear ? buffer->SetVolumeLinear(gain) : buffer->SetVolume(gain))) {
        lastResult = buffer->GetLastResult();
        return -1;
    }
    try {
        // Created already held, which is why the Unlock calls below have no matching Lock here.
        lock = std::make_unique<plat::RecursiveMutex>(true);
        listenerDue = true;
        stopEvent = std::make_unique<plat::Event>(plat::EventReset::Auto);
    } catch (const std::bad_alloc&) {
        Unlock();
        Stop(-1);
        return -1;
    }
    bool ok = decoder && decoder->Seek(0);
    if (ok) {
        // The mutex is still held, so the new thread waits in WorkerBegin until the Unlock below
        // and cannot clear this flag before the start has been judged.
        workerActive = true;
        ok = StartWorker();
        if (!ok) {
            workerActive = false;
        }
    }
    Unlock();
    if (!ok) {
        Stop(-1);
        return -1;
    }
    return 0;
}

bool StreamingVoice::StartWorker() {
    thread = std::make_unique<plat::Thread>();
    return thread->Start(
        [this] {
            ThreadMain();
            return 0;
        },
        plat::ThreadPriority::TimeCritical);
}

// The wait is reached only after WorkerBegin has created notifyEvent. WorkerEnd runs on each way
// out, a failed WorkerBegin included, so the listener gets its kEnded either way.
void StreamingVoice::ThreadMain() {
    bool running = WorkerBegin();
    while (running) {
        // Stop wins when both are signalled; anything but the notification ends the stream.
        if (plat::Event::WaitAny(*stopEvent, *notifyEvent, plat::Event::kInfinite) != 1) {
            break;
        }
        running = WorkerOnNotify();
    }
    WorkerEnd();
}

// Fills the device buffer before starting it, so that playback does not begin on stale bytes. The
// mutex stays held through this first fill, unlike the later ones.
bool StreamingVoice::WorkerBegin() {
    Lock();
    ZeroCounters();
    TellListener(StreamListener::kStarting);
    if (listener != nullptr) {
        listener->AttachBuffer(buffers.empty() ? nullptr : buffers[0]->GetDeviceBuffer());
    }
    TellListenerDetails(false);
    listenerDue = false;
    if (!Fill(kBufferBytes)) {
        Unlock();
        return false;
    }
    try {
        notifyEvent = std::make_unique<plat::Event>(plat::EventReset::Manual);
    } catch (const std::bad_alloc&) {
        Unlock();
        return false;
    }
    Unlock();

    plat::AudioBuffer* target = buffers.empty() ? nullptr : buffers[0]->GetDeviceBuffer();
    if (target == nullptr) {
        return false;
    }
    int32_t result = target->SetNotificationPositions(4, kNotifyOffsets, notifyEvent.get());
    if (result == plat::kAudioOk) {
        result = target->SetCurrentPosition(0);
    }
    if (result == plat::kAudioOk) {
        // The device buffer loops whether or not the sound does, because it is a ring that Fill
        // keeps rewriting ahead of the cursor.
        result = target->Play(true);
    }
    if (result != plat::kAudioOk) {
        return false;
    }
    Lock();
    // A short sound can be decoded to its end by the first fill, and then only the tail is left to
    // play.
    TellListener(ended ? StreamListener::kPlayingTail : StreamListener::kPlaying);
    Unlock();
    return true;
}

// Measures how far the cursor moved since the last wake and refills that space. With a 65536-byte
// buffer, a move from 65000 to 500 counts as 500 + 65536 - 65000 = 1036 bytes.
bool StreamingVoice::WorkerOnNotify() {
    plat::AudioBuffer* target = buffers.empty() ? nullptr : buffers[0]->GetDeviceBuffer();
    uint32_t cursor = 0;
    if (target == nullptr || target->GetCurrentPosition(&cursor) != plat::kAudioOk) {
        return false;
    }
    Lock();
    // An unchanged cursor counts as a whole lap.
    playedBytes += cursor > lastCursor ? cursor - lastCursor : cursor + bufferBytes - lastCursor;
    lastCursor = cursor;
    // The end of decoding is not the end of playback: the device still holds unplayed data, so the
    // stream ends only once the played count has caught up with the decoded one.
    if (ended && playedBytes >= decodedBytes) {
        Unlock();
        return false;
    }
    const uint64_t total = StreamBytes();
    // A looping sound plays on past its length, so the count is wrapped: 114687 played of 100000
    // becomes 14687. A length of 0 must skip this, or the loop would not finish.
    while (total != 0 && playedBytes >= total) {
        playedBytes -= static_cast<uint32_t>(total);
    }
    if (listenerDue) {
        TellListenerDetails(false);
        TellListener(ended ? StreamListener::kPlayingTail : StreamListener::kPlaying);
        listenerDue = false;
    }
    if (listener != nullptr && (listenerFlags & StreamListener::kWantPlayed) != 0) {
        listener->SetPlayedBytes(playedBytes);
    }
    // Space from the last written byte up to the cursor. When both are equal this is 0 and nothing
    // is filled.
    const uint32_t amount = (cursor + bufferBytes - deviceWrite) % bufferBytes;
    TellListener(ended ? StreamListener::kPlayingTail : StreamListener::kRefilling);
    Unlock();

    // Called without the mutex, so Pause or SetLoopRange need not wait for the decoder.
    if (!Fill(amount)) {
        return false;
    }
    Lock();
    TellListener(ended ? StreamListener::kPlayingTail : StreamListener::kPlaying);
    // The event is manual-reset; left signalled, it would make the next wait return at once.
    notifyEvent->Reset();
    Unlock();
    return true;
}

void StreamingVoice::WorkerEnd() {
    Lock();
    TellListener(StreamListener::kEnded);
    if (!buffers.empty()) {
        plat::AudioBuffer* target = buffers[0]->GetDeviceBuffer();
        if (target != nullptr) {
            target->Stop();
            // The device must let go of the event before it is destroyed below.
            target->SetNotificationPositions(0, nullptr, nullptr);
        }
    }
    notifyEvent.reset();
    ZeroCounters();
    if (listener != nullptr) {
        TellListenerDetails(false);
    }
    workerActive = false;
    Unlock();
}

void StreamingVoice::ZeroCounters() {
    ringWrite = 0;
    ringRead = 0;
    deviceWrite = 0;
    lastCursor = 0;
    decodedBytes = 0;
    playedBytes = 0;
    ended = false;
    listenerDue = false;
    paused = false;
}

// Produces `bytes` bytes in contiguous pieces, handing each to the device before making the next.
// Past the end of a sound that does not loop, the pieces are silence, so old audio is not heard
// again. False means a decoder or device failure, or that the voice is not open.
bool StreamingVoice::Fill(uint32_t bytes) {
    const uint32_t frame = FrameBytes();
    if (frame == 0 || decoded.size() != bufferBytes || bufferBytes == 0) {
        return false;
    }
    const uint32_t ringSize = bufferBytes;
    uint32_t remaining = bytes;
    // Two loop seeks in a row with nothing decoded between them would spin forever (a loop
    // start at or past the stream's end); the rest is then silence.
    bool seekedWithoutData = false;
    bool forceSilence = false;
    while (remaining > 0) {
        Lock();
        uint32_t span;
        // One byte stays unused, so that equal indices mean an empty ring and not a full one. With
        // a ring of 8, read 0 and write 0 allow 7 bytes; read 5 and write 3 allow 1.
        if (ringRead > ringWrite) {
            span = ringRead - 1 - ringWrite;
        } else {
            span = ringSize - ringWrite - (ringRead == 0 ? 1 : 0);
        }
        span = std::min(span, remaining);
        const bool silent = forceSilence || (ended && !looping);
        const bool loopNow = looping;
        const uint64_t loopEndBytes = uint64_t{loopEnd} * frame;
        const uint32_t position = decodedBytes;
        const uint32_t start = ringWrite;
        Unlock();
        // Only a full ring gets here, as `remaining` is above 0.
        if (span == 0) {
            break;
        }
        uint8_t* out = decoded.data() + start;
        uint32_t written;
        if (silent) {
            std::memset(out, silence, span);
            written = span;
        } else {
            // A looping read is cut at the loop end, so that no frame beyond it gets into the
            // ring.
            uint32_t clipped = span;
            if (loopNow) {
                clipped = position >= loopEndBytes
                              ? 0
                              : static_cast<uint32_t>(std::min<uint64_t>(span, loopEndBytes - position));
            }
            int32_t got = 0;
            if (clipped > 0) {
                got = decoder->Read(out, clipped);
                if (got < 0) {
                    return false;
                }
            }
            written = static_cast<uint32_t>(got);
            if (got > 0) {
                seekedWithoutData = false;
            }
            Lock();
            if (written > 0 && listener != nullptr && (listenerFlags & StreamListener::kWantData) != 0) {
                listener->OnData(decodedBytes, out, written);
            }
            decodedBytes += written;
            // Read again under the mutex, because SetLoopRange may have changed the range during
            // the decoder's read. Only then can the position lie beyond the end, and the overshoot
            // carries that excess into the new loop.
            const uint64_t endBytes = uint64_t{loopEnd} * frame;
            auto seekToLoop = [&](uint32_t overshootFrames) {
                const uint64_t target = uint64_t{loopStart} + overshootFrames;
                if (seekedWithoutData || target > 0xFFFFFFFFu ||
                    !decoder->Seek(static_cast<uint32_t>(target))) {
                    forceSilence = true;
                    ended = true;
                    return;
                }
                seekedWithoutData = true;
                // After a loop this is the position within the stream, no longer a running total.
                decodedBytes = static_cast<uint32_t>(target * frame);
            };
            if (written < clipped) {
                // A short read means the stream has run out. Without looping, the following passes
                // write silence.
                if (!looping || (decodedBytes == 0 && written == 0)) {
                    ended = true;
                    // A looping stream that delivers nothing would otherwise be read again.
                    forceSilence = looping;
                } else {
                    const uint32_t overshoot = decodedBytes > endBytes
                                                   ? static_cast<uint32_t>((decodedBytes - endBytes) / frame)
                                                   : 0;
                    seekToLoop(overshoot);
                }
            } else if (looping && decodedBytes >= endBytes) {
                const uint32_t overshoot =
                    clipped == 0 ? 0 : static_cast<uint32_t>((decodedBytes - endBytes) / frame);
                seekToLoop(overshoot);
            }
            Unlock();
        }
        Lock();
        ringWrite = (ringWrite + written) % ringSize;
        Unlock();
        remaining -= written;
        if (written > 0 && !CopyToDevice(written)) {
            return false;
        }
    }
    return true;
}

// Moves bytes from the ring to the device. The device may split the locked range in two where it
// wraps, and the ring can wrap at another point, hence the nested loops.
bool StreamingVoice::CopyToDevice(uint32_t bytes) {
    plat::AudioBuffer* target = buffers.empty() ? nullptr : buffers[0]->GetDeviceBuffer();
    if (target == nullptr) {
        return false;
    }
    Lock();
    const uint32_t at = deviceWrite;
    const uint32_t from = ringRead;
    Unlock();
    void* regions[2] = {nullptr, nullptr};
    uint32_t sizes[2] = {0, 0};
    int32_t result = target->Lock(at, bytes, &regions[0], &sizes[0], &regions[1], &sizes[1]);
    if (result == plat::kAudioErrBufferLost) {
        return RestoreAll();
    }
    if (result != plat::kAudioOk) {
        return false;
    }
    const uint32_t ringSize = bufferBytes;
    uint32_t read = from;
    uint32_t copied = 0;
    for (int r = 0; r < 2; ++r) {
        auto* out = static_cast<uint8_t*>(regions[r]);
        uint32_t left = sizes[r];
        while (out != nullptr && left > 0) {
            // With a ring of 65536 and `read` at 65000, 1000 bytes are copied as 536 and then 464.
            const uint32_t n = std::min(left, ringSize - read);
            std::memcpy(out, decoded.data() + read, n);
            out += n;
            left -= n;
            read = (read + n) % ringSize;
            copied += n;
        }
    }
    result = target->Unlock(regions[0], sizes[0], regions[1], sizes[1]);
    Lock();
    // ringRead and deviceWrite advance by the same amount and are zeroed together, so they stay
    // equal; Refill depends on this.
    ringRead = (ringRead + copied) % ringSize;
    deviceWrite = (deviceWrite + copied) % ringSize;
    Unlock();
    return result == plat::kAudioOk;
}

// Waits for the worker, so a listener callback running on that thread must not call it. Also works
// when nothing is playing, and returns true in either case.
bool StreamingVoice::Stop(int32_t) {
    if (lock) {
        lock->Lock();
        if (thread && thread->IsStarted()) {
            stopEvent->Set();
            // Released before the join, since the worker needs the mutex in WorkerEnd and would
            // otherwise block for good.
            lock->Unlock();
            thread->Join();
        } else {
            if (workerActive) {
                WorkerEnd();
            }
            lock->Unlock();
        }
    }
    thread.reset();
    workerActive = false;
    stopEvent.reset();
    lock.reset();
    TellListener(StreamListener::kReady);
    ZeroCounters();
    return true;
}

// Only the device buffer is stopped. The worker stays asleep, as a halted cursor triggers no
// notifications, and Resume continues from the same place.
bool StreamingVoice::Pause(int32_t) {
    Lock();
    bool ok = true;
    if (workerActive && !paused && !buffers.empty()) {
        if (buffers[0]->GetDeviceBuffer() != nullptr &&
            (lastResult = buffers[0]->GetDeviceBuffer()->Stop()) == plat::kAudioOk) {
            paused = true;
        } else {
            // The worker ends the stream itself; ending it from here would pull its events away.
            if (stopEvent) {
                stopEvent->Set();
            }
            ok = false;
        }
    }
    Unlock();
    return ok;
}

bool StreamingVoice::Resume(int32_t) {
    Lock();
    bool ok = true;
    if (workerActive && paused && !buffers.empty()) {
        if (buffers[0]->GetDeviceBuffer() != nullptr &&
            (lastResult = buffers[0]->GetDeviceBuffer()->Play(true)) == plat::kAudioOk) {
            paused = false;
        } else {
            if (stopEvent) {
                stopEvent->Set();
            }
            ok = false;
        }
    }
    Unlock();
    return ok;
}

bool StreamingVoice::ResetAll() {
    Stop(-1);
    if (!buffers.empty()) {
        buffers[0]->SetFrequency(0);
        buffers[0]->SetVolume(1.0f);
        buffers[0]->SetPan(0.0f);
    }
    return true;
}

// Positions are in frames and `end` is exclusive. With 4-byte frames, 100 to 200 decodes up to
// byte 800 and goes on from byte 400. A start not below the end turns looping off. During playback
// the change applies to data not yet decoded.
bool StreamingVoice::SetLoopRange(uint32_t start, uint32_t end) {
    Lock();
    loopStart = start;
    loopEnd = end;
    looping = start < end;
    Unlock();
    return true;
}

// There is one decoder and one ring, so one buffer is the only possible count.
bool StreamingVoice::SetPolyphony(uint32_t count) {
    return count == 1;
}

SoundBuffer* StreamingVoice::FindFreeBuffer() {
    return defaultBuffer.get();
}

// Rewrites the whole device buffer from the ring. Byte n of the ring belongs at byte n of the
// device, so a plain copy from 0 puts the audio back in place.
bool StreamingVoice::Refill(plat::AudioBuffer* deviceBuffer) {
    if (buffers.empty() || deviceBuffer == nullptr || deviceBuffer != buffers[0]->GetDeviceBuffer() ||
        decoded.empty()) {
        return false;
    }
    void* regions[2] = {nullptr, nullptr};
    uint32_t sizes[2] = {0, 0};
    lastResult = deviceBuffer->Lock(0, deviceBuffer->Size(), &regions[0], &sizes[0], &regions[1], &sizes[1]);
    if (lastResult == plat::kAudioErrBufferLost) {
        deviceBuffer->Restore();
        return true;
    }
    if (lastResult != plat::kAudioOk) {
        return false;
    }
    Lock();
    size_t from = 0;
    for (int r = 0; r < 2; ++r) {
        if (regions[r] != nullptr) {
            const size_t n = std::min<size_t>(sizes[r], decoded.size() - from);
            std::memcpy(regions[r], decoded.data() + from, n);
            from += n;
        }
    }
    Unlock();
    lastResult = deviceBuffer->Unlock(regions[0], sizes[0], regions[1], sizes[1]);
    return lastResult == plat::kAudioOk;
}

// Gives the decoding position, which runs ahead of what is heard by the data still waiting in the
// device buffer. It is 0 once stopped.
uint32_t StreamingVoice::GetPosition(int32_t) {
    const uint32_t frame = FrameBytes();
    if (frame == 0) {
        return 0;
    }
    Lock();
    const uint32_t position = decodedBytes / frame;
    Unlock();
    return position;
}

void StreamingVoice::TellListener(int listenerState) {
    if (listener != nullptr) {
        listener->SetState(listenerState);
    }
}

// Asks the listener anew what it wants and keeps the answer in listenerFlags, which Fill and
// WorkerOnNotify consult later. With no open decoder it reports kNoStream and empty values.
void StreamingVoice::TellListenerDetails(bool reopenDecoder) {
    if (listener == nullptr) {
        return;
    }
    listenerFlags = listener->WantedDetails();
    if ((listenerFlags & StreamListener::kWantData) != 0) {
        listener->SetBufferSize(bufferBytes);
    }
    // The voice keeps its decoder open between plays; only a closed one is opened (and closed
    // again) for the details.
    const bool opened = reopenDecoder && decoder && !decoder->IsOpen() && decoder->Open(fileName.c_str());
    if (!decoder || !decoder->IsOpen()) {
        TellListener(StreamListener::kNoStream);
        if ((listenerFlags & StreamListener::kWantTitle) != 0) {
            listener->SetTitle(nullptr);
        }
        if ((listenerFlags & (StreamListener::kWantLengthAndFormat | StreamListener::kWantPlayed)) != 0) {
            listener->SetFormat(0, 0, 0);
        }
        if ((listenerFlags & StreamListener::kWantLengthAndFormat) != 0) {
            listener->SetLength(0);
        }
        if ((listenerFlags & StreamListener::kWantPlayed) != 0) {
            listener->SetPlayedBytes(0);
        }
        return;
    }
    // Skipped for the worker's calls, where kReady would contradict the playback state.
    if (reopenDecoder) {
        TellListener(StreamListener::kReady);
    }
    if ((listenerFlags & StreamListener::kWantTitle) != 0) {
        // The title pointer is valid only during the call; a listener that keeps the text must
        // copy it.
        std::string title;
        listener->SetTitle(decoder->GetTitle(title) ? title.c_str() : nullptr);
    }
    if ((listenerFlags & (StreamListener::kWantLengthAndFormat | StreamListener::kWantPlayed)) != 0) {
        listener->SetFormat(decoder->GetRate(), decoder->GetBits() / 8, decoder->GetChannels());
    }
    if ((listenerFlags & StreamListener::kWantLengthAndFormat) != 0) {
        listener->SetLength(decoder->GetLength());
    }
    if ((listenerFlags & StreamListener::kWantPlayed) != 0) {
        listener->SetPlayedBytes(playedBytes);
    }
    if (opened) {
        decoder->Close();
    }
}

// Takes one listener at a time and refuses a second until the first is removed; null removes the
// current one. The listener is not owned and must be detached before it is destroyed.
bool StreamingVoice::SetListener(StreamListener* newListener) {
    if (newListener == nullptr) {
        return RemoveListener(nullptr);
    }
    Lock();
    if (listener != nullptr) {
        Unlock();
        return false;
    }
    listener = newListener;
    listener->SetVoice(this);
    if (workerActive) {
        // The worker may be using the decoder outside the mutex, so the details are left for it to
        // report at its next notification.
        listenerDue = true;
    } else {
        TellListenerDetails(true);
    }
    Unlock();
    return true;
}

// Null removes whichever listener is attached, while a pointer to a different one is refused.
// Having none attached counts as success.
bool StreamingVoice::RemoveListener(StreamListener* which) {
    Lock();
    if (which != nullptr && listener != nullptr && which != listener) {
        Unlock();
        return false;
    }
    if (listener != nullptr) {
        listener->SetVoice(nullptr);
    }
    listener = nullptr;
    listenerFlags = 0;
    Unlock();
    return true;
}
