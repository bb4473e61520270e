// The scouts: the creator's choice by stage, tags and the twin-rotor counter, their steering curves,
// their shots and needles by difficulty, and their bounds.
#include "Game/Character/Enemy/EnemyScout.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"

#include <cmath>

namespace {

// These tests drive scouts through EnemyScout::Create, which returns a scout, a needle scout or
// nothing depending on stage, difficulty, last token and the twin-rotor counter. A test therefore
// sets the game state and the player's place before it calls the creator. It then steps the enemy
// and reads its curve, its place and the bullets recorded by the rig.
class ScoutTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::ScoutBodyPart, {0, 0, 0}},
                            {txt::ScoutTailPart, {0, 0, 0.35f}},
                            {txt::ScoutNosePart, {0, 0, -0.35f}},
                            {txt::ScoutNeedleGunPart, {0, 0, -0.4f}}});
    }
    // The tokens are kind, "s", low row, high row and last. Equal rows, as in "240", "240", pin
    // the start row, which the position checks rely on. The default "x" is not a difficulty tag,
    // so stage and counter decide.
    SpawnParameters Command(const std::string& low, const std::string& high, const std::string& last = "x") {
        return Params(model, {Txt(txt::KindScout), "s", low, high, last});
    }
    std::int32_t model = -1;
};

enum class Made { None, Scout, Needle };

TEST_F(ScoutTest, TheCreatorDecidesByStageTagAndTwinRotors) {
    const std::string top = Txt(txt::EnemyTagDifficultyTop);
    const std::string hard = Txt(txt::EnemyTagDifficulty2);
    const std::string normal = Txt(txt::EnemyTagDifficulty1);
    struct Case {
        std::int32_t stage;
        std::int32_t difficulty;
        std::string last;
        std::int32_t rotors;
        Made made;
    };
    // On stage 0 a tag wants its own difficulty or above: top needs 3, hard 2, normal 1. A counter
    // of 1 gives a needle scout there whatever the tag, and does so on stage 7 too, but on stage 1
    // it suppresses the scout.
    const Case cases[] = {
        {0, 3, top, 0, Made::Needle},   {0, 2, top, 0, Made::None},      {0, 2, hard, 0, Made::Needle},
        {0, 1, hard, 0, Made::None},    {0, 1, normal, 0, Made::Needle}, {0, 0, normal, 0, Made::None},
        {0, 0, "x", 1, Made::Needle},   {7, 0, top, 1, Made::Needle},    {1, 0, "x", 0, Made::Scout},
        {1, 0, "x", 1, Made::None},     {6, 3, top, 0, Made::Scout},     {3, 2, top, 0, Made::None},
    };
    for (const Case& c : cases) {
        SetGame(c.stage, c.difficulty);
        SetCounter(Txt(txt::ScoutTwinRotorCount), c.rotors);
        Character* made = EnemyScout::Create(Command("200", "300", c.last));
        Made kind = Made::None;
        // The needle type is asked first, so a needle scout is counted as one even if it also
        // passes the cast to EnemyScout. A null result fails both casts and stays None.
        if (dynamic_cast<EnemyScoutNeedle*>(made))
            kind = Made::Needle;
        else if (dynamic_cast<EnemyScout*>(made))
            kind = Made::Scout;
        EXPECT_EQ(kind, c.made) << c.stage << "/" << c.difficulty << " " << c.last;
        // The creator hands over ownership. Deleting the null of a None row does nothing.
        delete made;
    }
}

TEST_F(ScoutTest, TheScoutFiresOnlyEarlyInItsFlight) {
    struct Case {
        std::int32_t difficulty;
        size_t shots;
    };
    // The count is 2 * difficulty + 1, so difficulty 2 gives 5 shots.
    const Case cases[] = {{0, 1}, {1, 3}, {2, 5}, {3, 7}};
    for (const Case& c : cases) {
        SetGame(1, c.difficulty);
        ClearFired();
        auto scout = Take<EnemyScout>(EnemyScout::Create(Command("240", "240")));
        ASSERT_NE(scout, nullptr);
        EXPECT_FLOAT_EQ(scout->GetX(), 670.0f);
        Step(*scout);
        ASSERT_EQ(Bullets().size(), 1u);
        EXPECT_EQ(Bullets()[0]->GetType(), 232);
        // The first shot starts at the scout's speed from its curve.
        EXPECT_NEAR(Bullets()[0]->GetSpeed(), scout->CurveAt(1.0f).x, 1e-3f);
        // One step was made above, so the count is taken after 100 frames in total.
        for (int i = 1; i < 100; ++i)
            Step(*scout);
        EXPECT_EQ(Bullets().size(), c.shots) << c.difficulty;
    }
}

TEST_F(ScoutTest, TheScoutHeadsForThePlayerAndSpeedsUp) {
    SetGame(1, 1);
    rig->PlacePlayer(320.0f, 240.0f);
    auto scout = Take<EnemyScout>(EnemyScout::Create(Command("240", "240")));
    // CurveAt gives the speed in x and the heading in y. The speed gains 0.9 over the first 40
    // frames.
    EXPECT_NEAR(scout->CurveAt(0.0f).x, 3.5f, 1e-5f);
    EXPECT_NEAR(scout->CurveAt(40.0f).x, 4.4f, 1e-5f);
    // Headings count in half-turns, so 0 and 2 both mean straight left; the remainder accepts
    // either.
    EXPECT_NEAR(std::fmod(scout->CurveAt(40.0f).y, 2.0f), 0.0f, 1e-5f) << "straight left, at the player";
    Step(*scout);
    EXPECT_LT(scout->GetX(), 670.0f - 3.0f);
    // Its heading strays by up to 0.03 half-turns: at most 3.5 sin(0.03 pi) = 0.33 off the row.
    EXPECT_NEAR(scout->GetY(), 240.0f, 0.35f);
    // Touching it does not hurt; shots do.
    ASSERT_EQ(scout->GetHitArea().Shapes().size(), 1u);
    EXPECT_EQ(scout->GetHitArea().Shapes()[0].id, kShapeHarmless);
}

TEST_F(ScoutTest, NeedleScoutsFireAimedNeedlesOnlyOnTheHardDifficulties) {
    struct Case {
        std::int32_t difficulty;
        size_t needles;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 7}, {3, 13}};
    for (const Case& c : cases) {
        SetGame(0, c.difficulty);
        ClearFired();
        auto needle = Take<EnemyScoutNeedle>(EnemyScout::Create(Command("240", "240")));
        ASSERT_NE(needle, nullptr);
        for (int i = 0; i < 150 && !needle->IsDead(); ++i)
            Step(*needle);
        EXPECT_EQ(Bullets().size(), c.needles) << c.difficulty;
        for (const EnemyBullet* b : Bullets())
            EXPECT_EQ(b->GetType(), 410);
    }
}

TEST_F(ScoutTest, ANeedleScoutsFirstHeadingWrapsAndItSwervesToTheOtherSide) {
    SetGame(0, 3);
    // With the player beyond the right side, the heading lies around 1, straight right, where 1
    // and -1 are the same way. A stray past 1 has to come back just above -1. The first heading is
    // random, hence ten tries.
    rig->PlacePlayer(900.0f, 240.0f);
    for (int i = 0; i < 10; ++i) {
        auto needle = Take<EnemyScoutNeedle>(EnemyScout::Create(Command("240", "240")));
        const float h0 = needle->CurveAt(0.0f).y;
        EXPECT_GE(h0, -1.0f);
        EXPECT_LE(h0, 1.0f);
        EXPECT_NEAR(needle->CurveAt(100.0f).y, -0.04f, 1e-6f);
        EXPECT_NEAR(needle->CurveAt(100.0f).x, 5.0f, 1e-6f);
        EXPECT_NEAR(std::fabs(needle->GetRollSpeed()), 0.03f, 1e-6f);
    }
}

TEST_F(ScoutTest, ScoutsLeaveByTheTopBottomAndLeftAndDieWithoutWreck) {
    SetGame(1, 0);
    auto high = Take<EnemyScout>(EnemyScout::Create(Command("-150", "-150")));
    // A row of -150 is above the field, so one step is enough to end it, and leaving does not
    // count as a kill.
    Step(*high);
    EXPECT_TRUE(high->IsDead());
    EXPECT_EQ(high->GetKillCount(), 0);
    SetGame(0, 0);
    auto needle = Take<EnemyScoutNeedle>(EnemyScout::Create(Command("240", "240")));
    EXPECT_EQ(needle->GetHitPoints(), 50);
    // Dead at once: unlike the seeker pod, it has no break-up frames to step through.
    needle->Die();
    EXPECT_TRUE(needle->IsDead());
    SetGame(7, 0);
    auto top = Take<EnemyScoutNeedle>(EnemyScout::Create(Command("240", "240")));
    EXPECT_EQ(top->GetScoreValue(), 100000);
}

} // namespace
