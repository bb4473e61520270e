// The interceptor kind: the creator's choice by stage, tags, command length and launch node; the
// plain craft's flight, mines and their cancelling; the laser craft's turn, bullets and laser by
// difficulty; the gunner's hops and salvos.
#include "Game/Character/Enemy/EnemyInterceptor.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Game/Character/BendingLaser.h"

#include <cmath>

namespace {

class InterceptorTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::InterceptorCorePart, {0, 0, 0}},
                            {txt::InterceptorGlowPart, {0, 0.5f, 0}},
                            {txt::InterceptorBarrelPart1, {2, 0, 0}},
                            {txt::InterceptorBarrelPart2, {1, 0, 1.7f}},
                            {txt::InterceptorBarrelPart3, {-1, 0, 1.7f}},
                            {txt::InterceptorBarrelPart4, {-1, 0, -1.7f}},
                            {txt::InterceptorBarrelPart5, {1, 0, -1.7f}}});
    }
    SpawnParameters Command(std::vector<std::string> arguments) {
        std::vector<std::string> tokens = {Txt(txt::KindInterceptor), "i"};
        tokens.insert(tokens.end(), arguments.begin(), arguments.end());
        return Params(model, tokens);
    }
    // A laser craft from (700, 100) to (500, 240), turning from frame 60 to 120, leaving at
    // `exit` tenths per frame, its laser pointing `degrees`.
    std::unique_ptr<EnemyInterceptorLaser> LaserCraft(std::int32_t turnStart = 60, std::int32_t arrival = 120,
                                                      std::int32_t degrees = 180) {
        return Take<EnemyInterceptorLaser>(EnemyInterceptor::Create(
            Command({"700", "100", "0", "-400", "0", "0", "500", "240", "0", std::to_string(turnStart),
                     std::to_string(arrival), "-10", std::to_string(degrees)})));
    }
    void Frame(Enemy& craft) {
        Step(craft);
        StepFired();
    }
    std::size_t Lasers() const {
        std::size_t n = 0;
        for (const auto& object : fired)
            n += dynamic_cast<BendingLaser*>(object.get()) != nullptr ? 1 : 0;
        return n;
    }
    std::int32_t model = -1;
};

enum class Made { None, Plain, Laser, Gunner };

TEST_F(InterceptorTest, TheCreatorDecidesByStageTagCommandAndLaunchNode) {
    const std::string top = Txt(txt::EnemyTagDifficultyTop);
    const std::string hard = Txt(txt::EnemyTagDifficulty2);
    const std::string normal = Txt(txt::EnemyTagDifficulty1);
    const std::string node = std::to_string(LaunchNode(500, 200));
    const std::vector<std::string> thirteen = {"1", "2", "3",  "4",  "5", "6", "7",
                                               "8", "9", "10", "20", "1", "90"};
    struct Case {
        std::int32_t stage;
        std::int32_t difficulty;
        std::vector<std::string> arguments;
        Made made;
    };
    const Case cases[] = {
        {1, 0, thirteen, Made::Laser},
        {1, 2, std::vector<std::string>(thirteen.begin(), thirteen.end() - 1), Made::None},
        {4, 0, {"300", "200", normal}, Made::Gunner},
        {4, 2, {"300", "200", top}, Made::None},
        {4, 3, {"300", "200", top}, Made::Gunner},
        {4, 1, {"300", "200", hard}, Made::None},
        {4, 2, {"300", "200", hard}, Made::Gunner},
        {4, 0, {"300"}, Made::None},
        {0, 0, {node, "0.5", "40", "1", "2"}, Made::Plain},
        {5, 3, {node, "0.5", "40", "1"}, Made::None},
        // A launch node that is not there.
        {2, 1, {"99999", "0.5", "40", "1", "2"}, Made::None},
    };
    for (const Case& c : cases) {
        SetGame(c.stage, c.difficulty);
        Character* made = EnemyInterceptor::Create(Command(c.arguments));
        Made kind = Made::None;
        if (dynamic_cast<EnemyInterceptorLaser*>(made))
            kind = Made::Laser;
        else if (dynamic_cast<EnemyInterceptorGunner*>(made))
            kind = Made::Gunner;
        else if (dynamic_cast<EnemyInterceptor*>(made))
            kind = Made::Plain;
        EXPECT_EQ(kind, c.made) << c.stage << "/" << c.difficulty << " " << c.arguments.back();
        delete made;
    }
}

TEST_F(InterceptorTest, ACraftEasesOutLaysMinesAndItsDeathCancelsOnlyItsOwn) {
    SetGame(0, 1);
    const std::string node = std::to_string(LaunchNode(500, 200));
    // Out by 40 to the left (direction 0), then away upwards at 1 a frame.
    auto craft = Take<EnemyInterceptor>(EnemyInterceptor::Create(Command({node, "0", "40", "0.5", "1"})));
    ASSERT_NE(craft, nullptr);
    craft->SetSerial(7);
    EXPECT_NEAR(craft->GetX(), 500.0f, 0.01f);
    for (int f = 0; f < 60; ++f)
        Step(*craft);
    EXPECT_NEAR(craft->GetX(), 460.0f, 0.01f);
    EXPECT_NEAR(craft->GetY(), 200.0f, 0.01f);
    EXPECT_TRUE(Bullets().empty());
    for (int f = 0; f < 30; ++f)
        Step(*craft);
    // Mines at frames 61, 71, 81.
    const auto mines = Bullets();
    ASSERT_EQ(mines.size(), 3u);
    for (EnemyBullet* mine : mines) {
        EXPECT_EQ(mine->GetSerial(), 7);
        EXPECT_EQ(mine->GetType(), 0);
    }
    EXPECT_LT(craft->GetY(), 200.0f);
    // The session holds the mines and another enemy's bullet; the kill makes only the mines go.
    for (auto& object : fired)
        rig->session.enemyObjects.push_back(object.release());
    fired.clear();
    auto* other = new EnemyBullet(nullptr, 100.0f, 100.0f, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    other->SetSerial(8);
    rig->session.enemyObjects.push_back(other);
    craft->Die();
    EXPECT_TRUE(craft->IsDead());
    for (Character* object : rig->session.enemyObjects) {
        const auto* bullet = dynamic_cast<EnemyBullet*>(object);
        EXPECT_EQ(bullet->GetVanishCounter() >= 0, bullet != other);
    }

    // On the easiest difficulty the first mine would come at frame 1000: the craft is long gone.
    SetGame(0, 0);
    ClearFired();
    auto calm = Take<EnemyInterceptor>(EnemyInterceptor::Create(Command({node, "0", "40", "0.5", "2"})));
    EXPECT_LT(StepFor(*calm, 1000), 500);
    EXPECT_TRUE(Bullets().empty());
}

TEST_F(InterceptorTest, TheLaserCraftAttacksWithBulletsLaserOrBothByDifficulty) {
    struct Case {
        std::int32_t difficulty;
        bool bullets;
        bool laser;
    };
    const Case cases[] = {{0, true, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const Case& c : cases) {
        SetGame(1, c.difficulty);
        ClearFired();
        auto craft = LaserCraft();
        ASSERT_NE(craft, nullptr);
        for (int f = 0; f < 119; ++f)
            Frame(*craft);
        EXPECT_TRUE(craft->GetHitArea().Shapes().empty());
        Frame(*craft);
        EXPECT_EQ(craft->GetHitArea().Shapes().size(), 1u);
        EXPECT_EQ(craft->GetState(), 2);
        for (int f = 0; f < 200 && !craft->IsDead(); ++f)
            Frame(*craft);
        EXPECT_EQ(!Bullets().empty(), c.bullets) << c.difficulty;
        EXPECT_EQ(Lasers(), c.laser ? 1u : 0u) << c.difficulty;
        if (c.laser) {
            ASSERT_NE(craft->GetLaser(), nullptr);
            EXPECT_EQ(craft->GetLaser()->GetState(), BendingLaser::kFiring);
            EXPECT_NEAR(craft->GetLaser()->GetAngle(), 1.0f, 1e-6f);
        }
    }
    // On the easiest: one bullet every 40 state frames, the speed base cycling 2.4, 2.8, 3.2, 2.0.
    SetGame(1, 0);
    ClearFired();
    auto craft = LaserCraft();
    for (int f = 0; f < 120 + 160; ++f)
        Frame(*craft);
    const auto bullets = Bullets();
    ASSERT_EQ(bullets.size(), 4u);
    const float speeds[] = {2.4f, 2.8f, 3.2f, 2.0f};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(bullets[i]->GetSpeed(), speeds[i], 1e-5f);
        EXPECT_EQ(bullets[i]->GetType(), 200);
    }
}

TEST_F(InterceptorTest, TheLaserCraftTurnsTheShortWayEvenWithoutTimeToTurnIn) {
    SetGame(1, 1);
    // 270 degrees is 1.5 half-turns (down): the short way from 0 goes through -0.25.
    auto craft = LaserCraft(60, 120, 270);
    for (int f = 0; f < 90; ++f)
        Frame(*craft);
    EXPECT_EQ(craft->GetState(), 1);
    EXPECT_NEAR(craft->GetTurn(), -0.25f, 0.02f);
    for (int f = 0; f < 40; ++f)
        Frame(*craft);
    EXPECT_FLOAT_EQ(craft->GetTurn(), 1.5f);
    // Arrival at the turn's start: a turn of no length ends facing the laser's way, not in NaN.
    ClearFired();
    auto sudden = LaserCraft(60, 60, 270);
    for (int f = 0; f < 61; ++f) {
        Frame(*sudden);
        EXPECT_TRUE(std::isfinite(sudden->GetTurn()));
        EXPECT_TRUE(std::isfinite(sudden->GetX()));
    }
    EXPECT_EQ(sudden->GetState(), 2);
}

TEST_F(InterceptorTest, TheGunnerHopsOpensAndFiresSalvosOnlyWhileOnTheField) {
    SetGame(4, 3);
    auto gunner = Take<EnemyInterceptorGunner>(EnemyInterceptor::Create(Command({"300", "40"})));
    ASSERT_NE(gunner, nullptr);
    const std::int32_t hop = gunner->GetHopFrames();
    EXPECT_GE(hop, 80);
    EXPECT_LE(hop, 120);
    // Near the top the hop goes down.
    for (int f = 0; f < hop; ++f)
        Step(*gunner);
    EXPECT_GT(gunner->GetY(), 40.0f);
    EXPECT_EQ(gunner->GetState(), 0);
    Step(*gunner);
    EXPECT_EQ(gunner->GetState(), 1);
    for (int f = 0; f < 21; ++f)
        Step(*gunner);
    EXPECT_EQ(gunner->GetState(), 2);
    for (int f = 0; f < 31; ++f)
        Step(*gunner);
    EXPECT_EQ(gunner->GetState(), 3);
    // Two bursts of four salvos from five barrels, the last of each salvo set type 217.
    const auto bullets = Bullets();
    ASSERT_EQ(bullets.size(), 40u);
    for (std::size_t i = 0; i < bullets.size(); ++i)
        EXPECT_EQ(bullets[i]->GetType(), i % 20 >= 15 ? 217 : 227) << i;
    EXPECT_NEAR(bullets[19]->GetSpeed(), 2.0f + 3 * 0.35f, 1e-5f);

    // Left of the field's edge it cycles but holds its fire.
    ClearFired();
    auto beyond = Take<EnemyInterceptorGunner>(EnemyInterceptor::Create(Command({"-75", "240"})));
    ASSERT_NE(beyond, nullptr);
    StepFor(*beyond, 200);
    EXPECT_TRUE(Bullets().empty());
}

} // namespace
