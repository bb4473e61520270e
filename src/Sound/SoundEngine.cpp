/*
 * Owns the device and the loaded voices and hands each outside call to one voice or to a group of
 * them. A load picks a decoder and a voice kind, opens the voice, sets its polyphony and id, and
 * stores it in the map only when all of that worked. The group calls walk the map and read the
 * group back out of each voice's id. Open has to come before loading, because a voice takes the
 * platform device when it is constructed.
 */
#include "Sound/SoundEngine.h"

#include "Sound/OggDecoder.h"
#include "Sound/SoundDevice.h"
#include "Sound/SoundVoice.h"
#include "Sound/StreamingVoice.h"
#include "Sound/WaveDecoder.h"

SoundEngine::SoundEngine()
    : device(std::make_unique<SoundDevice>()), defaultVoice(std::make_unique<SoundVoice>(nullptr)) {}

SoundEngine::~SoundEngine() {
    SoundEngine::Close();
}

bool SoundEngine::OpenWithFormat(void* window, uint32_t rate, int32_t sixteenBit, int32_t stereo) {
    Close();
    return device->Create(window, rate, sixteenBit, stereo);
}

bool SoundEngine::Open(void* window, uint32_t formatFlags) {
    Close();
    return device->Open(window, formatFlags);
}

void SoundEngine::Close() {
    // Voices go first: a streaming voice's worker may still use its device buffer.
    voices.clear();
    device->Release();
}

int32_t SoundEngine::LoadVoices(const SoundLoadRequest* requests) {
    if (requests == nullptr) {
        return 0;
    }
    // A failed entry does not end the list. With four entries of which one fails, the result is
    // -3.
    int32_t loaded = 0;
    bool failed = false;
    for (const SoundLoadRequest* request = requests; request->decoderType != SoundLoadRequest::kEndOfList;
         ++request) {
        if (LoadVoice(*request)) {
            ++loaded;
        } else {
            failed = true;
        }
    }
    return failed ? -loaded : loaded;
}

bool SoundEngine::LoadVoice(const SoundLoadRequest& request) {
    std::unique_ptr<SoundDecoder> decoder;
    if (request.decoderType == SoundLoadRequest::kDecoderWave) {
        decoder = std::make_unique<WaveDecoder>();
    } else if (request.decoderType == SoundLoadRequest::kDecoderOgg) {
        decoder = std::make_unique<OggDecoder>();
    } else {
        return false;
    }
    std::unique_ptr<SoundVoice> voice;
    // The request's zero is tested here, before it becomes 1 below: a streaming voice still needs
    // one buffer.
    if (request.polyphony > 0) {
        voice = std::make_unique<SoundVoice>(device.get());
    } else {
        voice = std::make_unique<StreamingVoice>(device.get());
    }
    const uint32_t polyphony = request.polyphony > 0 ? request.polyphony : 1;
    // The group goes in the high 16 bits and the number in the low 16: group 2, number 500 gives
    // 0x000201F4. ForGroup shifts right by 16 to get the 2 back.
    const int32_t id = static_cast<int32_t>((static_cast<uint32_t>(request.group) << 16) | request.number);
    if (!voice->Open(std::move(decoder), request.fileName, request.flags) ||
        !voice->SetPolyphony(polyphony) || !voice->SetId(id)) {
        return false;
    }
    // A voice already under this number is destroyed here, so pointers to it from GetVoice end
    // with it.
    voices[request.number] = std::move(voice);
    return true;
}

bool SoundEngine::HasVoice(uint16_t number) const {
    return voices.count(number) != 0;
}

SoundDevice* SoundEngine::GetDevice() {
    return device.get();
}

SoundVoice* SoundEngine::GetVoice(uint16_t number) {
    const auto found = voices.find(number);
    return found != voices.end() ? found->second.get() : defaultVoice.get();
}

template <class Apply> bool SoundEngine::ForGroup(uint16_t group, Apply apply) {
    bool ok = true;
    for (auto& [number, voice] : voices) {
        const auto voiceGroup = static_cast<uint16_t>(static_cast<uint32_t>(voice->GetId()) >> 16);
        if (group == 0 || voiceGroup == group) {
            // The call stands before "&& ok" so that voices after a failing one are still reached;
            // one failure makes the whole result false. A group without voices gives true.
            ok = apply(*voice) && ok;
        }
    }
    return ok;
}

bool SoundEngine::StopGroup(uint16_t group) {
    return ForGroup(group, [](SoundVoice& v) { return v.Stop(-1); });
}

bool SoundEngine::PauseGroup(uint16_t group) {
    return ForGroup(group, [](SoundVoice& v) { return v.Pause(-1); });
}

bool SoundEngine::ResumeGroup(uint16_t group) {
    return ForGroup(group, [](SoundVoice& v) { return v.Resume(-1); });
}

bool SoundEngine::ResetGroup(uint16_t group) {
    return ForGroup(group, [](SoundVoice& v) { return v.ResetAll(); });
}

bool SoundEngine::RestoreGroup(uint16_t group) {
    return ForGroup(group, [](SoundVoice& v) { return v.RestoreAll(); });
}

// The index goes to each selected voice, where -1 means all its buffers. In a plain voice an index
// it does not have is a failure.
bool SoundEngine::SetFrequencyGroup(uint32_t hz, uint16_t group, int32_t index) {
    return ForGroup(group, [&](SoundVoice& v) { return v.SetFrequency(hz, index, 3); });
}

bool SoundEngine::SetPanLinearGroup(float value, uint16_t group, int32_t index) {
    return ForGroup(group, [&](SoundVoice& v) { return v.SetPanLinear(value, index, 3); });
}

bool SoundEngine::SetPanGroup(float value, uint16_t group, int32_t index) {
    return ForGroup(group, [&](SoundVoice& v) { return v.SetPan(value, index, 3); });
}

bool SoundEngine::SetVolumeLinearGroup(float value, uint16_t group, int32_t index) {
    return ForGroup(group, [&](SoundVoice& v) { return v.SetVolumeLinear(value, index, 3); });
}

bool SoundEngine::SetVolumeGroup(float value, uint16_t group, int32_t index) {
    return ForGroup(group, [&](SoundVoice& v) { return v.SetVolume(value, index, 3); });
}
