// The session's modes: the end-of-frame checks in order, hits and the hit pause, the continue
// prompt and game over, the pause menu, the stage and game end, the route flags.
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/RandomGenerator.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/Player.h"
#include "Game/GameHost.h"
#include "Game/GameSession.h"
#include "Input/InputManager.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualFader.h"
#include "Visual/VisualInvert.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualPauseMenu.h"
#include "Visual/VisualStatus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Stands in for the status visual and keeps every value it is given, in order, so a test can
// compare the whole countdown rather than only its last number.
class CountdownStatus : public VisualStatus {
public:
    void SetCountdown(std::int32_t value) override {
        // The base class still handles the value, so the visual behaves as usual while it is being
        // recorded.
        VisualStatus::SetCountdown(value);
        shown.push_back(value);
    }
    std::vector<std::int32_t> shown;
};

// Answers the session's questions from `run` and notes what the session reports back. Play time is
// dropped because no test here looks at it.
class FakeHost : public GameHost {
public:
    // Reads `run` anew at each call, so a test may edit the settings between two calls into the
    // session, as the route cases do.
    RunStartSettings RunStart() const override { return run; }
    void CountCreditUsed() override { ++creditsUsed; }
    void AddPlayTime(std::int32_t) override {}
    void SetEndingKind(std::int32_t kind) override { endingKind = kind; }

    RunStartSettings run;
    int creditsUsed = 0;
    // -1 means that no ending was reported, which the cases that only leave the game rely on.
    int endingKind = -1;
};

// A session of the test's own with a fresh player, reached through gGameSession; the generators
// and the visuals it registers are put back afterwards.
class ModesRig {
    // These three copies are declared before `session`, and members are initialised in declaration
    // order. They therefore hold the outside state from before the rig's own session is built and
    // before the constructor redirects gGameSession.
    GameSession* previous_ = gGameSession;
    RandomGenerator game_ = gGameRandom;
    RandomGenerator looks_ = gEffectRandom;

public:
    // gGameSession is redirected before the player is made, so anything that looks the session up
    // from then on finds this one and not the previous one.
    ModesRig() {
        gGameSession = &session;
        player = new Player();
        session.player = player;
    }
    // The body runs before the members are destroyed, so the visuals leave the manager and the
    // globals are back in place before `session` itself goes.
    ~ModesRig() {
        for (const std::string& name : visuals_) {
            gVisualManager.Remove(name);
        }
        gGameRandom = game_;
        gEffectRandom = looks_;
        gGameSession = previous_;
    }
    // A copy would remove the same visuals and restore the same globals a second time, so copying
    // is ruled out.
    ModesRig(const ModesRig&) = delete;
    ModesRig& operator=(const ModesRig&) = delete;

    // Creates a visual, registers it under `name` and returns a plain pointer to it, or null when
    // the manager refuses it. Ownership goes to the manager, and the destructor takes the visual
    // out again by name.
    template <class T> T* AddVisual(const std::string& name) {
        auto visual = std::make_unique<T>();
        // Taken before the move below, which leaves `visual` empty.
        T* raw = visual.get();
        visual->name = name;
        if (!gVisualManager.Add(std::move(visual))) {
            return nullptr;
        }
        // Noted only after a successful Add, so the destructor never removes a visual that the rig
        // did not register itself.
        visuals_.push_back(name);
        return raw;
    }

    GameSession session;
    Player* player = nullptr;

private:
    std::vector<std::string> visuals_;
};

// Clears all three views of each button: down now, went down this frame, and frames held. Leaving
// one set would let a press leak into the next step of a test.
void ReleaseButtons() {
    InputPort& port = gInputManager.ports[0];
    for (int b = 0; b < InputPort::kButtons; ++b) {
        port.current[b] = 0;
        port.triggered[b] = 0;
        port.holdFrames[b] = 0;
    }
}

// The button went down this frame on the live port (alone).
void Press(int button) {
    // Starting from a released port is what makes the button the only one. Nothing clears the
    // trigger afterwards, so it counts as a new press for every update until the port is released
    // or set again.
    ReleaseButtons();
    InputPort& port = gInputManager.ports[0];
    port.current[button] = 1;
    port.triggered[button] = 1;
    port.holdFrames[button] = 1;
}

// A button kept down for `frames` frames. `triggered` stays 0, so the session sees a long hold and
// not a fresh press.
void Hold(int button, int frames) {
    ReleaseButtons();
    InputPort& port = gInputManager.ports[0];
    port.current[button] = 1;
    port.holdFrames[button] = frames;
}

// Gives each test a running session in Play with two credits, a reset player and the four visuals
// the modes act on. Tests set modes and frame counts directly and call single steps of the session
// instead of running whole frames.
class GameSessionModesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReleaseButtons();
        // Mode changes alter the mute mode, which belongs to the global sound manager and would
        // otherwise carry over into later tests.
        savedMute_ = gSoundManager.muteMode;
        status = rig.AddVisual<CountdownStatus>(Txt(txt::VisualNameStatus));
        menu = rig.AddVisual<VisualPauseMenu>(Txt(txt::VisualNamePauseMenu));
        fader = rig.AddVisual<VisualFader>(Txt(txt::VisualNameFader));
        invert = rig.AddVisual<VisualInvert>(Txt(txt::VisualNameInvert));
        ASSERT_NE(status, nullptr);
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(fader, nullptr);
        ASSERT_NE(invert, nullptr);
        session.SetHost(&host);
        session.running = 1;
        session.mode = GameMode::Play;
        session.startKind = 1;
        session.credits = 2;
        rig.player->Reset();
    }
    void TearDown() override {
        ReleaseButtons();
        gSoundManager.muteMode = savedMute_;
        // A test may end with the pause menu open, which leaves these groups paused. The rig is
        // destroyed only after TearDown, so its visuals are still registered here.
        gVisualManager.PauseGroup(kVisualGroupInGame | kVisualGroupStage, false);
    }

    // Puts the clock at the first frame on which the death counts as a lost life: a death at 0
    // gives 101, a death at 500 gives 601. The next CheckModes then acts on it at once.
    void KillPlayer(std::int32_t deathFrame) {
        rig.player->Die(deathFrame);
        session.frameCounter = deathFrame + 101;
    }

    // Frames of the continue prompt as the session's update runs them.
    void ContinueFrame() {
        // The count goes up before the step looks at it, so a test that sets modeFrames to 1199
        // has the prompt handled as frame 1200.
        ++session.modeFrames;
        session.UpdateContinue();
    }

    ModesRig rig;
    // Bound to a member of `rig`, so it has to be declared after it.
    GameSession& session = rig.session;
    FakeHost host;
    CountdownStatus* status = nullptr;
    VisualPauseMenu* menu = nullptr;
    VisualFader* fader = nullptr;
    VisualInvert* invert = nullptr;

private:
    std::int32_t savedMute_ = 0;
};

// ---- The end-of-frame checks ----

struct CheckCase {
    const char* name;
    GameMode mode;
    // Given to CheckModes as it stands; the test does not advance it first.
    std::int32_t modeFrames;
    int button;        // -1 none
    bool dead;         // died at frame 0, frame counter 101
    std::int32_t credits;
    std::int32_t startKind;
    bool suspended;
    GameMode expectMode;
    // -1 while the run goes on, otherwise the number of the next scene: 0 after a leave to the
    // title, 4 after a leave to the results.
    int expectResult;
    // Applies to the session's pause flag and to the menu being open, which must agree.
    bool expectPaused;
};

// Limits come in pairs on either side: game over stays at 600 frames and leaves at 601, a leave
// still fades at 150 and ends at 151. Leaving takes two stages, so a game over that ends only
// changes the mode and still returns -1; the scene number comes from a later check, once the leave
// has run its own frames.
const CheckCase kCheckCases[] = {
    {"GameOverEndsAfter600Frames", GameMode::GameOver, 601, -1, false, 0, 1, false, GameMode::LeaveToResults, -1,
     false},
    {"GameOverStaysAt600", GameMode::GameOver, 600, -1, false, 0, 1, false, GameMode::GameOver, -1, false},
    {"GameOverConfirmLeaves", GameMode::GameOver, 10, 4, false, 0, 1, false, GameMode::LeaveToResults, -1, false},
    {"GameOverPauseButtonOpensNoMenu", GameMode::GameOver, 10, 8, false, 0, 1, false, GameMode::GameOver, -1, false},
    {"DemoPauseButtonLeaves", GameMode::Demo, 10, 8, false, 0, 0, false, GameMode::LeaveToTitle, -1, false},
    {"FileReplayPauseButtonLeaves", GameMode::ReplayFromFile, 10, 8, false, 0, 4, false, GameMode::LeaveToTitle, -1,
     false},
    {"PlayPauseButtonPauses", GameMode::Play, 10, 8, false, 2, 1, false, GameMode::Play, -1, true},
    {"PlayEscapePauses", GameMode::Play, 10, 9, false, 2, 1, false, GameMode::Play, -1, true},
    {"SuspendedPlayDoesNotPause", GameMode::Play, 10, 8, false, 2, 1, true, GameMode::Play, -1, false},
    {"SuspendedPlaybackPauses", GameMode::ReplayPlayback, 10, 8, false, 0, 3, true, GameMode::ReplayPlayback, -1,
     true},
    {"LostWithCreditsContinues", GameMode::Play, 10, -1, true, 2, 1, false, GameMode::ContinueCountdown, -1, false},
    {"LostWithoutCreditsIsGameOver", GameMode::Play, 10, -1, true, 0, 1, false, GameMode::GameOver, -1, false},
    {"PracticeLostWithoutCreditsLeaves", GameMode::StagePractice, 10, -1, true, 0, 2, false, GameMode::LeaveToTitle,
     -1, false},
    {"PlaybackLostRespawns", GameMode::ReplayPlayback, 10, -1, true, 0, 3, false, GameMode::ReplayPlayback, -1,
     false},
    {"LeaveToTitleEndsAfter150", GameMode::LeaveToTitle, 151, -1, false, 0, 1, false, GameMode::LeaveToTitle, 0,
     false},
    {"LeaveToResultsEndsAfter150", GameMode::LeaveToResults, 151, -1, false, 0, 1, false, GameMode::LeaveToResults,
     4, false},
    {"LeaveRunsItsFade", GameMode::LeaveToTitle, 150, -1, false, 0, 1, false, GameMode::LeaveToTitle, -1, false},
    // A leave that ends returns before the pause button is looked at.
    {"EndingLeaveIgnoresPause", GameMode::LeaveToResults, 151, 8, false, 0, 1, false, GameMode::LeaveToResults, 4,
     false},
};

TEST_F(GameSessionModesTest, TheChecksRunInOrder) {
    for (const CheckCase& c : kCheckCases) {
        SCOPED_TRACE(c.name);
        // One session serves all the cases, so everything an earlier case may have changed is set
        // again here.
        rig.player->Reset();
        rig.player->deathFrame = 0;
        session.mode = c.mode;
        session.modeFrames = c.modeFrames;
        session.credits = c.credits;
        session.startKind = c.startKind;
        session.running = 1;
        session.paused = 0;
        session.closing = 0;
        session.frameCounter = 50;
        // Closes a menu that a pausing case left open, since its state is compared in every case.
        menu->SetOpen(false, true);
        rig.player->weaponSuspended = c.suspended ? 1 : 0;
        if (c.dead) {
            // Comes after the frame counter is set to 50, because KillPlayer moves the counter on
            // to 101.
            KillPlayer(0);
        }
        if (c.button >= 0) {
            Press(c.button);
        } else {
            ReleaseButtons();
        }
        EXPECT_EQ(session.CheckModes(), c.expectResult);
        EXPECT_EQ(session.mode, c.expectMode);
        EXPECT_EQ(session.paused != 0, c.expectPaused);
        EXPECT_EQ(menu->IsOpen(), c.expectPaused);
        if (c.expectResult != -1) {
            // Any scene number must also stop the session; -1 says nothing about `running` here.
            EXPECT_EQ(session.running, 0);
        }
        // Undoes the group pause of a case that opened the menu, before the next case starts.
        gVisualManager.PauseGroup(kVisualGroupInGame | kVisualGroupStage, false);
    }
}

// With a death at frame 40, frame 140 is exactly 100 later and still plays on, while 141 opens the
// continue prompt.
TEST_F(GameSessionModesTest, ThePlayerIsLostOnlyMoreThan100FramesAfterDying) {
    rig.player->Die(40);
    session.frameCounter = 140;
    session.CheckModes();
    EXPECT_EQ(session.mode, GameMode::Play);
    session.frameCounter = 141;
    session.CheckModes();
    EXPECT_EQ(session.mode, GameMode::ContinueCountdown);
}

TEST_F(GameSessionModesTest, TheGameOverFadeStartsAtFrame60) {
    session.mode = GameMode::GameOver;
    session.modeFrames = 59;
    session.CheckModes();
    EXPECT_EQ(status->gameOverFade, 0);
    session.modeFrames = 60;
    session.CheckModes();
    EXPECT_EQ(status->gameOverFade, 1);
}

TEST_F(GameSessionModesTest, ALeaveClosesTheRunAndShieldsThePlayer) {
    session.SetMode(GameMode::LeaveToTitle);
    EXPECT_EQ(session.previousMode, GameMode::Play);
    EXPECT_EQ(session.closing, 1);
    EXPECT_EQ(rig.player->invulnerableFrames, 150);
    EXPECT_EQ(gSoundManager.muteMode, 1);
    // The fader covers the picture.
    EXPECT_FLOAT_EQ(fader->targetAlpha, 1.0f);

    const std::int32_t hitPoints = rig.player->GetHitPoints();
    // Takes away the shield that the leave gave, so only the closing run itself can stop the hit.
    // Hit points and mode must both stay as they were.
    rig.player->invulnerableFrames = 0;
    session.OnPlayerHit(0.0f);
    EXPECT_EQ(rig.player->GetHitPoints(), hitPoints);
    EXPECT_EQ(session.mode, GameMode::LeaveToTitle);
}

// The check that returns the scene number also turns the fader round: its target goes to 0 on pass
// 1, so the picture comes back after the leave had covered it.
TEST_F(GameSessionModesTest, TheLeaveToResultsFadesInOnTheSystemPass) {
    session.mode = GameMode::LeaveToResults;
    session.modeFrames = 151;
    EXPECT_EQ(session.CheckModes(), 4);
    EXPECT_EQ(fader->pass, 1);
    EXPECT_FLOAT_EQ(fader->targetAlpha, 0.0f);
}

// ---- Hits ----

TEST_F(GameSessionModesTest, ASurvivedHitPausesThreeFramesAndReturns) {
    // Bonus and items held at the time of the hit; both must be gone once the pause is over.
    session.counters.Set(Txt(txt::CounterHeldBonus), 500);
    session.counters.Set(Txt(txt::CounterHeldItems), 3);
    // Any play mode other than the usual Play, to show that the pause returns to the mode it
    // interrupted.
    session.mode = GameMode::StagePractice;
    session.OnPlayerHit(1.0f);
    EXPECT_EQ(session.mode, GameMode::HitPause);
    EXPECT_EQ(session.previousMode, GameMode::StagePractice);
    EXPECT_EQ(session.pauseLength, 3);
    EXPECT_TRUE(invert->active);
    // One hit costs 100000 of the 300000 the player starts with.
    EXPECT_EQ(rig.player->GetHitPoints(), 200000);

    // With a pause length of 3, frames 1, 2 and 3 stay in the pause and the fourth update goes
    // back, clearing the length, the frame count and the inverted picture.
    for (int frame = 1; frame <= 3; ++frame) {
        ++session.modeFrames;
        session.UpdateHitPause();
        EXPECT_EQ(session.mode, GameMode::HitPause) << frame;
    }
    ++session.modeFrames;
    session.UpdateHitPause();
    EXPECT_EQ(session.mode, GameMode::StagePractice);
    EXPECT_EQ(session.modeFrames, 0);
    EXPECT_EQ(session.pauseLength, 0);
    EXPECT_FALSE(invert->active);
    EXPECT_EQ(session.counters.Get(Txt(txt::CounterHeldBonus)), 0);
    EXPECT_EQ(session.counters.Get(Txt(txt::CounterHeldItems)), 0);
}

// An invulnerable player takes no damage and causes no hit pause either, unlike the no-damage run,
// where the pause still comes.
TEST_F(GameSessionModesTest, AHitWhileInvulnerableChangesNothing) {
    rig.player->invulnerableFrames = 10;
    session.OnPlayerHit(0.0f);
    EXPECT_EQ(session.mode, GameMode::Play);
    EXPECT_EQ(rig.player->GetHitPoints(), 300000);
}

TEST_F(GameSessionModesTest, TheLastLifeLostKillsThePlayerAtTheFrame) {
    session.startHitPoints = 0;
    // The player is reset again so that it starts from the session's new hit points.
    rig.player->Reset();
    session.frameCounter = 77;
    session.OnPlayerHit(0.0f);
    EXPECT_TRUE(rig.player->IsDead());
    EXPECT_EQ(rig.player->deathFrame, 77);
    // The hit only marks the death. The mode changes later, in CheckModes, which for a death at 77
    // means frame 178 at the earliest.
    EXPECT_EQ(session.mode, GameMode::Play);
}

TEST_F(GameSessionModesTest, NoDamageHitsCostNothingButStillPause) {
    session.noDamage = 1;
    session.OnPlayerHit(0.0f);
    EXPECT_EQ(rig.player->GetHitPoints(), 300000);
    EXPECT_EQ(session.mode, GameMode::HitPause);
}

// ---- Continue and game over ----

TEST_F(GameSessionModesTest, TheContinuePromptCountsWholeSecondsToGameOver) {
    // The prompt lasts 1200 frames and shows a new number every 60: 20 less the whole seconds
    // passed, so 19 at frame 60 and 0 at frame 1200, when it turns into game over.
    KillPlayer(0);
    session.CheckModes();
    ASSERT_EQ(session.mode, GameMode::ContinueCountdown);
    EXPECT_EQ(status->promptShown, 1);
    EXPECT_EQ(status->promptValue, 2);
    // Drops whatever was shown while the prompt opened, so the list starts with the first tick.
    status->shown.clear();
    for (int frame = 1; frame < 1200; ++frame) {
        ContinueFrame();
        ASSERT_EQ(session.mode, GameMode::ContinueCountdown) << frame;
    }
    ContinueFrame();
    std::vector<std::int32_t> expected;
    for (int n = 19; n >= 0; --n) {
        expected.push_back(n);
    }
    // Only the first 20 values are compared, as the change to game over may show more. The size is
    // asserted first because the range below would otherwise run past the end.
    ASSERT_GE(status->shown.size(), expected.size());
    EXPECT_EQ(std::vector<std::int32_t>(status->shown.begin(), status->shown.begin() + 20), expected);
    EXPECT_EQ(session.mode, GameMode::GameOver);
    EXPECT_EQ(status->promptShown, 0);
    EXPECT_EQ(gSoundManager.muteMode, 0);
    // Letting the prompt run out costs no credit.
    EXPECT_EQ(session.credits, 2);
}

TEST_F(GameSessionModesTest, PracticeWithoutAContinueLeavesToTheTitle) {
    session.mode = GameMode::StagePractice;
    session.startKind = 2;
    KillPlayer(0);
    session.CheckModes();
    ASSERT_EQ(session.mode, GameMode::ContinueCountdown);
    // ContinueFrame makes this 1200, the frame on which the prompt ends. Practice then goes
    // straight to the leave, with no game over in between.
    session.modeFrames = 1199;
    ContinueFrame();
    EXPECT_EQ(session.mode, GameMode::LeaveToTitle);
    EXPECT_EQ(session.closing, 1);
}

// A skip moves the count up to the next multiple of 60. Here 69 becomes 70 in the frame and then
// 120, which shows 20 - 2 = 18.
TEST_F(GameSessionModesTest, TheSkipButtonJumpsToTheNextWholeSecond) {
    session.SetMode(GameMode::ContinueCountdown);
    status->shown.clear();
    session.modeFrames = 69;
    Press(5);
    ContinueFrame();
    EXPECT_EQ(session.modeFrames, 120);
    EXPECT_EQ(status->shown, std::vector<std::int32_t>{18});
    // Held: every tenth frame after 29.
    for (const auto& [held, jumps] : {std::pair{29, false}, {30, true}, {35, false}, {40, true}}) {
        SCOPED_TRACE(held);
        Hold(5, held);
        // Becomes 131 in the frame. Holds of 30 and 40 frames jump on to 180; holds of 29 and 35
        // leave it at 131.
        session.modeFrames = 130;
        ContinueFrame();
        EXPECT_EQ(session.modeFrames, jumps ? 180 : 131);
    }
    // Skipping from the last second ends the prompt.
    Press(5);
    // Becomes 1151 and jumps to 1200, the end of the prompt, so skipping leads to the same game
    // over as waiting.
    session.modeFrames = 1150;
    ContinueFrame();
    EXPECT_EQ(session.mode, GameMode::GameOver);
}

// A continue takes one of the session's credits, tells the host once, brings the player back to
// life and returns to the mode the prompt interrupted.
TEST_F(GameSessionModesTest, AcceptingAContinueRespawnsAndUsesACredit) {
    KillPlayer(0);
    session.CheckModes();
    ASSERT_EQ(session.mode, GameMode::ContinueCountdown);
    session.modeFrames = 300;
    Press(4);
    ContinueFrame();
    EXPECT_EQ(session.mode, GameMode::Play);
    EXPECT_EQ(session.credits, 1);
    EXPECT_EQ(host.creditsUsed, 1);
    EXPECT_FALSE(rig.player->IsDead());
    EXPECT_EQ(rig.player->respawnCount, 1);
    EXPECT_EQ(status->promptShown, 0);
    // The tick of the confirm frame shows the full count.
    EXPECT_EQ(status->shown.back(), 20);
}

// Practice continues in the same way and returns to practice, but the host is not told of a used
// credit.
TEST_F(GameSessionModesTest, APracticeContinueCountsNoCredit) {
    session.mode = GameMode::StagePractice;
    session.startKind = 2;
    KillPlayer(0);
    session.CheckModes();
    Press(4);
    ContinueFrame();
    EXPECT_EQ(session.mode, GameMode::StagePractice);
    EXPECT_EQ(host.creditsUsed, 0);
}

// Scores are kept apart by whether the player has respawned. The first life's 5000 goes to the
// best without a respawn; after the continue, 3000 goes to the other record and leaves the first
// one alone.
TEST_F(GameSessionModesTest, ALostLifeKeepsTheBestScoreOfItsKind) {
    rig.player->Score().total = 5000;
    KillPlayer(0);
    session.CheckModes();
    EXPECT_EQ(session.bestNoRespawn.total, 5000);
    EXPECT_EQ(session.bestWithRespawn.total, 0);

    Press(4);
    ContinueFrame();
    rig.player->Score().total = 3000;
    KillPlayer(500);
    session.CheckModes();
    EXPECT_EQ(session.bestNoRespawn.total, 5000);
    EXPECT_EQ(session.bestWithRespawn.total, 3000);
}

TEST_F(GameSessionModesTest, PlaybackLeavesWhenTheInputHasEnded) {
    session.mode = GameMode::Demo;
    KillPlayer(0);
    // Passing true says that the input has ended, so the playback leaves. In the table of checks
    // above, a player lost during playback respawns and plays on.
    session.OnPlayerLost(true);
    EXPECT_EQ(session.mode, GameMode::LeaveToTitle);
}

// ---- The pause menu ----

struct MenuCase {
    const char* name;
    GameMode mode;
    // Together with `current`, decides which section jumps are offered: none forward from the last
    // section, none back from the first.
    std::int32_t sections;
    std::int32_t current;
    int button;
    // The cursor expected after each press in turn, starting from item 0.
    std::vector<std::int32_t> cursors;
};

// Buttons 1 and 2 step down the list, 0 and 3 step up, and both wrap. Playback has items 0 to 4.
// The first section skips item 3 and the last skips item 1, so a recording with a single section
// walks 2, 4, 0.
const MenuCase kMenuCases[] = {
    {"PlayWrapsTwoItems", GameMode::Play, 0, 0, 2, {1, 0, 1}},
    {"PlayUpWraps", GameMode::Play, 0, 0, 0, {1, 0}},
    {"PracticeHasThree", GameMode::StagePractice, 0, 0, 1, {1, 2, 0}},
    {"PlaybackMiddleSectionHasFive", GameMode::ReplayPlayback, 3, 1, 2, {1, 2, 3, 4, 0}},
    {"PlaybackFirstSectionSkipsPrevious", GameMode::ReplayPlayback, 3, 0, 2, {1, 2, 4, 0}},
    {"PlaybackLastSectionSkipsNext", GameMode::ReplayPlayback, 3, 2, 2, {2, 3, 4, 0}},
    {"PlaybackOnlySectionSkipsBoth", GameMode::ReplayPlayback, 1, 0, 2, {2, 4, 0}},
    {"PlaybackFirstSectionUp", GameMode::ReplayPlayback, 3, 0, 0, {4, 2, 1, 0}},
    {"PlaybackLastSectionUp", GameMode::ReplayPlayback, 3, 2, 3, {4, 3, 2, 0}},
};

TEST_F(GameSessionModesTest, TheCursorWalksTheItemsOfTheMode) {
    for (const MenuCase& c : kMenuCases) {
        SCOPED_TRACE(c.name);
        Replay replay;
        for (int i = 0; i < c.sections; ++i) {
            replay.sections.push_back(std::make_unique<ReplaySection>());
        }
        replay.current = c.current;
        // Points at a local of this loop, so it is set back to null before the replay goes out of
        // scope.
        session.recordedReplay = &replay;
        session.mode = c.mode;
        session.menuCursor = 0;
        session.menuLevel = 0;
        session.SetPaused(true, false);
        ASSERT_EQ(session.paused, 1);
        std::vector<std::int32_t> cursors;
        for (std::size_t i = 0; i < c.cursors.size(); ++i) {
            // Pressed anew for each step, so that each update sees one fresh press and moves the
            // cursor once.
            Press(c.button);
            session.UpdatePauseMenu();
            cursors.push_back(session.menuCursor);
        }
        EXPECT_EQ(cursors, c.cursors);
        session.recordedReplay = nullptr;
        // The menu is shut at once and the buttons released, so the update below only finds a
        // closed menu and ends the pause. The next case depends on starting unpaused.
        menu->SetOpen(false, true);
        ReleaseButtons();
        session.UpdatePauseMenu();
        EXPECT_EQ(session.paused, 0);
    }
}

TEST_F(GameSessionModesTest, QuitAsksFirstAndNoReturnsToTheQuitItem) {
    session.mode = GameMode::StagePractice;
    session.SetPaused(true, false);
    // Item 2 is the last of practice's three items, the one that quits. Confirming it opens level
    // 1, the question, with the cursor on 0, which is no.
    session.menuCursor = 2;
    Press(4);
    session.UpdatePauseMenu();
    EXPECT_EQ(session.menuLevel, 1);
    EXPECT_EQ(session.menuCursor, 0);
    Press(4);
    session.UpdatePauseMenu();
    // Answering no returns to the item the question came from, whereas cancelling it further down
    // returns to item 0.
    EXPECT_EQ(session.menuLevel, 0);
    EXPECT_EQ(session.menuCursor, 2);
    // Escape goes straight to the question; cancel there goes back to the top.
    Press(9);
    session.UpdatePauseMenu();
    EXPECT_EQ(session.menuLevel, 1);
    Press(5);
    session.UpdatePauseMenu();
    EXPECT_EQ(session.menuLevel, 0);
    EXPECT_EQ(session.menuCursor, 0);
    EXPECT_EQ(session.mode, GameMode::StagePractice);
}

TEST_F(GameSessionModesTest, QuitYesLeavesToTheTitleAndDropsTheRecording) {
    Replay replay;
    replay.sections.push_back(std::make_unique<ReplaySection>());
    session.recordedReplay = &replay;
    session.SetPaused(true, false);
    // Goes straight to the question with the cursor on yes, passing over the steps that the test
    // before walks through.
    session.menuLevel = 1;
    session.menuCursor = 1;
    Press(4);
    session.UpdatePauseMenu();
    EXPECT_EQ(session.mode, GameMode::LeaveToTitle);
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(rig.player->weaponEnabled, 0);
    // The recording given up is emptied, not merely detached from the session.
    EXPECT_TRUE(replay.sections.empty());
    session.recordedReplay = nullptr;
}

TEST_F(GameSessionModesTest, ResumeClosesTheMenuAndThePauseEndsWhenItHasClosed) {
    session.SetPaused(true, false);
    // Sets the menu fully open, so that closing it has steps left to run.
    menu->openStep = VisualPauseMenu::kOpenSteps;
    Press(4);
    session.UpdatePauseMenu();
    EXPECT_FALSE(menu->IsOpen());
    // IsOpen turns false on the confirming frame, but the pause holds until the menu has finished
    // closing.
    EXPECT_EQ(session.paused, 1);
    ReleaseButtons();
    session.UpdatePauseMenu();
    EXPECT_EQ(session.paused, 1);
    // Nothing in this test animates the menu, so its last closing step is set by hand.
    menu->openStep = 0;
    session.UpdatePauseMenu();
    EXPECT_EQ(session.paused, 0);
}

// The request is cleared as well as refused; if it stayed set, it would still be waiting when a
// play mode came back.
TEST_F(GameSessionModesTest, APauseRequestOutsideThePlayModesIsDropped) {
    session.mode = GameMode::ContinueCountdown;
    session.pauseRequested = 1;
    session.SetPaused(true, false);
    EXPECT_EQ(session.pauseRequested, 0);
    EXPECT_EQ(session.paused, 0);
    EXPECT_FALSE(menu->IsOpen());
}

// ---- Stage and game end ----

struct EndGameCase {
    const char* name;
    GameMode mode;
    std::uint8_t closing;
    std::uint8_t noDamage;
    std::int32_t firstEnding;
    std::int32_t secondEnding;
    // 3 leads to the ending and 4 to the results. -1 means that the run first fades out through
    // the leave.
    int expectResult;
    // What the host must have been told: 1 for the second ending, 0 for the first, -1 when it is
    // told nothing.
    int expectEndingKind;
};

// The second ending wins when both counters are set. The no-damage case also has the first
// ending's counter set and still only leaves, so such a run gets no ending.
const EndGameCase kEndGameCases[] = {
    {"PracticeOnlyLeaves", GameMode::StagePractice, 0, 0, 0, 0, -1, -1},
    {"NoDamageOnlyLeaves", GameMode::Play, 0, 1, 1, 0, -1, -1},
    {"ClosingOnlyLeaves", GameMode::Play, 1, 0, 0, 0, -1, -1},
    {"SecondEnding", GameMode::Play, 0, 0, 1, 1, 3, 1},
    {"FirstEnding", GameMode::Play, 0, 0, 1, 0, 3, 0},
    {"NoEndingGoesToResults", GameMode::Play, 0, 0, 0, 0, 4, -1},
};

TEST_F(GameSessionModesTest, EndGameChoosesTheNextScene) {
    for (const EndGameCase& c : kEndGameCases) {
        SCOPED_TRACE(c.name);
        // Put back to -1 so that the ending reported by an earlier case cannot pass for this
        // one's.
        host.endingKind = -1;
        session.mode = c.mode;
        session.closing = c.closing;
        session.noDamage = c.noDamage;
        session.running = 1;
        session.counters.Set(Txt(txt::CounterFirstEnding), c.firstEnding);
        session.counters.Set(Txt(txt::CounterSecondEnding), c.secondEnding);
        EXPECT_EQ(session.EndGame(), c.expectResult);
        // The mode is the same in every case, even when a scene number comes back. The return
        // value and `running` tell an immediate end from one that still fades.
        EXPECT_EQ(session.mode, GameMode::LeaveToTitle);
        EXPECT_EQ(session.modeFrames, 0);
        EXPECT_EQ(session.running, c.expectResult == -1 ? 1 : 0);
        EXPECT_EQ(host.endingKind, c.expectEndingKind);
    }
}

TEST_F(GameSessionModesTest, AnEndGameThatOnlyLeavesEndsTheRunAfterTheFade) {
    session.noDamage = 1;
    ASSERT_EQ(session.EndGame(), -1);
    // EndGame sets the leave's frame count to 0, so the test moves it past the 150 frames of the
    // fade. The check then returns 0, the title.
    session.modeFrames = 151;
    EXPECT_EQ(session.CheckModes(), 0);
}

// The player has not respawned, so the score goes to the record without a respawn, just as when a
// life is lost.
TEST_F(GameSessionModesTest, EndGameKeepsTheBetterScore) {
    rig.player->Score().total = 1234;
    session.EndGame();
    EXPECT_EQ(session.bestNoRespawn.total, 1234);
}

struct NextStageCase {
    const char* name;
    GameMode mode;
    GameMode expectMode;
};

const NextStageCase kNextStageCases[] = {
    {"PlayGoesOn", GameMode::Play, GameMode::Play},
    {"PracticeEnds", GameMode::StagePractice, GameMode::LeaveToTitle},
    {"DemoEnds", GameMode::Demo, GameMode::LeaveToTitle},
    {"FileReplayEnds", GameMode::ReplayFromFile, GameMode::LeaveToTitle},
    // The recording has no further section.
    {"PlaybackPastTheLastSectionEnds", GameMode::ReplayPlayback, GameMode::LeaveToTitle},
};

// The stage number goes up in every case, also where the mode then leaves for the title.
TEST_F(GameSessionModesTest, NextStageLoadsTheNextStageAndKeepsOnlyKeptEnemies) {
    for (const NextStageCase& c : kNextStageCases) {
        SCOPED_TRACE(c.name);
        Replay replay;
        replay.sections.push_back(std::make_unique<ReplaySection>());
        session.recordedReplay = &replay;
        session.mode = c.mode;
        session.stage = 1;
        session.closing = 0;
        // Placed between two ordinary enemies, so that removal is tried on both sides of the one
        // that stays.
        auto* kept = new Enemy();
        kept->SetProperty(Txt(txt::EnemyPropertyKeepOnStage), Txt(txt::EnemyFlagOn));
        ASSERT_TRUE(kept->KeepsOnStage());
        session.enemies.push_back(new Enemy());
        session.enemies.push_back(kept);
        session.enemies.push_back(new Enemy());
        session.NextStage();
        EXPECT_EQ(session.stage, 2);
        EXPECT_EQ(session.mode, c.expectMode);
        ASSERT_EQ(session.enemies.size(), 1u);
        EXPECT_EQ(session.enemies.front(), kept);
        // The test deletes the kept enemy itself and then empties the list, so the session is not
        // left with a pointer to it.
        delete kept;
        session.enemies.clear();
        session.recordedReplay = nullptr;
    }
}

// ---- Route ----

struct RouteCase {
    const char* name;
    GameMode mode;
    std::int32_t difficulty;
    std::uint32_t endingsSeen;
    std::int32_t bestStage;
    std::int32_t outcome;
    std::uint8_t fullStage4;
    std::uint8_t extraStage;
};

// In play the extra stage needs a difficulty above 0 and an ending seen; in practice, a difficulty
// above 0 and a best stage of 7, where 6 is not enough. Playback goes by the recording's outcome
// instead: 2 and 3 open it and 1 does not, even at difficulty 0.
const RouteCase kRouteCases[] = {
    {"PlayEasyNoExtra", GameMode::Play, 0, 3, 0, 4, 1, 0},
    {"PlayNoEndingNoExtra", GameMode::Play, 2, 0, 0, 4, 1, 0},
    {"PlayEndingSeenExtra", GameMode::Play, 2, 1, 0, 4, 1, 1},
    {"PracticeEasyNoExtra", GameMode::StagePractice, 0, 0, 7, 4, 1, 0},
    {"PracticeAllStagesExtra", GameMode::StagePractice, 1, 0, 7, 4, 1, 1},
    {"PracticeSixStagesNoExtra", GameMode::StagePractice, 1, 0, 6, 4, 1, 0},
    {"PlaybackClearedToResultsFullStage4", GameMode::ReplayPlayback, 0, 0, 0, 3, 1, 1},
    {"PlaybackFirstEndingNoExtra", GameMode::ReplayPlayback, 0, 0, 0, 1, 1, 0},
    {"PlaybackSecondEnding", GameMode::ReplayPlayback, 0, 0, 0, 2, 1, 1},
};

TEST_F(GameSessionModesTest, TheRouteFollowsTheModeTheRecordsAndTheReplay) {
    for (const RouteCase& c : kRouteCases) {
        SCOPED_TRACE(c.name);
        Replay replay;
        // The route of a playback is read from the header, so the bare replay is given one.
        replay.header = std::make_unique<ReplayHeader>();
        replay.header->outcome = c.outcome;
        session.recordedReplay = &replay;
        session.mode = c.mode;
        session.difficulty = c.difficulty;
        host.run.endingsSeen = c.endingsSeen;
        host.run.bestStage = c.bestStage;
        // Neither flag is ever expected to be 9, so a flag that DecideRoute fails to write shows
        // up in the comparison.
        session.fullStage4 = 9;
        session.extraStage = 9;
        session.DecideRoute();
        EXPECT_EQ(session.fullStage4, c.fullStage4);
        EXPECT_EQ(session.extraStage, c.extraStage);
        session.recordedReplay = nullptr;
    }
}

// The two flags start with different values, so setting both to the same value would be noticed,
// whichever it was.
TEST_F(GameSessionModesTest, OtherModesLeaveTheRouteAlone) {
    session.mode = GameMode::GameOver;
    session.fullStage4 = 0;
    session.extraStage = 1;
    session.DecideRoute();
    EXPECT_EQ(session.fullStage4, 0);
    EXPECT_EQ(session.extraStage, 1);
}

} // namespace
