/*
 * Checks how SoundBuffer and SoundDevice turn gains, pans, rates and play requests into what the
 * platform audio layer holds. Most buffer tests set a value through SoundBuffer and read it back
 * from the device buffer beneath it, while the playback tests advance the position by mixing with
 * Pull. The parameterised cases expect exact integers, so they also fix rounding, clamping and
 * refusal. The last tests cover the format and volume of the primary buffer.
 */
#include "Sound/SoundBuffer.h"
#include "Sound/SoundDevice.h"

#include "Platform/AudioBuffer.h"
#include "Platform/AudioDevice.h"
#include "Platform/AudioMixer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class SoundBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::AudioDevice::SetManualMixing(true);
        ASSERT_TRUE(device.Open(nullptr, 9 | 2 | 4)); // 44,100 Hz, 16-bit, stereo
        // Mono at half the device rate, so two mixed frames use up one source frame of 2 bytes,
        // and the 64 bytes of the buffer last for 64 output frames.
        plat::AudioFormat format;
        format.channels = 1;
        format.samplesPerSec = 22050;
        format.bitsPerSample = 16;
        format.blockAlign = 2;
        std::unique_ptr<plat::AudioBuffer> raw;
        ASSERT_EQ(device.GetAudioDevice()->CreateBuffer(format, 64, 0x80E0, &raw), plat::kAudioOk);
        buffer = std::make_unique<SoundBuffer>(nullptr, std::move(raw), 0);
    }
    void TearDown() override { plat::AudioDevice::SetManualMixing(false); }

    int32_t Volume() {
        // The start value 1 is none of the expected volumes, so a GetVolume that writes nothing
        // makes the test fail.
        int32_t v = 1;
        buffer->GetDeviceBuffer()->GetVolume(&v);
        return v;
    }
    int32_t Pan() {
        int32_t v = 1;
        buffer->GetDeviceBuffer()->GetPan(&v);
        return v;
    }
    void Pull(uint32_t frames) {
        std::vector<int16_t> out(frames * 2);
        device.GetAudioDevice()->GetMixer()->Mix(out.data(), frames);
    }

    SoundDevice device;
    std::unique_ptr<SoundBuffer> buffer;
};

struct Conversion {
    float in;
    int32_t out;
};

class SoundBufferVolumeTest : public SoundBufferTest, public ::testing::WithParamInterface<Conversion> {};
// The law is 1000 * log10(gain): 0.5 gives -301 and 0.25 gives -602. Gains above 1 are held at 0,
// and those of 0 or less at -10000. For 0.0000005 the formula alone would give about -6301, yet
// -10000 is expected, so tiny gains count as silence.
TEST_P(SoundBufferVolumeTest, GainBecomesHundredthsOfADecibel) {
    ASSERT_TRUE(buffer->SetVolume(GetParam().in));
    EXPECT_EQ(Volume(), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(Gains, SoundBufferVolumeTest,
                         ::testing::Values(Conversion{0.5f, -301}, Conversion{2.0f, 0},
                                           Conversion{0.0f, -10000}, Conversion{1.0f, 0},
                                           Conversion{-1.0f, -10000}, Conversion{0.0000005f, -10000},
                                           Conversion{0.25f, -602}));

class SoundBufferPanTest : public SoundBufferTest, public ::testing::WithParamInterface<Conversion> {};
TEST_P(SoundBufferPanTest, PanBecomesOneSidedAttenuation) {
    ASSERT_TRUE(buffer->SetPan(GetParam().in));
    EXPECT_EQ(Pan(), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(Pans, SoundBufferPanTest,
                         ::testing::Values(Conversion{0.5f, 602}, Conversion{-0.5f, -602},
                                           Conversion{1.0f, 10000}, Conversion{-3.0f, -10000},
                                           Conversion{0.0f, 0}, Conversion{0.9999995f, 10000}));

class SoundBufferLinearVolumeTest : public SoundBufferTest,
                                    public ::testing::WithParamInterface<Conversion> {};
TEST_P(SoundBufferLinearVolumeTest, LinearVolumeIsNotClamped) {
    EXPECT_EQ(buffer->SetVolumeLinear(GetParam().in), GetParam().out != 1);
    if (GetParam().out != 1) {
        EXPECT_EQ(Volume(), GetParam().out);
    }
}
// out 1 marks a value the device refuses.
INSTANTIATE_TEST_SUITE_P(Linear, SoundBufferLinearVolumeTest,
                         ::testing::Values(Conversion{1.0f, 0}, Conversion{0.33561f, -6644},
                                           Conversion{0.0f, -10000}, Conversion{1.5f, 1},
                                           Conversion{-0.5f, 1}));

TEST_F(SoundBufferTest, LinearPanIsHeldInRange) {
    ASSERT_TRUE(buffer->SetPanLinear(0.25f));
    EXPECT_EQ(Pan(), 2500);
    ASSERT_TRUE(buffer->SetPanLinear(-7.0f));
    EXPECT_EQ(Pan(), -10000);
}

TEST_F(SoundBufferTest, FrequencyIsHeldInRangeAndZeroRestoresTheFormat) {
    // Each pair is the request and the rate read back. The limits are 100 and 200,000 Hz, but 0
    // selects the 22,050 Hz the buffer was created with, not the lower limit.
    const std::pair<uint32_t, uint32_t> cases[] = {{50, 100}, {300000, 200000}, {0, 22050}, {30000, 30000}};
    for (auto [in, out] : cases) {
        ASSERT_TRUE(buffer->SetFrequency(in));
        uint32_t hz = 0;
        buffer->GetDeviceBuffer()->GetFrequency(&hz);
        EXPECT_EQ(hz, out) << in;
    }
}

TEST_F(SoundBufferTest, ResumeNeedsAPauseAndContinuesFromThePausedPosition) {
    ASSERT_TRUE(buffer->Play(true));
    Pull(10); // 10 frames at 44,100 play 5 source frames
    ASSERT_TRUE(buffer->Pause());
    EXPECT_FALSE(buffer->IsPlaying());
    // The position counts bytes: 5 mono 16-bit frames are 10.
    EXPECT_EQ(buffer->GetPosition(), 10u);
    ASSERT_TRUE(buffer->Resume());
    EXPECT_TRUE(buffer->IsPlaying());
    EXPECT_EQ(buffer->GetPosition(), 10u);
    ASSERT_TRUE(buffer->Stop());
    EXPECT_FALSE(buffer->Resume());
    EXPECT_FALSE(buffer->Pause());
}

TEST_F(SoundBufferTest, ResumeAtPositionZeroFails) {
    ASSERT_TRUE(buffer->Play(false));
    ASSERT_TRUE(buffer->Pause());
    // Nothing was mixed, so the pause lies at position 0, which Resume refuses although Pause
    // itself succeeded.
    EXPECT_FALSE(buffer->Resume());
}

TEST_F(SoundBufferTest, PlayRestartsFromTheStart) {
    ASSERT_TRUE(buffer->Play(true));
    Pull(20);
    ASSERT_NE(buffer->GetPosition(), 0u);
    ASSERT_TRUE(buffer->Play(false));
    EXPECT_EQ(buffer->GetPosition(), 0u);
    uint32_t status = 0;
    buffer->GetDeviceBuffer()->GetStatus(&status);
    // Equality, not a bit test: no looping flag may remain from the first Play(true).
    EXPECT_EQ(status, plat::kAudioStatusPlaying);
}

TEST_F(SoundBufferTest, ResetStopsAndRestoresDefaults) {
    buffer->SetVolume(0.5f);
    buffer->SetPan(0.5f);
    buffer->SetFrequency(44100);
    buffer->Play(true);
    ASSERT_TRUE(buffer->Reset());
    EXPECT_FALSE(buffer->IsPlaying());
    EXPECT_EQ(Volume(), 0);
    EXPECT_EQ(Pan(), 0);
    uint32_t hz = 0;
    buffer->GetDeviceBuffer()->GetFrequency(&hz);
    EXPECT_EQ(hz, 22050u);
}

TEST(SoundBufferEmptyTest, EveryOperationFailsWithoutADeviceBuffer) {
    SoundBuffer empty(nullptr, nullptr, -1);
    EXPECT_FALSE(empty.IsPlaying());
    EXPECT_FALSE(empty.Play(false));
    EXPECT_FALSE(empty.Stop());
    EXPECT_FALSE(empty.SetVolume(1.0f));
    EXPECT_FALSE(empty.Reset());
    EXPECT_FALSE(empty.Restore());
    EXPECT_EQ(empty.GetPosition(), 0u);
}

struct DeviceFormatCase {
    uint32_t flags;
    uint32_t rate;
    uint16_t channels;
    uint16_t bits;
    uint16_t blockAlign;
    uint32_t avgBytes;
};

class SoundDeviceFormatTest : public ::testing::TestWithParam<DeviceFormatCase> {};

// The flags are bits: 1 means stereo, 2 means 16-bit, and 4 and 8 choose the rate, 8,000 Hz with
// neither, 11,025 with 4, 22,050 with 8 and 44,100 with both. For 15 a frame is 2 * 16 / 8 = 4
// bytes, hence 176,400 bytes a second.
TEST_P(SoundDeviceFormatTest, FormatFlagsSetThePrimaryFormat) {
    plat::AudioDevice::SetManualMixing(true);
    const DeviceFormatCase c = GetParam();
    SoundDevice device;
    ASSERT_TRUE(device.Open(nullptr, c.flags));
    plat::AudioFormat format;
    ASSERT_EQ(device.GetAudioDevice()->GetPrimaryFormat(&format), plat::kAudioOk);
    EXPECT_EQ(format.samplesPerSec, c.rate);
    EXPECT_EQ(format.channels, c.channels);
    EXPECT_EQ(format.bitsPerSample, c.bits);
    EXPECT_EQ(format.blockAlign, c.blockAlign);
    EXPECT_EQ(format.avgBytesPerSec, c.avgBytes);
    uint32_t rate = 0;
    int32_t wide = -1;
    int32_t two = -1;
    device.GetFormat(&rate, &wide, &two);
    EXPECT_EQ(rate, c.rate);
    // GetFormat hands back the masked flag itself, so 16-bit shows as 2, not 1.
    EXPECT_EQ(wide, static_cast<int32_t>(c.flags & 2));
    EXPECT_EQ(two, static_cast<int32_t>(c.flags & 1));
    device.Release();
    device.GetFormat(&rate, &wide, &two);
    // After Release the rate reads 22,050 Hz, whatever rate was opened.
    EXPECT_EQ(rate, 22050u);
    plat::AudioDevice::SetManualMixing(false);
}

INSTANTIATE_TEST_SUITE_P(Flags, SoundDeviceFormatTest,
                         ::testing::Values(DeviceFormatCase{9, 22050, 2, 8, 2, 44100},
                                           DeviceFormatCase{0, 8000, 1, 8, 1, 8000},
                                           DeviceFormatCase{15, 44100, 2, 16, 4, 176400},
                                           DeviceFormatCase{6, 11025, 1, 16, 2, 22050}));

TEST(SoundDeviceTest, PrimaryVolumeLaws) {
    plat::AudioDevice::SetManualMixing(true);
    SoundDevice device;
    EXPECT_FALSE(device.SetVolume(1.0f));
    ASSERT_TRUE(device.Open(nullptr, 9));
    int32_t mb = 1;
    ASSERT_TRUE(device.SetVolume(0.5f));
    device.GetAudioDevice()->GetPrimaryVolume(&mb);
    // The law here is 2000 * log10(gain), so 0.5 gives -602, twice the -301 that
    // SoundBuffer::SetVolume gives for the same gain.
    EXPECT_EQ(mb, -602);
    ASSERT_TRUE(device.SetVolume(0.0f));
    device.GetAudioDevice()->GetPrimaryVolume(&mb);
    EXPECT_EQ(mb, -10000);
    // A gain above 1 is refused here, where SoundBuffer::SetVolume holds it at full volume.
    EXPECT_FALSE(device.SetVolume(2.0f));
    ASSERT_TRUE(device.SetVolumeLinear(0.5f));
    device.GetAudioDevice()->GetPrimaryVolume(&mb);
    EXPECT_EQ(mb, -5000);
    plat::AudioDevice::SetManualMixing(false);
}

} // namespace
