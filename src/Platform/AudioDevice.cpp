#include "Platform/AudioDevice.h"

#include "Platform/AudioBuffer.h"
#include "Platform/AudioMixer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>

namespace plat {

namespace {

std::atomic<bool> gManualMixing{false};

void MixCallback(void* user, Uint8* stream, int length) {
    auto* mixer = static_cast<AudioMixer*>(user);
    const AudioFormat format = mixer->GetOutputFormat();
    mixer->Mix(stream, static_cast<uint32_t>(length) / format.blockAlign);
}

// The rate the system's default output plays at, 0 when the driver does not say.
uint32_t NativeRate() {
#if SDL_VERSION_ATLEAST(2, 24, 0)
    SDL_AudioSpec spec{};
    if (SDL_GetDefaultAudioInfo(nullptr, &spec, 0) == 0 && spec.freq > 0) {
        return static_cast<uint32_t>(spec.freq);
    }
#endif
    return 0;
}

} // namespace

AudioDevice::AudioDevice() = default;

AudioDevice::~AudioDevice() {
    Close();
}

void AudioDevice::SetManualMixing(bool value) {
    gManualMixing = value;
}

bool AudioDevice::IsManualMixing() {
    return gManualMixing;
}

int32_t AudioDevice::Open() {
    Close();
    manual = gManualMixing;
    mixer = std::make_shared<AudioMixer>();
    if (!manual) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            mixer.reset();
            return kAudioErrNoDevice;
        }
        const int32_t result = OpenOutput();
        if (result != kAudioOk) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            mixer.reset();
            return result;
        }
    }
    open = true;
    return kAudioOk;
}

void AudioDevice::Close() {
    if (!open) {
        return;
    }
    if (!manual) {
        CloseOutput();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Buffers still alive keep the mixer through their own reference.
    mixer.reset();
    open = false;
}

int32_t AudioDevice::OpenOutput() {
    // The primary format does not set what is played: 16-bit stereo at the device's own rate or
    // the buffers' highest, whichever is more.
    const uint32_t rate = std::max(mixer->RequiredOutputRate(), NativeRate());
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = MixCallback;
    want.userdata = mixer.get();
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts what we render to whatever the hardware plays.
    mixer->PinOutputRate(rate);
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        mixer->PinOutputRate(0);
        return kAudioErrNoDevice;
    }
    output = id;
    outputRate = rate;
    SDL_PauseAudioDevice(output, 0);
    return kAudioOk;
}

void AudioDevice::CloseOutput() {
    if (output != 0) {
        SDL_CloseAudioDevice(output);
        output = 0;
        outputRate = 0;
        mixer->PinOutputRate(0);
    }
}

int32_t AudioDevice::RaiseOutputRate() {
    // Closing the output waits for its thread to finish a whole period: only when a buffer or the
    // primary format asks for more than it plays.
    if (manual || mixer->RequiredOutputRate() <= outputRate) {
        return kAudioOk;
    }
    CloseOutput();
    return OpenOutput();
}

int32_t AudioDevice::SetPrimaryFormat(const AudioFormat& format) {
    if (!open) {
        return kAudioErrNoDevice;
    }
    const int32_t result = mixer->SetFormat(format);
    return result == kAudioOk ? RaiseOutputRate() : result;
}

int32_t AudioDevice::GetPrimaryFormat(AudioFormat* format) const {
    if (!open || format == nullptr) {
        return open ? kAudioErrInvalidParam : kAudioErrNoDevice;
    }
    *format = mixer->GetFormat();
    return kAudioOk;
}

int32_t AudioDevice::SetPrimaryVolume(int32_t millibels) {
    if (!open) {
        return kAudioErrNoDevice;
    }
    return mixer->SetVolume(millibels);
}

int32_t AudioDevice::GetPrimaryVolume(int32_t* millibels) const {
    if (!open || millibels == nullptr) {
        return open ? kAudioErrInvalidParam : kAudioErrNoDevice;
    }
    *millibels = mixer->GetVolume();
    return kAudioOk;
}

int32_t AudioDevice::CreateBuffer(const AudioFormat& format, uint32_t bytes, uint32_t caps,
                                  std::unique_ptr<AudioBuffer>* out) {
    if (out == nullptr) {
        return kAudioErrInvalidParam;
    }
    out->reset();
    if (!open) {
        return kAudioErrNoDevice;
    }
    int32_t result = kAudioOk;
    *out = AudioBuffer::Create(mixer, format, bytes, caps, &result);
    if (result == kAudioOk) {
        result = RaiseOutputRate();
        if (result != kAudioOk) {
            out->reset();
        }
    }
    return result;
}

} // namespace plat
