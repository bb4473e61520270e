#pragma once

#include "Sound/SoundLoadRequest.h"

#include <cstdint>
#include <map>
#include <memory>

class SoundDevice;
class SoundVoice;

// Owns the device and every loaded voice, keyed by a 16-bit number; voices carry a group so
// that whole groups can be stopped, paused or adjusted at once (group 0 selects every voice).
class SoundEngine {
public:
    SoundEngine();
    virtual ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    virtual bool OpenWithFormat(void* window, uint32_t rate, int32_t sixteenBit, int32_t stereo);
    virtual bool Open(void* window, uint32_t formatFlags);
    virtual void Close();
    // The number loaded, negated when any request failed.
    virtual int32_t LoadVoices(const SoundLoadRequest* requests);
    virtual bool LoadVoice(const SoundLoadRequest& request);
    virtual bool HasVoice(uint16_t number) const;
    virtual SoundDevice* GetDevice();
    // Never null: numbers not loaded give the default voice, on which everything fails.
    virtual SoundVoice* GetVoice(uint16_t number);
    virtual bool StopGroup(uint16_t group);
    virtual bool PauseGroup(uint16_t group);
    virtual bool ResumeGroup(uint16_t group);
    virtual bool ResetGroup(uint16_t group);
    virtual bool RestoreGroup(uint16_t group);
    virtual bool SetFrequencyGroup(uint32_t hz, uint16_t group, int32_t index);
    virtual bool SetPanLinearGroup(float value, uint16_t group, int32_t index);
    virtual bool SetPanGroup(float value, uint16_t group, int32_t index);
    virtual bool SetVolumeLinearGroup(float value, uint16_t group, int32_t index);
    virtual bool SetVolumeGroup(float value, uint16_t group, int32_t index);

private:
    template <class Apply> bool ForGroup(uint16_t group, Apply apply);

    std::unique_ptr<SoundDevice> device;
    std::unique_ptr<SoundVoice> defaultVoice;
    std::map<uint16_t, std::unique_ptr<SoundVoice>> voices;
};
