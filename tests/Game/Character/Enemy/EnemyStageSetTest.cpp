// The stage-set kind: the creator's choice by stage, tags and counters, the basic unit's approach,
// stream and break-up, and the gunner's timed states, bursts and animation.
#include "Game/Character/Enemy/EnemyStageSet.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"

namespace {

class StageSetTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::StageSetGun, {0, 3.3f, 0}},
                            {txt::StageSetCore, {0, 0, 0}},
                            {txt::StageSetGlow, {0, 3.6f, 0}},
                            {txt::StageSetFinRoot1, {0.7f, -0.3f, 0}},
                            {txt::StageSetFinTip1, {2.6f, -2.0f, 0}},
                            {txt::StageSetFinRoot2, {-0.35f, -0.3f, -0.6f}},
                            {txt::StageSetFinTip2, {-1.3f, -2.0f, -2.25f}},
                            {txt::StageSetFinRoot3, {-0.35f, -0.3f, 0.6f}},
                            {txt::StageSetFinTip3, {-1.3f, -2.0f, 2.25f}}});
    }
    SpawnParameters Command(std::vector<std::string> arguments) {
        std::vector<std::string> tokens = {Txt(txt::KindStageSet), "unit"};
        tokens.insert(tokens.end(), arguments.begin(), arguments.end());
        return Params(model, tokens);
    }
    std::int32_t model = -1;
};

enum class Made { None, Basic, Gunner };

TEST_F(StageSetTest, TheCreatorDecidesByStageTagAndCounter) {
    const std::string hard = Txt(txt::EnemyTagDifficulty2);
    const std::string normal = Txt(txt::EnemyTagDifficulty1);
    const std::string top = Txt(txt::EnemyTagDifficultyTop);
    struct Case {
        std::int32_t stage;
        std::int32_t difficulty;
        std::vector<std::string> arguments;
        Made made;
    };
    const Case cases[] = {
        {0, 1, {"0", "400", "200", hard}, Made::None},
        {0, 2, {"0", "400", "200", hard}, Made::Gunner},
        {0, 1, {"0", "400", "200", normal}, Made::Gunner},
        {0, 0, {"0", "400", "200", normal}, Made::None},
        {0, 0, {"0", "400", "200", "x"}, Made::Gunner},
        // The top tag is no tag of this kind.
        {0, 0, {"0", "400", "200", top}, Made::Gunner},
        {2, 0, {"600", "200"}, Made::Basic},
        {4, 3, {"600", "200"}, Made::Basic},
        {6, 1, {"600", "200"}, Made::Basic},
        {7, 2, {"600", "200"}, Made::Basic},
        // The laser, heavy and splitter units are not built: their stages create nothing, and a
        // stage-1 command too short to say its number 4 is refused rather than read past its end.
        {1, 0, {"1", "2", "3", "320"}, Made::None},
        {1, 0, {"1"}, Made::None},
        {3, 0, {"1", "2", "3", Txt(txt::StageSetVariantTagA)}, Made::None},
        {5, 0, {"1", "2"}, Made::None},
    };
    for (const Case& c : cases) {
        SetGame(c.stage, c.difficulty);
        Character* made = EnemyStageSet::Create(Command(c.arguments));
        Made kind = Made::None;
        if (dynamic_cast<EnemyStageSetBasic*>(made))
            kind = Made::Basic;
        else if (dynamic_cast<EnemyStageSetGunner*>(made))
            kind = Made::Gunner;
        EXPECT_EQ(kind, c.made) << c.stage << "/" << c.difficulty << " " << c.arguments.back();
        delete made;
    }
}

TEST_F(StageSetTest, TheBasicUnitWakesAfterItsApproachAndStreamsFasterShots) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t approach;
        size_t shots;
        float first;
        float step;
    };
    const Case cases[] = {{1, 40, 20, 2.5f, 0.5f}, {2, 30, 30, 2.0f, 0.3f}, {3, 30, 60, 1.5f, 0.2f}};
    for (const Case& c : cases) {
        SetGame(2, c.difficulty);
        ClearFired();
        auto unit = Take<EnemyStageSetBasic>(EnemyStageSet::Create(Command({"600", "200"})));
        ASSERT_NE(unit, nullptr);
        EXPECT_FLOAT_EQ(unit->GetX(), 600.0f);
        for (int i = 1; i < c.approach; ++i)
            Step(*unit);
        EXPECT_EQ(unit->GetState(), 0);
        EXPECT_TRUE(unit->GetHitArea().Shapes().empty());
        Step(*unit);
        EXPECT_EQ(unit->GetState(), 1);
        EXPECT_EQ(unit->GetHitArea().Shapes().size(), 5u);
        for (int i = 0; i < 60; ++i)
            Step(*unit);
        EXPECT_EQ(unit->GetState(), 2);
        const auto bullets = Bullets();
        ASSERT_EQ(bullets.size(), c.shots) << c.difficulty;
        for (size_t i = 0; i < bullets.size(); ++i) {
            EXPECT_EQ(bullets[i]->GetType(), 225);
            EXPECT_NEAR(bullets[i]->GetSpeed(), c.first + c.step * static_cast<float>(i), 1e-3f);
        }
    }
}

TEST_F(StageSetTest, TheBasicUnitHoldsFireWhileThePlayerIsHitAndStaysAsleepOnTheEasiest) {
    SetGame(2, 3);
    auto unit = Take<EnemyStageSetBasic>(EnemyStageSet::Create(Command({"600", "200"})));
    for (int i = 0; i < 30; ++i)
        Step(*unit);
    rig->player->hitFlag = 1;
    for (int i = 0; i < 10; ++i)
        Step(*unit);
    EXPECT_TRUE(Bullets().empty());
    EXPECT_FLOAT_EQ(unit->GetShotSpeed(), 1.5f);
    rig->player->hitFlag = 0;
    Step(*unit);
    ASSERT_EQ(Bullets().size(), 1u);
    EXPECT_FLOAT_EQ(Bullets()[0]->GetSpeed(), 1.5f);

    SetGame(2, 0);
    ClearFired();
    auto asleep = Take<EnemyStageSetBasic>(EnemyStageSet::Create(Command({"600", "200"})));
    for (int i = 0; i < 150; ++i)
        Step(*asleep);
    EXPECT_EQ(asleep->GetState(), 0);
    EXPECT_TRUE(asleep->GetHitArea().Shapes().empty());
    EXPECT_TRUE(Bullets().empty());
    EXPECT_LT(asleep->GetX(), 600.0f);
}

TEST_F(StageSetTest, AKilledBasicUnitBreaksApartForFortyFrames) {
    SetGame(2, 1);
    auto unit = Take<EnemyStageSetBasic>(EnemyStageSet::Create(Command({"600", "200"})));
    for (int i = 0; i < 45; ++i)
        Step(*unit);
    unit->Die();
    EXPECT_FALSE(unit->IsDead());
    EXPECT_TRUE(unit->GetHitArea().Shapes().empty());
    EXPECT_EQ(StepFor(*unit, 100), 40);
    EXPECT_LT(unit->GetOpacity(), 0.1f);
}

TEST_F(StageSetTest, TheGunnerOpensFiresClosesAndLeavesOnItsTimetable) {
    struct Case {
        std::int32_t difficulty;
        size_t bullets;
    };
    // Gun bursts every 12, 10, 8, 6 state frames of the 50; fin volleys of three every 15, 10, 4.
    const Case cases[] = {{0, 5}, {1, 5 + 12}, {2, 7 + 15}, {3, 9 + 39}};
    for (const Case& c : cases) {
        SetGame(0, c.difficulty);
        ClearFired();
        auto unit = Take<EnemyStageSetGunner>(EnemyStageSet::Create(Command({"0", "400", "200"})));
        ASSERT_NE(unit, nullptr);
        std::vector<std::int32_t> states;
        for (int i = 0; i < 150; ++i) {
            Step(*unit);
            states.push_back(unit->GetState());
            if (i == 79) {
                EXPECT_NEAR(unit->GetAnimationTime(), 129.99f, 1e-3f);
            }
            if (i == 149) {
                EXPECT_NEAR(unit->GetAnimationTime(), 110.0f, 1e-3f);
            }
        }
        // Entered at frames 60, 80, 130 and 150.
        EXPECT_EQ(states[59], 1);
        EXPECT_EQ(states[79], 2);
        EXPECT_EQ(states[129], 3);
        EXPECT_EQ(states[149], 4);
        EXPECT_NEAR(unit->GetX(), 400.0f, 1e-2f);
        EXPECT_EQ(Bullets().size(), c.bullets) << c.difficulty;
        const int more = StepFor(*unit, 200);
        EXPECT_TRUE(unit->IsDead());
        EXPECT_LT(unit->GetX(), -90.0f);
        EXPECT_LT(150 + more, 260);
    }
    SetGame(0, 0);
    auto unit = Take<EnemyStageSetGunner>(EnemyStageSet::Create(Command({"0", "400", "200"})));
    EXPECT_TRUE(unit->ShowsHitGauge());
    unit->Die();
    EXPECT_TRUE(unit->IsDead());
}

} // namespace
