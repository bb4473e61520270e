/*
 * Wraps one platform audio buffer and converts engine values to the device's integer units. Device
 * results go to lastResult, and the methods reduce them to true or false. Play, Pause, Resume and
 * Stop share the `started` and `looping` flags, which separate a paused buffer from a stopped one.
 * When the device reports the buffer lost, Restore recovers it and has the owning voice fill it
 * again, since the samples have to be supplied anew.
 */
#include "Sound/SoundBuffer.h"

#include "Platform/AudioBuffer.h"
#include "Platform/AudioFormat.h"
#include "Sound/SoundVoice.h"

#include <algorithm>
#include <cmath>

SoundBuffer::SoundBuffer(SoundVoice* ownerIn, std::unique_ptr<plat::AudioBuffer> bufferIn, int32_t indexIn)
    : owner(ownerIn), buffer(std::move(bufferIn)), index(indexIn) {}

SoundBuffer::~SoundBuffer() {
    if (buffer) {
        buffer->Stop();
    }
}

// Does not check for a null buffer; the callers do so first. A failed status query also gives
// false, so callers needing the difference must look at lastResult.
bool SoundBuffer::IsLost() {
    uint32_t status = 0;
    lastResult = buffer->GetStatus(&status);
    return lastResult == plat::kAudioOk && (status & plat::kAudioStatusLost) != 0;
}

bool SoundBuffer::IsPlaying() {
    if (!buffer) {
        return false;
    }
    uint32_t status = 0;
    lastResult = buffer->GetStatus(&status);
    return lastResult == plat::kAudioOk && (status & plat::kAudioStatusPlaying) != 0;
}

bool SoundBuffer::Stop() {
    if (!buffer) {
        return false;
    }
    lastResult = buffer->Stop();
    // Cleared whatever the device answers, so Resume refuses until the next successful Play.
    started = false;
    return lastResult == plat::kAudioOk;
}

bool SoundBuffer::Pause() {
    if (!buffer || !started) {
        return false;
    }
    // Calls the device directly instead of Stop(), which would clear `started` and make Resume
    // impossible.
    lastResult = buffer->Stop();
    return lastResult == plat::kAudioOk;
}

bool SoundBuffer::Resume() {
    if (!buffer || !started) {
        return false;
    }
    uint32_t cursor = 0;
    lastResult = buffer->GetCurrentPosition(&cursor);
    // A cursor at 0 is not treated as a paused position; such a buffer has to be started with
    // Play.
    if (lastResult != plat::kAudioOk || cursor == 0) {
        return false;
    }
    for (int attempt = 0;; ++attempt) {
        lastResult = buffer->Play(looping);
        // Attempts count from 0, so a buffer that stays lost gets four Play calls: the first and
        // three retries.
        if (lastResult != plat::kAudioErrBufferLost || attempt >= kLostRetries) {
            break;
        }
    }
    return lastResult == plat::kAudioOk;
}

bool SoundBuffer::Restore() {
    if (!buffer) {
        return false;
    }
    if (!IsLost()) {
        // IsLost also returns false when the status query failed, so success depends on its
        // result.
        return lastResult == plat::kAudioOk;
    }
    lastResult = buffer->Restore();
    if (lastResult != plat::kAudioOk) {
        return false;
    }
    return owner != nullptr && owner->Refill(buffer.get());
}

bool SoundBuffer::SetFrequency(uint32_t hz) {
    if (!buffer) {
        return false;
    }
    if (hz == 0) {
        // 0 stands for the buffer's own sample rate, which is passed on without the range limits
        // below.
        plat::AudioFormat format;
        buffer->GetFormat(&format);
        hz = format.samplesPerSec;
    } else {
        hz = std::clamp<uint32_t>(hz, plat::kAudioFrequencyMin, plat::kAudioFrequencyMax);
    }
    lastResult = buffer->SetFrequency(hz);
    return lastResult == plat::kAudioOk;
}

bool SoundBuffer::SetVolumeLinear(float x) {
    if (!buffer) {
        return false;
    }
    // Deliberately not clamped: values outside 0..1 are refused by the device.
    double millibels = std::trunc(static_cast<double>(x) * 10000.0) - 10000.0;
    if (std::isnan(millibels)) {
        millibels = 1.0; // refused like any other value above 0
    }
    // Converting a double outside the int32_t range is undefined, so this limits the number to
    // what the type holds, not to what the device accepts.
    const auto clamped = static_cast<int32_t>(std::clamp(millibels, -2147483648.0, 2147483647.0));
    lastResult = buffer->SetVolume(clamped);
    return lastResult == plat::kAudioOk;
}

bool SoundBuffer::SetPanLinear(float x) {
    if (!buffer) {
        return false;
    }
    double pan = std::trunc(static_cast<double>(x) * 10000.0);
    // 0.25 becomes 2500. NaN is replaced by centre because clamp would let it through to the
    // integer cast.
    pan = std::isnan(pan) ? 0.0 : std::clamp(pan, -10000.0, 10000.0);
    lastResult = buffer->SetPan(static_cast<int32_t>(pan));
    return lastResult == plat::kAudioOk;
}

uint32_t SoundBuffer::GetPosition() {
    if (!buffer) {
        return 0;
    }
    uint32_t cursor = 0;
    lastResult = buffer->GetCurrentPosition(&cursor);
    return lastResult == plat::kAudioOk ? cursor : 0;
}

bool SoundBuffer::Play(bool loop) {
    if (!buffer) {
        return false;
    }
    // Recovery comes first, as a lost buffer needs its samples back before it can sound. A buffer
    // still playing is then stopped, so each Play starts at position 0.
    if (IsLost() && !Restore()) {
        return false;
    }
    if (IsPlaying() && !Stop()) {
        return false;
    }
    for (int attempt = 0;; ++attempt) {
        lastResult = buffer->SetCurrentPosition(0);
        if (lastResult == plat::kAudioOk) {
            lastResult = buffer->Play(loop);
        }
        // Remembered for Resume, which has no loop argument of its own.
        looping = loop;
        if (lastResult != plat::kAudioErrBufferLost || attempt >= kLostRetries) {
            break;
        }
        // The buffer was lost between the check above and the play, so it is restored and filled
        // before the next attempt.
        if (IsLost() && !Restore()) {
            return false;
        }
    }
    if (lastResult != plat::kAudioOk) {
        return false;
    }
    started = true;
    return true;
}

bool SoundBuffer::SetVolume(float gain) {
    if (!buffer) {
        return false;
    }
    const double g = std::clamp(static_cast<double>(gain), 0.0, 1.0);
    int32_t millibels = -10000;
    // The logarithm of 0 has no finite value, so tiny gains keep the floor of -10000. NaN fails
    // this comparison and ends there too.
    if (g >= 0.000001) {
        millibels = std::min(0, static_cast<int32_t>(std::trunc(1000.0 * std::log10(g))));
    }
    lastResult = buffer->SetVolume(millibels);
    return lastResult == plat::kAudioOk;
}

bool SoundBuffer::SetPan(float p) {
    if (!buffer) {
        return false;
    }
    double magnitude = std::fabs(static_cast<double>(p));
    magnitude = std::isnan(magnitude) ? 0.0 : std::min(magnitude, 1.0);
    int32_t pan = 0;
    // Near full deflection 1 - magnitude approaches 0 and its logarithm diverges, so the limit is
    // set directly. For 0.5 the other branch gives 2000 * log10(0.5), cut to -602, hence 602; the
    // sign of p is put back afterwards.
    if (magnitude > 0.999999) {
        pan = 10000;
    } else {
        pan = std::abs(static_cast<int32_t>(std::trunc(2000.0 * std::log10(1.0 - magnitude))));
    }
    if (p < 0) {
        pan = -pan;
    }
    lastResult = buffer->SetPan(pan);
    return lastResult == plat::kAudioOk;
}

bool SoundBuffer::Reset() {
    if (!buffer) {
        return false;
    }
    looping = false;
    bool ok = Stop();
    // The call stands left of `&& ok` so that it runs even after an earlier step failed.
    ok = SetFrequency(0) && ok;
    ok = SetPan(0.0f) && ok;
    ok = SetVolume(1.0f) && ok;
    ok = Restore() && ok;
    return ok;
}
