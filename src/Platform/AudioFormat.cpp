/*
 * Decides which PCM layouts can be played and converts attenuation in hundredths of a decibel to a
 * linear factor.
 */
#include "Platform/AudioFormat.h"

#include <cmath>

namespace plat {

bool audio_format_valid(const AudioFormat& format) {
    if (format.formatTag != kAudioFormatPcm) {
        return false;
    }
    if (format.channels != 1 && format.channels != 2) {
        return false;
    }
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16) {
        return false;
    }
    // Alignment must match the sample layout exactly: 16-bit stereo needs 4, since 4 * 8 equals 2
    // * 16.
    if (format.blockAlign * 8u != static_cast<unsigned>(format.channels) * format.bitsPerSample) {
        return false;
    }
    return format.samplesPerSec >= kAudioFrequencyMin && format.samplesPerSec <= kAudioFrequencyMax;
}

float audio_gain_from_millibels(int32_t millibels) {
    if (millibels <= kAudioVolumeMin) {
        return 0.0f;
    }
    if (millibels >= 0) {
        return 1.0f;
    }
    // Every -2000 divides the amplitude by ten.
    return static_cast<float>(std::pow(10.0, millibels / 2000.0));
}

} // namespace plat
