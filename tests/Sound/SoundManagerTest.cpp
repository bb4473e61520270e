/*
 * Checks SoundManager at three depths: bare managers that were never opened, the definition parser
 * feeding cues into one, and a fixture that opens a manager on a device mixed by hand. Playing a
 * cue just queues it; Update then counts delays and fades in frames and starts buffers, while Mix
 * pulls audio so that buffers move on and end. A test therefore drives both clocks itself, and the
 * order of its PlaySound, Update and Mix calls matters. Results are read straight from the
 * manager's members and the device buffers.
 */
#include "Sound/SoundManager.h"

#include "Platform/AudioBuffer.h"
#include "Platform/AudioDevice.h"
#include "Platform/AudioMixer.h"
#include "Sound/SoundBuffer.h"
#include "Sound/SoundCuePlayer.h"
#include "Sound/SoundDefinitionFile.h"
#include "Sound/SoundDevice.h"
#include "Sound/SoundEngine.h"
#include "Sound/SoundLoadRequest.h"
#include "Sound/SoundVoice.h"
#include "Support/SoundTestFiles.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// NaN must come out as 0, which needs care in the setters because a NaN fails ordinary range
// comparisons. A new manager per case keeps an earlier volume from hiding a missed write.
TEST(SoundManager, MasterVolumesAreClampedToPercent) {
    const struct {
        float in;
        float out;
    } cases[] = {
        {50.5f, 50.5f}, {-1.0f, 0.0f}, {100.5f, 100.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases) {
        SoundManager sound;
        sound.SetEffectsMaster(c.in);
        sound.SetMusicMaster(c.in);
        EXPECT_EQ(sound.effectsMaster, c.out) << c.in;
        EXPECT_EQ(sound.musicMaster, c.out) << c.in;
    }
}

// PlaySound answers -1 when there is nothing to play, and that -1 can go straight into StopSound,
// which then just returns false.
TEST(SoundManager, WithoutDefinitionsNothingPlays) {
    SoundManager sound;
    EXPECT_EQ(sound.PlaySound("decide", 100), -1);
    EXPECT_FALSE(sound.StopSound(-1));
    EXPECT_FALSE(sound.FadeMusic(100, 0));
    EXPECT_EQ(sound.GetMusicVolume(), 0);
    EXPECT_EQ(sound.musicPlayer, nullptr);
    EXPECT_FALSE(sound.LoadDefinitions(false));
    EXPECT_TRUE(sound.RegisterMusic("bgm", "bgm.ogg", 0, 0));
}

TEST(SoundManager, AClosedManagerRefusesTheMusicAndCueOperations) {
    SoundManager sound;
    // Written straight into the map so that PlayMusic knows the name and its refusal comes from
    // the manager being closed.
    sound.musicEntries["bgm"] = SoundManager::kFirstMusic;
    EXPECT_FALSE(sound.PlayMusic("bgm", 100));
    EXPECT_FALSE(sound.StopMusic());
    EXPECT_FALSE(sound.PauseMusic());
    EXPECT_FALSE(sound.ResumeMusic());
    EXPECT_FALSE(sound.SetMusicVolume(50));
    EXPECT_FALSE(sound.SetMusicLoopRange(0, 100));
    EXPECT_FALSE(sound.SetMusicEntryLoopRange("bgm", 0, 100));
    EXPECT_FALSE(sound.PauseSound(0));
    EXPECT_FALSE(sound.ResumeSound(0));
}

// Attenuation is in hundredths of a decibel and follows about 1000 * log2(level / 100): level 1
// gives log2(0.01) = -6.644, so -6644. One more halving to 0.5 would give about -7644 by that law,
// but the expected value is -10000, the same as for 0, so very low levels count as silence.
TEST(SoundManager, GainLawHalvingCostsTenDecibels) {
    const struct {
        float level;
        int attenuation;
    } cases[] = {{100.0f, 0}, {50.0f, -1001}, {25.0f, -2000}, {1.0f, -6644}, {0.5f, -10000}, {0.0f, -10000}};
    for (const auto& c : cases) {
        EXPECT_EQ(SoundManager::LevelToAttenuation(c.level), c.attenuation) << c.level;
    }
}

// The parsed fields of a voice in comparable form. The handle is left out because ParseText checks
// it separately.
struct VoiceSeen {
    std::int32_t bank;
    std::int32_t volume;
    std::int32_t delay;
    int loop;
    bool operator==(const VoiceSeen&) const = default;
};

// Parses `text` with a loader that numbers files in first-seen order and fails "missing.wav".
std::map<std::string, std::vector<VoiceSeen>> ParseText(const std::string& text,
                                                        std::map<std::string, int>* polyphonies = nullptr) {
    SoundManager sound;
    std::map<std::string, std::int32_t> banks;
    SoundDefinitionFile parser(
        [&](const std::string& file, std::uint16_t polyphony) -> std::int32_t {
            if (file == "missing.wav") {
                return -1;
            }
            // emplace leaves a known file alone, so a repeated name gets its first number back.
            // The size is taken before the insertion, which makes the first number 0. A failed
            // load has returned earlier and uses up no number.
            const auto [it, added] = banks.emplace(file, static_cast<std::int32_t>(banks.size()));
            if (added && polyphonies != nullptr) {
                (*polyphonies)[file] = polyphony;
            }
            return it->second;
        },
        [&](const std::string& name, std::vector<SoundCueVoice>& voices) {
            sound.RegisterCue(name, voices);
        });
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // The line keeps its '\n' because the parser tells a finished line from an unended one:
        // without it, a last item such as volume=50 is ignored.
        const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
        parser.Feed(text.substr(start, stop - start).c_str());
        start = stop;
    }
    // The last cue has no following header to close it, so the cues may be read only after Finish.
    parser.Finish();
    std::map<std::string, std::vector<VoiceSeen>> out;
    for (const auto& [name, voices] : sound.cues) {
        for (const SoundCueVoice& v : voices) {
            EXPECT_EQ(v.handle, SoundCueVoice::kNotStarted);
            out[name].push_back({v.bank, v.volume, v.delay, v.loop});
        }
    }
    return out;
}

// Fields that a line does not set keep volume 100, delay 0 and loop 0. Bank numbers show what was
// loaded, not just what was kept: in the case with a voice before the first cue, a.wav still takes
// number 0 although its voice is dropped, so b.wav is expected as bank 1.
TEST(SoundDefinitionFile, ParsesCuesAndVoices) {
    using Cues = std::map<std::string, std::vector<VoiceSeen>>;
    const struct {
        const char* name;
        std::string text;
        Cues expected;
    } cases[] = {
        {"voice line with every key",
         "[shot]\nfile=a.wav,volume=50,delay=3,loop=1,polyphony=2,\n",
         {{"shot", {{0, 50, 3, 1}}}}},
        {"last item without line end is ignored",
         "[shot]\nfile=a.wav,volume=50",
         {{"shot", {{0, 100, 0, 0}}}}},
        {"last item with line end is taken", "[shot]\nfile=a.wav,volume=50\n", {{"shot", {{0, 50, 0, 0}}}}},
        {"file alone on an unended last line adds no voice", "[shot]\nfile=a.wav", {}},
        {"values are clamped",
         "[shot]\nfile=a.wav,volume=150,delay=-5,loop=0\r\n",
         {{"shot", {{0, 100, 0, 0}}}}},
        {"blanks are not trimmed",
         "[shot]\nfile=a.wav, volume=50,volume =40\n",
         {{"shot", {{0, 100, 0, 0}}}}},
        {"voices before the first cue are dropped",
         "file=a.wav\n[shot]\nfile=b.wav\n",
         {{"shot", {{1, 100, 0, 0}}}}},
        {"comments, blank lines and unclosed names are skipped",
         "# c\n\n\r\n[shot\n[boom]x\nfile=a.wav\n",
         {{"boom", {{0, 100, 0, 0}}}}},
        {"a failed load drops only that voice",
         "[shot]\nfile=missing.wav\nfile=a.wav,delay=30\n",
         {{"shot", {{0, 100, 30, 0}}}}},
        {"a cue defined twice keeps the first",
         "[shot]\nfile=a.wav\n[shot]\nfile=b.wav\nfile=c.wav\n",
         {{"shot", {{0, 100, 0, 0}}}}},
        {"items without = are ignored", "[shot]\nnoise,file=a.wav,\n", {{"shot", {{0, 100, 0, 0}}}}},
        {"a cue without voices is not registered",
         "[empty]\n[shot]\nfile=a.wav\n",
         {{"shot", {{0, 100, 0, 0}}}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseText(c.text), c.expected) << c.name;
    }
}

// Polyphony stands after the file on its line, yet reaches the loader together with the name, so a
// file is loaded only once the later item has been read. The 0 for b.wav arrives unchanged.
TEST(SoundDefinitionFile, FirstPolyphonyOfAFileStays) {
    std::map<std::string, int> polyphonies;
    ParseText("[one]\nfile=a.wav,polyphony=4\n[two]\nfile=a.wav,polyphony=2\nfile=b.wav,polyphony=0\n",
              &polyphonies);
    EXPECT_EQ(polyphonies, (std::map<std::string, int>{{"a.wav", 4}, {"b.wav", 0}}));
}

// Opens a manager whose audio moves when a test calls Mix, so cursor positions and buffer ends are
// the same on each run.
class SoundManagerTest : public ::testing::Test {
protected:
    // Manual mixing is switched on before Open and off after Close, so the device spends its whole
    // life in one mode. If Open fails, GoogleTest skips the test body but still runs TearDown.
    void SetUp() override {
        plat::AudioDevice::SetManualMixing(true);
        ASSERT_TRUE(sound.Open(nullptr));
    }
    void TearDown() override {
        sound.Close();
        plat::AudioDevice::SetManualMixing(false);
    }

    // Loads `frames` stereo 16-bit frames as the next bank and registers a cue of it.
    std::int32_t Bank(std::uint16_t polyphony, std::size_t frames = 64) {
        const std::string path = dir.File(std::string("b").append(std::to_string(sound.nextBank)).append(".wav"));
        WriteBytes(path, MakeWav(WavLayout{}, Pcm16Bytes(std::vector<int16_t>(frames * 2, 100))));
        SoundLoadRequest request;
        // The request borrows the characters of path, so path has to outlive LoadVoice.
        request.fileName = path.c_str();
        request.number = static_cast<std::uint16_t>(sound.nextBank);
        request.decoderType = SoundLoadRequest::kDecoderWave;
        request.group = 1;
        request.polyphony = polyphony;
        // EXPECT rather than ASSERT, since GoogleTest's fatal checks work only in functions that
        // return void.
        EXPECT_TRUE(sound.Engine()->LoadVoice(request));
        return sound.nextBank++;
    }

    void Cue(const std::string& name, std::vector<SoundCueVoice> voices) { sound.RegisterCue(name, voices); }

    static SoundCueVoice Voice(std::int32_t bank, std::int32_t delay = 0, std::int32_t volume = 100) {
        SoundCueVoice voice;
        voice.bank = bank;
        voice.delay = delay;
        voice.volume = volume;
        return voice;
    }

    SoundBuffer* Buffer(std::int32_t bank, std::int32_t index = 0) {
        return sound.Engine()->GetVoice(static_cast<std::uint16_t>(bank))->GetBuffer(index);
    }

    std::int32_t Attenuation(std::int32_t bank, std::int32_t index = 0) {
        // Starts at 1, which is no attenuation the tests expect, so a GetVolume that writes
        // nothing is noticed.
        std::int32_t millibels = 1;
        Buffer(bank, index)->GetDeviceBuffer()->GetVolume(&millibels);
        return millibels;
    }

    void Mix(std::uint32_t frames) {
        std::vector<int16_t> out(frames * 2);
        sound.Engine()->GetDevice()->GetAudioDevice()->GetMixer()->Mix(out.data(), frames);
    }

    SoundDiskFiles files;
    SoundScratchDir dir;
    // Declared last and so destroyed first: the manager is gone before the scratch directory that
    // holds its files.
    SoundManager sound;
};

TEST_F(SoundManagerTest, VoicesStartOnTheFirstUpdateAtTheLawsAttenuation) {
    const std::int32_t bank = Bank(1);
    Cue("shot", {Voice(bank, 0, 100)});
    sound.SetEffectsMaster(50.0f);
    const int handle = sound.PlaySound("shot", 100);
    ASSERT_EQ(handle, 0);
    // PlaySound has only queued the cue; the buffer starts in Update. Its level is 100% of the
    // cue, 100% of the voice and 50% of the master, so 50, which the gain law turns into -1001.
    EXPECT_FALSE(Buffer(bank)->IsPlaying());
    sound.Update();
    EXPECT_TRUE(Buffer(bank)->IsPlaying());
    EXPECT_EQ(Attenuation(bank), -1001);
    // For buffer 0, a started voice's handle is its bank times 1000.
    EXPECT_EQ(sound.playingCues.at(handle)->voices[0].handle, bank * 1000);
}

TEST_F(SoundManagerTest, StopOnTheSameFrameNeverStartsAVoice) {
    const std::int32_t bank = Bank(1);
    Cue("shot", {Voice(bank)});
    const int handle = sound.PlaySound("shot", 100);
    EXPECT_TRUE(sound.StopSound(handle));
    // The first stop already ended the cue, so the handle means nothing now and Update finds no
    // voice to start.
    EXPECT_FALSE(sound.StopSound(handle));
    sound.Update();
    EXPECT_FALSE(Buffer(bank)->IsPlaying());
    EXPECT_TRUE(sound.startedVoices.empty());
}

// Delays count updates. The first Update starts the early voice, and the late one starts 30
// updates later, at the end of the loop. Until then the cue must stay, although its early buffer
// has run out and nothing is sounding. It goes on the first Update after the late buffer has
// played out too.
TEST_F(SoundManagerTest, CueFinishesAfterItsLastDelayAndBuffers) {
    const std::int32_t early = Bank(1, 16);
    const std::int32_t late = Bank(1, 16);
    Cue("pair", {Voice(early, 0), Voice(late, 30)});
    const int handle = sound.PlaySound("pair", 100);
    sound.Update();
    Mix(64); // the first voice plays out
    for (int frame = 1; frame <= 30; ++frame) {
        sound.Update();
        ASSERT_EQ(sound.playingCues.count(handle), 1u) << frame;
    }
    EXPECT_TRUE(Buffer(late)->IsPlaying());
    sound.Update();
    EXPECT_EQ(sound.playingCues.count(handle), 1u);
    Mix(64);
    sound.Update();
    EXPECT_EQ(sound.playingCues.count(handle), 0u);
    EXPECT_TRUE(sound.startedVoices.empty());
}

// Both voices loop, so the cue cannot end by itself, and both must follow the fade. The Update
// made while paused must leave fadeFrames at 10. Nine updates after resuming, the level is still
// above silence; the tenth brings fadeFrames to 0 and both buffers to -10000.
TEST_F(SoundManagerTest, FadeReachesTargetAfterExactlyItsFramesAndWaitsWhilePaused) {
    const std::int32_t a = Bank(1);
    const std::int32_t b = Bank(1);
    SoundCueVoice looping = Voice(a);
    looping.loop = 1;
    SoundCueVoice other = Voice(b);
    other.loop = 1;
    Cue("hum", {looping, other});
    const int handle = sound.PlaySound("hum", 100);
    sound.Update();
    Mix(8); // a buffer resumes only from a position past its start
    ASSERT_TRUE(sound.FadeSound(handle, 10, 0.0f));
    sound.PauseSound(handle);
    sound.Update();
    EXPECT_EQ(sound.playingCues.at(handle)->fadeFrames, 10);
    sound.ResumeSound(handle);
    for (int i = 0; i < 9; ++i) {
        sound.Update();
    }
    EXPECT_GT(Attenuation(a), -10000);
    sound.Update();
    EXPECT_EQ(sound.playingCues.at(handle)->fadeFrames, 0);
    EXPECT_EQ(Attenuation(a), -10000);
    EXPECT_EQ(Attenuation(b), -10000);
}

// The fade toward 0 has run one of its 10 frames when the volume is set to 25. If it were still
// active, the next Update would pull the volume below 25; instead it must stay there, which the
// gain law gives as -2000.
TEST_F(SoundManagerTest, SetVolumeCancelsAFade) {
    const std::int32_t a = Bank(1);
    Cue("hum", {Voice(a)});
    const int handle = sound.PlaySound("hum", 100);
    sound.Update();
    sound.FadeSound(handle, 10, 0.0f);
    sound.Update();
    EXPECT_TRUE(sound.SetSoundVolume(handle, 25.0f));
    sound.Update();
    EXPECT_EQ(sound.playingCues.at(handle)->volume, 25.0f);
    EXPECT_EQ(Attenuation(a), -2000);
    EXPECT_FALSE(sound.SetSoundVolume(12345, 10.0f));
}

// The first cue holds handle 0. After kLastHandle the counter wraps to 0, finds it in use and
// gives out 1. No Update is needed, because a cue counts as playing from PlaySound on.
TEST_F(SoundManagerTest, WrappedHandlesSkipThoseStillPlaying) {
    const std::int32_t a = Bank(4);
    SoundCueVoice voice = Voice(a);
    voice.loop = 1;
    Cue("hum", {voice});
    EXPECT_EQ(sound.PlaySound("hum", 100), 0);
    sound.nextHandle = SoundManager::kLastHandle;
    EXPECT_EQ(sound.PlaySound("hum", 100), SoundManager::kLastHandle);
    EXPECT_EQ(sound.PlaySound("hum", 100), 1);
    EXPECT_EQ(sound.playingCues.size(), 3u);
}

// The bank has a single buffer, so the second cue takes over the one the first is using, under the
// same handle a * 1000. The first voice must give that handle up; with nothing left to play, its
// cue then goes on the next Update.
TEST_F(SoundManagerTest, StolenBufferMarksTheOldVoiceNotStarted) {
    const std::int32_t a = Bank(1);
    SoundCueVoice voice = Voice(a);
    voice.loop = 1;
    Cue("hum", {voice});
    const int first = sound.PlaySound("hum", 100);
    sound.Update();
    const int second = sound.PlaySound("hum", 100);
    sound.Update();
    EXPECT_EQ(sound.playingCues.at(first)->voices[0].handle, SoundCueVoice::kNotStarted);
    EXPECT_EQ(sound.playingCues.at(second)->voices[0].handle, a * 1000);
    // Stopping the first cue must leave the second one's buffer playing.
    EXPECT_TRUE(sound.StopSound(first));
    EXPECT_TRUE(Buffer(a)->IsPlaying());
    sound.Update();
    EXPECT_EQ(sound.playingCues.count(first), 0u);
}

// Mode 2 silences music but lets effects play, mode 1 silences effects, and mode 0 lets music
// play.
TEST_F(SoundManagerTest, MuteModes) {
    const std::int32_t a = Bank(1);
    Cue("shot", {Voice(a)});
    sound.musicEntries["bgm"] = SoundManager::kFirstMusic;
    std::vector<int> heard;
    static std::vector<int>* heardSink = nullptr;
    heardSink = &heard;
    sound.musicHeard = [](int track) { heardSink->push_back(track); };

    sound.muteMode = 2;
    sound.PlayMusic("bgm", 80);
    EXPECT_EQ(sound.musicPlayer, nullptr);
    EXPECT_EQ(heard, std::vector<int>{0});
    SoundCueVoice music = Voice(SoundManager::kFirstMusic);
    // A made-up handle, so that the check below proves StartVoice reset it.
    music.handle = 7;
    sound.StartVoice(music, 100.0f);
    EXPECT_EQ(music.handle, SoundCueVoice::kNotStarted);
    const int handle = sound.PlaySound("shot", 100);
    sound.Update();
    EXPECT_EQ(sound.playingCues.at(handle)->voices[0].handle, a * 1000);

    // Ends the mode 2 cue first, or its buffer would still be playing when the muted cue is
    // checked.
    sound.StopSound(SoundManager::kAllCues);
    sound.muteMode = 1;
    const int muted = sound.PlaySound("shot", 100);
    sound.Update();
    EXPECT_FALSE(Buffer(a)->IsPlaying());
    sound.Update(); // finished on the first frame after its delays
    EXPECT_EQ(sound.playingCues.count(muted), 0u);
    EXPECT_FALSE(Buffer(a)->IsPlaying());

    sound.muteMode = 0;
    sound.PlayMusic("bgm", 80);
    ASSERT_NE(sound.musicPlayer, nullptr);
    // The requested 80 is stored in the voice, while the player itself starts at 100, and that is
    // the value GetMusicVolume reports.
    EXPECT_EQ(sound.GetMusicVolume(), 100);
    EXPECT_EQ(sound.musicPlayer->voices[0].volume, 80);
    sound.PlayMusic("bgm", 60); // replaces a player that never started
    EXPECT_EQ(sound.musicPlayer->voices[0].volume, 60);
    sound.SetMusicVolume(150);
    EXPECT_EQ(sound.GetMusicVolume(), 100);
    EXPECT_TRUE(sound.FadeMusic(5, 0));
    sound.musicEnabled = false;
    EXPECT_FALSE(sound.FadeMusic(5, 0));
    // Even a request that cannot be met removes the current player.
    sound.PlayMusic("unknown", 50);
    EXPECT_EQ(sound.musicPlayer, nullptr);
}

TEST_F(SoundManagerTest, ApplySettingsCopiesSwitchesAndMasters) {
    Cue("shot", {Voice(Bank(1))});
    sound.ApplySettings(false, false, 40, 130);
    EXPECT_FALSE(sound.effectsEnabled);
    EXPECT_FALSE(sound.musicEnabled);
    EXPECT_EQ(sound.effectsMaster, 40.0f);
    EXPECT_EQ(sound.musicMaster, 100.0f);
    EXPECT_EQ(sound.PlaySound("shot", 100), -1);
}

TEST_F(SoundManagerTest, MusicAndCueOperationsReportWhetherTheyActed) {
    Cue("shot", {Voice(Bank(1))});
    sound.musicEntries["bgm"] = SoundManager::kFirstMusic;
    sound.musicEntries["unloaded"] = -1;
    // Braced initialisers are evaluated left to right, so pausing comes before resuming. This test
    // never calls Update, so these operations act on a player that has not started yet.
    const auto musicOperations = [&] {
        return std::vector<bool>{sound.PauseMusic(), sound.ResumeMusic(), sound.SetMusicVolume(50),
                                 sound.SetMusicLoopRange(0, 100), sound.FadeMusic(10, 0)};
    };
    const std::vector<bool> none(5, false);
    const std::vector<bool> all(5, true);

    EXPECT_EQ(musicOperations(), none) << "no music yet";
    EXPECT_FALSE(sound.StopMusic());
    EXPECT_FALSE(sound.PlayMusic("unknown", 80));
    EXPECT_FALSE(sound.PlayMusic("unloaded", 80));
    ASSERT_TRUE(sound.PlayMusic("bgm", 80));
    EXPECT_EQ(musicOperations(), all);
    // Switching music off makes the calls refuse but keeps the player, which is why StopMusic
    // succeeds once music is on again.
    sound.musicEnabled = false;
    EXPECT_EQ(musicOperations(), none) << "music switched off";
    EXPECT_FALSE(sound.StopMusic());
    sound.musicEnabled = true;
    EXPECT_TRUE(sound.StopMusic());
    EXPECT_FALSE(sound.StopMusic());

    // No player is made while music is muted or off, though the track counts as heard.
    sound.muteMode = 2;
    EXPECT_FALSE(sound.PlayMusic("bgm", 80));
    sound.muteMode = 0;
    sound.musicEnabled = false;
    EXPECT_FALSE(sound.PlayMusic("bgm", 80));
    EXPECT_EQ(sound.musicPlayer, nullptr);
    sound.musicEnabled = true;

    // Works on the named entry and needs no player: musicPlayer is null here. The entry must have
    // a bank, so the -1 of "unloaded" is refused.
    EXPECT_TRUE(sound.SetMusicEntryLoopRange("bgm", 0, 100));
    EXPECT_FALSE(sound.SetMusicEntryLoopRange("unloaded", 0, 100));
    EXPECT_FALSE(sound.SetMusicEntryLoopRange("unknown", 0, 100));

    const int handle = sound.PlaySound("shot", 100);
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(sound.PauseSound(handle));
    EXPECT_TRUE(sound.ResumeSound(handle));
    EXPECT_FALSE(sound.PauseSound(handle + 1));
    EXPECT_FALSE(sound.ResumeSound(handle + 1));
    EXPECT_TRUE(sound.PauseSound(SoundManager::kAllCues));
    EXPECT_TRUE(sound.ResumeSound(SoundManager::kAllCues));
}

TEST_F(SoundManagerTest, CloseDeletesTheMusicPlayerOnlyWhileMusicIsOn) {
    // A music voice that really plays, so that closing has a started buffer to leave behind.
    const std::string path = dir.File("music.wav");
    WriteBytes(path, MakeWav(WavLayout{}, Pcm16Bytes(std::vector<int16_t>(4096, 100))));
    SoundLoadRequest request;
    request.fileName = path.c_str();
    request.number = SoundManager::kFirstMusic;
    request.decoderType = SoundLoadRequest::kDecoderWave;
    request.group = 2;
    request.polyphony = 1;
    ASSERT_TRUE(sound.Engine()->LoadVoice(request));
    sound.musicEntries["bgm"] = SoundManager::kFirstMusic;

    for (const bool musicOn : {true, false}) {
        sound.musicEnabled = true;
        ASSERT_TRUE(sound.PlayMusic("bgm", 80)) << musicOn;
        sound.Update();
        ASSERT_TRUE(Buffer(SoundManager::kFirstMusic)->IsPlaying()) << musicOn;
        // Set only after the buffer plays, since PlayMusic refuses while music is off.
        sound.musicEnabled = musicOn;
        sound.Close();
        EXPECT_FALSE(sound.isOpen);
        EXPECT_EQ(sound.musicPlayer != nullptr, !musicOn) << musicOn;
        // A player left behind is inert: the engine it played on is gone.
        sound.Update();
        EXPECT_FALSE(sound.PauseMusic());
        EXPECT_EQ(sound.GetMusicPosition(), 0u);
        // Opening again starts from nothing.
        ASSERT_TRUE(sound.Open(nullptr));
        EXPECT_EQ(sound.musicPlayer, nullptr);
        EXPECT_TRUE(sound.startedVoices.empty());
        // Reopening brings an engine without this bank, so the file is loaded again for the next
        // round, while the entry for bgm survives closing and needs no second registration.
        ASSERT_TRUE(sound.Engine()->LoadVoice(request));
    }

    // The destructor frees a player that Close kept, without reaching the closed engine.
    SoundManager other;
    ASSERT_TRUE(other.Open(nullptr));
    other.musicEntries["bgm"] = SoundManager::kFirstMusic;
    ASSERT_TRUE(other.PlayMusic("bgm", 80));
    other.musicEnabled = false;
    other.Close();
    EXPECT_NE(other.musicPlayer, nullptr);
}

} // namespace
