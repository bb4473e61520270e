// A whole game run headless twice from the same seeds and input words: every frame's state digest
// (positions, hit points, score, counters, list sizes, the next game random number) must agree.
#include "Game/GameSessionTestSupport.h"
#include "Game/ScriptTestSupport.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/CharacterFactory.h"
#include "Support/GameStateDigest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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
    std::string events = "At 0\nSpawn " + Kind() + " w\n";
    for (int t = 10; t < frames; t += 45)
        events += "At " + std::to_string(t) + "\nSpawn " + Kind() + " w\n";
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
    std::string first = "At 0\nSpawn " + Kind() + " w\n";
    for (int t = 10; t < 300; t += 30)
        first += "At " + std::to_string(t) + "\nSpawn " + Kind() + " w\n";
    first += "At 300\nNextStage\n";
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
