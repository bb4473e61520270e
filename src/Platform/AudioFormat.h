#pragma once

#include <cstdint>

namespace plat {

// Result codes of the audio layer; zero is success, every failure is negative.
inline constexpr int32_t kAudioOk = 0;
inline constexpr int32_t kAudioErrGeneric = -1;
inline constexpr int32_t kAudioErrInvalidParam = -2;
inline constexpr int32_t kAudioErrBufferLost = -3;
inline constexpr int32_t kAudioErrNoDevice = -4;
inline constexpr int32_t kAudioErrOutOfMemory = -5;
inline constexpr int32_t kAudioErrBadFormat = -6;

// Status bits of a secondary buffer.
inline constexpr uint32_t kAudioStatusPlaying = 0x1;
inline constexpr uint32_t kAudioStatusLost = 0x2;
inline constexpr uint32_t kAudioStatusLooping = 0x4;

// Capability bits a secondary buffer may be created with.
inline constexpr uint32_t kAudioCapsCtrlFrequency = 0x20;
inline constexpr uint32_t kAudioCapsCtrlPan = 0x40;
inline constexpr uint32_t kAudioCapsCtrlVolume = 0x80;
inline constexpr uint32_t kAudioCapsCtrlNotify = 0x100;
inline constexpr uint32_t kAudioCapsGlobalFocus = 0x8000;
inline constexpr uint32_t kAudioCapsAccurateCursor = 0x10000;

inline constexpr int32_t kAudioVolumeMin = -10000;
inline constexpr int32_t kAudioVolumeMax = 0;
inline constexpr int32_t kAudioPanLeft = -10000;
inline constexpr int32_t kAudioPanRight = 10000;
inline constexpr uint32_t kAudioFrequencyMin = 100;
inline constexpr uint32_t kAudioFrequencyMax = 200000;
inline constexpr uint32_t kAudioBufferBytesMin = 4;
inline constexpr uint32_t kAudioBufferBytesMax = 0x0FFFFFFF;

inline constexpr uint16_t kAudioFormatPcm = 1;

// Linear PCM layout of a buffer, the fields of a wave format record.
struct AudioFormat {
    uint16_t formatTag = kAudioFormatPcm;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

// True for what the mixer can play: PCM, 1 or 2 channels, 8 or 16 bits, consistent block
// alignment and a rate within the frequency range.
bool audio_format_valid(const AudioFormat& format);

// Amplitude factor of an attenuation in hundredths of a decibel; -10000 and below are silence.
float audio_gain_from_millibels(int32_t millibels);

} // namespace plat
