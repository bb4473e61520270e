#include "Sound/SoundDevice.h"

#include "Platform/AudioBuffer.h"
#include "Platform/AudioDevice.h"
#include "Platform/AudioMixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr uint32_t kRate = 22050;
// One second: both tones below fit whole periods into it, so a looping buffer plays them seamlessly.
constexpr uint32_t kFrames = kRate;

// A stereo 16-bit looping tone, both channels alike, `decibels` below full scale.
std::vector<int16_t> Tone(double hertz, double decibels) {
    const double amplitude = 32768.0 * std::pow(10.0, decibels / 20.0);
    std::vector<int16_t> samples(kFrames * 2);
    for (uint32_t i = 0; i < kFrames; ++i) {
        const double phase = 2.0 * std::numbers::pi * hertz * i / kRate;
        samples[i * 2] = samples[i * 2 + 1] = static_cast<int16_t>(std::lrint(amplitude * std::sin(phase)));
    }
    return samples;
}

// Amplitude (full scale 1) of `hertz` in the left channel, by the Goertzel recurrence.
double Amplitude(const std::vector<int16_t>& stereo, double hertz) {
    const size_t n = stereo.size() / 2;
    const double w = 2.0 * std::numbers::pi * hertz / kRate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0;
    double s2 = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double s0 = stereo[i * 2] / 32768.0 + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(n);
}

// The device as the sound manager opens it (format flags 9: 22,050 Hz, 8-bit, stereo primary
// buffer), mixed by hand.
class SoundDeviceMixTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::AudioDevice::SetManualMixing(true);
        ASSERT_TRUE(device.Open(nullptr, 9));
    }
    void TearDown() override { plat::AudioDevice::SetManualMixing(false); }

    plat::AudioBuffer* Play(const std::vector<int16_t>& samples) {
        plat::AudioFormat format;
        format.channels = 2;
        format.samplesPerSec = kRate;
        format.bitsPerSample = 16;
        format.blockAlign = 4;
        const auto bytes = static_cast<uint32_t>(samples.size() * 2);
        std::unique_ptr<plat::AudioBuffer> buffer;
        EXPECT_EQ(device.GetAudioDevice()->CreateBuffer(format, bytes, 0x80E0, &buffer), plat::kAudioOk);
        if (!buffer) {
            return nullptr;
        }
        void* a = nullptr;
        uint32_t na = 0;
        EXPECT_EQ(buffer->Lock(0, bytes, &a, &na, nullptr, nullptr), plat::kAudioOk);
        std::memcpy(a, samples.data(), na);
        buffer->Unlock(a, na, nullptr, 0);
        buffer->Play(true);
        buffers.push_back(std::move(buffer));
        return buffers.back().get();
    }

    std::vector<int16_t> Pull() {
        const plat::AudioFormat out = device.GetAudioDevice()->GetMixer()->GetOutputFormat();
        EXPECT_EQ(out.bitsPerSample, 16);
        EXPECT_EQ(out.channels, 2);
        EXPECT_EQ(out.samplesPerSec, kRate);
        std::vector<int16_t> samples(kFrames * 2);
        device.GetAudioDevice()->GetMixer()->Mix(samples.data(), kFrames);
        return samples;
    }

    SoundDevice device;
    std::vector<std::unique_ptr<plat::AudioBuffer>> buffers;
};

// A quiet tone under a loud one through the 8-bit primary format: the mixer must add nothing to the
// samples the buffers hold (noise is measured against their exact sum, since the tones themselves
// carry 16-bit quantisation), and the loud tone keeps its frequency and level.
TEST_F(SoundDeviceMixTest, QuietAndLoudTonesKeepTheirSixteenBitQuality) {
    const std::vector<int16_t> quiet = Tone(1000.0, -40.0);
    const std::vector<int16_t> loud = Tone(9000.0, -6.0);
    Play(quiet);
    Play(loud);
    const std::vector<int16_t> out = Pull();

    double signal = 0.0;
    double noise = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double expected = (quiet[i] + loud[i]) / 32768.0;
        const double error = out[i] / 32768.0 - expected;
        signal += (quiet[i] / 32768.0) * (quiet[i] / 32768.0);
        noise += error * error;
    }
    const double snr = noise == 0.0 ? INFINITY : 10.0 * std::log10(signal / noise);
    EXPECT_GE(snr, 80.0) << "signal to noise on the -40 dB tone";

    EXPECT_NEAR(20.0 * std::log10(Amplitude(out, 1000.0)), -40.0, 0.1);
    const double loudLevel = Amplitude(out, 9000.0);
    EXPECT_NEAR(20.0 * std::log10(loudLevel), -6.0, 0.1);
    // No other frequency, aliases of 9 kHz at a lower rate included, comes near it.
    for (double hertz = 100.0; hertz < kRate / 2; hertz += 100.0) {
        if (hertz != 1000.0 && hertz != 9000.0) {
            EXPECT_LT(Amplitude(out, hertz), loudLevel * 1e-4) << hertz << " Hz";
        }
    }
}

// Three loud tones in phase sum to 1.5 times full scale: the peaks saturate, keeping their sign.
TEST_F(SoundDeviceMixTest, SumsBeyondFullScaleSaturateInsteadOfWrapping) {
    const std::vector<int16_t> loud = Tone(9000.0, -6.0);
    for (int i = 0; i < 3; ++i) {
        Play(loud);
    }
    const std::vector<int16_t> out = Pull();
    int clipped = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const int sum = 3 * loud[i];
        const int expected = std::clamp(sum, -32768, 32767);
        ASSERT_EQ(out[i], expected) << "sample " << i << " of a sum of " << sum;
        clipped += expected != sum;
    }
    EXPECT_GT(clipped, 0) << "the case must drive the sum past full scale";
}

} // namespace
