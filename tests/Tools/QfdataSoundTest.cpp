#include "Support/SoundTestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct SoundToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

SoundToolRun RunSoundTool(const SoundScratchDir& dir, const std::vector<std::string>& args) {
    const char* bin = std::getenv("QF_BIN_DIR");
    std::vector<std::string> all = {(std::filesystem::path(bin != nullptr ? bin : ".") / "qfdata").string(),
                                    "sound"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const std::string outPath = dir.File("tool.out");
    const std::string errPath = dir.File("tool.err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    SoundToolRun run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.err = "cannot start " + all[0];
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadText(outPath);
    run.err = ReadText(errPath);
    return run;
}

TEST(QfdataSoundTest, PrintsTheLayoutAndPeakOfAWav) {
    SoundScratchDir dir;
    WavLayout layout;
    layout.channels = 1;
    layout.rate = 11025;
    WriteBytes(dir.File("a.wav"), MakeWav(layout, Pcm16Bytes({0, 1000, -16384, 200, 7})));
    const SoundToolRun run = RunSoundTool(dir, {dir.File("a.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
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
    EXPECT_EQ(RunSoundTool(dir, {}).exitCode, 2);
}

} // namespace
