#include "Platform/AudioDevice.h"

#include "Platform/AudioBuffer.h"
#include "Platform/AudioMixer.h"

#include <SDL2/SDL.h>

#include <atomic>

namespace plat {

namespace {

std::atomic<bool> gManualMixing{false};

void MixCallback(void* user, Uint8* stream, int length) {
    auto* mixer = static_cast<AudioMixer*>(user);
    const AudioFormat format = mixer->GetFormat();
    mixer->Mix(stream, static_cast<uint32_t>(length) / format.blockAlign);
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
    const AudioFormat format = mixer->GetFormat();
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format.samplesPerSec);
    want.format = format.bitsPerSample == 16 ? AUDIO_S16SYS : AUDIO_U8;
    want.channels = static_cast<Uint8>(format.channels);
    want.samples = 512;
    want.callback = MixCallback;
    want.userdata = mixer.get();
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts our primary format to whatever the hardware plays.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        return kAudioErrNoDevice;
    }
    output = id;
    SDL_PauseAudioDevice(output, 0);
    return kAudioOk;
}

void AudioDevice::CloseOutput() {
    if (output != 0) {
        SDL_CloseAudioDevice(output);
        output = 0;
    }
}

int32_t AudioDevice::SetPrimaryFormat(const AudioFormat& format) {
    if (!open) {
        return kAudioErrNoDevice;
    }
    // Closing the output waits for its thread to finish a whole period: keep it when the
    // layout it plays stays the same.
    const AudioFormat current = mixer->GetFormat();
    if (audio_format_valid(format) && format.formatTag == current.formatTag &&
        format.channels == current.channels && format.samplesPerSec == current.samplesPerSec &&
        format.bitsPerSample == current.bitsPerSample && format.blockAlign == current.blockAlign) {
        return mixer->SetFormat(format);
    }
    if (!manual) {
        CloseOutput();
    }
    int32_t result = mixer->SetFormat(format);
    if (!manual) {
        const int32_t reopened = OpenOutput();
        if (result == kAudioOk) {
            result = reopened;
        }
    }
    return result;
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
    return result;
}

} // namespace plat
