/*
 * Checks sounds held whole in memory: a decoder fills the device buffers at load time, and a voice
 * may own several buffers so that its sound can overlap itself. Many tests go from a WAV file
 * through SoundEngine to a numbered voice and then read the device buffer or the mixed output;
 * those about odd decoders build a voice directly on the engine's device. Mixing is manual, so
 * Pull is what moves the play cursors. Index -1 addresses all buffers of a voice, and group 0 all
 * voices.
 */
#include "Sound/SoundVoice.h"
#include "Sound/SoundBuffer.h"
#include "Sound/SoundDevice.h"
#include "Sound/SoundEngine.h"

#include "FakeSoundDecoder.h"
#include "Platform/AudioBuffer.h"
#include "Platform/AudioDevice.h"
#include "Platform/AudioMixer.h"
#include "Support/SoundTestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Keeps an engine open on a manually mixed device. Voices local to a test are destroyed before
// TearDown closes the engine whose device they use.
class SoundVoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::AudioDevice::SetManualMixing(true);
        ASSERT_TRUE(engine.Open(nullptr, 15)); // 44,100 Hz, 16-bit, stereo
    }
    void TearDown() override {
        engine.Close();
        plat::AudioDevice::SetManualMixing(false);
    }

    std::string Wav(const WavLayout& layout, const std::vector<uint8_t>& data) {
        const std::string path = dir.File(std::string("v").append(std::to_string(counter++)).append(".wav"));
        WriteBytes(path, MakeWav(layout, data));
        return path;
    }

    bool Load(uint16_t number, const std::string& path, uint16_t polyphony, uint16_t group = 1,
              int32_t flags = 0) {
        SoundLoadRequest request;
        request.fileName = path.c_str();
        request.number = number;
        request.decoderType = SoundLoadRequest::kDecoderWave;
        request.group = group;
        request.polyphony = polyphony;
        request.flags = flags;
        return engine.LoadVoice(request);
    }

    // Locking from offset 0 for the full size does not wrap, so the first region holds the whole
    // buffer. The bytes are copied before Unlock, after which the pointers must not be used.
    static std::vector<uint8_t> Contents(SoundBuffer* buffer) {
        plat::AudioBuffer* raw = buffer->GetDeviceBuffer();
        void* a = nullptr;
        void* b = nullptr;
        uint32_t na = 0;
        uint32_t nb = 0;
        EXPECT_EQ(raw->Lock(0, raw->Size(), &a, &na, &b, &nb), plat::kAudioOk);
        std::vector<uint8_t> out(static_cast<uint8_t*>(a), static_cast<uint8_t*>(a) + na);
        raw->Unlock(a, na, b, nb);
        return out;
    }

    std::vector<int16_t> Pull(uint32_t frames) {
        std::vector<int16_t> out(frames * 2);
        engine.GetDevice()->GetAudioDevice()->GetMixer()->Mix(out.data(), frames);
        return out;
    }

    SoundDiskFiles files;
    SoundScratchDir dir;
    int counter = 0;
    SoundEngine engine;
};

// The file's rate matches the device's, so frames come out one for one: three frames of sound,
// then a fourth of silence, by which time the voice has ended. The id has the group in the upper
// 16 bits and the number below: group 1, number 3 gives 65539.
TEST_F(SoundVoiceTest, LoadedVoiceKeepsTheWholeSoundAndPlaysIt) {
    WavLayout layout;
    layout.rate = 44100;
    ASSERT_TRUE(Load(3, Wav(layout, Pcm16Bytes({10, -10, 20, -20, 30, -30})), 1, 1));
    SoundVoice* voice = engine.GetVoice(3);
    EXPECT_EQ(voice->GetId(), (1 << 16) | 3);
    EXPECT_EQ(voice->GetState(), SoundVoice::kStateLoaded);
    EXPECT_EQ(voice->Play(false, 1.0f, false), 0);
    const std::vector<int16_t> expected = {10, -10, 20, -20, 30, -30, 0, 0};
    EXPECT_EQ(Pull(4), expected);
    EXPECT_FALSE(voice->IsPlaying(-1));
}

TEST_F(SoundVoiceTest, DirectFillGivesTheSameBuffer) {
    ASSERT_TRUE(Load(1, Wav(WavLayout{}, Pcm16Bytes({1, 2, 3, 4})), 1, 1, SoundVoice::kFlagDirectFill));
    EXPECT_EQ(Contents(engine.GetVoice(1)->GetBuffer(0)), Pcm16Bytes({1, 2, 3, 4}));
}

TEST_F(SoundVoiceTest, LoadingUnderAnExistingNumberReplacesTheVoice) {
    ASSERT_TRUE(Load(7, Wav(WavLayout{}, Pcm16Bytes({1, 1})), 1));
    SoundVoice* first = engine.GetVoice(7);
    ASSERT_TRUE(Load(7, Wav(WavLayout{}, Pcm16Bytes({2, 2, 2, 2})), 2));
    SoundVoice* second = engine.GetVoice(7);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->BufferCount(), 2u);
    // A failing load leaves the voice in place.
    EXPECT_FALSE(Load(7, dir.File("missing.wav"), 1));
    EXPECT_EQ(engine.GetVoice(7), second);
}

// The sound is 1000 frames long, so no buffer ends here. When all three are busy they have played
// 60, 30 and 10 frames, and buffer 0 is restarted. After 50 more frames they stand at 50, 80 and
// 60, so buffer 1 is next. Positions are in bytes: 30 frames of 4 bytes are 120.
TEST_F(SoundVoiceTest, AllBuffersBusyRestartsTheOneThatPlayedLongest) {
    WavLayout layout;
    layout.rate = 44100;
    ASSERT_TRUE(Load(1, Wav(layout, std::vector<uint8_t>(4000, 1)), 3));
    SoundVoice* voice = engine.GetVoice(1);
    EXPECT_EQ(voice->Play(false, 1.0f, false), 0);
    Pull(30);
    EXPECT_EQ(voice->Play(false, 1.0f, false), 1);
    Pull(20);
    EXPECT_EQ(voice->Play(false, 1.0f, false), 2);
    Pull(10);
    EXPECT_EQ(voice->CountPlaying(), 3);
    EXPECT_EQ(voice->Play(false, 1.0f, false), 0);
    EXPECT_EQ(voice->GetPosition(0), 0u);
    EXPECT_EQ(voice->GetPosition(1), 30u * 4);
    Pull(50);
    EXPECT_EQ(voice->Play(false, 1.0f, false), 1);
}

// An unknown number yields a voice object instead of null. Stopping all of its buffers (-1)
// succeeds with nothing to do, while naming buffer 0 fails.
TEST_F(SoundVoiceTest, DefaultVoiceFailsQuietly) {
    SoundVoice* voice = engine.GetVoice(999);
    EXPECT_FALSE(engine.HasVoice(999));
    EXPECT_EQ(voice->Play(false, 1.0f, false), -1);
    EXPECT_TRUE(voice->Stop(-1));
    EXPECT_FALSE(voice->IsPlaying(-1));
    EXPECT_FALSE(voice->Stop(0));
    EXPECT_EQ(voice->GetPosition(-1), 1u);
    EXPECT_FALSE(voice->SetPolyphony(2));
}

TEST_F(SoundVoiceTest, EmptyDataGivesAFourByteSilentBuffer) {
    ASSERT_TRUE(Load(1, Wav(WavLayout{}, {}), 1));
    SoundBuffer* buffer = engine.GetVoice(1)->GetBuffer(0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetDeviceBuffer()->Size(), 4u);
    EXPECT_EQ(Contents(buffer), std::vector<uint8_t>(4, 0));
}

// Unsigned 8-bit audio has its silence at 0x80, so padding with 0 would be heard as a jump. Two
// mono samples are two bytes, and the buffer is filled up to four. Both fill paths are tried, the
// second load replacing the first under number 1.
TEST_F(SoundVoiceTest, EightBitSoundsArePaddedWith0x80) {
    WavLayout layout;
    layout.channels = 1;
    layout.bits = 8;
    for (int32_t flags : {0, SoundVoice::kFlagDirectFill}) {
        ASSERT_TRUE(Load(1, Wav(layout, {10, 20}), 1, 1, flags));
        EXPECT_EQ(Contents(engine.GetVoice(1)->GetBuffer(0)), (std::vector<uint8_t>{10, 20, 0x80, 0x80}))
            << flags;
    }
}

TEST_F(SoundVoiceTest, GroupOperationsSelectByGroupAndZeroSelectsAll) {
    ASSERT_TRUE(Load(1, Wav(WavLayout{}, std::vector<uint8_t>(400, 1)), 2, 1));
    ASSERT_TRUE(Load(2, Wav(WavLayout{}, std::vector<uint8_t>(400, 1)), 1, 2));
    engine.GetVoice(1)->Play(true, 1.0f, false);
    engine.GetVoice(2)->Play(true, 1.0f, false);
    EXPECT_TRUE(engine.StopGroup(1));
    EXPECT_FALSE(engine.GetVoice(1)->IsPlaying(-1));
    EXPECT_TRUE(engine.GetVoice(2)->IsPlaying(-1));

    // Volume goes down before it goes up, so the 0 read below must come from the second call and
    // not from untouched buffers. mb starts at 1 to expose a read that writes nothing.
    ASSERT_TRUE(engine.SetVolumeGroup(0.5f, 0, -1));
    ASSERT_TRUE(engine.SetVolumeGroup(1.0f, 0, -1));
    for (uint16_t n : {1, 2}) {
        SoundVoice* voice = engine.GetVoice(n);
        for (size_t i = 0; i < voice->BufferCount(); ++i) {
            int32_t mb = 1;
            voice->GetBuffer(static_cast<int32_t>(i))->GetDeviceBuffer()->GetVolume(&mb);
            EXPECT_EQ(mb, 0);
        }
    }
    EXPECT_TRUE(engine.StopGroup(0));
    EXPECT_FALSE(engine.GetVoice(2)->IsPlaying(-1));
    EXPECT_TRUE(engine.StopGroup(9)); // nothing selected
}

TEST_F(SoundVoiceTest, SettersHonourTheMaskAndIndex) {
    ASSERT_TRUE(Load(1, Wav(WavLayout{}, std::vector<uint8_t>(400, 1)), 2));
    SoundVoice* voice = engine.GetVoice(1);
    voice->Play(true, 1.0f, false); // buffer 0 plays, 1 does not
    // Pan 0.5 means half the gain, 20 * log10(2) = 6.02 dB, hence 602 in hundredths. A buffer that
    // the mask leaves out is not changed and the call still returns true, while an index outside
    // -1 to 1 fails for this voice of two buffers.
    ASSERT_TRUE(voice->SetPan(0.5f, -1, SoundVoice::kMaskPlaying));
    int32_t pan0 = 0;
    int32_t pan1 = 0;
    voice->GetBuffer(0)->GetDeviceBuffer()->GetPan(&pan0);
    voice->GetBuffer(1)->GetDeviceBuffer()->GetPan(&pan1);
    EXPECT_EQ(pan0, 602);
    EXPECT_EQ(pan1, 0);
    EXPECT_TRUE(voice->SetPan(-0.5f, 1, SoundVoice::kMaskPlaying)); // skipped: true
    voice->GetBuffer(1)->GetDeviceBuffer()->GetPan(&pan1);
    EXPECT_EQ(pan1, 0);
    EXPECT_FALSE(voice->SetPan(0.5f, 2, 3));
    EXPECT_FALSE(voice->SetPan(0.5f, -2, 3));
}

TEST_F(SoundVoiceTest, LoadVoicesCountsAndNegatesOnFailure) {
    const std::string a = Wav(WavLayout{}, Pcm16Bytes({1, 1}));
    // A default request ends the list. With the bad third entry, the two loaded ones are reported
    // as -2; once that entry becomes the end marker, the same two give 2.
    SoundLoadRequest list[4];
    list[0] = {a.c_str(), 1, SoundLoadRequest::kDecoderWave, 1, 1, 0};
    list[1] = {a.c_str(), 2, SoundLoadRequest::kDecoderWave, 1, 2, 0};
    list[2] = {a.c_str(), 3, 7, 1, 1, 0}; // unknown decoder type
    list[3] = SoundLoadRequest{};
    EXPECT_EQ(engine.LoadVoices(list), -2);
    list[2] = SoundLoadRequest{};
    EXPECT_EQ(engine.LoadVoices(list), 2);
}

TEST_F(SoundVoiceTest, DecoderReadErrorFailsTheLoad) {
    auto data = CountingStream(100);
    // data is shared with the decoder, so this flag makes its read fail during Open, which must
    // then leave neither buffers nor the loaded state.
    data->failRead = true;
    SoundVoice voice(engine.GetDevice());
    EXPECT_FALSE(voice.Open(std::make_unique<FakeSoundDecoder>(data), "x", 0));
    EXPECT_EQ(voice.BufferCount(), 0u);
    EXPECT_EQ(voice.GetState() & SoundVoice::kStateLoaded, 0u);
}

TEST_F(SoundVoiceTest, ShortDecodePadsTheClaimedLengthWithSilence) {
    auto data = CountingStream(3);
    data->claimedFrames = 5; // the header claims more than the decoder delivers
    SoundVoice voice(engine.GetDevice());
    ASSERT_TRUE(voice.Open(std::make_unique<FakeSoundDecoder>(data), "x", 0));
    std::vector<uint8_t> expected = data->bytes;
    // Three delivered frames are 12 bytes and five claimed ones 20, so 8 zero bytes follow.
    expected.resize(20, 0);
    EXPECT_EQ(Contents(voice.GetBuffer(0)), expected);
}

TEST(SoundVoiceSizeTest, WholeSoundBytesNeverWrapsAt32Bits) {
    EXPECT_EQ(SoundVoice::WholeSoundBytes(250, 2, 16), 1000u);
    // 0x40000001 frames of 4 bytes would wrap to 4 in 32 bits. The next check takes the largest
    // arguments, whose product still fits 64 bits before the division by 8.
    EXPECT_EQ(SoundVoice::WholeSoundBytes(0x40000001u, 2, 16), 0x100000004ull);
    EXPECT_EQ(SoundVoice::WholeSoundBytes(0xFFFFFFFFu, 0xFFFF, 0xFFFF), 0xFFFFFFFFull * 0xFFFF * 0xFFFF / 8);
    EXPECT_EQ(SoundVoice::WholeSoundBytes(7, 0, 16), 0u);
}

TEST_F(SoundVoiceTest, HugeClaimedLengthIsHeldToTheLargestBuffer) {
    // 2^30 + 1 frames of 8-bit mono: far above the largest buffer, but read with direct fill so
    // no decoded copy of that size is made.
    auto data = std::make_shared<FakeSoundData>();
    data->channels = 1;
    data->bits = 8;
    data->claimedFrames = 0x40000001u;
    data->bytes = {1, 2, 3};
    SoundVoice voice(engine.GetDevice());
    ASSERT_TRUE(voice.Open(std::make_unique<FakeSoundDecoder>(data), "x", SoundVoice::kFlagDirectFill));
    // At one byte per frame the claim is 0x40000001 bytes, cut here to 0x0FFFFFFF.
    EXPECT_EQ(voice.GetBuffer(0)->GetDeviceBuffer()->Size(), 0x0FFFFFFFu);
}

} // namespace
