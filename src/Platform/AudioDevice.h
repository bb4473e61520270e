#pragma once

#include "Platform/AudioFormat.h"

#include <cstdint>
#include <memory>

namespace plat {

class AudioBuffer;
class AudioMixer;

// The sound card: a mixer whose primary format and volume the application sets, played
// through the SDL audio device in the mixer's output format. With manual mixing nothing is
// opened and the mixer is only pulled by hand.
class AudioDevice {
public:
    AudioDevice();
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Applies to devices opened afterwards.
    static void SetManualMixing(bool manual);
    static bool IsManualMixing();

    int32_t Open();
    void Close();
    bool IsOpen() const { return open; }

    int32_t SetPrimaryFormat(const AudioFormat& format);
    int32_t GetPrimaryFormat(AudioFormat* format) const;
    int32_t SetPrimaryVolume(int32_t millibels);
    int32_t GetPrimaryVolume(int32_t* millibels) const;

    int32_t CreateBuffer(const AudioFormat& format, uint32_t bytes, uint32_t caps,
                         std::unique_ptr<AudioBuffer>* out);

    const std::shared_ptr<AudioMixer>& GetMixer() const { return mixer; }

private:
    int32_t OpenOutput();
    void CloseOutput();
    // Reopens the output faster when the mixer needs more than it plays.
    int32_t RaiseOutputRate();

    std::shared_ptr<AudioMixer> mixer;
    uint32_t output = 0;
    uint32_t outputRate = 0;
    bool open = false;
    bool manual = false;
};

} // namespace plat
