// The session's view of the application: run-start values from the settings, credits used, play
// time and the ending kind; the program's main object hands it to its session.
#include "App/GameMainFakes.h"
#include "App/SceneEnding.h"
#include "App/Settings.h"
#include "App/SettingsGameHost.h"

#include <gtest/gtest.h>

namespace {

// Mode 2 selects entry 2 of the option and best-stage tables, and the values set there differ from
// each other, so reading the wrong table fails. The ending scene may be null here, as only
// settings are read.
TEST(SettingsGameHostTest, TheRunStartsWithTheSettingsOfItsDifficulty) {
    Settings s;
    s.startKind = 2;
    s.gameMode = 2;
    s.level = 4;
    s.startHitPoints = 500000;
    s.secondSwitch = false;
    s.optionBits = 0xB;
    s.optionA[2] = 15001;
    s.optionB[2] = 7002;
    s.practiceStage = 5;
    s.replayPath = "replay/x.rpy";
    s.replaySection = 3;
    s.startFlag = 7;
    s.playSwitch = true;
    s.endingsSeen = 2;
    s.bestStage[2] = 6;
    const RunStartSettings run = SettingsGameHost(&s, nullptr).RunStart();
    EXPECT_EQ(run.startKind, 2);
    EXPECT_EQ(run.difficulty, 2);
    EXPECT_EQ(run.continueCount, 4);
    EXPECT_EQ(run.startHitPoints, 500000);
    EXPECT_EQ(run.runFlag, 0);
    EXPECT_EQ(run.runOptions, 0xB);
    EXPECT_EQ(run.scoreRateA, 15001);
    EXPECT_EQ(run.scoreRateB, 7002);
    EXPECT_EQ(run.practiceStage, 5);
    EXPECT_EQ(run.replayPath, "replay/x.rpy");
    EXPECT_EQ(run.replayStartSection, 3);
    EXPECT_TRUE(run.demoChoice);
    EXPECT_TRUE(run.noRecord);
    EXPECT_EQ(run.endingsSeen, 2u);
    EXPECT_EQ(run.bestStage, 6);
}

// Modes outside the tables are clamped before indexing: -3 reads entry 0 and 9 reads entry kModes
// - 1.
TEST(SettingsGameHostTest, ADifficultyOutOfRangeReadsTheNearestTables) {
    Settings s;
    for (const auto& [stored, used] : {std::pair{-3, 0}, {9, Settings::kModes - 1}}) {
        s.gameMode = stored;
        const RunStartSettings run = SettingsGameHost(&s, nullptr).RunStart();
        EXPECT_EQ(run.difficulty, used) << stored;
        EXPECT_EQ(run.scoreRateA, s.optionA[used]) << stored;
    }
}

TEST(SettingsGameHostTest, CreditsPlayTimeAndTheEndingReachTheirRecords) {
    Settings s;
    SceneEnding ending;
    SettingsGameHost host(&s, &ending);
    s.playCount = 5;
    host.CountCreditUsed();
    EXPECT_EQ(s.playCount, 6);
    const std::int64_t before = s.playTime;
    host.AddPlayTime(16);
    // A step of 5000 milliseconds is rejected whole, not shortened, so the total rises by the
    // first 16 only.
    host.AddPlayTime(5000);
    EXPECT_EQ(s.playTime, before + 16);
    // The kind arrives as a number and is kept as a flag: 1 sets it and 0 clears it.
    host.SetEndingKind(1);
    EXPECT_TRUE(ending.endingKind);
    host.SetEndingKind(0);
    EXPECT_FALSE(ending.endingKind);
}

// Both pointers are null. RunStart falls back to a default record, and the three calls after it
// have nothing to check except that they return.
TEST(SettingsGameHostTest, WithoutSettingsTheRunHasDefaults) {
    SettingsGameHost host(nullptr, nullptr);
    EXPECT_EQ(host.RunStart().startKind, RunStartSettings().startKind);
    host.CountCreditUsed();
    host.AddPlayTime(10);
    host.SetEndingKind(1);
}

// The settings are changed after the rig is built, so the expected 3 shows that the host reads the
// game's live settings, not a copy taken at construction. The credit and the ending kind must
// reach the same game's objects.
TEST(SettingsGameHostTest, TheMainObjectsSessionReadsItsSettings) {
    GameMainRig rig;
    ASSERT_NE(rig.game.Session().Host(), nullptr);
    rig.game.GetSettings().gameMode = 3;
    EXPECT_EQ(rig.game.Session().Host()->RunStart().difficulty, 3);
    const int before = rig.game.GetSettings().playCount;
    rig.game.Session().Host()->CountCreditUsed();
    EXPECT_EQ(rig.game.GetSettings().playCount, before + 1);
    rig.game.Session().Host()->SetEndingKind(1);
    EXPECT_TRUE(rig.game.GetSceneEnding().endingKind);
}

} // namespace
