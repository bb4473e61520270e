/*
 * Runs the tool's sound command on small files built in a scratch folder and checks its exit code,
 * output and error text. RunSoundTool puts the subcommand ahead of the caller's arguments, so a
 * test passes just the path. A successful run prints one report of format and peak; a refused or
 * shortened file leaves standard output empty and explains itself on the error stream.
 */
#include "Support/SoundTestFiles.h"
#include "Support/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using SoundToolRun = ToolRun;

SoundToolRun RunSoundTool(const SoundScratchDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"sound"};
    all.insert(all.end(), args.begin(), args.end());
    return RunQfdata(all, dir.File(""));
}

TEST(QfdataSoundTest, PrintsTheLayoutAndPeakOfAWav) {
    SoundScratchDir dir;
    WavLayout layout;
    layout.channels = 1;
    layout.rate = 11025;
    WriteBytes(dir.File("a.wav"), MakeWav(layout, Pcm16Bytes({0, 1000, -16384, 200, 7})));
    const SoundToolRun run = RunSoundTool(dir, {dir.File("a.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The peak ignores sign: -16384 outweighs 1000, and 16384 / 32768 gives 0.500000.
    EXPECT_EQ(run.out, "format wav\nchannels 1\nrate 11025\nbits 16\nframes 5\npeak 0.500000\n");
}

TEST(QfdataSoundTest, DecodesAnOggFile) {
    SoundScratchDir dir;
    OggLayout layout;
    layout.channels = 2;
    layout.rate = 22050;
    WriteBytes(dir.File("m.ogg"), MakeOgg(layout, 3000));
    const SoundToolRun run = RunSoundTool(dir, {dir.File("m.ogg")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The match stops at "peak 0." because Vorbis is lossy and the exact peak isn't fixed, while
    // the frame count must survive exactly.
    EXPECT_NE(run.out.find("format ogg\nchannels 2\nrate 22050\nbits 16\nframes 3000\npeak 0."),
              std::string::npos)
        << run.out;
}

TEST(QfdataSoundTest, RefusesWhatItCannotDecode) {
    SoundScratchDir dir;
    WavLayout floatLayout;
    floatLayout.formatTag = 3;
    WriteBytes(dir.File("f.wav"), MakeWav(floatLayout, std::vector<uint8_t>(16, 0)));
    for (const std::string& name : {std::string("f.wav"), std::string("missing.ogg")}) {
        const SoundToolRun run = RunSoundTool(dir, {dir.File(name)});
        EXPECT_EQ(run.exitCode, 1) << name;
        EXPECT_NE(run.err.find("cannot decode"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // No file at all is a usage error with code 2, kept apart from code 1 for a file that fails.
    EXPECT_EQ(RunSoundTool(dir, {}).exitCode, 2);
}

TEST(QfdataSoundTest, ReportsAWavCutShortOfItsDataChunk) {
    SoundScratchDir dir;
    WavLayout layout;
    layout.channels = 1;
    std::vector<uint8_t> bytes = MakeWav(layout, Pcm16Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    bytes.resize(bytes.size() - 6); // three of eight frames gone
    WriteBytes(dir.File("cut.wav"), bytes);
    const SoundToolRun run = RunSoundTool(dir, {dir.File("cut.wav")});
    EXPECT_EQ(run.exitCode, 1);
    // The header was built before the cut and still declares eight frames, so the tool can name
    // both counts.
    EXPECT_NE(run.err.find("truncated: 5 of 8 frames"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

} // namespace
