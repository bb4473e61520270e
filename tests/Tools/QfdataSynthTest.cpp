/*
 * Feeds recipe text to the synth command and decodes the resulting files with the game's own
 * decoders, so the checks cover what a player would hear as well as the exit code and printed
 * summary. Synth writes the recipe and runs the tool, Decode gathers a whole file into a Decoded,
 * and RisingCrossings and Rms turn its samples into a pitch and a loudness. The remaining tests
 * compare raw output bytes between runs, or check that a bad recipe is refused before any output
 * appears.
 */
#include "Sound/OggDecoder.h"
#include "Sound/WaveDecoder.h"
#include "Support/SoundTestFiles.h"
#include "Support/ToolRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The stream is a temporary, so the recipe is flushed and closed at the end of its statement,
// before the tool reads it. Each call overwrites r.recipe; a different outDir keeps the results of
// two runs in one scratch folder apart.
ToolRun Synth(const SoundScratchDir& dir, const std::string& recipe, const std::string& outDir = "out") {
    std::ofstream(dir.File("r.recipe"), std::ios::binary) << recipe;
    return RunQfdata({"synth", dir.File("r.recipe"), dir.File(outDir)}, dir.File(""));
}

// The length counts frames while samples holds interleaved values, so a stereo file of 30000
// frames has 60000 samples. A file that fails to open leaves the zeros and empty members in place.
struct Decoded {
    uint32_t channels = 0;
    uint32_t rate = 0;
    uint32_t bits = 0;
    uint32_t length = 0;
    std::string title;
    std::vector<int16_t> samples;
};

Decoded Decode(SoundDecoder& decoder, const std::string& path) {
    SoundDiskFiles files;
    Decoded out;
    if (!decoder.Open(path.c_str())) {
        // This function returns a value, so a fatal ASSERT can't be used here; the failure is
        // recorded and the caller carries on with an empty result.
        ADD_FAILURE() << "cannot decode " << path;
        return out;
    }
    out.channels = decoder.GetChannels();
    out.rate = decoder.GetRate();
    out.bits = decoder.GetBits();
    out.length = decoder.GetLength();
    decoder.GetTitle(out.title);
    std::vector<int16_t> block(4096);
    for (;;) {
        // Read takes and returns bytes, not samples: the 4096-sample block is offered as 8192
        // bytes, and the returned count is halved before appending.
        const int32_t got = decoder.Read(block.data(), static_cast<uint32_t>(block.size() * 2));
        // Zero is the normal end of the sound. A negative result also ends the loop, but is
        // recorded as a test failure.
        if (got <= 0) {
            EXPECT_EQ(got, 0);
            break;
        }
        out.samples.insert(out.samples.end(), block.begin(), block.begin() + got / 2);
    }
    decoder.Close();
    return out;
}

Decoded DecodeWav(const std::string& path) {
    WaveDecoder decoder;
    return Decode(decoder, path);
}

Decoded DecodeOgg(const std::string& path) {
    OggDecoder decoder;
    return Decode(decoder, path);
}

// Sign changes from negative to non-negative in samples [begin, end) of a mono signal.
int RisingCrossings(const std::vector<int16_t>& samples, size_t begin, size_t end) {
    int count = 0;
    // Starting one past begin keeps the look at the previous sample inside the range. The pair -1,
    // 0 counts as a crossing, while 0, 5 doesn't.
    for (size_t i = begin + 1; i < end && i < samples.size(); ++i) {
        count += samples[i - 1] < 0 && samples[i] >= 0 ? 1 : 0;
    }
    return count;
}

// Root mean square level of the samples in [begin, end), or 0 for an empty range. Unlike
// RisingCrossings it doesn't clamp end, so the range must lie within the vector. The sum is a
// double because a few squared 16-bit samples would overflow a 32-bit integer.
double Rms(const std::vector<int16_t>& samples, size_t begin, size_t end) {
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) : 0.0;
}

TEST(QfdataSynthTest, WritesAWavCueAndAnOggTrackThatTheGameDecodes) {
    SoundScratchDir dir;
    const ToolRun run = Synth(dir, "# two outputs\n"
                                   "sound beep wav\n"
                                   "rate 11025\n"
                                   "envelope 0.01 0.05 0.5 0.1\n"
                                   "tone 0 0.2 square A5 E5 0.5\n"
                                   "\n"
                                   "sound tune ogg\n"
                                   "title Test tune\n"
                                   "frames 30000\n"
                                   "tempo 120\n"
                                   "instrument lead saw 0.4 0.5 0.01 0.1 0.6 0.05\n"
                                   "pattern melody lead 0.5 C4 E4 G4+C5 - . B3\n"
                                   "play melody 0 4\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // 0.2 s of gate and 0.1 s of release at 11,025 Hz.
    EXPECT_EQ(run.out, "beep.wav 3308\ntune.ogg 30000\n");

    const Decoded beep = DecodeWav(dir.File("out/beep.wav"));
    EXPECT_EQ(beep.channels, 1u);
    EXPECT_EQ(beep.rate, 11025u);
    EXPECT_EQ(beep.bits, 16u);
    // 0.3 s at 11,025 Hz is 3307.5 frames, and the half frame is rounded up.
    EXPECT_EQ(beep.length, 3308u);
    EXPECT_EQ(beep.samples.size(), 3308u);
    // 2205 frames are the 0.2 s gate, so the fading release doesn't pull the level down.
    EXPECT_GT(Rms(beep.samples, 0, 2205), 1000.0);

    const Decoded tune = DecodeOgg(dir.File("out/tune.ogg"));
    EXPECT_EQ(tune.channels, 2u);
    // The tune's recipe has no rate statement, so this is the default rate.
    EXPECT_EQ(tune.rate, 22050u);
    // The frames statement cuts the track. Six steps of half a beat at tempo 120 last 1.5 s, and
    // four repeats would run for 6 s, or 132300 frames.
    EXPECT_EQ(tune.length, 30000u);
    EXPECT_EQ(tune.samples.size(), 60000u);
    EXPECT_EQ(tune.title, "Test tune");
    EXPECT_GT(Rms(tune.samples, 0, 60000), 500.0);
}

// Each tone lasts exactly one second, 16000 frames at rate 16000, so the number of rising
// crossings is the frequency itself. The envelope has no attack or release to lengthen it, and
// giving the same pitch twice keeps the tone from gliding.
TEST(QfdataSynthTest, PitchesSoundAtTheirFrequency) {
    const struct {
        const char* pitch;
        double hertz;
    } cases[] = {{"A4", 440.0}, {"C#5", 554.37}, {"Bb3", 233.08}, {"C4", 261.63}, {"1000", 1000.0}};
    for (const auto& c : cases) {
        SoundScratchDir dir;
        const std::string p = c.pitch;
        const ToolRun run =
            Synth(dir, "sound s wav\nrate 16000\nenvelope 0 0 1 0\ntone 0 1 sine " + p + " " + p + " 0.5\n");
        ASSERT_EQ(run.exitCode, 0) << c.pitch << run.err;
        const Decoded s = DecodeWav(dir.File("out/s.wav"));
        ASSERT_EQ(s.samples.size(), 16000u) << c.pitch;
        // The margin of 1.5 allows for fractional frequencies and for a crossing lost at either
        // end: C4 at 261.63 Hz can only give a whole count.
        EXPECT_NEAR(RisingCrossings(s.samples, 0, s.samples.size()), c.hertz, 1.5) << c.pitch;
    }
}

TEST(QfdataSynthTest, PatternsFollowTheBeatGridWithRestsAndHeldSteps) {
    // 8,000 Hz at 120 beats a minute: 4,000 frames a beat.
    const struct {
        // The offset is in frames: 2000 moves the whole pattern by one half beat, so its first
        // entry falls silent and the last rest is pushed partly off the end.
        const char* offset;
        // Each step lasts one beat, or two entries of the expected list. A dot is a rest and a
        // dash holds the note before it, so "A4 -" sounds for four entries; a dash with nothing
        // before it stays silent.
        const char* steps;
        std::vector<bool> soundingQuarters; // by 2,000-frame half beats
    } cases[] = {
        {"0", "A4 . A4 - .", {true, true, false, false, true, true, true, true, false, false}},
        {"2000", "A4 . A4 - .", {false, true, true, false, false, true, true, true, true, false}},
        {"0", "- A4 A4+E5 .", {false, false, true, true, true, true, false, false, false, false}},
    };
    for (const auto& c : cases) {
        SoundScratchDir dir;
        const ToolRun run =
            Synth(dir, std::string("sound s wav\nrate 8000\nframes 20000\ntempo 120\noffset ") + c.offset +
                           "\ninstrument i sine 0.5 0 0 0 1 0\n"
                           "pattern p i 1 " +
                           c.steps + "\nplay p 0\n");
        ASSERT_EQ(run.exitCode, 0) << c.steps << run.err;
        const Decoded s = DecodeWav(dir.File("out/s.wav"));
        // Fatal because Rms reads without a bounds check; the last stretch ends at 9 * 2000 + 1900
        // = 19900.
        ASSERT_EQ(s.samples.size(), 20000u);
        for (size_t q = 0; q < c.soundingQuarters.size(); ++q) {
            // Skip the edges of each stretch, where a note starts or stops.
            const double level = Rms(s.samples, q * 2000 + 100, q * 2000 + 1900);
            EXPECT_EQ(level > 1000.0, c.soundingQuarters[q]) << c.offset << " " << c.steps << " at " << q;
        }
    }
}

// Noise is the risk here: the first sound sets a seed, while the second plays a noise instrument
// with no seed statement of its own, and both must repeat exactly. Comparing whole files also
// covers the Ogg container, where a varying stream number would show up.
TEST(QfdataSynthTest, SameRecipeGivesTheSameBytes) {
    SoundScratchDir dir;
    const std::string recipe = "sound n wav\nseed 42\ntone 0 0.3 noise 4000 500 0.6 -0.5\n"
                               "sound m ogg\nquality 0.2\nlength 1.5\ntempo 150\n"
                               "instrument d noise 0.5 0.3 0.001 0.05 0 0.02\n"
                               "instrument b saw 0.4 -0.3 0.005 0.1 0.6 0.05\n"
                               "pattern hats d 0.5 9000 9000 . 9000\npattern bass b 1 C2 G2 - C3\n"
                               "play hats 0 2\nplay bass 0\n";
    ASSERT_EQ(Synth(dir, recipe, "first").exitCode, 0);
    ASSERT_EQ(Synth(dir, recipe, "second").exitCode, 0);
    for (const char* name : {"n.wav", "m.ogg"}) {
        const std::string first = ReadWholeFile(dir.File(std::string("first/") + name));
        // Two empty results would compare equal, so emptiness is ruled out first.
        EXPECT_FALSE(first.empty()) << name;
        EXPECT_EQ(first, ReadWholeFile(dir.File(std::string("second/") + name))) << name;
    }
}

TEST(QfdataSynthTest, BadRecipesFailWithTheLineAndWriteNothing) {
    const struct {
        const char* recipe;
        // A fragment to find in the error text. Lines are counted from 1; the last two cases carry
        // no line number because their fault is something absent from the recipe as a whole.
        const char* message;
    } cases[] = {
        {"rate 22050\n", "line 1: 'rate' before the first sound"},
        {"sound a wav\ntone 0 1 sine A4 A4 0.5\nbuzz 1\n", "line 3: unknown statement 'buzz'"},
        {"sound a wav\ntone 0 1 wobble A4 A4 0.5\n", "line 2: unknown wave 'wobble'"},
        {"sound a wav\nrate 8000\ntone 0 1 sine 5000 A4 0.5\n", "line 3: a pitch must be"},
        {"sound a wav\ntone 0 1 sine H4 A4 0.5\n", "line 2: a pitch must be"},
        {"sound a wav\ntone 0 1 sine A4 A4 -1\n", "line 2: the volume must be a number from 0 to 4"},
        {"sound a wav\ntone 0 1 sine A4 A4 0.5\nrate 8000\n", "line 3: 'rate' must come before"},
        {"sound a wav\ntone 400 1 sine A4 A4 0.5\n", "line 2: the start must be a number from 0 to 300"},
        {"sound a wav\nframes 99999999999\n", "line 2: the frame count must be a whole number"},
        {"sound a ogg\ninstrument i sine 1 0 0 0 1 0\npattern p i 1 A4\nplay p 0\n",
         "line 4: play needs a tempo or beatframes statement first"},
        {"sound a ogg\ntempo 100\nplay nothing 0\n", "line 3: unknown pattern 'nothing'"},
        {"sound a ogg\ntempo 100\ninstrument i sine 1 0 0 0 1 0\npattern p i 1 A4\nplay p 0 20000\n",
         "line 5: the repeat count must be a whole number from 1 to 10000"},
        {"sound a wav\ntone 0 1 sine A4 A4 0.5\nsound a ogg\n", "line 3: sound 'a' is defined twice"},
        {"sound ../escape wav\n", "line 1: a sound name is letters, digits"},
        {"sound a mp3\n", "line 1: the output kind is wav or ogg"},
        {"sound a wav\nenvelope 0 0 1\n", "line 2: expected: envelope"},
        {"sound a wav\n", "sound 'a' has no notes"},
        {"# nothing\n\n", "the recipe defines no sound"},
    };
    for (const auto& c : cases) {
        // A fresh folder per case, so that an output folder left by one recipe can't fail the
        // check for the next.
        SoundScratchDir dir;
        const ToolRun run = Synth(dir, c.recipe);
        EXPECT_EQ(run.exitCode, 1) << c.recipe;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.recipe << "\n" << run.err;
        EXPECT_EQ(run.out, "") << c.recipe;
        // Even the output folder must not exist. In the case where 'a' is defined twice the first
        // sound is valid by itself, so the whole recipe has to be checked before anything is
        // written.
        EXPECT_FALSE(std::filesystem::exists(dir.File("out"))) << c.recipe;
    }
}

// Missing arguments give code 2 with the usage line, while a well-formed command whose recipe
// can't be read gives code 1, the same as a bad recipe.
TEST(QfdataSynthTest, UsageAndMissingRecipeAreRefused) {
    SoundScratchDir dir;
    const ToolRun noArguments = RunQfdata({"synth"}, dir.File(""));
    EXPECT_EQ(noArguments.exitCode, 2);
    EXPECT_NE(noArguments.err.find("usage: qfdata synth RECIPE OUTDIR"), std::string::npos);
    const ToolRun missing = RunQfdata({"synth", dir.File("none.recipe"), dir.File("out")}, dir.File(""));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
}

} // namespace
