// The darters: the plain darter's dash and needles, the small darter's four paths, their hit
// circles and removal, and the path darter's hit stages, break-off and pair attacks.
#include "Game/Character/Enemy/EnemyDarter.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Game/Character/Player.h"

#include <cmath>
#include <string>

namespace {

class DarterTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::DarterBodyPart, {0, 0, 0}}, {txt::DarterNosePart, {-1, 0, 0}}});
        rig->player->SetXY(100.0f, 240.0f);
    }
    SpawnParameters Command(std::vector<std::string> arguments) {
        std::vector<std::string> tokens = {Txt(txt::KindDarter), "d"};
        tokens.insert(tokens.end(), arguments.begin(), arguments.end());
        return Params(model, tokens);
    }
    template <class T> std::unique_ptr<T> Make(std::vector<std::string> arguments) {
        return Take<T>(EnemyDarter::Create(Command(std::move(arguments))));
    }
    std::int32_t model = -1;
};

TEST_F(DarterTest, ThePlainDarterDashesLeftFiringByDifficulty) {
    struct Case {
        std::int32_t difficulty;
        float speed;
        std::size_t shotsIn20;
    };
    const Case cases[] = {{0, 4.0f, 0}, {1, 5.0f, 2}, {2, 6.0f, 5}, {3, 8.0f, 10}};
    const TextId tags[] = {txt::DarterTag0, txt::DarterTag1, txt::DarterTag2, txt::DarterTag3};
    for (const Case& c : cases) {
        SetGame(3, c.difficulty);
        ClearFired();
        auto darter = Make<EnemyDarter>({"200", "210", Txt(tags[c.difficulty])});
        ASSERT_NE(darter, nullptr);
        EXPECT_GE(darter->GetY(), 200.0f);
        EXPECT_LE(darter->GetY(), 210.0f);
        for (int f = 0; f < 20; ++f)
            Step(*darter);
        EXPECT_NEAR(darter->GetX(), 700.0f - 20.0f * c.speed, 1e-3f);
        EXPECT_EQ(Bullets().size(), c.shotsIn20) << c.difficulty;
        for (const EnemyBullet* bullet : Bullets())
            EXPECT_EQ(bullet->GetType(), 413);
        EXPECT_LT(StepFor(*darter, 400), 400);
        EXPECT_FALSE(darter->IsKilled());
    }
}

TEST_F(DarterTest, TheSmallDartersPathsEndWhereAndWhenTheyShould) {
    SetGame(0, 0);
    // A row: p2 ignored, row p3, gone at frame 180 wherever it is.
    auto row = Make<EnemyDarterSmall>({"0", "999", "150"});
    ASSERT_NE(row, nullptr);
    for (int f = 0; f < 120; ++f)
        Step(*row);
    EXPECT_NEAR(row->GetX(), 200.0f, 0.01f);
    EXPECT_NEAR(row->GetY(), 150.0f, 0.01f);
    EXPECT_EQ(StepFor(*row, 100), 60);
    // A line along h = 0 (toward -x), its first tangent pointing back: it backs off first.
    auto line = Make<EnemyDarterSmall>({"1", "600", "200", "0", "0"});
    ASSERT_NE(line, nullptr);
    Step(*line);
    EXPECT_GT(line->GetX(), 600.0f);
    for (int f = 1; f < 120; ++f)
        Step(*line);
    EXPECT_NEAR(line->GetX(), 100.0f, 0.01f);
    EXPECT_EQ(StepFor(*line, 100), 60);
    // A U-turn pivoting at x 100: it starts and ends 650 pixels away on the right and passes the
    // pivot at mid depth at frame 290, hittable from then on.
    auto turn = Make<EnemyDarterSmall>({"2", "100", "240", "240", "240"});
    ASSERT_NE(turn, nullptr);
    EXPECT_NEAR(turn->GetX(), 750.0f, 0.01f);
    EXPECT_TRUE(turn->GetHitArea().Shapes().empty());
    for (int f = 0; f < 290; ++f)
        Step(*turn);
    EXPECT_NEAR(turn->GetX(), 100.0f, 0.01f);
    EXPECT_EQ(turn->GetState(), 1);
    ASSERT_EQ(turn->GetHitArea().Shapes().size(), 1u);
    EXPECT_EQ(turn->GetHitArea().Shapes()[0].id, kShapeHarmless);
    for (int f = 290; f < 320; ++f)
        Step(*turn);
    ASSERT_EQ(turn->GetHitArea().Shapes().size(), 1u);
    EXPECT_EQ(turn->GetHitArea().Shapes()[0].id, 0);
    for (int f = 320; f < 420; ++f)
        Step(*turn);
    EXPECT_NEAR(turn->GetX(), 750.0f, 0.01f);
    EXPECT_EQ(StepFor(*turn, 200), 80);
    // A row difference beyond the turn's radius starts level with the pivot, never at NaN.
    auto steep = Make<EnemyDarterSmall>({"3", "500", "-400", "400", "240"});
    ASSERT_NE(steep, nullptr);
    EXPECT_TRUE(std::isfinite(steep->GetX()));
    EXPECT_LT(StepFor(*steep, 2000), 2000);
}

TEST_F(DarterTest, ThePathDarterComesDownHoversAndAttacksOrBreaksOff) {
    const std::vector<std::string> points = {"400", "200", "10", "300", "150", "100", "-3", "0"};
    struct Case {
        std::int32_t difficulty;
        std::string tag;
        std::int32_t carrier;
        bool fires;
        std::int32_t bulletType;
    };
    const Case cases[] = {
        {1, Txt(txt::DarterTwinPathTag), 0, true, 226},
        {3, Txt(txt::DarterSpreadPathTag), 0, true, 232},
        {0, Txt(txt::DarterSpreadPathTag), 0, false, 0},
        {3, Txt(txt::DarterTwinPathTag), 1, false, 0},
    };
    for (const Case& c : cases) {
        SetGame(3, c.difficulty);
        ClearFired();
        SetCounter(Txt(txt::StageSetCarrierPresent), c.carrier);
        std::vector<std::string> arguments = points;
        arguments.push_back(c.tag);
        auto darter = Make<EnemyDarterPath>(arguments);
        ASSERT_NE(darter, nullptr);
        // Depth 10 at the end of the approach: one hit stage a frame.
        int stage2 = 0;
        for (int f = 1; f <= 181; ++f) {
            Step(*darter);
            if (darter->GetHitStage() == 2 && stage2 == 0)
                stage2 = f;
        }
        EXPECT_GT(stage2, 0);
        EXPECT_EQ(darter->GetState(), 1);
        EXPECT_NEAR(darter->GetX(), 400.0f, 10.0f);
        for (int f = 0; f < 180; ++f)
            Step(*darter);
        EXPECT_EQ(darter->GetState(), c.carrier == 0 ? 2 : 4) << c.difficulty;
        StepFor(*darter, 1500);
        EXPECT_TRUE(darter->IsDead());
        EXPECT_EQ(!Bullets().empty(), c.fires) << c.difficulty << " " << c.tag;
        for (const EnemyBullet* bullet : Bullets()) {
            EXPECT_EQ(bullet->GetType(), c.bulletType);
        }
        if (c.carrier != 0) {
            EXPECT_GT(darter->GetX(), 640.0f);
        }
    }
}

} // namespace
