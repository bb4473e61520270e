/*
 * Checks music that is decoded while it plays. A voice fills one device buffer of 65536 bytes,
 * 16384 stereo 16-bit frames, ahead of the play cursor; when the cursor passes a quarter point an
 * event is raised and the played quarter is refilled, following the loop range. Many tests replace
 * the worker thread: Play, then Begin, then Run, which mixes blocks and services the event itself.
 * The last few use the real thread. The counting sources put frame numbers into the samples, so
 * the mixed output tells which frame was heard.
 */
#include "Sound/StreamingVoice.h"

#include "Data/TextTable.h"
#include "FakeSoundDecoder.h"
#include "Platform/AudioBuffer.h"
#include "Platform/AudioDevice.h"
#include "Platform/AudioMixer.h"
#include "Platform/Event.h"
#include "Sound/OggDecoder.h"
#include "Sound/SoundBuffer.h"
#include "Sound/SoundDevice.h"
#include "Sound/StreamListener.h"
#include "Support/SoundTestFiles.h"

#include <gtest/gtest.h>

#include <thread>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Runs the worker's steps on the test's thread: the test pulls the mixer and hands each
// notification to the voice itself.
class HandDrivenStreamingVoice : public StreamingVoice {
public:
    using StreamingVoice::StreamingVoice;
    bool Begin() { return WorkerBegin(); }
    // The null check covers calls made before Begin, when there may be no event yet.
    bool NotifyPending() const { return notifyEvent && notifyEvent->IsSet(); }
    // One wake-up; ends the stream as the worker would when the step says so.
    bool Service() {
        if (!WorkerOnNotify()) {
            WorkerEnd();
            return false;
        }
        return true;
    }
    plat::AudioBuffer* Device() const { return buffers[0]->GetDeviceBuffer(); }

protected:
    // Reports success without a thread, so Play goes through and the test must call Begin itself
    // before mixing.
    bool StartWorker() override { return true; }
};

class StreamingVoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::AudioDevice::SetManualMixing(true);
        ASSERT_TRUE(device.Open(nullptr, 15)); // 44,100 Hz, 16-bit, stereo: one frame per frame
    }
    void TearDown() override { plat::AudioDevice::SetManualMixing(false); }

    // Open, Play and Begin must come in this order. A failed ASSERT here leaves only this helper,
    // not the calling test.
    void Start(HandDrivenStreamingVoice& voice, std::shared_ptr<FakeSoundData> data) {
        ASSERT_TRUE(voice.Open(std::make_unique<FakeSoundDecoder>(data), "music", 0));
        ASSERT_EQ(voice.Play(true, 1.0f, false), 0);
        ASSERT_TRUE(voice.Begin());
    }

    // Left samples of `frames` frames, mixed in blocks like the audio callback, with every
    // notification serviced after the block that raised it.
    std::vector<int> Run(HandDrivenStreamingVoice& voice, uint32_t frames, int* endedAfter = nullptr) {
        std::vector<int> left;
        std::vector<int16_t> block(512);
        // Whole blocks are mixed, so the voice can move further than asked: 1000 frames need four
        // blocks and advance it by 1024. A quarter of the buffer, 4096 frames, is exactly 16
        // blocks.
        for (uint32_t done = 0; done < frames; done += 256) {
            device.GetAudioDevice()->GetMixer()->Mix(block.data(), 256);
            for (int i = 0; i < 256; ++i) {
                left.push_back(block[static_cast<size_t>(i) * 2]);
            }
            // Service has to run for any pending notification, so it stands before the endedAfter
            // tests; the "< 0" test keeps the first end.
            if (voice.NotifyPending() && !voice.Service() && endedAfter != nullptr && *endedAfter < 0) {
                *endedAfter = static_cast<int>(done + 256);
            }
        }
        left.resize(frames);
        return left;
    }

    // The frame numbers a stream with the given loop range plays, as left samples.
    static std::vector<int> Expected(uint32_t frames, uint32_t streamFrames, uint32_t loopStart,
                                     uint32_t loopEnd) {
        std::vector<int> out;
        uint32_t f = 0;
        const bool loops = loopStart < loopEnd;
        // A loop end past the stream loops at the stream's end.
        const uint32_t end = loops ? std::min(loopEnd, streamFrames) : streamFrames;
        while (out.size() < frames) {
            // The end is exclusive: with a loop of 1000 to 30000, frame 29999 is followed by 1000.
            // Without a loop, silence fills the rest.
            if (f >= end) {
                if (!loops) {
                    out.push_back(0);
                    continue;
                }
                f = loopStart;
            }
            // Samples have 16 bits, so the frame number is folded: frame 32768 shows as 0 again.
            out.push_back(static_cast<int>(f & 0x7FFF));
            ++f;
        }
        return out;
    }

    SoundDevice device;
};

TEST_F(StreamingVoiceTest, PrefillDecodesOneWholeBufferAhead) {
    HandDrivenStreamingVoice voice(&device);
    Start(voice, CountingStream(100000));
    // Position counts decoded frames, not heard ones: nothing has been mixed, yet one buffer of
    // 65536 / 4 = 16384 frames is ready.
    EXPECT_EQ(voice.GetPosition(-1), 16384u);
    EXPECT_TRUE(voice.IsPlaying(-1));
    EXPECT_EQ(voice.GetState(), SoundVoice::kStateLoaded | SoundVoice::kStateStreaming);
}

TEST_F(StreamingVoiceTest, RefillsFollowThePlayCursorQuarterByQuarter) {
    HandDrivenStreamingVoice voice(&device);
    auto data = CountingStream(200000);
    Start(voice, data);
    // Up to the first quarter point nothing is refilled.
    Run(voice, 4096);
    EXPECT_EQ(voice.GetPosition(-1), 16384u + 4096);
    void* a = nullptr;
    void* b = nullptr;
    uint32_t na = 0;
    uint32_t nb = 0;
    // Locks one stereo frame and reads its left sample. The refill has put frames 16384 to 20479
    // where 0 to 4095 were.
    ASSERT_EQ(voice.Device()->Lock(0, 4, &a, &na, &b, &nb), plat::kAudioOk);
    int16_t first = 0;
    std::memcpy(&first, a, 2);
    voice.Device()->Unlock(a, na, b, nb);
    EXPECT_EQ(first, 16384); // the played quarter now holds the frames one buffer ahead
}

TEST_F(StreamingVoiceTest, LongStreamPlaysEveryFrameInOrder) {
    HandDrivenStreamingVoice voice(&device);
    Start(voice, CountingStream(120000));
    // 100000 frames go round the buffer six times, so a refill put in the wrong quarter shows up
    // as frames out of order.
    EXPECT_EQ(Run(voice, 100000), Expected(100000, 120000, 0, 0));
}

// Notifications come at quarter points, so the end of a 2000-frame stream is noticed at frame
// 4096. The gap up to there must be silent, and so must the frames that follow.
TEST_F(StreamingVoiceTest, ShortStreamEndsAtTheFirstNotificationAfterItWasHeard) {
    HandDrivenStreamingVoice voice(&device);
    Start(voice, CountingStream(2000));
    int endedAfter = -1;
    const auto left = Run(voice, 8192, &endedAfter);
    EXPECT_EQ(endedAfter, 4096);
    EXPECT_FALSE(voice.IsPlaying(-1));
    EXPECT_EQ(std::vector<int>(left.begin(), left.begin() + 4096), Expected(4096, 2000, 0, 0));
    for (size_t i = 4096; i < left.size(); ++i) {
        ASSERT_EQ(left[i], 0) << i;
    }
}

TEST_F(StreamingVoiceTest, LongStreamWithoutLoopEndsAfterItsLastFrame) {
    HandDrivenStreamingVoice voice(&device);
    // The end is expected after 18 quarters of 4096 frames, the first quarter point past 70000.
    Start(voice, CountingStream(70000));
    int endedAfter = -1;
    Run(voice, 90000, &endedAfter);
    // The stream's end is heard at frame 70,000; the next quarter point is 73,728.
    EXPECT_EQ(endedAfter, 73728);
}

// loopEnd is the first frame not played; a start at or after the end means no loop.
struct LoopCase {
    uint32_t streamFrames;
    uint32_t loopStart;
    uint32_t loopEnd;
};

class StreamingLoopTest : public StreamingVoiceTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(StreamingLoopTest, PlaysTheLoopRangeSeamlessly) {
    const LoopCase c = GetParam();
    HandDrivenStreamingVoice voice(&device);
    ASSERT_TRUE(voice.Open(std::make_unique<FakeSoundDecoder>(CountingStream(c.streamFrames)), "music", 0));
    // Set before Play, because the prefill in Begin already follows the range. A loop of 29990 to
    // 30000 has ten frames, so a single refill of 4096 jumps back about 400 times.
    voice.SetLoopRange(c.loopStart, c.loopEnd);
    ASSERT_EQ(voice.Play(true, 1.0f, false), 0);
    ASSERT_TRUE(voice.Begin());
    // Long enough for the 40000-frame loop to jump back three times.
    const uint32_t frames = 150000;
    EXPECT_EQ(Run(voice, frames), Expected(frames, c.streamFrames, c.loopStart, c.loopEnd));
}

INSTANTIATE_TEST_SUITE_P(Ranges, StreamingLoopTest,
                         ::testing::Values(LoopCase{30000, 1000, 30000},   // end at the stream's end
                                           LoopCase{30000, 5000, 20000},   // inside the stream
                                           LoopCase{100000, 0, 40000},     // longer than the buffer
                                           LoopCase{30000, 0, 0},          // no loop
                                           LoopCase{30000, 100, 50},       // reversed: no loop
                                           LoopCase{30000, 29990, 30000},  // a loop shorter than a refill
                                           LoopCase{30000, 1000, 90000})); // end past the stream's end

TEST_F(StreamingVoiceTest, LoopStartBeyondTheStreamFallsSilentInsteadOfSpinning) {
    HandDrivenStreamingVoice voice(&device);
    ASSERT_TRUE(voice.Open(std::make_unique<FakeSoundDecoder>(CountingStream(3000)), "music", 0));
    // Once the stream runs out, the jump to 5000 finds no data, and a refill that kept retrying
    // would never return. The test checks the 3000 heard frames and that the stream ended, not at
    // which frame.
    voice.SetLoopRange(5000, 6000);
    ASSERT_EQ(voice.Play(true, 1.0f, false), 0);
    ASSERT_TRUE(voice.Begin());
    int endedAfter = -1;
    const auto left = Run(voice, 20000, &endedAfter);
    EXPECT_EQ(std::vector<int>(left.begin(), left.begin() + 3000), Expected(3000, 3000, 0, 0));
    EXPECT_GE(endedAfter, 0);
}

TEST_F(StreamingVoiceTest, DecoderThatDeliversNothingEndsAtTheFirstNotification) {
    HandDrivenStreamingVoice voice(&device);
    auto data = CountingStream(0);
    Start(voice, data);
    EXPECT_EQ(voice.GetPosition(-1), 0u);
    int endedAfter = -1;
    Run(voice, 8192, &endedAfter);
    // With nothing decoded, the voice still starts and ends by the normal path at the first
    // quarter point.
    EXPECT_EQ(endedAfter, 4096);
}

TEST_F(StreamingVoiceTest, PlayWhilePlayingRestartsAtFrameZero) {
    HandDrivenStreamingVoice voice(&device);
    auto data = CountingStream(100000);
    Start(voice, data);
    Run(voice, 30000);
    ASSERT_EQ(voice.Play(true, 1.0f, false), 0);
    // Playing again needs its own Begin. The position going back to 16384 shows that decoding
    // restarted instead of adding to what was read before.
    ASSERT_TRUE(voice.Begin());
    EXPECT_EQ(voice.GetPosition(-1), 16384u);
    EXPECT_EQ(Run(voice, 20000), Expected(20000, 100000, 0, 0));
}

// Pauses do not nest: one Resume undoes two. Run(1000) mixed 1024 frames, so 1024 is the next
// frame heard, and the blocks mixed while paused must not use up any.
TEST_F(StreamingVoiceTest, PauseTwiceThenResumeOnceContinues) {
    HandDrivenStreamingVoice voice(&device);
    Start(voice, CountingStream(100000));
    Run(voice, 1000);
    EXPECT_TRUE(voice.Pause(-1));
    EXPECT_TRUE(voice.Pause(-1));
    EXPECT_FALSE(voice.IsPlaying(-1));
    const auto during = Run(voice, 512);
    EXPECT_EQ(during, std::vector<int>(512, 0));
    EXPECT_TRUE(voice.Resume(-1));
    EXPECT_TRUE(voice.IsPlaying(-1));
    const auto after = Run(voice, 4);
    EXPECT_EQ(after, (std::vector<int>{1024, 1025, 1026, 1027}));
}

TEST_F(StreamingVoiceTest, StopEndsTheStreamAndKeepsTheLoopRange) {
    HandDrivenStreamingVoice voice(&device);
    auto data = CountingStream(40000);
    ASSERT_TRUE(voice.Open(std::make_unique<FakeSoundDecoder>(data), "music", 0));
    voice.SetLoopRange(0, 1000);
    ASSERT_EQ(voice.Play(true, 1.0f, false), 0);
    ASSERT_TRUE(voice.Begin());
    EXPECT_TRUE(voice.Stop(-1));
    EXPECT_FALSE(voice.IsPlaying(-1));
    EXPECT_EQ(voice.GetPosition(-1), 0u);
    // No SetLoopRange this time: the output must still pass frames 0 to 999 three times.
    ASSERT_EQ(voice.Play(true, 1.0f, false), 0);
    ASSERT_TRUE(voice.Begin());
    EXPECT_EQ(Run(voice, 3000), Expected(3000, 40000, 0, 1000));
}

TEST_F(StreamingVoiceTest, OnlyOneBufferAndNoFreeBuffer) {
    HandDrivenStreamingVoice voice(&device);
    ASSERT_TRUE(voice.Open(std::make_unique<FakeSoundDecoder>(CountingStream(100)), "music", 0));
    EXPECT_FALSE(voice.SetPolyphony(2));
    EXPECT_TRUE(voice.SetPolyphony(1));
    // No free buffer is reported as a buffer object with index -1, not as null.
    EXPECT_EQ(voice.FindFreeBuffer()->GetIndex(), -1);
    EXPECT_EQ(voice.BufferCount(), 1u);
    EXPECT_EQ(voice.GetBuffer(0)->GetDeviceBuffer()->Size(), 65536u);
}

TEST_F(StreamingVoiceTest, FailingVolumeOrSeekRefusesToPlay) {
    HandDrivenStreamingVoice voice(&device);
    ASSERT_TRUE(voice.Open(std::make_unique<FakeSoundDecoder>(CountingStream(100)), "music", 0));
    EXPECT_EQ(voice.Play(true, 1.5f, true), -1); // linear volume above 1 is refused
    HandDrivenStreamingVoice unopened(&device);
    EXPECT_EQ(unopened.Play(true, 1.0f, false), -1);
}

// Keeps what the voice reports for later checks. WantedDetails asks for length, format and data;
// dataBytes adds up the decoded bytes delivered, and voice goes back to null on removal.
class RecordingListener : public StreamListener {
public:
    bool AttachBuffer(plat::AudioBuffer*) override { return true; }
    void SetVoice(StreamingVoice* v) override { voice = v; }
    void SetState(int s) override { states.push_back(s); }
    void SetTitle(const char*) override {}
    void SetLength(uint32_t frames) override { length = frames; }
    void SetFormat(uint32_t, uint32_t, uint32_t) override {}
    void SetBufferSize(uint32_t bytes) override { bufferSize = bytes; }
    void OnData(uint32_t, const uint8_t*, uint32_t count) override { dataBytes += count; }
    void SetPlayedBytes(uint32_t) override {}
    uint32_t WantedDetails() override { return kWantLengthAndFormat | kWantData; }

    StreamingVoice* voice = nullptr;
    std::vector<int> states;
    uint32_t length = 0;
    uint32_t bufferSize = 0;
    uint32_t dataBytes = 0;
};

TEST_F(StreamingVoiceTest, ListenerIsToldTheStreamAndOnlyOneMayAttach) {
    HandDrivenStreamingVoice voice(&device);
    ASSERT_TRUE(voice.Open(std::make_unique<FakeSoundDecoder>(CountingStream(5000)), "music", 0));
    RecordingListener first;
    RecordingListener second;
    ASSERT_TRUE(voice.SetListener(&first));
    EXPECT_EQ(first.voice, &voice);
    EXPECT_EQ(first.length, 5000u);
    EXPECT_EQ(first.bufferSize, 65536u);
    EXPECT_EQ(first.states.back(), StreamListener::kReady);
    EXPECT_FALSE(voice.SetListener(&second));
    ASSERT_EQ(voice.Play(true, 1.0f, false), 0);
    ASSERT_TRUE(voice.Begin());
    // All 5000 frames, 20000 bytes, fit in the 65536-byte buffer, so the prefill has decoded the
    // whole stream and the state is already the tail, though nothing has been heard.
    EXPECT_EQ(first.dataBytes, 20000u);
    EXPECT_EQ(first.states.back(), StreamListener::kPlayingTail);
    EXPECT_FALSE(voice.RemoveListener(&second));
    EXPECT_TRUE(voice.RemoveListener(&first));
    EXPECT_EQ(first.voice, nullptr);
}

// A voice on its real worker thread whose pending notification the test can see, so that it
// can wait for the worker to take each one before mixing on.
class ObservedStreamingVoice : public StreamingVoice {
public:
    using StreamingVoice::StreamingVoice;
    // Valid once the device buffer plays: the worker makes the event before it starts playing.
    bool NotifyPending() const { return notifyEvent->IsSet(); }
};

// Waits for a condition another thread makes true; bounded so that a broken worker fails the
// test instead of hanging it.
template <class Condition> bool AwaitWorker(Condition condition) {
    for (long spins = 0; spins < 200000000L; ++spins) {
        if (condition()) {
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

std::vector<int> RunWithWorker(SoundDevice& device, ObservedStreamingVoice& voice, uint32_t frames) {
    std::vector<int> left;
    // Play can return before the worker has filled and started the buffer; mixing too early would
    // put silence in front and shift the comparison.
    if (!AwaitWorker([&] { return voice.IsPlaying(-1); })) {
        ADD_FAILURE() << "the worker never started playing";
        return left;
    }
    std::vector<int16_t> block(512);
    while (left.size() < frames) {
        device.GetAudioDevice()->GetMixer()->Mix(block.data(), 256);
        for (int i = 0; i < 256; ++i) {
            left.push_back(block[static_cast<size_t>(i) * 2]);
        }
        // A taken notification means the worker has woken, not that the refill is done. The next
        // one is due 4096 frames on, and the worker must be finished to take it, while the
        // refilled quarter is not heard again for 12288 frames.
        if (!AwaitWorker([&] { return !voice.NotifyPending(); })) {
            ADD_FAILURE() << "the worker never took a notification";
            break;
        }
    }
    left.resize(frames);
    return left;
}

TEST_F(StreamingVoiceTest, WorkerThreadRefillsAndLoops) {
    ObservedStreamingVoice voice(&device);
    ASSERT_TRUE(voice.Open(std::make_unique<FakeSoundDecoder>(CountingStream(50000)), "music", 0));
    // The first pass reaches 45000 and later passes are 43000 frames long, so 120000 frames hold
    // two jumps back.
    voice.SetLoopRange(2000, 45000);
    ASSERT_EQ(voice.Play(true, 1.0f, false), 0);
    EXPECT_EQ(RunWithWorker(device, voice, 120000), Expected(120000, 50000, 2000, 45000));
    EXPECT_TRUE(voice.Stop(-1));
}

TEST_F(StreamingVoiceTest, OggMusicLoopsSampleExactlyOnTheWorker) {
    TextTable::Unscramble();
    SoundDiskFiles files;
    SoundScratchDir dir;
    OggLayout layout;
    layout.rate = 44100;
    const std::string path = dir.File("music.ogg");
    WriteBytes(path, MakeOgg(layout, 30000));

    // A second decoder reads the whole file in one go, four bytes a frame, to give the samples to
    // compare with. It is closed before the voice opens the same file.
    OggDecoder reference;
    ASSERT_TRUE(reference.Open(path.c_str()));
    std::vector<int16_t> pcm(30000 * 2);
    ASSERT_EQ(reference.Read(pcm.data(), 30000 * 4), 30000 * 4);
    reference.Close();

    ObservedStreamingVoice voice(&device);
    ASSERT_TRUE(voice.Open(std::make_unique<OggDecoder>(), path.c_str(), 0));
    voice.SetLoopRange(1000, 25000);
    ASSERT_EQ(voice.Play(true, 1.0f, false), 0);
    const auto left = RunWithWorker(device, voice, 80000);
    ASSERT_EQ(left.size(), 80000u);
    // Output frame 25000 must be source frame 1000 exactly, and 80000 frames cross that jump three
    // times, so an imprecise Ogg seek fails here.
    const auto frames = Expected(80000, 30000, 1000, 25000);
    for (size_t i = 0; i < left.size(); ++i) {
        // Expected() numbers frames below 32768, so it names the source frame directly.
        ASSERT_EQ(left[i], pcm[static_cast<size_t>(frames[i]) * 2]) << "output frame " << i;
    }
}

// The real worker thread: started by Play, ended and joined by Stop or by destruction.
TEST_F(StreamingVoiceTest, WorkerThreadStartsAndStopsCleanly) {
    // Held by pointer so that the test can destroy the voice at the end without stopping it first.
    auto voice = std::make_unique<StreamingVoice>(&device);
    ASSERT_TRUE(voice->Open(std::make_unique<FakeSoundDecoder>(CountingStream(100000)), "music", 0));
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(voice->Play(true, 1.0f, false), 0);
        std::vector<int16_t> block(512);
        // Nothing waits for the worker here, so Stop may meet one that has not begun to play.
        device.GetAudioDevice()->GetMixer()->Mix(block.data(), 256);
        EXPECT_TRUE(voice->Stop(-1));
        EXPECT_FALSE(voice->IsPlaying(-1));
    }
    ASSERT_EQ(voice->Play(true, 1.0f, false), 0);
    voice.reset();
}

} // namespace
