/*
 * Owns the audio output device and sets the format and volume of its primary mix. Open unpacks a
 * flag word and passes it to Create, which opens the device and applies the format; the setters
 * then refuse to work until this has succeeded. Release returns the object to its initial state,
 * so it can be opened again.
 */
#include "Sound/SoundDevice.h"

#include "Platform/AudioDevice.h"
#include "Platform/AudioFormat.h"

#include <cmath>

SoundDevice::SoundDevice() = default;

SoundDevice::~SoundDevice() {
    Release();
}

uint32_t SoundDevice::RateFromFlags(uint32_t formatFlags) {
    static constexpr uint32_t kRates[4] = {8000, 11025, 22050, 44100};
    // Bits 2 and 3 select the rate, bit 1 sixteen-bit samples and bit 0 stereo. Flags of 11
    // (binary 1011) mean index 2, so 22050 Hz, 16-bit, stereo.
    return kRates[(formatFlags >> 2) & 3];
}

bool SoundDevice::Open(void* windowIn, uint32_t formatFlags) {
    return Create(windowIn, RateFromFlags(formatFlags), static_cast<int32_t>(formatFlags & 2),
                  static_cast<int32_t>(formatFlags & 1));
}

bool SoundDevice::Create(void* windowIn, uint32_t rateIn, int32_t sixteenBitIn, int32_t stereoIn) {
    Release();
    auto device = std::make_shared<plat::AudioDevice>();
    lastResult = device->Open();
    if (lastResult != plat::kAudioOk) {
        return false;
    }
    // Stored only after opening succeeded, so a failed attempt leaves directSound empty.
    directSound = std::move(device);
    window = windowIn;
    // The mixer's primary format is always settable; there is no cooperative level to take.
    primaryBuffer = true;
    if (!SetFormat(rateIn, sixteenBitIn, stereoIn)) {
        // Release resets lastResult to 0, so the error is saved first and put back for
        // GetLastResult.
        const int32_t failure = lastResult;
        Release();
        lastResult = failure;
        return false;
    }
    return true;
}

void SoundDevice::Release() {
    primaryBuffer = false;
    if (directSound) {
        directSound->Close();
        directSound.reset();
    }
    lastResult = 0;
    window = nullptr;
    rate = 22050;
    sixteenBit = 0;
    stereo = 0;
}

bool SoundDevice::SetFormatFlags(uint32_t formatFlags) {
    return SetFormat(RateFromFlags(formatFlags), static_cast<int32_t>(formatFlags & 2),
                     static_cast<int32_t>(formatFlags & 1));
}

bool SoundDevice::SetFormat(uint32_t rateIn, int32_t sixteenBitIn, int32_t stereoIn) {
    if (!primaryBuffer || !directSound) {
        return false;
    }
    const uint32_t wide = sixteenBitIn != 0 ? 1 : 0;
    const uint32_t two = stereoIn != 0 ? 1 : 0;
    plat::AudioFormat format;
    format.formatTag = plat::kAudioFormatPcm;
    format.channels = static_cast<uint16_t>(two + 1);
    format.samplesPerSec = rateIn;
    format.bitsPerSample = static_cast<uint16_t>(wide ? 16 : 8);
    // The shift doubles one byte for 16-bit and again for stereo: 1 << 2 is 4 bytes per frame. At
    // 44100 Hz the line below then gives 44100 * 2 * 2 = 176400 bytes per second.
    format.blockAlign = static_cast<uint16_t>(1u << (wide + two));
    format.avgBytesPerSec = rateIn * (wide + 1) * (two + 1);
    lastResult = directSound->SetPrimaryFormat(format);
    if (lastResult != plat::kAudioOk) {
        return false;
    }
    // The fields change only once the device has accepted the format, so GetFormat keeps reporting
    // the one in force after a refusal.
    rate = rateIn;
    sixteenBit = sixteenBitIn;
    stereo = stereoIn;
    return true;
}

bool SoundDevice::SetVolumeLinear(float x) {
    if (!primaryBuffer || !directSound) {
        return false;
    }
    lastResult = directSound->SetPrimaryVolume(
        static_cast<int32_t>(std::trunc(static_cast<double>(x) * 10000.0)) - 10000);
    return lastResult == plat::kAudioOk;
}

bool SoundDevice::SetVolume(float gain) {
    if (!primaryBuffer || !directSound) {
        return false;
    }
    const int32_t millibels =
        gain < 0.000001f ? -10000
                         : static_cast<int32_t>(std::trunc(2000.0 * std::log10(static_cast<double>(gain))));
    lastResult = directSound->SetPrimaryVolume(millibels);
    return lastResult == plat::kAudioOk;
}

int32_t SoundDevice::GetLastResult() const {
    return lastResult;
}

// Null pointers are skipped, so a caller can ask for just some values. The 16-bit setting is any
// non-zero number, such as 2 when it came from flags, and should not be compared with 1.
void SoundDevice::GetFormat(uint32_t* rateOut, int32_t* sixteenBitOut, int32_t* stereoOut) const {
    if (rateOut != nullptr) {
        *rateOut = rate;
    }
    if (sixteenBitOut != nullptr) {
        *sixteenBitOut = sixteenBit;
    }
    if (stereoOut != nullptr) {
        *stereoOut = stereo;
    }
}
