/*
 * Runs the packed sound data through the decoders, the definition parser, SoundManager and the
 * mixer. The cue test feeds definition lines to a parser whose callbacks decode each named WAV,
 * load it as a bank and register the cue; the music test opens the tracks and registers them in a
 * fixed order. The last test plays one track through a StreamingVoice whose worker steps the test
 * calls itself, and compares the mixed output with a plain decode. Manual mixing is a static
 * switch, so the fixture clears it again after each test.
 */
#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Platform/AudioDevice.h"
#include "Platform/AudioMixer.h"
#include "Platform/Event.h"
#include "Sound/OggDecoder.h"
#include "Sound/SoundDefinitionFile.h"
#include "Sound/SoundDevice.h"
#include "Sound/SoundManager.h"
#include "Sound/StreamingVoice.h"
#include "Sound/WaveDecoder.h"
#include "Support/ShippedData.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

// The sounds of the packed default data set (beside the test programs): the cue definitions, the
// WAV files they name and the music tracks.
namespace {

// Both positions are frames of the results track. The end is exclusive: after frame 1,086,287
// comes 569,774, so one turn of the loop is 516,514 frames, about 23.4 s at 22,050 Hz.
constexpr uint32_t kResultsLoopStart = 569774;
constexpr uint32_t kResultsLoopEnd = 1086288;

// The twenty tracks in the order of the music test, which is also their registration order.
const char* const kMusicFiles[] = {"title",  "game01",  "game02",  "game03", "game04",  "game05", "game06",
                                   "game07", "game08",  "game09",  "game10", "game11",  "game12", "game13",
                                   "game14", "ending1", "ending2", "extra",  "results", "loading"};

std::string MusicPath(const std::string& name) {
    return "data\\music\\" + name + ".ogg";
}

class ShippedSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::Archives);
        plat::AudioDevice::SetManualMixing(true);
    }
    void TearDown() override { plat::AudioDevice::SetManualMixing(false); }
};

// Every PCM sample of a decoder, 16-bit.
std::vector<int16_t> DecodeAll(SoundDecoder& decoder) {
    std::vector<int16_t> samples;
    std::vector<int16_t> block(8192);
    int32_t got = 0;
    // The block holds 8,192 samples, so each read asks for 16,384 bytes, and got counts bytes too:
    // a read of 1,000 bytes appends 500 samples. A negative result also ends the loop, and the
    // check after it tells that failure from a normal end.
    while ((got = decoder.Read(block.data(), static_cast<uint32_t>(block.size() * 2))) > 0) {
        samples.insert(samples.end(), block.begin(), block.begin() + got / 2);
    }
    EXPECT_EQ(got, 0);
    return samples;
}

TEST_F(ShippedSoundTest, EveryDefinitionNamesAWavThatLoadsAndSounds) {
    SoundManager sound;
    ASSERT_TRUE(sound.Open(nullptr));
    // Problems are collected and compared once at the end, so one run lists them together. This
    // list and the two sets live outside the loop over the files, so a name repeated in a later
    // file is still recognised.
    std::vector<std::string> failed;
    std::set<std::string> checked;
    std::set<std::string> cueNames;
    const TextId definitionFiles[] = {txt::SoundDefinition1, txt::SoundDefinition2, txt::SoundDefinition3,
                                      txt::SoundDefinition4, txt::SoundDefinition5, txt::SoundDefinition6,
                                      txt::SoundDefinition7, txt::SoundDefinition8};
    for (TextId definitions : definitionFiles) {
        PackFile* file = pack_open_data(Txt(definitions));
        ASSERT_NE(file, nullptr) << Txt(definitions);
        SoundDefinitionFile parser(
            [&](const std::string& name, std::uint16_t polyphony) {
                // Several cues may name one WAV. The insert succeeds only for the first mention,
                // so a file is decoded once, while LoadSoundFile below runs for each mention with
                // its own polyphony.
                if (checked.insert(name).second) {
                    WaveDecoder decoder;
                    const std::string path = std::string(Txt(txt::SoundFolder)) + name;
                    bool sounds = false;
                    // A file that does not open, is not 16-bit or holds only zero samples leaves
                    // sounds false and is reported. The bit test must come before DecodeAll, which
                    // takes the bytes as int16_t.
                    if (decoder.Open(path.c_str()) && decoder.GetBits() == 16) {
                        for (int16_t sample : DecodeAll(decoder)) {
                            sounds = sounds || sample != 0;
                        }
                    }
                    if (!sounds) {
                        failed.push_back(name + " (named in " + Txt(definitions) + ")");
                    }
                }
                const std::int32_t bank = sound.LoadSoundFile(name, polyphony);
                if (bank < 0) {
                    failed.push_back(name + " does not load as a bank");
                }
                return bank;
            },
            [&](const std::string& name, std::vector<SoundCueVoice>& voices) {
                // The first definition of a name wins, so a second one is dead data that looks live.
                if (name != Txt(txt::SoundCueNoName) && !cueNames.insert(name).second) {
                    failed.push_back(name + " is defined again in " + Txt(definitions));
                }
                // The cue is registered whether or not its name was reported. Cues under the
                // no-name text may share it, since the check above keeps that text out of
                // cueNames.
                sound.RegisterCue(name, voices);
            });
        char line[SoundDefinitionFile::kLineBuffer];
        while (pack_gets(line, sizeof line, file) > 0) {
            parser.Feed(line);
        }
        parser.Finish();
        pack_close(file);
    }
    EXPECT_EQ(failed, std::vector<std::string>{});

    // The cues the menus, the session and the game-start announcements play by role.
    for (const char* cue : {"Decide",
                            "Cursor",
                            "Cancel",
                            "Back",
                            "Toggle",
                            "Step",
                            "Assign",
                            "Error",
                            "Section",
                            "Play",
                            "Pause",
                            "ContinueTick",
                            "Volley",
                            "PlayerHit",
                            "PlayerDeath",
                            "LifeGained",
                            "EnergyGain",
                            "SmallScoreGain",
                            "LargeScoreGain",
                            "ChargedShotPierce",
                            "ChargedShotBlocked",
                            "ChargedShotHit",
                            "PassBlocked",
                            "PassDamage",
                            "VoiceDemo",
                            "VoiceNewGame",
                            "VoicePractice",
                            "VoiceMode0",
                            "VoiceMode3",
                            "VoiceDemoMode1",
                            "VoiceStage0",
                            "VoiceStage5",
                            "VoiceStageCommon",
                            "VoiceCloseDemo",
                            "VoiceCloseNewGame",
                            "VoiceClosePractice",
                            "LaserGunshipFire",
                            "TrailGiantEngine",
                            "FinalDeath",
                            "Shockwave"}) {
        EXPECT_EQ(sound.cues.count(cue), 1u) << cue;
    }
    // Cues whose handles are kept and faded or stopped later hold a looping voice.
    for (const char* cue : {"LaserGunshipFire", "KnightChargerBeam", "SparkFire", "TrailGiantEngine", "BeamScoutCharge",
                            "BeamScoutBeam", "BattleshipLaserCharge", "BattleshipLaserFire"}) {
        // This must be an ASSERT, because at() on the next line throws for a missing name. Only
        // the first voice of the cue is looked at.
        ASSERT_EQ(sound.cues.count(cue), 1u) << cue;
        EXPECT_EQ(sound.cues.at(cue).front().loop, 1) << cue;
    }
    sound.Close();
}

TEST_F(ShippedSoundTest, TheDefinitionFilesParseThroughTheManager) {
    SoundManager sound;
    ASSERT_TRUE(sound.Open(nullptr));
    EXPECT_TRUE(sound.LoadDefinitions(false));
    EXPECT_GT(sound.cues.size(), 150u);
    sound.Close();
}

TEST_F(ShippedSoundTest, MusicTracksRegisterInOrderAndDecode) {
    SoundManager sound;
    ASSERT_TRUE(sound.Open(nullptr));
    // Numbers must run on from kFirstMusic without gaps: the third name, game02, has to get
    // kFirstMusic + 2. Reordering kMusicFiles therefore changes what is expected.
    std::int32_t number = SoundManager::kFirstMusic;
    for (const char* name : kMusicFiles) {
        OggDecoder decoder;
        ASSERT_TRUE(decoder.Open(MusicPath(name).c_str())) << name;
        EXPECT_EQ(decoder.GetRate(), 22050u) << name;
        EXPECT_EQ(decoder.GetChannels(), 2u) << name;
        // GetLength counts frames, so dividing by the rate checked above gives seconds; the limits
        // of 20 and 60 s are 441,000 and 1,323,000 frames.
        const double seconds = decoder.GetLength() / 22050.0;
        EXPECT_GE(seconds, 20.0) << name;
        EXPECT_LE(seconds, 60.0) << name;
        std::string title;
        EXPECT_TRUE(decoder.GetTitle(title)) << name;
        if (std::string(name) == "results") {
            EXPECT_GT(decoder.GetLength(), kResultsLoopEnd);
        }
        decoder.Close();

        ASSERT_TRUE(sound.RegisterMusic(name, MusicPath(name), 0, 0)) << name;
        EXPECT_EQ(sound.musicEntries.at(name), number++) << name;
    }
    sound.Close();
}

// Runs the streaming worker's steps on the test's thread.
class HandDrivenStreamingVoice : public StreamingVoice {
public:
    using StreamingVoice::StreamingVoice;
    bool Begin() { return WorkerBegin(); }
    bool NotifyPending() const { return notifyEvent && notifyEvent->IsSet(); }
    // One wake of the worker. When WorkerOnNotify returns false the stream is over, so WorkerEnd
    // follows at once and the caller learns of it from the result.
    bool Service() {
        if (!WorkerOnNotify()) {
            WorkerEnd();
            return false;
        }
        return true;
    }

protected:
    // Reports success without starting a thread, so the test has to call Begin after Play and then
    // Service when a notification is pending.
    bool StartWorker() override { return true; }
};

TEST_F(ShippedSoundTest, ResultsTrackStreamsThroughItsLoopWithoutAGap) {
    OggDecoder reference;
    ASSERT_TRUE(reference.Open(MusicPath("results").c_str()));
    const std::vector<int16_t> whole = DecodeAll(reference);
    reference.Close();
    ASSERT_GT(whole.size() / 2, kResultsLoopEnd);

    SoundDevice device;
    ASSERT_TRUE(device.Open(nullptr, 11)); // 22,050 Hz, 16-bit, stereo: the track's own format
    HandDrivenStreamingVoice voice(&device);
    ASSERT_TRUE(voice.Open(std::make_unique<OggDecoder>(), MusicPath("results").c_str(), 0));
    ASSERT_TRUE(voice.SetLoopRange(kResultsLoopStart, kResultsLoopEnd));
    // Device and track share one format and the voice plays at volume 1.0, which is why the mixed
    // samples can be tested for equality with the decoded ones.
    ASSERT_EQ(voice.Play(true, 1.0f, false), 0);
    ASSERT_TRUE(voice.Begin());

    // The worker wakes only every 14 mixer blocks (3,584 frames, 163 ms), later than the
    // notification that woke it, as a busy machine would; the stream must still arrive whole.
    constexpr uint32_t kBlock = 256;
    constexpr int kBlocksPerWake = 14;
    // The extra 40,000 frames carry the run through one wrap and about 1.8 s into the second turn
    // of the loop.
    const uint32_t total = kResultsLoopEnd + 40000;
    std::vector<int16_t> block(kBlock * 2);
    uint32_t mismatches = 0;
    uint32_t firstMismatch = 0;
    int blocks = 0;
    for (uint32_t done = 0; done < total; done += kBlock) {
        device.GetAudioDevice()->GetMixer()->Mix(block.data(), kBlock);
        for (uint32_t i = 0; i < kBlock; ++i) {
            const uint32_t heard = done + i;
            // Maps a heard frame to its place in the track. Frame 1,086,300 is 12 past the loop
            // end, so it must match frame 569,786. One subtraction is enough because the run ends
            // well before a second wrap.
            const uint32_t source =
                heard < kResultsLoopEnd ? heard : kResultsLoopStart + (heard - kResultsLoopEnd);
            for (uint32_t c = 0; c < 2; ++c) {
                // The counter rises only when the samples differ, so firstMismatch keeps the
                // earliest bad frame. Counting avoids a message for each wrong sample.
                if (block[i * 2 + c] != whole[source * 2 + c] && mismatches++ == 0) {
                    firstMismatch = heard;
                }
            }
        }
        // A notification raised during the first block of a round waits through 13 more blocks, so
        // the voice must have enough audio queued to cover that delay.
        if (++blocks % kBlocksPerWake == 0 && voice.NotifyPending()) {
            ASSERT_TRUE(voice.Service()) << "the stream ended at frame " << done;
        }
    }
    EXPECT_EQ(mismatches, 0u) << "first at frame " << firstMismatch;
    voice.Close();
}

} // namespace
