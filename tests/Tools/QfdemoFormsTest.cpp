// qfdemo's forms as outside checks use them: a run from a stage along the route with a line for
// each stage it leaves, and a replay played back through the game's playback with the game's
// check of each section. The stage-3 stand-in ends the run on its first frame, which makes the
// short runs here; stage 4 has no script yet.
#include "Game/Replay.h"
#include "Game/ReplayError.h"
#include "Support/ShippedArchiveFolder.h"
#include "Support/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class QfdemoForms : public ::testing::Test {
protected:
    void SetUp() override {
        if (!folder_.Available() || !fs::exists(QfdemoPath()))
            GTEST_SKIP() << "qfdemo or the default archives not built";
        char pattern[] = "/tmp/qf-qfdemo-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        temp_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        if (!temp_.empty())
            fs::remove_all(temp_, ec);
    }

public:
    ToolRun Run(const std::vector<std::string>& args) { return RunProgram(QfdemoPath(), args, temp_); }
    std::string Temp(const std::string& name) const { return (fs::path(temp_) / name).string(); }

protected:
    ShippedArchiveFolder folder_;
    std::string temp_;
};

TEST_F(QfdemoForms, ArgumentsOutsideTheFormsAreRefusedBeforeAnythingRuns) {
    const std::vector<std::vector<std::string>> refused = {
        {"--stage", "1"},
        {"--stage", "4", "out.qfrep"},
        {"--stage", "1", "out.qfrep", "--start", "0"},
        {"--stage", "1", "out.qfrep", "--start", "9"},
        {"--stage", "1", "out.qfrep", "--start"},
        {"--stage", "1", "out.qfrep", "--untouchable", "--untouchable"},
        {"--stage", "1", "out.qfrep", "--fast"},
        {"--verify"},
        {"--verify", "in.qfrep", "--start", "2"},
        {"1", "29", "out.qfrep"},
    };
    for (const auto& args : refused) {
        const ToolRun run = Run(args);
        EXPECT_EQ(run.exitCode, 2) << args[0] << " " << args.size() << ": " << run.err;
    }
    EXPECT_FALSE(fs::exists("out.qfrep"));
}

TEST_F(QfdemoForms, TheStandInIsClearedAndItsRecordingVerifiesUntilItsScoreIsChanged) {
    const std::string standIn = Temp("standin.qfrep");
    const ToolRun record = Run({"--stage", "1", standIn, "--start", "3"});
    ASSERT_EQ(record.exitCode, 0) << record.out << record.err;
    EXPECT_EQ(record.out.find("stage 3: cleared at frame 1, score 0\n"), 0u) << record.out;
    EXPECT_EQ(record.out.find("stage 2"), std::string::npos) << record.out;

    const ToolRun verified = Run({"--verify", standIn});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_EQ(verified.out, "replay section 1: score 0 matches\n");

    // The same run with another recorded end score.
    const std::string bytes = ReadWholeFile(standIn);
    Replay replay;
    ASSERT_EQ(replay.Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), kReplayOk);
    ASSERT_EQ(replay.SectionCount(), 1);
    replay.sections[0]->endScore = 100;
    std::vector<std::uint8_t> changed;
    ASSERT_EQ(replay.Encode(changed), kReplayOk);
    const std::string changedPath = Temp("changed.qfrep");
    std::ofstream(changedPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(changed.data()), static_cast<std::streamsize>(changed.size()));
    const ToolRun differs = Run({"--verify", changedPath});
    EXPECT_EQ(differs.exitCode, 1);
    EXPECT_EQ(differs.out, "replay section 1: score 0 differs from the recorded 100\n");

    const ToolRun unreadable = Run({"--verify", Temp("no-such.qfrep")});
    EXPECT_EQ(unreadable.exitCode, 1);
    EXPECT_NE(unreadable.err.find("cannot be read"), std::string::npos) << unreadable.err;
}

TEST_F(QfdemoForms, AStageWithoutAScriptIsNotCleared) {
    const ToolRun run = Run({"--stage", "1", Temp("none.qfrep"), "--start", "4"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.find("stage 4: not cleared (no script) at frame 0\n"), 0u) << run.out;
}

// The whole of a built stage, which takes minutes of play, in a test entry of its own: the run
// from it along the route clears it and the next, the stand-in of stage 3 on its first frame, and
// the recording plays back with every section's score matching.
void ExpectClearedAndVerified(QfdemoForms& test, int difficulty, int firstStage) {
    const std::string path = test.Temp("stage" + std::to_string(firstStage) + ".qfrep");
    const ToolRun record = test.Run({"--stage", std::to_string(difficulty), path, "--start",
                                     std::to_string(firstStage), "--untouchable"});
    ASSERT_EQ(record.exitCode, 0) << record.out << record.err;
    std::vector<std::string> scores;
    long long previousFrame = 0;
    for (int stage = firstStage; stage <= 3; ++stage) {
        const std::string head = "stage " + std::to_string(stage) + ": cleared at frame ";
        const std::size_t at = record.out.find(head);
        ASSERT_NE(at, std::string::npos) << record.out;
        long long frame = 0;
        long long score = 0;
        ASSERT_EQ(std::sscanf(record.out.c_str() + at + head.size(), "%lld, score %lld", &frame, &score), 2);
        if (stage < 3) {
            EXPECT_GT(frame, previousFrame + 60 * 60) << "stage " << stage << " lasts minutes";
            EXPECT_GT(score, 0);
        } else {
            // The stand-in ends the run on its first frame.
            EXPECT_EQ(frame, previousFrame + 1);
        }
        previousFrame = frame;
        scores.push_back(std::to_string(score));
    }
    EXPECT_EQ(record.out.find("kind not built"), std::string::npos) << record.out;

    const ToolRun verified = test.Run({"--verify", path, "--untouchable"});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    std::string expected;
    for (std::size_t i = 0; i < scores.size(); ++i)
        expected += "replay section " + std::to_string(i + 1) + ": score " + scores[i] + " matches\n";
    EXPECT_EQ(verified.out, expected);
}

TEST_F(QfdemoForms, StageOneUntouchableIsClearedIntoStageTwoAndPlaysBackSectionBySection) {
    ExpectClearedAndVerified(*this, 0, 1);
}

TEST_F(QfdemoForms, StageTwoUntouchableOnTheHardestIsClearedAndPlaysBackSectionBySection) {
    ExpectClearedAndVerified(*this, 3, 2);
}

} // namespace
