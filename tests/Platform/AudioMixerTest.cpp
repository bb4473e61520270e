/*
 * Drives plat::AudioMixer by hand, without a sound device: a test makes buffers attached to the
 * fixture's mixer, starts them and pulls frames, then compares the rendered samples with
 * worked-out values. A pull moves the playing buffers on, so the order of Play, Stop and Pull
 * decides what is heard. Play state belongs to one buffer, while sample data can be shared by
 * duplicates. The last two tests go through plat::AudioDevice instead, first with manual mixing
 * and then with the SDL output.
 */
#include "Platform/AudioMixer.h"
#include "Platform/AudioBuffer.h"
#include "Platform/AudioDevice.h"
#include "Platform/Event.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using plat::AudioBuffer;
using plat::AudioFormat;
using plat::AudioMixer;

// The two derived fields have to agree with the rest, since a buffer whose blockAlign does not
// match is refused. Stereo 16-bit at 22,050 Hz gives 2 * 16 / 8 = 4 bytes a frame and 88,200 bytes
// a second.
AudioFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    AudioFormat f;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

// The flags MakeBuffer uses unless told otherwise. A buffer made with 0 instead turns down volume
// changes and notifications, which OutOfRangeSettersAreRefused relies on.
constexpr uint32_t kAllCaps = 0x80E0 | 0x10100;

class AudioMixerTest : public ::testing::Test {
protected:
    // With the primary format at 22,050 Hz, a 22,050 Hz buffer moves on by exactly one source
    // frame for each output frame, so most tests can expect their samples back unchanged.
    void SetUp() override { ASSERT_EQ(mixer->SetFormat(Pcm(2, 22050, 16)), plat::kAudioOk); }

    // The buffer is sized to hold the samples exactly, two bytes each, so the end of the vector is
    // also the point where playback stops or loops. A failed creation is reported and returns
    // null, which the caller would then dereference.
    std::unique_ptr<AudioBuffer> MakeBuffer(const AudioFormat& format, const std::vector<int16_t>& samples,
                                            uint32_t caps = kAllCaps) {
        int32_t result = 0;
        auto buffer =
            AudioBuffer::Create(mixer, format, static_cast<uint32_t>(samples.size() * 2), caps, &result);
        EXPECT_EQ(result, plat::kAudioOk);
        if (buffer) {
            Write(*buffer, 0, samples);
        }
        return buffer;
    }

    // Lock can hand back two regions when the range runs past the end of the buffer. The second
    // continues the source where the first stopped, na bytes in. Unlock gets the same pointers and
    // counts back.
    static void Write(AudioBuffer& buffer, uint32_t offset, const std::vector<int16_t>& samples) {
        void* a = nullptr;
        void* b = nullptr;
        uint32_t na = 0;
        uint32_t nb = 0;
        ASSERT_EQ(buffer.Lock(offset, static_cast<uint32_t>(samples.size() * 2), &a, &na, &b, &nb),
                  plat::kAudioOk);
        std::memcpy(a, samples.data(), na);
        if (b != nullptr) {
            std::memcpy(b, reinterpret_cast<const uint8_t*>(samples.data()) + na, nb);
        }
        ASSERT_EQ(buffer.Unlock(a, na, b, nb), plat::kAudioOk);
    }

    // Stereo 16-bit frames pulled from the mixer.
    std::vector<int16_t> Pull(uint32_t frames) {
        // Frames are interleaved, so frame n has its left sample at out[2 * n] and its right at
        // out[2 * n + 1]. Tests on mono buffers often look at the even entries alone.
        std::vector<int16_t> out(frames * 2);
        mixer->Mix(out.data(), frames);
        return out;
    }

    std::shared_ptr<AudioMixer> mixer = std::make_shared<AudioMixer>();
};

TEST_F(AudioMixerTest, SilentWithoutPlayingBuffers) {
    auto buffer = MakeBuffer(Pcm(1, 22050, 16), std::vector<int16_t>(64, 10000));
    for (int16_t s : Pull(32)) {
        EXPECT_EQ(s, 0);
    }
}

TEST_F(AudioMixerTest, SameRatePlaysSamplesExactlyAndStopsAtEndOnce) {
    auto buffer = MakeBuffer(Pcm(1, 22050, 16), {100, -200, 300, -400});
    ASSERT_EQ(buffer->Play(false), plat::kAudioOk);
    const auto out = Pull(6);
    // The mono samples go to both channels. After the four source frames, the two remaining output
    // frames are silence rather than a repeat of the last sample.
    const std::vector<int16_t> expected = {100, 100, -200, -200, 300, 300, -400, -400, 0, 0, 0, 0};
    EXPECT_EQ(out, expected);
    uint32_t status = 1;
    ASSERT_EQ(buffer->GetStatus(&status), plat::kAudioOk);
    EXPECT_EQ(status & plat::kAudioStatusPlaying, 0u);
    // Starts at 99 so that a call which left it alone could not pass for a cursor that went back
    // to 0.
    uint32_t cursor = 99;
    buffer->GetCurrentPosition(&cursor);
    EXPECT_EQ(cursor, 0u);
}

TEST_F(AudioMixerTest, LoopingWrapsToTheStart) {
    // Four stereo samples are only two frames, so pulling five frames passes the end twice and
    // finishes on the first frame again.
    auto buffer = MakeBuffer(Pcm(2, 22050, 16), {1, 2, 3, 4});
    ASSERT_EQ(buffer->Play(true), plat::kAudioOk);
    const std::vector<int16_t> expected = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2};
    EXPECT_EQ(Pull(5), expected);
    uint32_t status = 0;
    buffer->GetStatus(&status);
    EXPECT_EQ(status, plat::kAudioStatusPlaying | plat::kAudioStatusLooping);
}

// One volume and pan setting with the gain expected on each side. A level of v hundredths of a
// decibel is a gain of 10^(v / 2000), so -600 gives 10^-0.3 = 0.501187 and -2000 gives 0.1.
struct LevelCase {
    int32_t volume;
    int32_t pan;
    double left;
    double right;
};

class AudioMixerLevelTest : public AudioMixerTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(AudioMixerLevelTest, VolumeAndPanAttenuateInHundredthsOfADecibel) {
    const LevelCase c = GetParam();
    auto buffer = MakeBuffer(Pcm(1, 22050, 16), std::vector<int16_t>(16, 16000));
    ASSERT_EQ(buffer->SetVolume(c.volume), plat::kAudioOk);
    ASSERT_EQ(buffer->SetPan(c.pan), plat::kAudioOk);
    buffer->Play(true);
    const auto out = Pull(4);
    EXPECT_NEAR(out[2], 16000 * c.left, 1.0);
    EXPECT_NEAR(out[3], 16000 * c.right, 1.0);
}

// Positive pan turns down the left side and negative pan the right, and the volume multiplies
// both. At -10000 the formula would still give 16000 * 0.00001 = 0.16, which the tolerance of 1
// accepts as silence.
INSTANTIATE_TEST_SUITE_P(Levels, AudioMixerLevelTest,
                         ::testing::Values(LevelCase{0, 0, 1.0, 1.0}, LevelCase{-600, 0, 0.501187, 0.501187},
                                           LevelCase{-2000, 0, 0.1, 0.1}, LevelCase{-10000, 0, 0.0, 0.0},
                                           LevelCase{0, 600, 0.501187, 1.0}, LevelCase{0, -2000, 1.0, 0.1},
                                           LevelCase{-600, -10000, 0.501187, 0.0},
                                           LevelCase{0, 10000, 0.0, 1.0}));

TEST_F(AudioMixerTest, PrimaryVolumeScalesTheSumAndClips) {
    auto a = MakeBuffer(Pcm(1, 22050, 16), std::vector<int16_t>(8, 30000));
    auto b = MakeBuffer(Pcm(1, 22050, 16), std::vector<int16_t>(8, 30000));
    a->Play(true);
    b->Play(true);
    EXPECT_EQ(Pull(1)[0], 32767);
    ASSERT_EQ(mixer->SetVolume(-2000), plat::kAudioOk);
    // The primary volume has to act on the unclipped sum: 60000 * 0.1 = 6000. Scaling after the
    // clip would give about 3277.
    EXPECT_NEAR(Pull(1)[0], 6000, 1);
    EXPECT_EQ(mixer->SetVolume(1), plat::kAudioErrInvalidParam);
}

TEST_F(AudioMixerTest, OutOfRangeSettersAreRefused) {
    auto buffer = MakeBuffer(Pcm(1, 22050, 16), std::vector<int16_t>(8, 0));
    EXPECT_EQ(buffer->SetVolume(1), plat::kAudioErrInvalidParam);
    EXPECT_EQ(buffer->SetVolume(-10001), plat::kAudioErrInvalidParam);
    EXPECT_EQ(buffer->SetPan(10001), plat::kAudioErrInvalidParam);
    EXPECT_EQ(buffer->SetFrequency(99), plat::kAudioErrInvalidParam);
    EXPECT_EQ(buffer->SetFrequency(200001), plat::kAudioErrInvalidParam);
    // Zero is accepted although it lies below the lowest frequency: it stands for the rate of the
    // buffer's own format, which is read back next.
    EXPECT_EQ(buffer->SetFrequency(0), plat::kAudioOk);
    uint32_t hz = 0;
    buffer->GetFrequency(&hz);
    EXPECT_EQ(hz, 22050u);
    // Volume 0 is within range, so the refusal that follows comes from the missing flags and not
    // from the value.
    auto plain = MakeBuffer(Pcm(1, 22050, 16), std::vector<int16_t>(8, 0), 0);
    EXPECT_NE(plain->SetVolume(0), plat::kAudioOk);
    uint32_t offset = 0;
    plat::Event event(plat::EventReset::Manual);
    EXPECT_NE(plain->SetNotificationPositions(1, &offset, &event), plat::kAudioOk);
}

TEST_F(AudioMixerTest, EightBitSourceIsCentredOn128) {
    int32_t result = 0;
    auto buffer = AudioBuffer::Create(mixer, Pcm(1, 22050, 8), 4, kAllCaps, &result);
    ASSERT_TRUE(buffer);
    void* a = nullptr;
    uint32_t na = 0;
    ASSERT_EQ(buffer->Lock(0, 4, &a, &na, nullptr, nullptr), plat::kAudioOk);
    // A byte b becomes (b - 128) * 256: 192 gives 64 * 256 = 16384, 64 gives -16384, and 0 gives
    // -32768, the lowest 16-bit value.
    const uint8_t bytes[4] = {128, 192, 64, 0};
    std::memcpy(a, bytes, 4);
    buffer->Unlock(a, na, nullptr, 0);
    buffer->Play(false);
    const auto out = Pull(4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 16384);
    EXPECT_EQ(out[4], -16384);
    EXPECT_EQ(out[6], -32768);
}

TEST_F(AudioMixerTest, DoubleFrequencySkipsEveryOtherFrame) {
    auto buffer = MakeBuffer(Pcm(1, 22050, 16), {0, 10, 20, 30, 40, 50, 60, 70});
    // A playback frequency does not raise the mixer's output rate, as the rate of a buffer's
    // format would. The output stays at 22,050 Hz, and the buffer advances two frames for each one
    // rendered.
    ASSERT_EQ(buffer->SetFrequency(44100), plat::kAudioOk);
    buffer->Play(false);
    const auto out = Pull(4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 20);
    EXPECT_EQ(out[4], 40);
    EXPECT_EQ(out[6], 60);
}

TEST_F(AudioMixerTest, HalfFrequencyInterpolatesBetweenFrames) {
    auto buffer = MakeBuffer(Pcm(1, 22050, 16), {0, 100, 200, 300});
    // The step is half a source frame, so every second output lies midway between two samples: (0
    // + 100) / 2 = 50, then (100 + 200) / 2 = 150.
    buffer->SetFrequency(11025);
    buffer->Play(false);
    const auto out = Pull(4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 50);
    EXPECT_EQ(out[4], 100);
    EXPECT_EQ(out[6], 150);
}

TEST_F(AudioMixerTest, DuplicatesShareDataButNotPlayState) {
    auto original = MakeBuffer(Pcm(1, 22050, 16), {7, 7, 7, 7});
    int32_t result = 1;
    auto copy = original->Duplicate(&result);
    ASSERT_EQ(result, plat::kAudioOk);
    // Written after the duplication, so the copy can only play 9 if both buffers read the same
    // memory.
    Write(*original, 0, {9, 9, 9, 9});
    copy->Play(true);
    EXPECT_EQ(Pull(1)[0], 9);
    uint32_t status = 0;
    original->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    // The shared samples have to outlive the buffer that first held them, and the mixer must stop
    // counting that buffer once it is gone.
    original.reset();
    EXPECT_EQ(Pull(1)[0], 9);
    EXPECT_EQ(mixer->BufferCount(), 1u);
}

TEST_F(AudioMixerTest, LockAcrossTheEndGivesTwoRegions) {
    auto buffer = MakeBuffer(Pcm(1, 22050, 16), std::vector<int16_t>(8, 0));
    void* a = nullptr;
    void* b = nullptr;
    uint32_t na = 0;
    uint32_t nb = 0;
    // The buffer is 16 bytes long, so 8 bytes from offset 12 split into bytes 12 to 15 and bytes 0
    // to 3. The second region therefore begins 12 bytes before the first.
    ASSERT_EQ(buffer->Lock(12, 8, &a, &na, &b, &nb), plat::kAudioOk);
    EXPECT_EQ(na, 4u);
    EXPECT_EQ(nb, 4u);
    EXPECT_EQ(static_cast<uint8_t*>(b) + 12, static_cast<uint8_t*>(a));
    // An offset equal to the size is already outside, and a length may not exceed the whole
    // buffer.
    EXPECT_EQ(buffer->Lock(16, 1, &a, &na, &b, &nb), plat::kAudioErrInvalidParam);
    EXPECT_EQ(buffer->Lock(0, 17, &a, &na, &b, &nb), plat::kAudioErrInvalidParam);
}

TEST_F(AudioMixerTest, StopKeepsThePositionAndPlayContinues) {
    auto buffer = MakeBuffer(Pcm(1, 22050, 16), {1, 2, 3, 4, 5, 6});
    buffer->Play(false);
    Pull(2);
    buffer->Stop();
    uint32_t cursor = 0;
    buffer->GetCurrentPosition(&cursor);
    // Two mono 16-bit frames were played, so the cursor, counted in bytes, stands at 4. The pull
    // made while stopped must not move it, or the next sample would not be 3.
    EXPECT_EQ(cursor, 4u);
    EXPECT_EQ(Pull(1)[0], 0);
    buffer->Play(false);
    EXPECT_EQ(Pull(1)[0], 3);
}

// 16-bit stereo, 64 frames, notifications at the last byte of each quarter.
TEST_F(AudioMixerTest, NotificationFiresRightAfterTheFrameHoldingTheOffset) {
    auto buffer = MakeBuffer(Pcm(2, 22050, 16), std::vector<int16_t>(128, 0));
    plat::Event event(plat::EventReset::Manual);
    // A frame is 4 bytes, so byte 63 is the last of frame 15, counted from 0, and the event is due
    // after the 16th pull. Looping brings the same four offsets round again in frames 65 to 128.
    const uint32_t offsets[4] = {63, 127, 191, 255};
    ASSERT_EQ(buffer->SetNotificationPositions(4, offsets, &event), plat::kAudioOk);
    buffer->Play(true);
    std::vector<int> firedAfter;
    for (int frame = 1; frame <= 128; ++frame) {
        Pull(1);
        if (event.IsSet()) {
            firedAfter.push_back(frame);
            event.Reset();
        }
    }
    const std::vector<int> expected = {16, 32, 48, 64, 80, 96, 112, 128};
    EXPECT_EQ(firedAfter, expected);
}

TEST_F(AudioMixerTest, NotificationsAreNotMissedWhenResamplingSkipsFrames) {
    auto buffer = MakeBuffer(Pcm(1, 22050, 16), std::vector<int16_t>(64, 0));
    // 200000 / 22050 is about 9.07 source frames per output frame. Three pulls reach about 27.2
    // and the fourth about 36.3, so frame 32 is jumped over without being sampled and the check
    // has to cover the whole span passed.
    buffer->SetFrequency(200000);
    plat::Event event(plat::EventReset::Manual);
    const uint32_t offset = 65; // inside frame 32
    buffer->SetNotificationPositions(1, &offset, &event);
    buffer->Play(true);
    Pull(3); // 3 x ~9 frames: still before frame 32
    EXPECT_FALSE(event.IsSet());
    Pull(1);
    EXPECT_TRUE(event.IsSet());
}

// The primary format is reported as set but limits nothing: the output stays 16-bit stereo, with
// every low bit and the channels apart.
TEST_F(AudioMixerTest, EightBitMonoPrimaryStillRendersSixteenBitStereo) {
    ASSERT_EQ(mixer->SetFormat(Pcm(1, 22050, 8)), plat::kAudioOk);
    const AudioFormat primary = mixer->GetFormat();
    EXPECT_EQ(primary.channels, 1);
    EXPECT_EQ(primary.bitsPerSample, 8);
    EXPECT_EQ(primary.avgBytesPerSec, 22050u);
    const AudioFormat out = mixer->GetOutputFormat();
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.bitsPerSample, 16);
    EXPECT_EQ(out.blockAlign, 4);
    EXPECT_EQ(out.samplesPerSec, 22050u);
    EXPECT_EQ(out.avgBytesPerSec, 88200u);
    auto buffer = MakeBuffer(Pcm(2, 22050, 16), {16384, -16384, 101, -3});
    buffer->Play(false);
    // 101 and -3 would lose their low bits if the samples went through 8 bits, and a mono mix
    // would make the two sides equal.
    const std::vector<int16_t> expected = {16384, -16384, 101, -3};
    EXPECT_EQ(Pull(2), expected);
}

// Rates for one mixer: the primary format's, those of the buffers created on it, and the pinned
// one, where 0 means no pin.
struct RateCase {
    const char* name;
    uint32_t primary;
    std::vector<uint32_t> voices;
    uint32_t pinned;
    uint32_t output;
};

// The output runs at the highest of the buffers' rates and the primary rate, never below
// 22,050 Hz, unless an opened output pins it; a buffer that has gone still counts.
TEST_F(AudioMixerTest, OutputRateIsTheHighestTheVoicesOrThePrimaryAsk) {
    const RateCase cases[] = {
        {"low rates everywhere", 8000, {11025, 8000}, 0, 22050},
        {"primary above the voices", 44100, {22050}, 0, 44100},
        {"a voice above the primary", 22050, {22050, 44100}, 0, 44100},
        {"a very fast voice", 22050, {96000}, 0, 96000},
        {"pinned by the output", 22050, {44100}, 48000, 48000},
    };
    for (const RateCase& c : cases) {
        // A new mixer for each case, because the rate of a destroyed buffer still counts and would
        // carry over into the next case.
        auto fresh = std::make_shared<AudioMixer>();
        ASSERT_EQ(fresh->SetFormat(Pcm(2, c.primary, 8)), plat::kAudioOk) << c.name;
        for (uint32_t rate : c.voices) {
            // The returned buffer is dropped at once, so only the mixer's memory of its rate is
            // left to affect the output.
            AudioBuffer::Create(fresh, Pcm(1, rate, 16), 64, kAllCaps, nullptr);
        }
        fresh->PinOutputRate(c.pinned);
        EXPECT_EQ(fresh->GetOutputFormat().samplesPerSec, c.output) << c.name;
        EXPECT_EQ(fresh->GetFormat().samplesPerSec, c.primary) << c.name;
    }
}

// A 44.1 kHz voice under a 22,050 Hz primary format plays every one of its frames.
TEST_F(AudioMixerTest, FasterVoiceIsNotDecimatedToThePrimaryRate) {
    auto buffer = MakeBuffer(Pcm(1, 44100, 16), {5, -7, 11, -13, 17, -19});
    buffer->Play(false);
    const std::vector<int16_t> expected = {5, 5, -7, -7, 11, 11, -13, -13, 17, 17, -19, -19};
    EXPECT_EQ(Pull(6), expected);
}

TEST_F(AudioMixerTest, BufferSizesOutsideTheRangeAreRefused) {
    int32_t result = 0;
    // Mono 8-bit has one-byte frames, so 3 bytes are refused for being too few and not for
    // splitting a frame. Four bytes are accepted in EightBitSourceIsCentredOn128.
    EXPECT_FALSE(AudioBuffer::Create(mixer, Pcm(1, 22050, 8), 3, kAllCaps, &result));
    EXPECT_EQ(result, plat::kAudioErrInvalidParam);
    EXPECT_FALSE(AudioBuffer::Create(mixer, Pcm(1, 22050, 8), 0x10000000, kAllCaps, &result));
    AudioFormat bad = Pcm(2, 22050, 16);
    // Stereo 16-bit needs 4 bytes a frame, so this format contradicts itself.
    bad.blockAlign = 2;
    EXPECT_FALSE(AudioBuffer::Create(mixer, bad, 64, kAllCaps, &result));
}

TEST(AudioDeviceTest, ManualDeviceKeepsThePrimaryFormat) {
    // The switch is static and outlives the device, so it is set before Open and put back at the
    // end.
    plat::AudioDevice::SetManualMixing(true);
    plat::AudioDevice device;
    ASSERT_EQ(device.Open(), plat::kAudioOk);
    ASSERT_EQ(device.SetPrimaryFormat(Pcm(2, 44100, 16)), plat::kAudioOk);
    AudioFormat format;
    ASSERT_EQ(device.GetPrimaryFormat(&format), plat::kAudioOk);
    EXPECT_EQ(format.samplesPerSec, 44100u);
    EXPECT_EQ(format.avgBytesPerSec, 176400u);
    std::unique_ptr<AudioBuffer> buffer;
    EXPECT_EQ(device.CreateBuffer(Pcm(1, 8000, 8), 100, kAllCaps, &buffer), plat::kAudioOk);
    EXPECT_TRUE(buffer);
    plat::AudioDevice::SetManualMixing(false);
}

// Opens the real SDL output (the dummy driver in the test environment) and closes it again.
TEST(AudioDeviceTest, OpensAndClosesTheSdlOutput) {
    plat::AudioDevice::SetManualMixing(false);
    plat::AudioDevice device;
    if (device.Open() != plat::kAudioOk) {
        GTEST_SKIP() << "no audio driver";
    }
    // The rate it opened with, then a faster one, which reopens the output.
    EXPECT_EQ(device.SetPrimaryFormat(Pcm(2, 22050, 8)), plat::kAudioOk);
    EXPECT_EQ(device.SetPrimaryFormat(Pcm(2, 44100, 16)), plat::kAudioOk);
    AudioFormat format;
    ASSERT_EQ(device.GetPrimaryFormat(&format), plat::kAudioOk);
    EXPECT_EQ(format.samplesPerSec, 44100u);
    std::unique_ptr<AudioBuffer> buffer;
    EXPECT_EQ(device.CreateBuffer(Pcm(2, 22050, 16), 4096, kAllCaps, &buffer), plat::kAudioOk);
    EXPECT_EQ(buffer->Play(true), plat::kAudioOk);
    // The buffer is still looping here, so Close has to cope with a playing voice. The buffer is
    // also destroyed before the device, being declared after it.
    device.Close();
    EXPECT_FALSE(device.IsOpen());
}

} // namespace
