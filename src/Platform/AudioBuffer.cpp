/*
 * Holds PCM in memory and streams it, resampled to the output rate, into the mixer's float
 * accumulator. Construction registers the buffer with its mixer and destruction removes it, so the
 * mixer can call MixInto on it from its audio callback in between. The cursor, playing flags,
 * volume, pan, frequency and notification list are shared with that callback, so the setters and
 * getters take the mixer's mutex. MixInto, ReadFrame and NotifyPassed run with it already held and
 * must not lock it again.
 */
#include "Platform/AudioBuffer.h"

#include "Platform/AudioMixer.h"
#include "Platform/Event.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace plat {

// Members initialise in declaration order, so bytes reads the pcm member already moved into place,
// and frames then divides by a block alignment that has to be non-zero. Registration comes last
// because the mixer reads the format and may start mixing at once.
AudioBuffer::AudioBuffer(std::shared_ptr<AudioMixer> mixerIn, std::shared_ptr<std::vector<uint8_t>> pcmIn,
                         const AudioFormat& formatIn, uint32_t capsIn)
    : mixer(std::move(mixerIn)), pcm(std::move(pcmIn)), format(formatIn), caps(capsIn),
      bytes(static_cast<uint32_t>(pcm->size())), frames(bytes / format.blockAlign) {
    mixer->Register(this);
}

// Unregister waits for the mixer's mutex, so a mix in progress finishes before any member is
// destroyed.
AudioBuffer::~AudioBuffer() {
    mixer->Unregister(this);
}

std::unique_ptr<AudioBuffer> AudioBuffer::Create(const std::shared_ptr<AudioMixer>& mixer,
                                                 const AudioFormat& format, uint32_t bytes, uint32_t caps,
                                                 int32_t* result) {
    int32_t code = kAudioOk;
    std::unique_ptr<AudioBuffer> buffer;
    if (!mixer) {
        // The format check runs before the constructor divides by blockAlign, so a zero alignment
        // is rejected here.
        code = kAudioErrNoDevice;
    } else if (!audio_format_valid(format) || bytes < kAudioBufferBytesMin || bytes > kAudioBufferBytesMax ||
               bytes < format.blockAlign) {
        code = kAudioErrInvalidParam;
    } else {
        try {
            // Fills with silence: 8-bit samples are unsigned and centred on 0x80, which ReadFrame
            // turns into 0.0, while 16-bit silence is zero.
            auto pcm = std::make_shared<std::vector<uint8_t>>(bytes, format.bitsPerSample == 8 ? 0x80 : 0x00);
            AudioFormat own = format;
            // Validation does not look at the caller's byte rate, so it is recomputed from the
            // fields that were checked.
            own.avgBytesPerSec = own.samplesPerSec * own.blockAlign;
            buffer.reset(new AudioBuffer(mixer, std::move(pcm), own, caps));
        } catch (const std::bad_alloc&) {
            code = kAudioErrOutOfMemory;
        }
    }
    if (result != nullptr) {
        *result = code;
    }
    return buffer;
}

// The copy shares the PCM vector, so bytes written through one buffer are heard in both. Volume,
// pan, frequency, cursor and notifications are not carried over; the copy starts stopped at frame
// 0 with the defaults.
std::unique_ptr<AudioBuffer> AudioBuffer::Duplicate(int32_t* result) const {
    std::unique_ptr<AudioBuffer> copy;
    int32_t code = kAudioOk;
    try {
        copy.reset(new AudioBuffer(mixer, pcm, format, caps));
    } catch (const std::bad_alloc&) {
        code = kAudioErrOutOfMemory;
    }
    if (result != nullptr) {
        *result = code;
    }
    return copy;
}

int32_t AudioBuffer::Lock(uint32_t offset, uint32_t count, void** first, uint32_t* firstBytes, void** second,
                          uint32_t* secondBytes) {
    if (first == nullptr || firstBytes == nullptr || offset >= bytes || count == 0 || count > bytes) {
        return kAudioErrInvalidParam;
    }
    // With 100 bytes, offset 80 and count 50, the first region gets 20 bytes and the second gets
    // 30 from the start. Since count cannot exceed the size, one wrap is enough.
    const uint32_t head = std::min(count, bytes - offset);
    *first = pcm->data() + offset;
    *firstBytes = head;
    void* wrapPtr = nullptr;
    uint32_t wrapBytes = 0;
    if (head < count) {
        // The second pair of pointers may be null only when the span does not wrap.
        if (second == nullptr || secondBytes == nullptr) {
            return kAudioErrInvalidParam;
        }
        wrapPtr = pcm->data();
        wrapBytes = count - head;
    }
    if (second != nullptr) {
        *second = wrapPtr;
    }
    if (secondBytes != nullptr) {
        *secondBytes = wrapBytes;
    }
    return kAudioOk;
}

// Lock hands out pointers straight into the PCM, so nothing is copied back here; the call just
// checks that both regions lie inside the buffer. A null second region is accepted only with a
// zero length.
int32_t AudioBuffer::Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) {
    const uint8_t* begin = pcm->data();
    const uint8_t* end = begin + bytes;
    auto inside = [&](void* p, uint32_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        return p == nullptr ? n == 0 : (b >= begin && b <= end && n <= static_cast<size_t>(end - b));
    };
    if (first == nullptr || !inside(first, firstBytes) || !inside(second, secondBytes)) {
        return kAudioErrInvalidParam;
    }
    return kAudioOk;
}

int32_t AudioBuffer::GetStatus(uint32_t* status) const {
    if (status == nullptr) {
        return kAudioErrInvalidParam;
    }
    std::lock_guard<std::mutex> guard(mixer->mutex);
    *status = (playing ? kAudioStatusPlaying : 0u) | (playing && looping ? kAudioStatusLooping : 0u);
    return kAudioOk;
}

int32_t AudioBuffer::Play(bool loop) {
    std::lock_guard<std::mutex> guard(mixer->mutex);
    // The cursor is left alone, so playback resumes where Stop left it. Calling this on a playing
    // buffer only changes the loop flag.
    playing = true;
    looping = loop;
    return kAudioOk;
}

int32_t AudioBuffer::Stop() {
    std::lock_guard<std::mutex> guard(mixer->mutex);
    playing = false;
    return kAudioOk;
}

// The PCM is an ordinary vector in process memory, so there is nothing to bring back.
int32_t AudioBuffer::Restore() {
    return kAudioOk;
}

int32_t AudioBuffer::SetCurrentPosition(uint32_t byteOffset) {
    if (byteOffset >= bytes) {
        return kAudioErrInvalidParam;
    }
    std::lock_guard<std::mutex> guard(mixer->mutex);
    position = static_cast<uint64_t>(byteOffset / format.blockAlign) << 32;
    return kAudioOk;
}

// Reports the start of the current frame in bytes; the fractional part of the position is dropped.
int32_t AudioBuffer::GetCurrentPosition(uint32_t* playCursor) const {
    if (playCursor == nullptr) {
        return kAudioErrInvalidParam;
    }
    std::lock_guard<std::mutex> guard(mixer->mutex);
    *playCursor = static_cast<uint32_t>(position >> 32) * format.blockAlign;
    return kAudioOk;
}

int32_t AudioBuffer::SetVolume(int32_t millibels) {
    if ((caps & kAudioCapsCtrlVolume) == 0) {
        return kAudioErrGeneric;
    }
    if (millibels < kAudioVolumeMin || millibels > kAudioVolumeMax) {
        return kAudioErrInvalidParam;
    }
    std::lock_guard<std::mutex> guard(mixer->mutex);
    volume = millibels;
    return kAudioOk;
}

int32_t AudioBuffer::GetVolume(int32_t* millibels) const {
    if (millibels == nullptr) {
        return kAudioErrInvalidParam;
    }
    std::lock_guard<std::mutex> guard(mixer->mutex);
    *millibels = volume;
    return kAudioOk;
}

int32_t AudioBuffer::SetPan(int32_t value) {
    if ((caps & kAudioCapsCtrlPan) == 0) {
        return kAudioErrGeneric;
    }
    if (value < kAudioPanLeft || value > kAudioPanRight) {
        return kAudioErrInvalidParam;
    }
    std::lock_guard<std::mutex> guard(mixer->mutex);
    pan = value;
    return kAudioOk;
}

int32_t AudioBuffer::GetPan(int32_t* value) const {
    if (value == nullptr) {
        return kAudioErrInvalidParam;
    }
    std::lock_guard<std::mutex> guard(mixer->mutex);
    *value = pan;
    return kAudioOk;
}

// Changes only the step MixInto takes through the PCM. The mixer's voice rate comes from the
// format at registration, so it is not affected.
int32_t AudioBuffer::SetFrequency(uint32_t hz) {
    if ((caps & kAudioCapsCtrlFrequency) == 0) {
        return kAudioErrGeneric;
    }
    if (hz != 0 && (hz < kAudioFrequencyMin || hz > kAudioFrequencyMax)) {
        return kAudioErrInvalidParam;
    }
    std::lock_guard<std::mutex> guard(mixer->mutex);
    frequency = hz;
    return kAudioOk;
}

int32_t AudioBuffer::GetFrequency(uint32_t* hz) const {
    if (hz == nullptr) {
        return kAudioErrInvalidParam;
    }
    std::lock_guard<std::mutex> guard(mixer->mutex);
    *hz = frequency != 0 ? frequency : format.samplesPerSec;
    return kAudioOk;
}

// Needs no lock because the format does not change after construction.
int32_t AudioBuffer::GetFormat(AudioFormat* out) const {
    if (out == nullptr) {
        return kAudioErrInvalidParam;
    }
    *out = format;
    return kAudioOk;
}

int32_t AudioBuffer::SetNotificationPositions(uint32_t count, const uint32_t* offsets, Event* event) {
    if ((caps & kAudioCapsCtrlNotify) == 0) {
        return kAudioErrGeneric;
    }
    if (count > 0 && (offsets == nullptr || event == nullptr)) {
        return kAudioErrInvalidParam;
    }
    // All offsets are checked before anything is stored, so a bad list leaves the previous
    // notifications in force.
    for (uint32_t i = 0; i < count; ++i) {
        if (offsets[i] >= bytes) {
            return kAudioErrInvalidParam;
        }
    }
    std::lock_guard<std::mutex> guard(mixer->mutex);
    notifyOffsets.assign(offsets, offsets + count);
    // The offsets are copied but the event is kept as a raw pointer, so it must outlive the buffer
    // or be cleared first with a count of 0.
    notifyEvent = count > 0 ? event : nullptr;
    return kAudioOk;
}

// Scales samples to -1.0 up to just under 1.0, and repeats a mono sample on both sides. The caller
// must pass a frame below the frame count.
void AudioBuffer::ReadFrame(uint32_t frame, float* left, float* right) const {
    const uint8_t* p = pcm->data() + static_cast<size_t>(frame) * format.blockAlign;
    const auto sample = [&](uint32_t channel) {
        if (format.bitsPerSample == 16) {
            int16_t s;
            std::memcpy(&s, p + channel * 2, 2);
            return s / 32768.0f;
        }
        return (static_cast<int>(p[channel]) - 128) / 128.0f;
    };
    *left = sample(0);
    *right = format.channels == 2 ? sample(1) : *left;
}

void AudioBuffer::NotifyPassed(uint64_t fromByte, uint64_t toByte) {
    // The cursor moved from fromByte to toByte (unwrapped, toByte may exceed the size once).
    if (notifyEvent == nullptr) {
        return;
    }
    for (uint32_t offset : notifyOffsets) {
        const uint64_t o = offset;
        // The range is half open, so an offset is not signalled twice by adjoining steps. The
        // second test catches offsets passed after a wrap: in an 8-byte buffer, a move from 4 to
        // 12 passes offset 0, seen as 8.
        if ((fromByte <= o && o < toByte) || (fromByte <= o + bytes && o + bytes < toByte)) {
            notifyEvent->Set();
            // One event serves the whole list, so a single signal per step is enough.
            return;
        }
    }
}

void AudioBuffer::MixInto(float* stereo, uint32_t count, uint32_t outRate) {
    if (!playing || frames == 0 || outRate == 0) {
        return;
    }
    const float gain = audio_gain_from_millibels(volume);
    float gainLeft = gain;
    float gainRight = gain;
    // Pan only attenuates the opposite side: 600 leaves the right at full gain and scales the left
    // by about 0.5.
    if (pan > 0) {
        gainLeft *= audio_gain_from_millibels(-pan);
    } else if (pan < 0) {
        gainRight *= audio_gain_from_millibels(pan);
    }
    const uint64_t rate = frequency != 0 ? frequency : format.samplesPerSec;
    // Source frames per output frame in 32.32 fixed point: 22050 Hz into 44100 Hz gives
    // 0x80000000, half a frame.
    const uint64_t step = (rate << 32) / outRate;
    const uint64_t span = static_cast<uint64_t>(frames) << 32;
    const uint32_t blockAlign = format.blockAlign;

    for (uint32_t i = 0; i < count; ++i) {
        const auto frame = static_cast<uint32_t>(position >> 32);
        const auto frac = static_cast<uint32_t>(position & 0xFFFFFFFFu);
        float left;
        float right;
        ReadFrame(frame, &left, &right);
        if (frac != 0) {
            uint32_t next = frame + 1;
            if (next >= frames) {
                // Past the last frame, a loop blends towards frame 0, while a one-shot holds its
                // last frame instead of reading beyond the PCM.
                next = looping ? 0 : frame;
            }
            float nextLeft;
            float nextRight;
            ReadFrame(next, &nextLeft, &nextRight);
            // Dividing by 2^32 turns the fraction into a 0 to 1 weight: halfway between 0.2 and
            // 0.6 gives 0.4.
            const float t = static_cast<float>(frac) / 4294967296.0f;
            left += (nextLeft - left) * t;
            right += (nextRight - right) * t;
        }
        // Adds rather than assigns, because other buffers may already have mixed into the same
        // block.
        stereo[i * 2] += left * gainLeft;
        stereo[i * 2 + 1] += right * gainRight;

        const uint64_t next = position + step;
        const uint64_t fromByte = static_cast<uint64_t>(frame) * blockAlign;
        const uint64_t nextFrame = next >> 32;
        if (nextFrame != frame) {
            NotifyPassed(fromByte, std::min<uint64_t>(nextFrame, frames * uint64_t{2}) * blockAlign);
        }
        if (next >= span) {
            if (!looping) {
                // A one-shot that reaches its end stops and rewinds, so the next Play starts from
                // the beginning. The rest of the block gets nothing from this buffer.
                playing = false;
                position = 0;
                return;
            }
            // The remainder keeps the fraction, so loops do not drift: 10.5 in a 10-frame buffer
            // becomes 0.5. It also copes with a step longer than the whole buffer.
            position = next % span;
        } else {
            position = next;
        }
    }
}

} // namespace plat
