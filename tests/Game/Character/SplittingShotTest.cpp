// The splitting shot: when and how it splits at each difficulty, the generations that split again,
// the items each split leaves, and its vanish.
#include "Game/Character/SplittingShot.h"
#include "Game/Character/AttackTestSupport.h"
#include "Game/Character/GameObjectRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Each test gets a fresh rig with the player at (600, 450), clear of the shots. Only layer 15 is
// emptied afterwards, because sprites queued by Draw2D stay in the layer until cleared and would
// be counted by a later test.
class SplittingShotTest : public ::testing::Test {
protected:
    void SetUp() override { rig.PlacePlayer(600.0f, 450.0f); }
    void TearDown() override { ClearSpriteLayers({15}); }

    static std::unique_ptr<SplittingShot> Make(std::int32_t maySplit, float speed = 0.0f, float angle = 0.0f) {
        SplittingShotParams p;
        p.maySplit = maySplit;
        p.speed = speed;
        p.angle = angle;
        return std::unique_ptr<SplittingShot>(SplittingShot::Create(p));
    }

    // Takes the children the shot made this frame (owned by the caller).
    static std::vector<std::unique_ptr<SplittingShot>> TakeChildren(Character& shot) {
        // The cast is unchecked, so this only suits shots whose children are all splitting shots.
        std::vector<std::unique_ptr<SplittingShot>> out;
        for (Character* c : shot.Children())
            out.emplace_back(static_cast<SplittingShot*>(c));
        // Without this the shot would keep pointers that the returned vector frees, and the next
        // call would wrap them a second time.
        shot.Children().clear();
        return out;
    }

    GameObjectRig rig;
    ItemLog items;
};

TEST_F(SplittingShotTest, SplitsOnTheDifficultysBeatIntoItsFan) {
    struct Case {
        std::int32_t difficulty;
        std::vector<int> splitFrames;
        std::vector<float> angles;
        float speed;
        float size;
        std::int32_t maySplit;
    };
    // Splits recur every 25, 16 and 22 frames. Each fan is centred on angle 1.0 although the shot
    // itself flies at 0, and only difficulty 2 hands maySplit on to its copies.
    const Case cases[] = {
        {0, {12, 37, 62}, {1.5f, 1.0f, 0.5f}, 0.4f, 15.0f, 0},
        {1, {8, 24, 40, 56}, {1.5f, 1.25f, 1.0f, 0.75f, 0.5f}, 0.2f, 15.0f, 0},
        {2, {11, 33, 55}, {1.333f, 0.667f}, 0.6f, 18.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        rig.session.difficulty = c.difficulty;
        auto shot = Make(1, 1.0f, 0.0f);
        std::vector<int> splits;
        // Seventy frames pass the last listed split but stop short of the next beat: 62 + 25 = 87,
        // 56 + 16 = 72 and 55 + 22 = 77.
        for (int f = 1; f <= 70; ++f) {
            shot->Step();
            std::vector<std::unique_ptr<SplittingShot>> copies = TakeChildren(*shot);
            if (copies.empty())
                continue;
            splits.push_back(f);
            // Taken at every split, so the count below covers this split's items alone.
            const std::vector<AttackItemDrop> dropped = items.Take();
            ASSERT_EQ(copies.size(), c.angles.size());
            ASSERT_EQ(dropped.size(), copies.size());
            for (std::size_t i = 0; i < copies.size(); ++i) {
                const SplittingShotParams& q = copies[i]->GetParams();
                // The tolerance is tighter than the gap between 1.333 and 4/3, so the table must
                // keep the rounded value.
                EXPECT_NEAR(q.angle, c.angles[i], 1e-5f);
                EXPECT_FLOAT_EQ(q.speed, c.speed);
                EXPECT_FLOAT_EQ(q.size, c.size);
                EXPECT_EQ(q.generation, 2);
                EXPECT_EQ(q.maySplit, c.maySplit);
                EXPECT_FLOAT_EQ(copies[i]->GetX(), shot->GetX());
                // The worth is cut to a whole number: 15 x 0.3 = 4.5 gives 4, and 18 x 0.3 = 5.4
                // gives 5.
                EXPECT_EQ(dropped[i].worth, static_cast<std::int32_t>(c.size * 0.3f));
            }
        }
        // Frames without copies skip the checks above, so a split that never came shows up only
        // here.
        EXPECT_EQ(splits, c.splitFrames);
    }
}

TEST_F(SplittingShotTest, OnTheMiddleDifficultyOnlyFirstGenerationCopiesSplitAgain) {
    rig.session.difficulty = 2;
    auto shot = Make(1);
    for (int f = 0; f < 11; ++f)
        shot->Step();
    std::vector<std::unique_ptr<SplittingShot>> second = TakeChildren(*shot);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0]->GetParams().maySplit, 1);
    // A copy counts its frames from its own creation, so it too needs 11 steps to reach its first
    // split.
    for (int f = 0; f < 11; ++f)
        second[0]->Step();
    std::vector<std::unique_ptr<SplittingShot>> third = TakeChildren(*second[0]);
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[0]->GetParams().generation, 3);
    EXPECT_EQ(third[0]->GetParams().maySplit, 0);
    // Sixty steps pass frames 11, 33 and 55, each of which would split a shot still allowed to.
    for (int f = 0; f < 60; ++f)
        third[0]->Step();
    EXPECT_TRUE(third[0]->Children().empty());
}

TEST_F(SplittingShotTest, TheHardestDifficultyScattersFourCopiesAtRandom) {
    rig.session.difficulty = 3;
    auto shot = Make(1);
    shot->Step();
    // Copied between the two steps because the split on the second one advances the shared
    // generator. The copy then replays the same first draw, which allows an exact comparison.
    RandomGenerator copy = gGameRandom;
    shot->Step();
    std::vector<std::unique_ptr<SplittingShot>> copies = TakeChildren(*shot);
    ASSERT_EQ(copies.size(), 4u);
    // The first copy's turn is the game generator's next draw; every copy's lies within one.
    EXPECT_EQ(copies[0]->GetParams().angle, 1.0f + copy.NextFloat(1.0f, -1.0f));
    for (const auto& c : copies) {
        EXPECT_GE(c->GetParams().angle, 0.0f);
        EXPECT_LE(c->GetParams().angle, 2.0f);
        EXPECT_FLOAT_EQ(c->GetParams().speed, 0.0f);
        EXPECT_FLOAT_EQ(c->GetParams().size, 12.0f);
    }
}

TEST_F(SplittingShotTest, ShotsThatMayNotSplitOrAreVanishingOrOffScreenNeverSplit) {
    rig.session.difficulty = 0;
    struct Case {
        std::int32_t maySplit;
        bool vanish;
        float x;
    };
    // One case for each reason not to split: not allowed, vanishing, and standing exactly on the
    // left or right edge, which already counts as off screen. Speed is 0, so the shot stays where
    // it is put.
    const Case cases[] = {{0, false, 320.0f}, {1, true, 320.0f}, {1, false, 0.0f}, {1, false, 640.0f}};
    for (const Case& c : cases) {
        auto shot = Make(c.maySplit);
        shot->SetXY(c.x, 240.0f);
        if (c.vanish)
            shot->Vanish();
        // Frame 12 is the first split at difficulty 0, so an empty list after it means the split
        // was refused rather than not yet due.
        for (int f = 0; f < 12; ++f)
            shot->Step();
        EXPECT_TRUE(shot->Children().empty()) << c.x;
    }
}

TEST_F(SplittingShotTest, VanishesAfterItsLifetimeShrinkingForTenFrames) {
    auto shot = Make(0);
    // Runs 479 steps. The 480th starts the vanish, and that same step empties the hit area and
    // sets the counter to 1.
    for (int f = 1; f < 480; ++f)
        shot->Step();
    EXPECT_FALSE(shot->IsVanishing());
    EXPECT_EQ(shot->GetHitArea().Shapes().size(), 1u);
    shot->Step();
    EXPECT_TRUE(shot->IsVanishing());
    EXPECT_TRUE(shot->GetHitArea().Shapes().empty());
    EXPECT_EQ(shot->GetVanishCounter(), 1);
    for (int f = 0; f < 8; ++f)
        shot->Step();
    EXPECT_EQ(shot->GetVanishCounter(), 9);
    EXPECT_FALSE(shot->IsDead());
    shot->Draw2D();
    const std::vector<Sprite> drawn = QueuedSprites(15);
    ASSERT_EQ(drawn.size(), 1u);
    // At counter 9 of 10 a tenth of the full scale, 30 / 28, is left. The next step kills the
    // shot.
    EXPECT_NEAR(drawn[0].scaleX, 0.1f * 30.0f / 28.0f, 1e-5f);
    shot->Step();
    EXPECT_TRUE(shot->IsDead());
    // A shot that runs out its lifetime leaves no items.
    EXPECT_TRUE(items.Take().empty());
}

TEST_F(SplittingShotTest, TheBoxHitsThePlayerAndLeavingTheAreaKillsTheShot) {
    auto shot = Make(0, 0.0f);
    rig.PlacePlayer(320.0f, 240.0f);
    EXPECT_TRUE(shot->Step());
    // Five pixels down is already enough for the box to miss.
    rig.PlacePlayer(320.0f, 245.0f);
    EXPECT_FALSE(shot->Step());
    auto fast = Make(0, 100.0f, 1.0f);
    for (int f = 0; f < 5; ++f)
        fast->Step();
    EXPECT_TRUE(fast->IsDead());
}

} // namespace
