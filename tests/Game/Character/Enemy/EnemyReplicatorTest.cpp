// The replicator kind: the creator's choice by stage and stop counter, the stage-0 craft's states,
// fans and fall, and the chain replicator's volleys, wreck and successors.
#include "Game/Character/Enemy/EnemyReplicator.h"
#include "Game/Character/Enemy/EnemyReplicatorStage0.h"
#include "Game/Character/Enemy/EnemySpriteShot.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Graphics/SceneNode.h"

#include <algorithm>
#include <set>

namespace {

// Fixture for the stage-0 craft and the chain replicator, which share a creator, a command format
// and a model. Bullets are collected in the fired list, sprite shots in the session's enemies and
// successors as scheduled spawns, so each has its own way of being counted.
class ReplicatorTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        // The triangle faces the camera once turned a quarter about x: corners in the x-z plane.
        model = BuildModel({{txt::TriCentrePart, {0, 0, 0}},
                            {txt::TriCornerPartA, {-3.0f, 0, 0}},
                            {txt::TriCornerPartB, {1.5f, 0, -2.6f}},
                            {txt::TriCornerPartC, {1.5f, 0, 2.6f}}});
        SceneNode* root = gGraphicsDevice.GetNode(model);
        // Gun names count from 1 while the table of places counts from 0, hence gun - 1 below. The
        // guns lie in the same x-z plane as the corners, a little further out.
        for (std::int32_t gun = 1; gun <= 3; ++gun) {
            const std::int32_t id = gGraphicsDevice.CreateNode();
            SceneNode* node = gGraphicsDevice.GetNode(id);
            node->SetName(EnemyReplicator::GunPart(gun).c_str());
            const float at[3][2] = {{-3.5f, 0.0f}, {1.75f, -3.0f}, {1.75f, 3.0f}};
            node->SetPosition({at[gun - 1][0], 0.0f, at[gun - 1][1]});
            node->SetParent(root, false);
        }
        // Sprite shots and replicators spawned through the session are not handed a model by the
        // test, so both kinds are registered under their keys here.
        RegisterModel(txt::KindReplicator, model);
        RegisterModel(txt::KindSpriteShot, BuildModel({}));
    }
    // Under the chain's own instance name, so that a kill counts where the successors look.
    SpawnParameters Command(std::vector<std::string> arguments) {
        std::vector<std::string> tokens = {Txt(txt::KindReplicator), Txt(txt::ReplicatorInstance)};
        tokens.insert(tokens.end(), arguments.begin(), arguments.end());
        return Params(model, tokens);
    }
    // Gives this type only on stages 0 and 7, so SetGame must come first. The two numbers after
    // "0" are the place where the craft comes to rest, not where it starts.
    std::unique_ptr<EnemyReplicatorStage0> Stage0(std::int32_t x, std::int32_t y) {
        return Take<EnemyReplicatorStage0>(
            CreateEnemyReplicator(Command({"0", std::to_string(x), std::to_string(y)})));
    }
    // Needs a stage from 1 to 6 and a stop counter of 0. The only number is the height.
    std::unique_ptr<EnemyReplicator> Chain(std::int32_t y) {
        return Take<EnemyReplicator>(CreateEnemyReplicator(Command({std::to_string(y)})));
    }
    // Counts sprite shots in the session's list of enemies, since they are enemies and not bullets
    // and so do not show up in Bullets.
    int SpriteShots() const {
        return static_cast<int>(std::count_if(rig->session.enemies.begin(), rig->session.enemies.end(),
                                              [](Enemy* e) { return dynamic_cast<EnemySpriteShot*>(e) != nullptr; }));
    }
    // Heights of the successors scheduled so far.
    std::vector<std::string> SuccessorHeights() const {
        std::vector<std::string> heights;
        for (const auto& spawn : ScheduledSpawns()) {
            // The kind key is searched for because other tokens may come before it. At least three
            // tokens must follow from there, the key, the name and a height, or the spawn is
            // skipped.
            const auto key = std::find(spawn.begin(), spawn.end(), Txt(txt::KindReplicator));
            if (key == spawn.end() || spawn.end() - key < 3)
                continue;
            EXPECT_EQ(key[1], Txt(txt::ReplicatorInstance));
            // Heights stay as text, so the tests compare them in the exact form in which the
            // command carries them.
            heights.push_back(spawn.back());
        }
        return heights;
    }
    std::int32_t model = -1;
};

enum class Made { None, Stage0, Chain };

// Stages 0 and 7 give the stage-0 craft whatever the stop counter holds. On the other stages any
// value but 0 stops the chain, as the row with -1 shows.
TEST_F(ReplicatorTest, TheCreatorDecidesByStageAndTheStopCounter) {
    struct Case {
        std::int32_t stage;
        std::int32_t difficulty;
        std::int32_t stop;
        Made made;
    };
    const Case cases[] = {
        {0, 0, 0, Made::Stage0}, {0, 3, 1, Made::Stage0}, {7, 2, 5, Made::Stage0},
        {1, 0, 0, Made::Chain},  {3, 3, 0, Made::Chain},  {6, 1, 0, Made::Chain},
        {2, 2, 1, Made::None},   {5, 0, -1, Made::None},
    };
    for (const Case& c : cases) {
        SetGame(c.stage, c.difficulty);
        SetCounter(Txt(txt::ReplicatorStop), c.stop);
        // A difficulty tag is no tag of this kind.
        Character* made = CreateEnemyReplicator(Command({"240", "200", "150", Txt(txt::EnemyTagDifficultyTop)}));
        Made kind = Made::None;
        if (dynamic_cast<EnemyReplicatorStage0*>(made))
            kind = Made::Stage0;
        else if (dynamic_cast<EnemyReplicator*>(made))
            kind = Made::Chain;
        EXPECT_EQ(kind, c.made) << c.stage << "/" << c.difficulty << " stop " << c.stop;
        // Deleting is also right for a refused command, since deleting a null pointer does
        // nothing.
        delete made;
    }
}

// Steps one craft through all its states on difficulty 1, then counts its bullets by type to see
// which state fired them.
TEST_F(ReplicatorTest, TheStage0CraftRestsTiltsFiresItsFansAndLeaves) {
    SetGame(0, 1);
    auto craft = Stage0(420, 300);
    ASSERT_NE(craft, nullptr);
    // The craft starts 360 pixels to the right of its resting x: 420 + 360 = 780. That is already
    // past 750, the edge beyond which it is removed when it leaves.
    EXPECT_FLOAT_EQ(craft->GetX(), 780.0f);
    EXPECT_EQ(craft->GetHitPoints(), 1000);
    // States 0 to 4 begin on frames 91, 121, 241, 271; it is not removed beyond x 750 at its start.
    const std::int32_t starts[] = {90, 120, 240, 270};
    std::int32_t frame = 0;
    for (std::int32_t next = 1; next <= 4; ++next) {
        // After starts[next - 1] steps the craft must have just entered state next. The check
        // inside the loop reports the frame if it is removed too early.
        while (frame < starts[next - 1]) {
            Step(*craft);
            ++frame;
            ASSERT_FALSE(craft->IsDead()) << frame;
        }
        EXPECT_EQ(craft->GetState(), next) << frame;
        // State 2 begins when the craft has come to rest, so its position must be the commanded
        // one and its animation must have reached 130; by state 4 it is back at 100.
        if (next == 2) {
            EXPECT_NEAR(craft->GetX(), 420.0f, 0.01f);
            EXPECT_NEAR(craft->GetY(), 300.0f, 0.01f);
            EXPECT_NEAR(craft->GetAnimationTime(), 130.0f, 0.01f);
        }
    }
    EXPECT_NEAR(craft->GetAnimationTime(), 100.0f, 0.01f);
    // Entry: two side shots every 9 frames on difficulty 1; leaving: no aimed shots there.
    const auto side = std::count_if(fired.begin(), fired.end(), [](const auto& o) {
        auto* b = dynamic_cast<EnemyBullet*>(o.get());
        return b != nullptr && b->GetType() == 20;
    });
    // The entry lasts 90 frames, and one pair every 9 frames makes ten pairs.
    EXPECT_EQ(side, 2 * 10);
    // Fans: six volleys of three type-13 bullets.
    const auto fans = std::count_if(fired.begin(), fired.end(), [](const auto& o) {
        auto* b = dynamic_cast<EnemyBullet*>(o.get());
        return b != nullptr && b->GetType() == 13;
    });
    EXPECT_EQ(fans, 3 * 9);
    const int left = StepFor(*craft, 400);
    EXPECT_TRUE(craft->IsDead());
    EXPECT_GT(craft->GetX(), 750.0f);
    EXPECT_EQ(craft->GetState(), 4);
    EXPECT_LT(left, 400);
    // Counted again after the craft has gone: an equal total shows that it fired nothing while
    // leaving, and no bullets of other types before.
    EXPECT_EQ(Bullets().size(), static_cast<std::size_t>(side + fans));
}

TEST_F(ReplicatorTest, TheStage0FansFollowDifficultyAndStage) {
    struct Case {
        std::int32_t stage;
        std::int32_t difficulty;
        std::size_t bullets;
        int spriteShots;
    };
    // Over the fan state only (frames 121 to 240).
    const Case cases[] = {
        {0, 0, 0, 3 * 6},       // sprite shots from the three corners every 20 frames
        {0, 3, 6 * 18, 0},      // two rings of three every 7 frames
        {7, 3, 0, 0},           // no fans on stage 7
        {7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SetGame(c.stage, c.difficulty);
        auto craft = Stage0(400, 200);
        ASSERT_NE(craft, nullptr);
        for (int i = 0; i < 120; ++i)
            Step(*craft);
        // The first 120 steps bring the craft to the start of the fan state; its entry shots are
        // dropped here so that only the fans are counted.
        ClearFired();
        // Sprite shots are measured as a difference, so those already in the session's list do not
        // disturb the count.
        const int before = SpriteShots();
        for (int i = 0; i < 120; ++i)
            Step(*craft);
        EXPECT_EQ(craft->GetState(), 3);
        EXPECT_EQ(Bullets().size(), c.bullets) << c.stage << "/" << c.difficulty;
        EXPECT_EQ(SpriteShots() - before, c.spriteShots) << c.stage << "/" << c.difficulty;
        ClearFired();
    }
}

TEST_F(ReplicatorTest, TheStage0CraftFiresAimedShotsWhileLeavingOnlyWhenHard) {
    // Whole-number division, plus one for the shot on the first frame. In 30 frames an interval of
    // 8 gives 3 + 1 = 4 shots and an interval of 4 gives 7 + 1 = 8.
    const std::size_t expected[] = {0, 0, 30 / 8 + 1, 30 / 4 + 1};
    for (std::int32_t d = 0; d < 4; ++d) {
        SetGame(0, d);
        auto craft = Stage0(400, 200);
        for (int i = 0; i < 270; ++i)
            Step(*craft);
        ClearFired();
        for (int i = 0; i < 30; ++i)
            Step(*craft);
        EXPECT_EQ(Bullets().size(), expected[d]) << d;
        for (EnemyBullet* b : Bullets())
            EXPECT_EQ(b->GetType(), 20);
        ClearFired();
    }
}

TEST_F(ReplicatorTest, AKilledStage0CraftFallsForTwentyFrames) {
    SetGame(0, 2);
    auto craft = Stage0(400, 200);
    // After 150 steps the craft is in its fan state, at rest, so the movement measured below comes
    // from the fall alone.
    for (int i = 0; i < 150; ++i)
        Step(*craft);
    craft->Kill();
    EXPECT_FALSE(craft->IsDead());
    // Kill does not remove the craft at once. It goes to state -1, where it can no longer touch
    // the player, and falls for 20 steps, with y growing downwards.
    EXPECT_EQ(craft->GetState(), -1);
    EXPECT_FALSE(craft->Touches(*rig->player));
    const float y = craft->GetY();
    EXPECT_EQ(StepFor(*craft, 100), 20);
    EXPECT_TRUE(craft->IsDead());
    EXPECT_GT(craft->GetY(), y + 5.0f);
    // Unlike the chain replicator, this craft schedules no successor when killed.
    EXPECT_TRUE(ScheduledSpawns().empty());
}

// Runs 400 frames for each difficulty and finds the volleys by watching the bullet count grow.
TEST_F(ReplicatorTest, TheChainReplicatorWindsItsVolleysAndStopsFiring) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t least;
        std::int32_t last;
    };
    // The shortest interval is 10 less the difficulty. No volley may come on or after the last
    // frame, which grows with difficulty up to 320.
    const Case cases[] = {{0, 10, 260}, {1, 9, 290}, {2, 8, 320}, {3, 7, 320}};
    for (const Case& c : cases) {
        SetGame(1, c.difficulty);
        auto chain = Chain(200);
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(chain->GetHitPoints(), 2000);
        EXPECT_FLOAT_EQ(chain->GetX(), 720.0f);
        std::set<std::int32_t> types;
        std::size_t firedBefore = 0;
        std::int32_t volleys = 0;
        for (int frame = 1; frame <= 400; ++frame) {
            Step(*chain);
            // The list is emptied only after the case, so the count can only rise and any change
            // marks a volley on this frame.
            const std::size_t now = Bullets().size();
            if (now != firedBefore) {
                ++volleys;
                // Three guns each fire one bullet more than the difficulty, so a volley holds 3,
                // 6, 9 or 12.
                EXPECT_EQ(now - firedBefore, static_cast<std::size_t>(3 * (c.difficulty + 1))) << frame;
                EXPECT_LT(frame, c.last) << c.difficulty;
            }
            firedBefore = now;
        }
        for (EnemyBullet* b : Bullets())
            types.insert(b->GetType());
        EXPECT_EQ(types.size(), static_cast<std::size_t>(c.difficulty + 1));
        EXPECT_EQ(*types.begin(), 1031);
        EXPECT_EQ(chain->GetInterval(), c.least) << c.difficulty;
        // More than last / 12 volleys means an average gap below 12 frames, so the interval has to
        // shorten early enough. For difficulty 0 that is more than 260 / 12 = 21 volleys.
        EXPECT_GT(volleys, c.last / 12) << c.difficulty;
        // The timer keeps counting once the volleys are over.
        EXPECT_GT(chain->GetTimer(), 50);
        ClearFired();
    }
}

// Runs one chain replicator per row, either killed or left to escape, and compares the spawns it
// schedules with the heights and the delay in the table.
TEST_F(ReplicatorTest, SuccessorsFollowDifficultyAndTheKillCount) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t killsBefore;
        bool killed;
        std::vector<std::string> heights;
        std::int32_t delay;
    };
    const Case cases[] = {
        {0, 0, false, {"240"}, 90},
        {1, 3, true, {"240"}, 75},
        // Difficulty 2: the first kill brings one; an escape before any kill two; a kill that makes 3 none.
        {2, 0, true, {"240"}, 60},
        {2, 0, false, {"80", "400"}, 60},
        {2, 2, true, {}, 60},
        {2, 3, false, {}, 60},
        // Difficulty 3: an escape at an even count ends the branch; the first kill brings two.
        {3, 0, false, {}, 30},
        {3, 0, true, {"80", "400"}, 30},
        {3, 1, false, {"80", "400"}, 30},
    };
    for (const Case& c : cases) {
        SetGame(2, c.difficulty);
        rig->session.script.Reset();
        // This sets the kills counted before the chain is made, and its own kill adds one: with 2
        // before, a kill makes 3, which on difficulty 2 ends the chain.
        SetCounter(Txt(txt::ReplicatorInstance), c.killsBefore);
        auto chain = Chain(240);
        if (c.killed) {
            // A killed one takes 20 steps to go, the same as the stage-0 craft's fall.
            Step(*chain);
            chain->Kill();
            EXPECT_EQ(StepFor(*chain, 100), 20);
        } else {
            // Left alone, it crosses the screen from x 720 and is removed once it is past -100.
            StepFor(*chain, 1000);
            EXPECT_LT(chain->GetX(), -100.0f);
        }
        EXPECT_TRUE(chain->IsDead());
        EXPECT_EQ(SuccessorHeights(), c.heights) << c.difficulty << " n " << c.killsBefore << " killed " << c.killed;
        // Every scheduled spawn waits for the same delay, which shortens from 90 frames on
        // difficulty 0 to 30 on difficulty 3. A row without successors has no events to check.
        for (const ScriptEvent& event : rig->session.script.Events())
            EXPECT_EQ(event.time - rig->session.script.LastQueriedTime(), c.delay);
        ClearFired();
    }
}

TEST_F(ReplicatorTest, APairMovesTheSplittersOnlyWhenTheirCounterIsSet) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t before;
        std::int32_t after;
    };
    // Difficulty 3 with no kill counted escapes without successors; killed it schedules a pair.
    const Case cases[] = {{3, 1, 2}, {3, 0, 0}, {3, 5, 2}, {0, 1, 1}};
    for (const Case& c : cases) {
        SetGame(4, c.difficulty);
        SetCounter(Txt(txt::ReplicatorInstance), 0);
        SetCounter(Txt(txt::ReplicatorSplitterRespawn), c.before);
        auto chain = Chain(240);
        Step(*chain);
        chain->Kill();
        // Read right after Kill with no step between, so the successors must be decided in the
        // kill itself and not at the end of the fall.
        EXPECT_EQ(rig->session.counters.Get(Txt(txt::ReplicatorSplitterRespawn)), c.after) << c.difficulty;
        StepFor(*chain, 30);
    }
}

// The same command is sent twice and only the stop counter differs. A successor that is already
// scheduled is therefore refused if the counter is set by the time it is to be created.
TEST_F(ReplicatorTest, SuccessorsAreCreatedOnlyWhileTheChainIsNotStopped) {
    SetGame(3, 0);
    SetCounter(Txt(txt::ReplicatorStop), 1);
    EXPECT_FALSE(rig->session.SpawnNow({Txt(txt::KindReplicator), Txt(txt::ReplicatorInstance), "240"}, true));
    SetCounter(Txt(txt::ReplicatorStop), 0);
    EXPECT_TRUE(rig->session.SpawnNow({Txt(txt::KindReplicator), Txt(txt::ReplicatorInstance), "240"}, true));
}

} // namespace
