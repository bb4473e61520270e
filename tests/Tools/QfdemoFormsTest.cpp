// qfdemo's forms as outside checks use them: a run from a stage along the route with a line for
// each stage it leaves, and a replay played back through the game's playback with the game's
// check of each section.
#include "Census.h"
#include "Game/Replay.h"
#include "Game/ReplayError.h"
#include "Support/ShippedArchiveFolder.h"
#include "Support/ToolRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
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
        {"--stage", "1", "out.qfrep", "--start", "2", "--start", "2"},
        {"--stage", "1", "out.qfrep", "--start", "3", "--through", "2"},
        {"--stage", "1", "out.qfrep", "--through", "9"},
        {"--verify", "in.qfrep", "--through", "2"},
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

TEST_F(QfdemoForms, ARecordingVerifiesUntilItsScoreIsChanged) {
    const std::string recorded = Temp("recorded.qfrep");
    const ToolRun record = Run({"1", "30", recorded});
    ASSERT_EQ(record.exitCode, 0) << record.out << record.err;
    Replay replay;
    const std::string bytes = ReadWholeFile(recorded);
    ASSERT_EQ(replay.Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), kReplayOk);
    ASSERT_EQ(replay.SectionCount(), 1);
    const std::string score = std::to_string(replay.sections[0]->endScore);

    const ToolRun verified = Run({"--verify", recorded});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_EQ(verified.out, "replay section 1: score " + score + " matches\n");

    // The same run with another recorded end score.
    replay.sections[0]->endScore += 100;
    std::vector<std::uint8_t> changed;
    ASSERT_EQ(replay.Encode(changed), kReplayOk);
    const std::string changedPath = Temp("changed.qfrep");
    std::ofstream(changedPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(changed.data()), static_cast<std::streamsize>(changed.size()));
    const ToolRun differs = Run({"--verify", changedPath});
    EXPECT_EQ(differs.exitCode, 1);
    EXPECT_EQ(differs.out, "replay section 1: score " + score + " differs from the recorded " +
                               std::to_string(replay.sections[0]->endScore) + "\n");

    const ToolRun unreadable = Run({"--verify", Temp("no-such.qfrep")});
    EXPECT_EQ(unreadable.exitCode, 1);
    EXPECT_NE(unreadable.err.find("cannot be read"), std::string::npos) << unreadable.err;
}

// The build records the title's demonstrations: the same code and data must give the same archive,
// so nothing in a recording may come from the wall clock or the machine.
TEST_F(QfdemoForms, ADemonstrationRecordedTwiceIsTheSameFile) {
    std::string recorded[2];
    for (int i = 0; i < 2; ++i) {
        const std::string path = Temp("demo" + std::to_string(i) + ".qfrep");
        const ToolRun run = Run({"1", "30", path});
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        recorded[i] = ReadWholeFile(path);
        ASSERT_FALSE(recorded[i].empty());
    }
    EXPECT_TRUE(recorded[0] == recorded[1]) << "the two recordings differ";
}

// The whole of a built stage, which takes minutes of play, in a test entry of its own: the run
// from it through it clears it, ends as the next stage begins, and the recording plays back with
// every section's score matching. A stage's run goes only as far as the stage, so that each
// stage added costs its own minutes and not those of every stage before it again.
void ExpectClearedAndVerified(QfdemoForms& test, int difficulty, int stage) {
    const std::string path = test.Temp("stage" + std::to_string(stage) + ".qfrep");
    const ToolRun record = test.Run({"--stage", std::to_string(difficulty), path, "--start",
                                     std::to_string(stage), "--through", std::to_string(stage),
                                     "--untouchable"});
    ASSERT_EQ(record.exitCode, 0) << record.out << record.err;
    const std::string head = "stage " + std::to_string(stage) + ": cleared at frame ";
    ASSERT_EQ(record.out.find(head), 0u) << record.out;
    long long frame = 0;
    long long score = 0;
    ASSERT_EQ(std::sscanf(record.out.c_str() + head.size(), "%lld, score %lld", &frame, &score), 2);
    EXPECT_GT(frame, 60 * 60) << "a stage lasts minutes";
    EXPECT_GT(score, 0);
    EXPECT_EQ(record.out.find("stage " + std::to_string(stage + 1) + ":"), std::string::npos)
        << "the run ends as the next stage begins: " << record.out;

    const ToolRun verified = test.Run({"--verify", path, "--untouchable"});
    EXPECT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_EQ(verified.out.find("replay section 1: score " + std::to_string(score) + " matches\n"), 0u)
        << verified.out;
    EXPECT_EQ(verified.out.find("differs"), std::string::npos) << verified.out;
}

// One run of the census, stage 1 on easy: it reports the stage and what the game really built
// and what the stage's visuals really handled, in lines the census reads back.
TEST_F(QfdemoForms, ACensusRunCountsWhatTheStageBuiltAndItsVisualsHandled) {
    const ToolRun run = Run({"--census-run", "0", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_EQ(run.out.find("stage 1: cleared at frame "), 0u) << run.out;
    CensusCounts counts;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line))
        ReadCensusRecordLine(line, counts);
    // The stage's script places these classes and sends these words; the replicators are the
    // first stage's class, the boss comes once.
    const std::vector<std::string> classes = {"EnemyFighterStraight", "EnemySwarmShooter", "EnemyScoutNeedle",
                                              "EnemyStageSetGunner", "EnemyReplicatorStage0",
                                              "EnemyTrailMissileTurning", "EnemySpriteShot"};
    for (const std::string& name : classes)
        EXPECT_GT(counts.classes[name], 0) << name;
    EXPECT_EQ(counts.classes["EnemyBossParticleTrail"], 1);
    EXPECT_EQ(counts.classes["EnemyReplicator"], 0) << "the later stages' replicator";
    for (const char* key : {"scenegrid", "scenegrid fogoff", "scenegrid detachgrid", "scenegrid continue",
                                   "s1back showmodel", "screengradient gradientsplit"})
        EXPECT_GT(counts.visuals[key], 0) << key;
    EXPECT_GT(counts.kinds["fighter"], 0);

    const CensusReport report = MakeCensusReport(counts);
    EXPECT_NE(std::find(report.lines.begin(), report.lines.end(), "EnemyBossParticleTrail: met 1"),
              report.lines.end());
    EXPECT_GT(report.neverMet, 0) << "one stage meets only part of the game";
}

// The whole census: every stage at every difficulty, and the harder ones again with the autopilot
// going in close, a few runs at once; nothing the game builds or handles may be never met. Under
// the sanitizers it takes the better part of an hour, more than a test entry may: it runs where the
// tests are built optimised, and the sanitizer runs hold the one-stage form above.
TEST_F(QfdemoForms, TheCensusOfEveryStageMeetsEverything) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the whole census runs only in an optimised build";
#endif
    const ToolRun run = Run({"--census", "--jobs", "4"});
    std::vector<std::string> never;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line))
        if (line.find(": never met") != std::string::npos)
            never.push_back(line);
    EXPECT_TRUE(never.empty()) << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // What only the runs going in close meet: the rival's last lives on hard and lunatic.
    for (const char* met : {"EnemyDasherAimed: met ", "EnemyDasherRing: met ", "EnemyBeamWheel: met ",
                            "VisualCommand scenecamera attachplayer: met ", "EnemySpriteShotArmoured: met "})
        EXPECT_NE(run.out.find(met), std::string::npos) << met << "\n" << run.out;
}

TEST_F(QfdemoForms, StageOneUntouchableIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 0, 1);
}

TEST_F(QfdemoForms, StageTwoUntouchableOnTheHardestIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 3, 2);
}

TEST_F(QfdemoForms, StageThreeUntouchableOnTheHardestIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 3, 3);
}

// Stage 4 in the form a new run plays, at each difficulty in an entry of its own: through the
// heavy launcher's volleys, the middle boss and every life of the Delegator to its hand-back of the
// clock and the stage's end.
TEST_F(QfdemoForms, StageFourUntouchableOnEasyIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 0, 4);
}

TEST_F(QfdemoForms, StageFourUntouchableOnNormalIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 1, 4);
}

TEST_F(QfdemoForms, StageFourUntouchableOnHardIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 2, 4);
}

TEST_F(QfdemoForms, StageFourUntouchableOnTheHardestIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 3, 4);
}

// Stage 5 likewise: over the deck, through the escort carriers and every wave of the formation
// to its hand-back of the clock and the stage's end.
TEST_F(QfdemoForms, StageFiveUntouchableOnEasyIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 0, 5);
}

TEST_F(QfdemoForms, StageFiveUntouchableOnNormalIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 1, 5);
}

TEST_F(QfdemoForms, StageFiveUntouchableOnHardIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 2, 5);
}

TEST_F(QfdemoForms, StageFiveUntouchableOnTheHardestIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 3, 5);
}

// Stage 6 likewise: the guards' waves, the replicator chain, every life of the twin-unit boss to
// its last hand-back of the clock, and the run's end in the ending it earned.
TEST_F(QfdemoForms, StageSixUntouchableOnEasyIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 0, 6);
}

TEST_F(QfdemoForms, StageSixUntouchableOnNormalIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 1, 6);
}

TEST_F(QfdemoForms, StageSixUntouchableOnHardIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 2, 6);
}

TEST_F(QfdemoForms, StageSixUntouchableOnTheHardestIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 3, 6);
}

// Stage 7 likewise: the veil's families in the dark, every form of the three-form boss to its last
// hand-back of the clock, and the stage's end as the eighth begins.
TEST_F(QfdemoForms, StageSevenUntouchableOnEasyIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 0, 7);
}

TEST_F(QfdemoForms, StageSevenUntouchableOnNormalIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 1, 7);
}

TEST_F(QfdemoForms, StageSevenUntouchableOnHardIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 2, 7);
}

TEST_F(QfdemoForms, StageSevenUntouchableOnTheHardestIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 3, 7);
}

// Stage 8 likewise: the rival's sky, the pod releaser and the rival ship to its hand-back of the
// clock, and the run's end.
TEST_F(QfdemoForms, StageEightUntouchableOnEasyIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 0, 8);
}

TEST_F(QfdemoForms, StageEightUntouchableOnNormalIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 1, 8);
}

TEST_F(QfdemoForms, StageEightUntouchableOnHardIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 2, 8);
}

TEST_F(QfdemoForms, StageEightUntouchableOnTheHardestIsClearedAndPlaysBack) {
    ExpectClearedAndVerified(*this, 3, 8);
}

} // namespace
