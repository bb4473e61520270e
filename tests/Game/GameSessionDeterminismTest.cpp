// A whole game run headless twice from the same seeds and input words: every frame's state digest
// (positions, hit points, score, counters, list sizes, the next game random number) must agree.
#include "Game/GameSessionTestSupport.h"
#include "Game/ScriptTestSupport.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/CharacterFactory.h"
#include "Support/GameStateDigest.h"
#include "Support/LivePort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Kind() {
    return Txt(txt::KindFighter);
}

// A bullet that flies where it was sent and touches the player when it comes close.
class DriftBullet : public AttackObject {
public:
    DriftBullet(float x, float y, float vx, float vy) : vx_(vx), vy_(vy) {
        SetXY(x, y);
        AddHitShape(0, kHitCircle, 0.0f, 0.0f, 3.0f);
    }
    bool Update() override {
        MoveBy(vx_, vy_, 0.0f);
        if (IsOffScreen())
            SetDead();
        return Touches(*gGameSession->player);
    }
    void Vanish() override { SetDead(); }

private:
    float vx_;
    float vy_;
};

// Wanders by the game generator, fires at the player, and dies to the player's volleys leaving
// an energy item.
class WanderEnemy : public Enemy {
public:
    WanderEnemy() {
        SetXY(gGameRandom.NextFloat(420.0f, 600.0f), gGameRandom.NextFloat(60.0f, 420.0f));
        AddHitShape(0, kHitBox, -12.0f, -12.0f, 12.0f, 12.0f);
        SetProperty(Txt(txt::CharacterPropertyHitPoints), "12");
        SetProperty(Txt(txt::CharacterPropertyScore), "300");
    }
    bool Update() override {
        if (IsKilled()) {
            SetDead();
            return true;
        }
        MoveBy(gGameRandom.NextFloat(-2.5f, 1.5f), gGameRandom.NextFloat(-2.0f, 2.0f), 0.0f);
        if (frame % 25 == 0) {
            const Player* player = gGameSession->player;
            const float dx = player->GetX() - GetX();
            const float dy = player->GetY() - GetY();
            const float length = std::sqrt(dx * dx + dy * dy) + 1.0f;
            const float speed = gGameRandom.NextFloat(2.0f, 5.0f);
            AddChild(new DriftBullet(GetX(), GetY(), dx / length * speed, dy / length * speed));
        }
        if (IsOffScreen())
            SetDead();
        return true;
    }
    bool OnKilled() override {
        gGameSession->counters.Increment("kills");
        return true;
    }
};

Character* CreateWander(const SpawnParameters&) {
    return new WanderEnemy;
}

// Stage events: a wanderer at time 0 and then one every `step` frames from 10 until `until`.
std::string WandererEvents(int step, int until) {
    std::string events = "At 0\nSpawn " + Kind() + " w\n";
    for (int t = 10; t < until; t += step)
        events += "At " + std::to_string(t) + "\nSpawn " + Kind() + " w\n";
    return events;
}

struct RunResult {
    std::vector<std::uint64_t> digests;
    std::vector<GameMode> modes;
    std::int32_t kills = 0;
    std::int64_t score = 0;
    std::size_t mostItems = 0;
};

// A recording made with the replay, or (playback) the replay played back.
RunResult RunGame(std::uint32_t seed, int frames, Replay* replay = nullptr, bool playback = false) {
    // The enemy placed at time 0 draws from the game generator while the stage loads.
    const std::string events = WandererEvents(45, frames);
    ScriptArchive archive({
        {"script\\stage1_setup.txt", "Model " + Kind()},
        {"script\\stage1.txt", events},
    });
    EXPECT_TRUE(archive.Ready());
    const CreatorFunction previous = CharacterFactory::ReplaceCreator(Kind(), CreateWander);

    RunResult result;
    {
        SessionRig rig;
        gGameRandom.Seed(seed);
        gEffectRandom.Seed(seed ^ 0x5A5Au);
        rig.host.settings.startKind = playback ? 3 : 1;
        EXPECT_TRUE(rig.session.StartGame(replay));
        // The input words: mostly firing, the stick wandering up and down the left of the field.
        std::uint32_t lcg = seed * 2654435761u + 1u;
        for (int f = 0; f < frames; ++f) {
            lcg = lcg * 1664525u + 1013904223u;
            const auto y = static_cast<std::int16_t>(static_cast<std::int32_t>((lcg >> 8) & 0xFFFF) - 32768);
            std::uint32_t word = StickWord(0, y);
            if ((lcg >> 28) != 0)
                word |= kWordFire;
            if (((lcg >> 4) & 7) == 0)
                word |= kWordCollect;
            rig.Frame(word);
            result.digests.push_back(GameStateDigest(rig.session));
            result.modes.push_back(rig.session.mode);
            result.mostItems = std::max(result.mostItems, rig.session.scoreItems.size());
        }
        result.kills = rig.session.counters.Get("kills");
        result.score = rig.session.player->Score().total;
    }
    CharacterFactory::ReplaceCreator(Kind(), previous);
    return result;
}

TEST(GameSessionDeterminism, TheSameSeedsAndInputGiveTheSameFrames) {
    constexpr int kFrames = 1200;
    const RunResult first = RunGame(1234, kFrames);
    const RunResult second = RunGame(1234, kFrames);
    ASSERT_EQ(first.digests.size(), static_cast<std::size_t>(kFrames));
    for (std::size_t f = 0; f < first.digests.size(); ++f)
        ASSERT_EQ(first.digests[f], second.digests[f]) << "frame " << f + 1;
    // The run did what it is meant to exercise.
    EXPECT_GT(first.kills, 3);
    EXPECT_GT(first.score, 0);
    EXPECT_GT(first.mostItems, 0u);

    const RunResult other = RunGame(4321, kFrames);
    EXPECT_NE(first.digests.back(), other.digests.back());
}

// Playback reseeds from the recording: the generators' state before the run does not matter, and
// every frame, from the stage's time-0 events on, repeats the recorded one.
TEST(GameSessionDeterminism, APlaybackRepeatsEveryRecordedFrame) {
    constexpr int kFrames = 900;
    Replay replay;
    const RunResult recorded = RunGame(1234, kFrames, &replay);
    ASSERT_EQ(replay.SectionCount(), 1);
    // Hit-pause frames record no word.
    ASSERT_GT(replay.CurrentSection()->inputs.size(), static_cast<std::size_t>(kFrames / 2));
    const RunResult played = RunGame(98765, kFrames, &replay, true);
    ASSERT_EQ(played.digests.size(), recorded.digests.size());
    // The playback leaves on the frame its input runs out: the last one, or earlier when the
    // recording ended in a hit pause or at game over, whose frames record no word. The run's seeds
    // come from the clock, so which of these happens depends on when the test runs.
    std::size_t end = played.modes.size();
    for (std::size_t f = 0; f < played.modes.size() && end == played.modes.size(); ++f) {
        if (played.modes[f] == GameMode::LeaveToTitle || played.modes[f] == GameMode::LeaveToResults)
            end = f;
    }
    ASSERT_LT(end, played.modes.size()) << "the playback never left";
    for (std::size_t f = end; f + 1 < recorded.modes.size(); ++f)
        ASSERT_NE(recorded.modes[f], GameMode::Play) << "frame " << f + 1 << " recorded a word";
    for (std::size_t f = 0; f < end; ++f)
        ASSERT_EQ(recorded.digests[f], played.digests[f]) << "frame " << f + 1;
    EXPECT_GT(recorded.kills, 3);
}

} // namespace

namespace {

// A two-stage run recorded with an untouchable player, so that it reaches the second stage.
void RecordTwoStages(Replay& replay) {
    SessionRig rig;
    rig.host.settings.startKind = 1;
    rig.host.settings.runOptions = 8;
    EXPECT_TRUE(rig.session.StartGame(&replay));
    for (int f = 0; f < 500; ++f)
        rig.Frame(kWordFire | (f % 40 < 20 ? StickWord(0, 20000) : StickWord(0, -20000)));
    EXPECT_EQ(rig.session.stage, 1);
    EXPECT_GT(rig.session.player->Score().total, 0);
}

} // namespace

// The playback pause menu's next, previous and restart: each puts back the chosen section's stage,
// score, frame counter and seeds; a jump beyond the recording does nothing.
TEST(GameSessionDeterminism, SectionJumpsRestoreTheChosenSection) {
    const std::string first = WandererEvents(30, 300) + "At 300\nNextStage\n";
    ScriptArchive archive({
        {"script\\stage1_setup.txt", "Model " + Kind()},
        {"script\\stage1.txt", first},
        {"script\\stage2_setup.txt", "Model " + Kind()},
        {"script\\stage2.txt", "At 0\nSpawn " + Kind() + " w\nAt 40\nSpawn " + Kind() + " w\n"},
    });
    ASSERT_TRUE(archive.Ready());
    const CreatorFunction previous = CharacterFactory::ReplaceCreator(Kind(), CreateWander);
    Replay replay;
    RecordTwoStages(replay);
    ASSERT_EQ(replay.SectionCount(), 2);
    const ReplaySection second = *replay.sections[1];
    EXPECT_EQ(second.stage, 1);
    EXPECT_GT(second.startScore, 0);

    {
        SessionRig rig;
        rig.host.settings.startKind = 3;
        ASSERT_TRUE(rig.session.StartGame(&replay));
        GameSession& s = rig.session;
        ASSERT_EQ(replay.current, 0);

        // Restart from the middle of the first section.
        rig.Frames(120);
        s.JumpToSection(0);
        EXPECT_EQ(replay.current, 0);
        EXPECT_EQ(s.stage, 0);
        EXPECT_EQ(s.player->Score().total, 0);
        EXPECT_EQ(s.frameCounter, 0);
        EXPECT_LT(s.scriptTime, 2);

        // Previous from the first section and next from the last do nothing.
        s.JumpToSection(-1);
        EXPECT_EQ(replay.current, 0);
        EXPECT_EQ(s.stage, 0);

        s.JumpToSection(1);
        EXPECT_EQ(replay.current, 1);
        EXPECT_EQ(s.stage, 1);
        EXPECT_EQ(s.player->Score().total, second.startScore);
        EXPECT_EQ(s.frameCounter, second.frameCounter);
        const std::int32_t time = s.scriptTime;
        s.JumpToSection(1);
        EXPECT_EQ(replay.current, 1);
        EXPECT_EQ(s.scriptTime, time);

        // The second section plays on from its own input, then back to the first.
        rig.Frames(30);
        EXPECT_EQ(s.stage, 1);
        EXPECT_TRUE(s.mode == GameMode::ReplayPlayback || s.mode == GameMode::HitPause);
        s.JumpToSection(-1);
        EXPECT_EQ(replay.current, 0);
        EXPECT_EQ(s.stage, 0);
        EXPECT_EQ(s.player->Score().total, 0);
    }
    CharacterFactory::ReplaceCreator(Kind(), previous);
}

namespace {

// The state digests of the frames that play the recording: those in which the run took a word.
struct PlayedFrames {
    std::vector<std::uint64_t> digests;
    bool paused = false;
    bool hitPause = false;
    bool continued = false;
    std::int32_t lastStage = 0;
    // Stepped frames that ended with the continue prompt: the playback respawns at once instead.
    std::vector<std::size_t> lostFrames;
};

constexpr int kConfirmButton = 4;
constexpr int kPauseButton = 8;

// One frame with the live port's button going down this frame as well as the word's.
void FrameTriggering(SessionRig& rig, std::uint32_t word, int button) {
    InputPort& live = gInputManager.ports[0];
    if (button >= 0)
        live.triggered[button] = 1;
    rig.Frame(word);
    if (button >= 0)
        live.triggered[button] = 0;
}

PlayedFrames PlayTwoStages(Replay& replay, bool playback) {
    PlayedFrames out;
    SessionRig rig;
    rig.host.settings.startKind = playback ? 3 : 1;
    rig.host.settings.continueCount = 2;
    rig.host.settings.startHitPoints = 100000;
    EXPECT_TRUE(rig.session.StartGame(&replay));
    GameSession& s = rig.session;
    std::uint32_t lcg = 77u;
    for (int f = 0; f < 3000 && s.running != 0; ++f) {
        lcg = lcg * 1664525u + 1013904223u;
        const auto y = static_cast<std::int16_t>(static_cast<std::int32_t>((lcg >> 8) & 0xFFFF) - 32768);
        const std::uint32_t word = StickWord(0, y) | ((lcg >> 29) != 0 ? kWordFire : 0u);
        int button = -1;
        if (!playback) {
            // A pause early on, resumed 20 frames later; a continue taken when offered.
            if (f == 40)
                button = kPauseButton;
            else if (f == 60 && s.paused != 0)
                button = kConfirmButton;
            else if (s.mode == GameMode::ContinueCountdown && s.modeFrames == 30)
                button = kConfirmButton;
        }
        const GameMode before = s.mode;
        const std::int32_t counted = s.frameCounter;
        FrameTriggering(rig, word, button);
        out.paused |= s.paused != 0;
        out.hitPause |= s.mode == GameMode::HitPause;
        out.continued |= before == GameMode::ContinueCountdown && s.mode == GameMode::Play;
        out.lastStage = std::max(out.lastStage, s.stage);
        // Frames that stepped the game: the recording took their words, the playback reads them.
        if (s.frameCounter != counted) {
            if (s.mode == GameMode::ContinueCountdown)
                out.lostFrames.push_back(out.digests.size());
            out.digests.push_back(GameStateDigest(s));
        }
        if (s.mode == GameMode::LeaveToTitle || s.mode == GameMode::LeaveToResults || s.mode == GameMode::GameOver)
            break;
    }
    return out;
}

} // namespace

// A recorded game with a pause, hit pauses, a continue and a stage change, played back from its
// start: every frame that stepped the game has the same state.
TEST(GameSessionDeterminism, ARunWithPausesAContinueAndAStageChangePlaysBackFrameForFrame) {
    const std::string first = WandererEvents(20, 600) + "At 600\nNextStage\n";
    const std::string second = WandererEvents(20, 600);
    ScriptArchive archive({
        {"script\\stage1_setup.txt", "Model " + Kind()},
        {"script\\stage1.txt", first},
        {"script\\stage2_setup.txt", "Model " + Kind()},
        {"script\\stage2.txt", second},
    });
    ASSERT_TRUE(archive.Ready());
    const CreatorFunction previous = CharacterFactory::ReplaceCreator(Kind(), CreateWander);
    Replay replay;
    const PlayedFrames recorded = PlayTwoStages(replay, false);
    ASSERT_TRUE(recorded.paused);
    ASSERT_TRUE(recorded.hitPause);
    ASSERT_TRUE(recorded.continued);
    ASSERT_EQ(recorded.lastStage, 1);
    ASSERT_EQ(replay.SectionCount(), 2);
    const PlayedFrames played = PlayTwoStages(replay, true);
    EXPECT_TRUE(played.hitPause);
    EXPECT_EQ(played.lastStage, 1);
    // The playback takes a word on every frame the recording took one; its last frame reads past the
    // end of the input and leaves.
    ASSERT_EQ(played.digests.size(), recorded.digests.size());
    ASSERT_FALSE(recorded.lostFrames.empty());
    for (std::size_t f = 0; f + 1 < recorded.digests.size(); ++f) {
        if (std::find(recorded.lostFrames.begin(), recorded.lostFrames.end(), f) != recorded.lostFrames.end())
            continue;
        ASSERT_EQ(recorded.digests[f], played.digests[f]) << "stepped frame " << f + 1;
    }
    CharacterFactory::ReplaceCreator(Kind(), previous);
}

namespace {

struct CatchUp {
    std::vector<std::uint64_t> digests;
    int updates = 0;
};

// Plays the replay back from a section that begins late in the stage: `atOnce` runs the whole
// catch-up in one call before the first update, as one undivided fast-forward would.
CatchUp PlayFromLateInTheStage(Replay& replay, bool atOnce) {
    CatchUp result;
    SessionRig rig;
    rig.host.settings.startKind = 3;
    GameSession& s = rig.session;
    EXPECT_TRUE(s.StartGame(&replay));
    EXPECT_LE(s.scriptTime, GameSession::kCatchUpFramesPerUpdate) << "the run start's own share";
    if (atOnce)
        s.StepFastForward(std::numeric_limits<std::int64_t>::max());
    const std::int32_t counter = replay.sections[0]->frameCounter;
    const std::size_t position = replay.sections[0]->position;
    while (s.CatchingUp() && result.updates < 100) {
        EXPECT_TRUE(s.RunStarting());
        const std::int32_t before = s.scriptTime;
        EXPECT_EQ(rig.Frame(kWordFire), -1);
        ++result.updates;
        EXPECT_LE(s.scriptTime - before, GameSession::kCatchUpFramesPerUpdate);
        // Nothing of the game moves while it catches up: no input read, no frame counted.
        if (s.CatchingUp()) {
            EXPECT_EQ(replay.sections[0]->position, position);
        }
        EXPECT_EQ(s.frameCounter, s.CatchingUp() ? 0 : counter);
    }
    EXPECT_EQ(s.scriptTime, replay.sections[0]->gameSeed.scriptTime);
    EXPECT_EQ(s.frameCounter, counter);
    for (int f = 0; f < 150; ++f) {
        rig.Frame(kWordFire);
        result.digests.push_back(GameStateDigest(s));
    }
    return result;
}

} // namespace

// A section that begins late in the stage (a crafted one: recordings begin their stages at 0) is
// caught up over several updates of bounded length, so the window keeps drawing; how the updates
// divide the catch-up changes nothing of the game that follows.
TEST(GameSessionDeterminism, APlaybackBeginningLateInTheStageCatchesUpInBoundedSteps) {
    std::string events = WandererEvents(45, 3000);
    for (int t = 100; t < 2500; t += 400)
        events += "At " + std::to_string(t) + "\nSpawnAlways " + Kind() + " early\n";
    ScriptArchive archive({
        {"script\\stage1_setup.txt", "Model " + Kind()},
        {"script\\stage1.txt", events},
    });
    ASSERT_TRUE(archive.Ready());
    const CreatorFunction previous = CharacterFactory::ReplaceCreator(Kind(), CreateWander);
    Replay replay;
    {
        SessionRig rig;
        rig.host.settings.startKind = 1;
        ASSERT_TRUE(rig.session.StartGame(&replay));
        rig.Frames(300, kWordFire);
    }
    constexpr std::int32_t kLate = 2500;
    replay.sections[0]->gameSeed.scriptTime = kLate;
    replay.sections[0]->frameCounter = 1000;
    const CatchUp stepwise = PlayFromLateInTheStage(replay, false);
    const CatchUp atOnce = PlayFromLateInTheStage(replay, true);
    CharacterFactory::ReplaceCreator(Kind(), previous);
    // The run start itself takes the first share.
    EXPECT_EQ(stepwise.updates,
              (kLate + GameSession::kCatchUpFramesPerUpdate - 1) / GameSession::kCatchUpFramesPerUpdate - 1);
    EXPECT_EQ(atOnce.updates, 1);
    EXPECT_EQ(stepwise.digests, atOnce.digests);
}

namespace {

// A recording of a few frames of a stage whose script is `events`, with its section moved to
// script time `seedTime`, as a crafted replay file would give it.
Replay CraftedLateReplay(std::int32_t seedTime) {
    Replay replay;
    {
        SessionRig rig;
        rig.host.settings.startKind = 1;
        EXPECT_TRUE(rig.session.StartGame(&replay));
        rig.Frames(30, kWordFire);
        // Cut there as a lost run, so that it can be written as a file.
        if (rig.session.mode == GameMode::Play)
            rig.session.RecordOutcome(0);
    }
    replay.sections[0]->gameSeed.scriptTime = seedTime;
    return replay;
}

} // namespace

// A section seeded far beyond what its stage's script reaches: the catch-up stops as soon as the
// run or the stage ends, or the script can no longer take the clock there, instead of counting on
// through a million frames with the screen blank.
TEST(GameSessionDeterminism, ACatchUpStopsWhenTheScriptCannotReachTheSectionsTime) {
    constexpr std::int32_t kFar = 1000000;
    struct Case {
        const char* name;
        std::string events;
        const char* why;
    };
    const Case cases[] = {
        {"the stage ends", "At 100\nNextStage\nAt 200\nNop", "ended"},
        {"the run ends", "At 25\nEndGame\nAt 200\nNop", "the run ended"},
        {"the clock goes round", "At 5\nJump 1\nAt 200\nNop", "loop"},
        // Jumping back to times it has not run yet is an ordering the shipped stages use.
        {"the clock goes round after jumping about", "At 2\nJump 150\nAt 160\nJump 50\nAt 120\nJump 155\nAt 200\nNop",
         "loop"},
        {"the script runs out", "At 10\nSetCounter c 1", "nothing left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptArchive archive({
            {"script\\stage1_setup.txt", "Model " + Kind()},
            {"script\\stage1.txt", c.events},
        });
        ASSERT_TRUE(archive.Ready());
        Replay replay = CraftedLateReplay(kFar);
        LogCapture log;
        SessionRig rig;
        rig.host.settings.startKind = 3;
        ASSERT_TRUE(rig.session.StartGame(&replay));
        int updates = 0;
        for (; rig.session.CatchingUp() && updates < 50; ++updates)
            rig.Frame();
        EXPECT_FALSE(rig.session.CatchingUp());
        EXPECT_LE(updates, 1);
        EXPECT_NE(log.Text().find("fast-forward to 1000000 stopped"), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find(c.why), std::string::npos) << log.Text();
        // The run goes on (or leaves) as after any catch-up.
        rig.Frames(5);
    }
}

// Leaving a file replay or a demonstration works while it still catches up.
TEST(GameSessionDeterminism, APlayerLeavesAFileReplayWhileItCatchesUp) {
    ScriptArchive archive({
        {"script\\stage1_setup.txt", "Model " + Kind()},
        {"script\\stage1.txt", "At 10\nNop\nAt 999999\nNop"},
    });
    ASSERT_TRUE(archive.Ready());
    Replay recorded = CraftedLateReplay(900000);
    std::vector<std::uint8_t> file;
    ASSERT_EQ(recorded.Encode(file), 0);
    auto offered = std::make_unique<Replay>();
    ASSERT_EQ(offered->Decode(file.data(), file.size()), 0);

    SessionRig rig;
    rig.host.settings.startKind = 4;
    rig.host.settings.replayPath = "crafted.rpy";
    rig.session.OfferFileReplay(std::move(offered), 0, "crafted.rpy");
    ASSERT_TRUE(rig.session.StartGame(nullptr));
    ASSERT_EQ(rig.session.mode, GameMode::ReplayFromFile);
    rig.Frames(2);
    ASSERT_TRUE(rig.session.CatchingUp());
    HoldWordOnLivePort(0);
    gInputManager.ports[0].triggered[8] = 1;
    EXPECT_EQ(rig.session.Update(), -1);
    gInputManager.ports[0].triggered[8] = 0;
    EXPECT_FALSE(rig.session.CatchingUp());
    EXPECT_EQ(rig.session.mode, GameMode::LeaveToTitle);
    int scene = -1;
    for (int f = 0; f < 600 && scene == -1; ++f)
        scene = rig.Frame();
    EXPECT_EQ(scene, 0) << "back to the title";
}
