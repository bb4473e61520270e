/*
 * Drives GameMain through a rig of fakes and checks what a tick does around its timing: how many
 * scene updates it runs, which visual and sound updates follow them, and when the scene changes.
 * Other tests cover window activation, the records written on entering the results, and the run
 * time added between ticks. A test puts its conditions into the session, settings, input or clock
 * first, then calls TickOnTime, Frame, SwitchScene, LoadStep or OnActivate, and reads the counters
 * the fakes kept. The order matters, because settings such as startKind are in place before
 * SwitchScene enters a scene.
 */
#include "App/GameMainFakes.h"
#include "App/Settings.h"
#include "Game/Character/Player.h"
#include "Support/PlatformTestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A marker that matches none of the speeds expected below (0, 1, 2 and 8). If it is still in
// replaySpeed after the tick, the tick did not write that field.
constexpr int kNoSpeedShown = -99;

struct SpeedCase {
    const char* label;
    GameMode mode;
    bool paused;
    bool fast;      // button 4
    bool slow;      // button 5
    bool skip;      // button 8
    bool suspended; // the stage script holds the player's weapon
    int ticks;      // the last tick is counted; its frame counter is this number
    int updates;    // scene updates in the last tick
    // The expected replaySpeed after the last tick. Half speed reads 0 on both its odd and its
    // even tick, whether or not an update ran.
    int speedShown;
};

class ReplaySpeedTable : public ::testing::TestWithParam<SpeedCase> {};

// Runs the lead-in ticks, takes the counters as a baseline, and then measures one more tick by the
// differences. Buttons are held from the start, so the lead-in ticks run at the same speed as the
// measured one.
TEST_P(ReplaySpeedTable, ButtonsChooseTheUpdatesOfATick) {
    const SpeedCase& c = GetParam();
    GameMainRig rig;
    GameSession& session = rig.game.Session();
    session.mode = c.mode;
    session.paused = c.paused ? 1 : 0;
    // The suspension flag lives on the player, so the session needs one before the flag can be
    // set.
    session.player = new Player;
    session.player->weaponSuspended = c.suspended ? 1 : 0;
    rig.input.Hold(4, c.fast);
    rig.input.Hold(5, c.slow);
    rig.input.Hold(8, c.skip);
    rig.visuals.status->replaySpeed = kNoSpeedShown;

    // Runs ticks - 1 lead-in ticks. Only the even half-speed case has one: its first tick is
    // number 1 and the measured one is number 2, which runs no update.
    for (int tick = 1; tick < c.ticks; ++tick) {
        rig.TickOnTime();
    }
    const int before = rig.title->updates;
    const std::size_t visualsBefore = rig.visuals.updates.size();
    // At each sound update: the scene updates and visual updates of the tick so far.
    std::vector<std::pair<int, std::size_t>> steps;
    // Hooked in after the lead-in ticks, so that steps holds entries of the measured tick alone.
    rig.sound.onUpdate = [&] {
        steps.emplace_back(rig.title->updates - before, rig.visuals.updates.size() - visualsBefore);
    };
    rig.TickOnTime();

    EXPECT_EQ(rig.game.FrameCounter(), c.ticks);
    EXPECT_EQ(rig.title->updates - before, c.updates);
    // Every scene update is followed by its own visual and sound update, at any speed.
    ASSERT_EQ(steps.size(), static_cast<std::size_t>(c.updates));
    // At eightfold speed the pairs must read (1, 1), (2, 2) up to (8, 8). Eight scene updates
    // followed by a single visual update would fail here, although the scene count would be right.
    for (int n = 0; n < c.updates; ++n) {
        EXPECT_EQ(steps[n].first, n + 1) << "update " << n + 1;
        EXPECT_EQ(steps[n].second, static_cast<std::size_t>(n + 1)) << "update " << n + 1;
    }
    EXPECT_EQ(rig.visuals.status->replaySpeed, c.speedShown);
}

// In playback, 4 and 5 together give eight updates, 4 alone gives two, and 5 alone gives one on
// the odd tick and none on the even one. Button 8 triples the updates only in Play or
// StagePractice while the weapon is suspended; Demo stays at one whatever is held. Outside
// unpaused playback the shown speed is left untouched.
INSTANTIATE_TEST_SUITE_P(
    GameMain, ReplaySpeedTable,
    ::testing::Values(
        SpeedCase{"playback_4_and_5_eightfold", GameMode::ReplayPlayback, false, true, true, false, false, 1,
                  8, 8},
        SpeedCase{"playback_4_double", GameMode::ReplayPlayback, false, true, false, false, false, 1, 2, 2},
        SpeedCase{"playback_5_odd_tick", GameMode::ReplayPlayback, false, false, true, false, false, 1, 1, 0},
        SpeedCase{"playback_5_even_tick", GameMode::ReplayPlayback, false, false, true, false, false, 2, 0,
                  0},
        SpeedCase{"playback_none", GameMode::ReplayPlayback, false, false, false, false, false, 1, 1, 1},
        SpeedCase{"playback_paused_ignores_buttons", GameMode::ReplayPlayback, true, true, true, false, false,
                  1, 1, kNoSpeedShown},
        SpeedCase{"playback_skip_button_is_no_speed", GameMode::ReplayPlayback, false, false, false, true,
                  true, 1, 1, 1},
        SpeedCase{"play_suspended_skip_threefold", GameMode::Play, false, false, false, true, true, 1, 3,
                  kNoSpeedShown},
        SpeedCase{"practice_suspended_skip_threefold", GameMode::StagePractice, false, false, false, true,
                  true, 1, 3, kNoSpeedShown},
        SpeedCase{"play_skip_without_suspension", GameMode::Play, false, false, false, true, false, 1, 1,
                  kNoSpeedShown},
        SpeedCase{"demo_suspended_skip_single", GameMode::Demo, false, true, true, true, true, 1, 1,
                  kNoSpeedShown}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(GameMainScenes, SceneResultEndsTheRemainingUpdatesOfTheTick) {
    GameMainRig rig;
    rig.game.Session().mode = GameMode::ReplayPlayback;
    rig.input.Hold(4);
    rig.input.Hold(5);
    // The third of the eight updates due answers with a scene number, so five updates must be
    // dropped.
    rig.title->answerOnUpdate = 3;
    rig.title->answer = GameMain::kSceneReplay;

    EXPECT_TRUE(rig.TickOnTime());

    EXPECT_EQ(rig.title->updates, 3) << "8 updates were due";
    // The update that gave the answer still gets its sound update, so both counts stop at 3.
    EXPECT_EQ(rig.sound.updates, 3);
    EXPECT_EQ(rig.game.CurrentScene(), GameMain::kSceneReplay);
    EXPECT_EQ(rig.visuals.draws.size(), 1u) << "the switch comes after the drawing";
}

TEST(GameMainScenes, CapturePendingStopsUpdatesAndForcesTheDraw) {
    GameMainRig rig;
    rig.game.Session().mode = GameMode::ReplayPlayback;
    rig.input.Hold(4);
    rig.input.Hold(5);
    rig.visuals.capture->capturePending = 1;
    // The tick is due at 16,666, so it is 23,334 late, more than the 16,666 of one period. Frame
    // is called directly to keep this lateness.
    rig.clock.now = 40000; // late: this tick would skip drawing

    rig.game.Frame();

    EXPECT_EQ(rig.title->updates, 1);
    ASSERT_EQ(rig.visuals.draws.size(), 1u);
    EXPECT_TRUE(rig.visuals.draws[0].draw);
    // The forced drawing also keeps the tick from being counted as late.
    EXPECT_EQ(rig.game.LateCount(), 0);
}

TEST(GameMainScenes, QuitSceneEndsTheLoopAndKeepsTheScene) {
    GameMainRig rig;
    // Moves away from the title first, so that a quit that changed the current scene would be
    // noticed.
    rig.game.SwitchScene(GameMain::kSceneOptions);
    EXPECT_FALSE(rig.game.SwitchScene(GameMain::kSceneQuit));
    EXPECT_EQ(rig.game.CurrentScene(), GameMain::kSceneOptions);

    // The same quit, now coming out of a scene update: the false result has to travel through the
    // tick to the caller. The title object answers here although the options scene is current.
    rig.title->answerOnUpdate = 1;
    rig.title->answer = GameMain::kSceneQuit;
    EXPECT_FALSE(rig.TickOnTime());
    EXPECT_EQ(rig.game.CurrentScene(), GameMain::kSceneOptions);
}

TEST(GameMainScenes, TitleMusicReturnsOnlyFromGameResultsAndOptions) {
    const struct {
        int from;
        bool music;
    } cases[] = {{GameMain::kSceneModeSelect, false}, {GameMain::kSceneGame, true},
                 {GameMain::kSceneEnding, false},     {GameMain::kSceneRanking, true},
                 {GameMain::kSceneReplay, false},     {GameMain::kSceneOptions, true}};
    for (const auto& c : cases) {
        GameMainRig rig;
        // A run that starts (a new game), so that the game scene is where the title is entered from.
        rig.game.GetSettings().startKind = 1;
        rig.game.SwitchScene(c.from);
        // Set after the first switch, so a 0 found later can only come from entering the title.
        rig.sound.muteMode = 1;

        EXPECT_TRUE(rig.game.SwitchScene(GameMain::kSceneTitle));

        EXPECT_EQ(rig.game.CurrentScene(), GameMain::kSceneTitle);
        EXPECT_EQ(rig.title->enters, 1);
        EXPECT_EQ(rig.visuals.targetPass, 0);
        EXPECT_EQ(rig.visuals.fadeFrames, 100);
        // The list holds all music started since the rig was built, so this also shows that
        // entering the first scene started none.
        EXPECT_EQ(rig.sound.music.size(), c.music ? 1u : 0u) << "from scene " << c.from;
        EXPECT_EQ(rig.sound.muteMode, c.music ? 0 : 1) << "from scene " << c.from;
        if (c.music) {
            EXPECT_EQ(rig.sound.music[0].first, Txt(txt::MusicTitle));
            EXPECT_EQ(rig.sound.music[0].second, 100);
        }
    }
}

TEST(GameMainScenes, LoadingEndsInTheTitleWithItsMusic) {
    GameMainRig rig;
    // Shows pass 1 at once, with a fade of 0 frames, so that finding pass 0 afterwards proves that
    // loading switched it.
    rig.visuals.FadeToPass(1, 0);
    rig.sound.muteMode = 2;

    // The fake clock stands still while the steps run, so the time budget is never used up and one
    // call finishes the load.
    EXPECT_TRUE(rig.game.LoadStep());

    EXPECT_EQ(rig.game.CurrentScene(), GameMain::kSceneTitle);
    EXPECT_EQ(rig.title->enters, 1);
    EXPECT_EQ(rig.visuals.shownPass, 0);
    EXPECT_FALSE(rig.visuals.fading);
    EXPECT_EQ(rig.sound.muteMode, 0);
    // Nothing played before, so the loading music starts first and the title music follows.
    ASSERT_EQ(rig.sound.music.size(), 2u);
    EXPECT_EQ(rig.sound.music[0].first, Txt(txt::MusicLoading));
    EXPECT_EQ(rig.sound.music[1].first, Txt(txt::MusicTitle));
}

// The true result keeps the main loop going even though no scene was entered.
TEST(GameMainScenes, UnknownSceneNumberIsStoredWithoutAction) {
    GameMainRig rig;
    EXPECT_TRUE(rig.game.SwitchScene(42));
    EXPECT_EQ(rig.game.CurrentScene(), 42);
    EXPECT_EQ(rig.title->enters, 0);
}

TEST(GameMainScenes, VisualsWaitForTheFirstFrameOfARun) {
    GameMainRig rig;
    rig.game.GetSettings().startKind = 1;
    rig.game.SwitchScene(GameMain::kSceneGame);
    GameSession& session = rig.game.Session();
    // The session's frames stay where the test puts them.
    session.running = 0;
    // Puts the session at frame 0 of the stage the run started in, the state in which the visuals
    // are held back.
    session.stage = session.startStage = 2;
    session.stageFrames = 0;
    rig.TickOnTime();
    EXPECT_TRUE(rig.visuals.updates.empty());

    session.stageFrames = 1;
    rig.TickOnTime();
    ASSERT_EQ(rig.visuals.updates.size(), 1u);
    EXPECT_EQ(rig.visuals.updates[0], std::make_pair(true, 0));

    // A script that jumped the clock back to 0 leaves the picture and the pause menu moving.
    session.scriptTime = 0;
    // Frame 30 with a script time of 0 must still update the visuals, which shows that the wait
    // follows stageFrames and not the script clock.
    session.stageFrames = 30;
    rig.TickOnTime();
    EXPECT_EQ(rig.visuals.updates.size(), 2u);
}

// A run that plays a replay file starts once the file has loaded on a thread of its own: the
// frames go on meanwhile (the visuals wait), and a file that does not load leads back to the title.
TEST(GameMainScenes, AReplayFileLoadsWhileTheFramesGoOn) {
    PlatformTestFolder folder;
    Replay replay;
    replay.header->outcome = 0;
    // The new section has to be selected before CurrentSection can be used to fill it in.
    replay.SelectSection(replay.AddSection());
    replay.CurrentSection()->x = 40.0f;
    replay.CurrentSection()->y = 240.0f;
    for (int i = 0; i < 600; ++i)
        replay.RecordInput(0);
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(replay.Encode(bytes), 0);
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the loop below opens it. Binary mode keeps the encoded bytes from being
    // changed as line ends.
    std::ofstream("run.qfrep", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    for (const char* path : {"run.qfrep", "missing.qfrep"}) {
        SCOPED_TRACE(path);
        GameMainRig rig;
        rig.game.GetSettings().startKind = 4;
        rig.game.GetSettings().replayPath = path;
        // The switch succeeds for the missing file too, since the failure only becomes known once
        // the load has ended.
        ASSERT_TRUE(rig.game.SwitchScene(GameMain::kSceneGame));
        EXPECT_EQ(rig.game.CurrentScene(), GameMain::kSceneGame);
        int ticks = 0;
        // The limit turns a load that never ends into a failed assertion below instead of a hang.
        while (rig.game.StartPending() && ticks < 10000) {
            ASSERT_TRUE(rig.TickOnTime());
            ++ticks;
            // Reads as an implication: as long as the start is pending, no visual update may have
            // happened. The tick that ends the wait may already run one.
            EXPECT_TRUE(rig.visuals.updates.empty() || !rig.game.StartPending());
            // Ticks on the fake clock take almost no real time, so this pause gives the loading
            // thread time to work.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(rig.game.StartPending());
        const bool loads = std::string(path) == "run.qfrep";
        EXPECT_EQ(rig.game.CurrentScene(), loads ? GameMain::kSceneGame : GameMain::kSceneTitle);
        EXPECT_EQ(rig.game.Session().running, loads ? 1 : 0);
        if (loads) {
            EXPECT_EQ(rig.game.Session().mode, GameMode::ReplayFromFile);
            EXPECT_EQ(rig.game.Session().fileReplay.name, "run.qfrep");
        }
    }
}

TEST(GameMainActivation, InactiveWindowDrawsWithoutUpdating) {
    GameMainRig rig;
    // Set to true so that the check below shows the deactivation clearing it.
    rig.visuals.passTexturesValid = true;

    EXPECT_TRUE(rig.game.OnActivate(false));
    EXPECT_FALSE(rig.game.IsActive());
    EXPECT_FALSE(rig.visuals.passTexturesValid);
    EXPECT_EQ(rig.sound.musicPauses, 1);
    EXPECT_EQ(rig.sound.pausedHandles, std::vector<int>{SoundManager::kAllCues});
    EXPECT_EQ(rig.game.Session().pauseRequested, 0) << "only the game scene is asked to pause";

    rig.TickOnTime();
    EXPECT_EQ(rig.title->updates, 0);
    EXPECT_EQ(rig.sound.updates, 0);
    ASSERT_EQ(rig.visuals.draws.size(), 1u);
    EXPECT_TRUE(rig.visuals.draws[0].draw);
    EXPECT_FALSE(rig.visuals.draws[0].active);
}

TEST(GameMainActivation, GameKeepsUpdatingUntilItHasPaused) {
    GameMainRig rig;
    rig.game.GetSettings().startKind = 1;
    rig.game.SwitchScene(GameMain::kSceneGame);
    GameSession& session = rig.game.Session();
    session.scriptTime = 100;

    rig.game.OnActivate(false);
    EXPECT_EQ(session.pauseRequested, 1);

    rig.TickOnTime();
    // Updates go on after the request, because the session needs them to react to it and open its
    // menu.
    EXPECT_EQ(rig.title->updates, 1);
    // The session clears the request when it opens its pause menu.
    session.pauseRequested = 0;
    session.paused = 1;
    rig.TickOnTime();
    EXPECT_EQ(rig.title->updates, 1);
}

// The paused flag outweighs the mode: Play resumes when unpaused and stays silent when paused.
// Music and cues come back together or not at all.
TEST(GameMainActivation, ResumesSoundOnlyForARunningGame) {
    const struct {
        GameMode mode;
        bool paused;
        bool resumes;
    } cases[] = {{GameMode::Play, false, true},
                 {GameMode::LeaveToResults, false, true},
                 {GameMode::ContinueCountdown, false, false},
                 {GameMode::HitPause, false, false},
                 {GameMode::Play, true, false}};
    for (const auto& c : cases) {
        GameMainRig rig;
        rig.game.Session().mode = c.mode;
        rig.game.Session().paused = c.paused ? 1 : 0;
        rig.game.OnActivate(false);
        rig.game.OnActivate(true);
        EXPECT_TRUE(rig.game.IsActive());
        EXPECT_EQ(rig.sound.musicResumes, c.resumes ? 1 : 0) << "mode " << static_cast<int>(c.mode);
        EXPECT_EQ(rig.sound.resumedHandles.size(), c.resumes ? 1u : 0u);
    }
}

TEST(GameMainActivation, RunWhileInactiveIgnoresActivation) {
    GameMainRig rig;
    rig.game.GetSettings().runWhileInactive = true;
    // Enters the game scene, where losing the window would otherwise request a pause, so the 0
    // checked at the end means something.
    rig.game.SwitchScene(GameMain::kSceneGame);
    EXPECT_TRUE(rig.game.OnActivate(false));
    EXPECT_TRUE(rig.game.IsActive());
    EXPECT_EQ(rig.sound.musicPauses, 0);
    EXPECT_EQ(rig.game.Session().pauseRequested, 0);
}

struct RecordCase {
    const char* label;
    int firstEnding;
    int secondEnding;
    int stage;
    int difficulty;
    int bestStage;
    // A bit set: 1 for the first ending, 2 for the second. When both counters are set, only the
    // bit of the second is recorded.
    std::uint32_t endingsSeen;
    int playPoints;
};

class RecordTable : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordTable, EnteringResultsRecordsANewGame) {
    const RecordCase& c = GetParam();
    GameMainRig rig;
    Settings& settings = rig.game.GetSettings();
    settings.startKind = 1;
    settings.playSwitch = false;
    // Also the index of the bestStage entry checked below.
    settings.gameMode = 2;
    // Starts at 1 rather than 0, so the expected totals show that points are added and not
    // assigned.
    settings.playPoints = 1;
    GameSession& session = rig.game.Session();
    session.stage = c.stage;
    session.difficulty = c.difficulty;
    // A 0 leaves the counter unset altogether, while -4 is stored, which lets the table tell a
    // negative counter from a missing one.
    if (c.firstEnding) {
        session.counters.Set(Txt(txt::CounterFirstEnding), c.firstEnding);
    }
    if (c.secondEnding) {
        session.counters.Set(Txt(txt::CounterSecondEnding), c.secondEnding);
    }

    EXPECT_TRUE(rig.game.SwitchScene(GameMain::kSceneRanking));

    EXPECT_EQ(settings.bestStage[2], c.bestStage);
    EXPECT_EQ(settings.endingsSeen, c.endingsSeen);
    EXPECT_EQ(settings.playPoints, c.playPoints);
}

// The best stage is the stage reached, plus 1 for the first ending or 3 for the second: 5 gives 6
// or 8. Points gained are stage times difficulty, with difficulty 0 counting as 1: stage 5 at
// difficulty 0 adds 5, stage 3 at difficulty 2 adds 6.
INSTANTIATE_TEST_SUITE_P(GameMain, RecordTable,
                         ::testing::Values(RecordCase{"second_ending", 1, 1, 5, 0, 8, 2u, 1 + 5},
                                           RecordCase{"first_ending", 1, 0, 5, 1, 6, 1u, 1 + 5},
                                           RecordCase{"no_ending", 0, 0, 3, 2, 3, 0u, 1 + 3 * 2},
                                           RecordCase{"negative_counter_is_no_ending", -4, 0, 4, 3, 4, 0u,
                                                      1 + 4 * 3}),
                         [](const auto& info) { return std::string(info.param.label); });

// The first four cases fail on the start kind alone. The last has the right kind, 1, and is held
// back by playSwitch.
TEST(GameMainRecords, OnlyAFinishedNewGameIsRecorded) {
    const struct {
        int startKind;
        bool playSwitch;
    } cases[] = {{0, false}, {2, false}, {3, false}, {4, false}, {1, true}};
    for (const auto& c : cases) {
        GameMainRig rig;
        Settings& settings = rig.game.GetSettings();
        settings.startKind = c.startKind;
        settings.playSwitch = c.playSwitch;
        settings.gameMode = 0;
        settings.playPoints = 1;
        rig.game.Session().stage = 4;
        // With stage 4 and the second ending a recorded game would store 4 + 3 = 7, so an unwanted
        // record could not go unnoticed.
        rig.game.Session().counters.Set(Txt(txt::CounterSecondEnding), 1);

        rig.game.SwitchScene(GameMain::kSceneRanking);

        EXPECT_EQ(settings.bestStage[0], 0) << "start kind " << c.startKind;
        EXPECT_EQ(settings.endingsSeen, 0u);
        EXPECT_EQ(settings.playPoints, 1);
    }
}

TEST(GameMainPlayTime, ElapsedLocalTimeAddsToTheRunTime) {
    // The times are minute, second and millisecond. In the second case 11:00.100 minus 10:59.900
    // is 200 ms across a minute change. In the third, 100 - 3,599,900 is negative, and in the last
    // the gap is 1,001 ms, just over the limit.
    const struct {
        FrameClock::LocalTime from;
        FrameClock::LocalTime to;
        std::int64_t added;
    } cases[] = {{{10, 5, 100}, {10, 5, 600}, 500},
                 {{10, 59, 900}, {11, 0, 100}, 200},
                 {{59, 59, 900}, {0, 0, 100}, 0}, // a new hour reads as negative and is ignored
                 {{10, 5, 0}, {10, 6, 1}, 0}};    // more than a second is ignored
    for (const auto& c : cases) {
        GameMainRig rig;
        rig.clock.local = c.from;
        // This tick only sets the reference time. The run time is read after it, so whatever it
        // added itself does not count.
        rig.TickOnTime();
        const std::int64_t before = rig.game.GetSettings().runTime;
        rig.clock.local = c.to;
        rig.TickOnTime();
        EXPECT_EQ(rig.game.GetSettings().runTime - before, c.added);
        // Run time grows without play time here, as the rig never enters the game scene.
        EXPECT_EQ(rig.game.GetSettings().playTime, 0);
    }
}

} // namespace
