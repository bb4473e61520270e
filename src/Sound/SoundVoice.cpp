/*
 * Holds one sound in one or more device buffers, so that it can play several times at once. Open
 * attaches a decoder, creates a buffer in its format, fills it and stores it as buffer 0;
 * SetPolyphony then adds duplicates. Play picks a buffer and returns its index, which the other
 * calls take to address it, with -1 for all. The sample data stays in memory, or is decoded again
 * in direct-fill mode, so that Refill can write a buffer anew.
 */
#include "Sound/SoundVoice.h"

#include "Platform/AudioBuffer.h"
#include "Platform/AudioDevice.h"
#include "Platform/AudioFormat.h"
#include "Sound/SoundBuffer.h"
#include "Sound/SoundDecoder.h"
#include "Sound/SoundDevice.h"

#include <algorithm>
#include <cstring>
#include <new>

// The voice takes its own share of the platform device here, once. A device opened later is not
// picked up, and without one Open fails. The default buffer has nothing behind it and lets
// FindFreeBuffer return a pointer even when nothing is loaded.
SoundVoice::SoundVoice(SoundDevice* soundDevice)
    : device(soundDevice != nullptr ? soundDevice->GetAudioDevice() : nullptr),
      defaultBuffer(std::make_unique<SoundBuffer>(nullptr, nullptr, -1)) {}

SoundVoice::~SoundVoice() {
    // A derived voice has closed itself already; this covers the plain voice.
    SoundVoice::Close();
    // Given up last, after Close has destroyed the buffers created on it.
    device.reset();
}

uint64_t SoundVoice::WholeSoundBytes(uint64_t frames, uint32_t channels, uint32_t bits) {
    // At most 2^32 frames x 2^32 channels x 2^32 bits would overflow; the operands here are
    // 32-bit values from file headers, so saturate instead.
    const uint64_t perFrameBits = uint64_t{channels} * bits;
    // Dividing first finds the overflow without causing it. In the normal case 44100 frames of
    // 16-bit stereo are 32 bits each, which makes 176400 bytes. The saturated result is cut to the
    // buffer limit by both callers.
    if (perFrameBits != 0 && frames > UINT64_MAX / perFrameBits) {
        return UINT64_MAX / 8;
    }
    return frames * perFrameBits / 8;
}

SoundBuffer* SoundVoice::GetBuffer(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= buffers.size()) {
        return nullptr;
    }
    return buffers[static_cast<size_t>(index)].get();
}

bool SoundVoice::Open(std::unique_ptr<SoundDecoder> newDecoder, const char* name, int32_t newFlags) {
    // Each failure below closes again, so the voice ends up either fully loaded or empty.
    Close();
    if (!device || !newDecoder) {
        return false;
    }
    flags = newFlags;
    // The order matters: the buffer takes its format from the opened decoder. The first zero asks
    // for a buffer that holds the whole sound.
    if (!AttachDecoder(std::move(newDecoder), name) || !CreateBuffer(0, 0)) {
        Close();
        return false;
    }
    bool filled;
    if ((flags & kFlagDirectFill) != 0) {
        filled = FillFromDecoder(pendingBuffer.get());
    } else {
        filled = DecodeWhole() && CopyDecoded(pendingBuffer.get());
    }
    if (!filled) {
        Close();
        return false;
    }
    // Closed but not destroyed: in direct-fill mode Refill opens the same decoder again by the
    // stored file name.
    decoder->Close();
    buffers.push_back(std::make_unique<SoundBuffer>(this, std::move(pendingBuffer), 0));
    state |= kStateLoaded;
    return true;
}

void SoundVoice::Close() {
    fileName.clear();
    if (decoder) {
        decoder->Close();
        decoder.reset();
    }
    buffers.clear();
    state &= ~kStateLoaded;
    decoded.clear();
    // clear alone keeps the memory reserved; this asks for it to be released.
    decoded.shrink_to_fit();
    pendingBuffer.reset();
    bufferBytes = 0;
}

bool SoundVoice::AttachDecoder(std::unique_ptr<SoundDecoder> newDecoder, const char* name) {
    if (decoder) {
        decoder->Close();
    }
    decoder = std::move(newDecoder);
    fileName = name != nullptr ? name : "";
    if (!decoder || !decoder->Open(fileName.c_str())) {
        return false;
    }
    // Unsigned 8-bit samples rest at the middle value 0x80, wider signed ones at zero. Padding
    // with the wrong value would be heard as a click.
    silence = decoder->GetBits() == 8 ? 0x80 : 0x00;
    return true;
}

bool SoundVoice::CreateBuffer(uint32_t bytes, uint32_t extraFlags) {
    if (!device || !decoder) {
        return false;
    }
    uint64_t size = bytes;
    if (size == 0) {
        size = WholeSoundBytes(decoder->GetLength(), decoder->GetChannels(), decoder->GetBits());
    }
    // A sound of no length still gets the smallest buffer allowed, and one that is too long is cut
    // to the largest.
    size = std::clamp<uint64_t>(size, plat::kAudioBufferBytesMin, plat::kAudioBufferBytesMax);

    plat::AudioFormat format;
    format.formatTag = plat::kAudioFormatPcm;
    format.channels = static_cast<uint16_t>(decoder->GetChannels());
    format.samplesPerSec = decoder->GetRate();
    format.bitsPerSample = static_cast<uint16_t>(decoder->GetBits());
    // Bytes for one sample of all channels: 16-bit stereo gives 4, and at 22050 Hz the next line
    // makes that 88200 bytes a second.
    format.blockAlign = static_cast<uint16_t>(format.channels * format.bitsPerSample / 8);
    format.avgBytesPerSec = format.blockAlign * format.samplesPerSec;

    std::unique_ptr<plat::AudioBuffer> created;
    lastResult =
        device->CreateBuffer(format, static_cast<uint32_t>(size), extraFlags | kBufferCaps, &created);
    // The pending buffer and its size change only after success, so a failed attempt leaves them
    // as they were.
    if (lastResult != plat::kAudioOk || !created) {
        return false;
    }
    pendingBuffer = std::move(created);
    bufferBytes = static_cast<uint32_t>(size);
    return true;
}

bool SoundVoice::DecodeWhole() {
    if (!decoder) {
        return false;
    }
    const uint64_t whole = WholeSoundBytes(decoder->GetLength(), decoder->GetChannels(), decoder->GetBits());
    // Never more than a device buffer can hold.
    const auto length = static_cast<uint32_t>(std::min<uint64_t>(whole, plat::kAudioBufferBytesMax));
    decoded.clear();
    // A sound without data is no failure; CopyDecoded then fills the buffer with silence.
    if (length == 0) {
        return true;
    }
    // The length comes from what the decoder reports, so a very large request is turned into an
    // ordinary failure.
    try {
        decoded.resize(length);
    } catch (const std::bad_alloc&) {
        decoded.clear();
        return false;
    }
    const int32_t got = decoder->Read(decoded.data(), length);
    if (got < 0) {
        decoded.clear();
        decoded.shrink_to_fit();
        return false;
    }
    // The decoder may deliver less than it announced. Only the bytes it wrote are kept, and the
    // copy pads the rest.
    decoded.resize(static_cast<size_t>(got));
    return true;
}

bool SoundVoice::CopyDecoded(plat::AudioBuffer* target) {
    if (target == nullptr) {
        return false;
    }
    void* regions[2] = {nullptr, nullptr};
    uint32_t sizes[2] = {0, 0};
    // The locked range can come back in two pieces, with the second pointer null when one piece
    // covers it all.
    lastResult = target->Lock(0, target->Size(), &regions[0], &sizes[0], &regions[1], &sizes[1]);
    // The lost buffer is restored but not filled in this call; the caller sees false.
    if (lastResult == plat::kAudioErrBufferLost) {
        target->Restore();
        return false;
    }
    if (lastResult != plat::kAudioOk) {
        return false;
    }
    size_t from = 0;
    for (int r = 0; r < 2; ++r) {
        if (regions[r] == nullptr) {
            continue;
        }
        // Never more than the locked size, whatever the decoded length.
        const size_t n = std::min<size_t>(sizes[r], decoded.size() - from);
        auto* out = static_cast<uint8_t*>(regions[r]);
        if (n > 0) {
            std::memcpy(out, decoded.data() + from, n);
        }
        // What the data does not cover becomes silence: 1000 decoded bytes in a region of 1500
        // leave 500 bytes of it.
        std::memset(out + n, silence, sizes[r] - n);
        from += n;
    }
    lastResult = target->Unlock(regions[0], sizes[0], regions[1], sizes[1]);
    return lastResult == plat::kAudioOk;
}

bool SoundVoice::FillFromDecoder(plat::AudioBuffer* target) {
    if (target == nullptr || !decoder) {
        return false;
    }
    void* regions[2] = {nullptr, nullptr};
    uint32_t sizes[2] = {0, 0};
    lastResult = target->Lock(0, target->Size(), &regions[0], &sizes[0], &regions[1], &sizes[1]);
    if (lastResult == plat::kAudioErrBufferLost) {
        target->Restore();
        return false;
    }
    if (lastResult != plat::kAudioOk) {
        return false;
    }
    bool exhausted = false;
    for (int r = 0; r < 2; ++r) {
        if (regions[r] == nullptr) {
            continue;
        }
        auto* out = static_cast<uint8_t*>(regions[r]);
        uint32_t n = 0;
        if (!exhausted) {
            const int32_t got = decoder->Read(out, sizes[r]);
            if (got < 0) {
                // The buffer must be unlocked on this way out too, with the same pointers and
                // sizes that Lock gave.
                target->Unlock(regions[0], sizes[0], regions[1], sizes[1]);
                return false;
            }
            n = static_cast<uint32_t>(got);
            // A short read means the sound has ended. The decoder is not asked again, and a second
            // region is filled with silence from its start.
            exhausted = n < sizes[r];
        }
        std::memset(out + n, silence, sizes[r] - n);
    }
    lastResult = target->Unlock(regions[0], sizes[0], regions[1], sizes[1]);
    return lastResult == plat::kAudioOk;
}

bool SoundVoice::IsPlaying(int32_t index) {
    if (index == -1) {
        for (auto& buffer : buffers) {
            if (buffer->IsPlaying()) {
                return true;
            }
        }
        return false;
    }
    SoundBuffer* buffer = GetBuffer(index);
    return buffer != nullptr && buffer->IsPlaying();
}

// Applies an operation to one buffer or, for -1, to all, limited to those whose playing state is
// in the mask. A buffer the mask leaves out counts as success, while an index that does not exist
// is a failure. After a pass over several buffers lastResult is that of the last one touched, so
// an earlier error shows only in the return value.
template <class Apply> bool SoundVoice::ForBuffers(int32_t index, uint32_t mask, Apply apply) {
    auto selected = [mask](SoundBuffer& buffer) {
        const bool playing = buffer.IsPlaying();
        return (playing && (mask & kMaskPlaying) != 0) || (!playing && (mask & kMaskStopped) != 0);
    };
    if (index == -1) {
        bool ok = true;
        for (auto& buffer : buffers) {
            if (selected(*buffer)) {
                ok = apply(*buffer) && ok;
                lastResult = buffer->GetLastResult();
            }
        }
        return ok;
    }
    SoundBuffer* buffer = GetBuffer(index);
    if (buffer == nullptr) {
        return false;
    }
    if (!selected(*buffer)) {
        return true;
    }
    const bool ok = apply(*buffer);
    lastResult = buffer->GetLastResult();
    return ok;
}

bool SoundVoice::Stop(int32_t index) {
    return ForBuffers(index, kMaskStopped | kMaskPlaying, [](SoundBuffer& b) { return b.Stop(); });
}

bool SoundVoice::Pause(int32_t index) {
    return ForBuffers(index, kMaskStopped | kMaskPlaying, [](SoundBuffer& b) { return b.Pause(); });
}

bool SoundVoice::Resume(int32_t index) {
    return ForBuffers(index, kMaskStopped | kMaskPlaying, [](SoundBuffer& b) { return b.Resume(); });
}

bool SoundVoice::ResetAll() {
    bool ok = true;
    for (auto& buffer : buffers) {
        ok = buffer->Reset() && ok;
    }
    return ok;
}

bool SoundVoice::RestoreAll() {
    bool ok = true;
    for (auto& buffer : buffers) {
        ok = buffer->Restore() && ok;
    }
    return ok;
}

// A plain voice has no use for a loop range and accepts any. Callers can set one without knowing
// the kind of voice.
bool SoundVoice::SetLoopRange(uint32_t, uint32_t) {
    return true;
}

bool SoundVoice::SetFrequency(uint32_t hz, int32_t index, uint32_t mask) {
    return ForBuffers(index, mask, [hz](SoundBuffer& b) { return b.SetFrequency(hz); });
}

bool SoundVoice::SetPanLinear(float value, int32_t index, uint32_t mask) {
    return ForBuffers(index, mask, [value](SoundBuffer& b) { return b.SetPanLinear(value); });
}

bool SoundVoice::SetPan(float value, int32_t index, uint32_t mask) {
    return ForBuffers(index, mask, [value](SoundBuffer& b) { return b.SetPan(value); });
}

bool SoundVoice::SetVolumeLinear(float value, int32_t index, uint32_t mask) {
    return ForBuffers(index, mask, [value](SoundBuffer& b) { return b.SetVolumeLinear(value); });
}

bool SoundVoice::SetVolume(float value, int32_t index, uint32_t mask) {
    return ForBuffers(index, mask, [value](SoundBuffer& b) { return b.SetVolume(value); });
}

int32_t SoundVoice::CountPlaying() {
    int32_t count = 0;
    for (auto& buffer : buffers) {
        count += buffer->IsPlaying() ? 1 : 0;
    }
    return count;
}

bool SoundVoice::SetPolyphony(uint32_t count) {
    if (count == 0 || buffers.empty()) {
        return false;
    }
    // Copies are made from buffer 0, so the sound is not decoded again. If a copy fails, those
    // added before it stay.
    while (buffers.size() < count) {
        plat::AudioBuffer* first = buffers[0]->GetDeviceBuffer();
        if (first == nullptr) {
            return false;
        }
        std::unique_ptr<plat::AudioBuffer> copy = first->Duplicate(&lastResult);
        if (!copy) {
            return false;
        }
        // The index given is the position the buffer is about to take. Removing only from the end,
        // as below, keeps every remaining index right.
        buffers.push_back(
            std::make_unique<SoundBuffer>(this, std::move(copy), static_cast<int32_t>(buffers.size())));
    }
    while (buffers.size() > count) {
        buffers.pop_back();
    }
    return true;
}

SoundBuffer* SoundVoice::FindFreeBuffer() {
    if (buffers.empty()) {
        return defaultBuffer.get();
    }
    SoundBuffer* longest = nullptr;
    uint32_t longestPosition = 0;
    for (auto& buffer : buffers) {
        if (!buffer->IsPlaying()) {
            return buffer.get();
        }
        const uint32_t position = buffer->GetPosition();
        // With every buffer busy, the one that has played furthest is taken. Positions 100, 900
        // and 900 give the second, as a tie keeps the earlier buffer.
        if (longest == nullptr || position > longestPosition) {
            longest = buffer.get();
            longestPosition = position;
        }
    }
    return longest;
}

int32_t SoundVoice::Play(bool loop, float gain, bool linear) {
    SoundBuffer* buffer = FindFreeBuffer();
    // The volume is set before playback so that the sound does not begin at the level of the
    // buffer's last use. If that fails, the buffer is not started and the result is -1.
    const bool volumeSet = linear ? buffer->SetVolumeLinear(gain) : buffer->SetVolume(gain);
    const bool ok = volumeSet && buffer->Play(loop);
    lastResult = buffer->GetLastResult();
    return ok ? buffer->GetIndex() : -1;
}

// Writes the sound into a device buffer again, from its beginning, by the same route Open used. In
// direct-fill mode no decoded copy exists, so the file is opened and read once more.
bool SoundVoice::Refill(plat::AudioBuffer* deviceBuffer) {
    if (!decoder) {
        return false;
    }
    if ((flags & kFlagDirectFill) != 0) {
        if (!decoder->Open(fileName.c_str())) {
            return false;
        }
        const bool ok = FillFromDecoder(deviceBuffer);
        decoder->Close();
        return ok;
    }
    return CopyDecoded(deviceBuffer);
}

bool SoundVoice::SetId(int32_t newId) {
    id = newId;
    return true;
}

int32_t SoundVoice::GetId() const {
    return id;
}

uint32_t SoundVoice::GetState() const {
    return state;
}

uint32_t SoundVoice::GetPosition(int32_t index) {
    SoundBuffer* buffer = GetBuffer(index);
    // A missing buffer reads as 1, so a result of 0 comes only from a buffer that exists.
    return buffer != nullptr ? buffer->GetPosition() : 1;
}
