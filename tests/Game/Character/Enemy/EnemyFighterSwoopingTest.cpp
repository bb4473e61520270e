// The swooping and cruising fighters: the swooper's side and start by its vertex, its dive with
// the hit shapes from frame 80 and the exit speed, the sideways flight's shots and the chase's
// shots by position and phase; the cruiser's track (hover keys in their box, drawn w, r1, r2 key
// by key), its shots per difficulty and its exit.
#include "Game/Character/Enemy/EnemyFighterSwooping.h"

#include "Game/Character/Enemy/EnemyKindRig.h"
#include "Game/Character/PlayerTestSupport.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

class FighterSwoopingTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildFighterModel();
    }
    std::unique_ptr<EnemyFighterSwooper> Swooper(const char* mode, const char* x, const char* y) {
        return Take<EnemyFighterSwooper>(EnemyFighterSwooper::Create(
            Params(model, {Txt(txt::KindFighter), "sw", mode, x, y, Txt(txt::FighterSwooperTag)})));
    }
    std::unique_ptr<EnemyFighterCruiser> Cruiser(const char* y) {
        return Take<EnemyFighterCruiser>(
            EnemyFighterCruiser::Create(Params(model, {Txt(txt::KindFighter), "cr", y, Txt(txt::FighterCruiserTag)})));
    }
    std::int32_t model = -1;
};

TEST_F(FighterSwoopingTest, TheSwooperStartsFromItsVertexsFarSideAndTurnsThere) {
    struct Case {
        const char* mode;
        const char* y;
        float side, startX, startY;
    };
    const Case cases[] = {
        {"0", "240", 1.0f, -100.0f, 540.0f},
        {"0", "239", -1.0f, -100.0f, -61.0f},
        {"2", "100", -1.0f, -100.0f, -200.0f},
        {"1", "300", 1.0f, 700.0f, 600.0f},
    };
    SetGame(7, 2);
    for (const Case& c : cases) {
        auto swooper = Swooper(c.mode, "300", c.y);
        ASSERT_NE(swooper, nullptr);
        EXPECT_FLOAT_EQ(swooper->GetSide(), c.side) << c.mode << " " << c.y;
        EXPECT_FLOAT_EQ(swooper->GetX(), c.startX) << c.mode << " " << c.y;
        EXPECT_FLOAT_EQ(swooper->GetY(), c.startY) << c.mode << " " << c.y;
        EXPECT_FLOAT_EQ(swooper->GetScale().x, 0.6f);
    }
}

// Shots pass through it for 79 frames of the dive; it ends at the vertex's height with the x step
// of its last frame (29 a_x), then a mode-1 swooper flies right faster each frame, firing three
// times.
TEST_F(FighterSwoopingTest, TheDiveIsShootableFromFrame80AndHandsOnItsExitSpeed) {
    SetGame(7, 1);
    rig->PlacePlayer(100.0f, 240.0f);
    auto swooper = Swooper("1", "300", "200");
    Step(*swooper);
    ASSERT_EQ(swooper->GetState(), 1);
    for (int f = 1; f < EnemyFighterSwooper::kTurnFrame; ++f) {
        Step(*swooper);
        ASSERT_TRUE(swooper->GetHitArea().Shapes().empty()) << f;
    }
    Step(*swooper);
    EXPECT_EQ(swooper->GetHitArea().Shapes().size(), 2u);
    EXPECT_FLOAT_EQ(swooper->GetX(), 300.0f);
    while (swooper->GetState() == 1)
        Step(*swooper);
    EXPECT_FLOAT_EQ(swooper->GetY(), 200.0f);
    EXPECT_FLOAT_EQ(swooper->GetExitSpeed(), 29.0f * 0.0625f);
    EXPECT_NEAR(swooper->GetScale().x, 0.2f + 0.4f / 95.0f, 1e-5f);
    ClearFired();
    CueLog cues({txt::CueSwooperShot});
    std::vector<int> shotFrames;
    float x = swooper->GetX();
    for (int s = 1; s <= 70; ++s) {
        Step(*swooper);
        EXPECT_NEAR(swooper->GetX() - x, 29.0f * 0.0625f * (1.0f + 0.01f * static_cast<float>(s)), 1e-3f);
        x = swooper->GetX();
        if (!cues.Take().empty())
            shotFrames.push_back(s);
    }
    EXPECT_EQ(shotFrames, (std::vector<int>{4, 24, 44}));
    ASSERT_EQ(Bullets().size(), 3u);
    for (EnemyBullet* bullet : Bullets()) {
        EXPECT_EQ(bullet->GetType(), 3);
        EXPECT_GE(bullet->GetSpeed(), 3.5f);
        EXPECT_LE(bullet->GetSpeed(), 4.0f);
    }
    StepFor(*swooper, 1000);
    EXPECT_TRUE(swooper->IsDead());
    EXPECT_GT(swooper->GetX(), 1300.0f);
}

// Chasing, it fires only right of the difficulty's line and on the frames of its random phase,
// and it is gone once past x = -70.
TEST_F(FighterSwoopingTest, TheChaserFiresOnItsPhaseWhileRightOfTheLine) {
    struct Case {
        std::int32_t difficulty;
        float line;
        std::int32_t period, type;
    };
    const Case cases[] = {{1, 250.0f, 10, 3}, {3, 200.0f, 6, 13}};
    for (const Case& c : cases) {
        SetGame(7, c.difficulty);
        rig->PlacePlayer(100.0f, 300.0f);
        ClearFired();
        auto swooper = Swooper("0", "600", "240");
        ASSERT_GE(swooper->GetShotPhase(), 0);
        ASSERT_LT(swooper->GetShotPhase(), c.period);
        while (swooper->GetState() == 0)
            Step(*swooper);
        int shots = 0;
        while (!swooper->IsDead()) {
            const std::size_t before = Bullets().size();
            Step(*swooper);
            if (Bullets().size() == before)
                continue;
            ++shots;
            EXPECT_GT(swooper->GetX(), c.line);
            EXPECT_EQ(swooper->GetStateFrames() % c.period, swooper->GetShotPhase());
            EXPECT_EQ(Bullets().back()->GetType(), c.type);
        }
        EXPECT_GT(shots, 2) << c.difficulty;
        EXPECT_LT(swooper->GetX(), -70.0f);
        EXPECT_FALSE(swooper->IsKilled());
    }
}

TEST_F(FighterSwoopingTest, TheCruisersHoverKeysAreDrawnKeyByKeyInsideTheirBox) {
    for (const std::int32_t difficulty : {0, 3}) {
        SetGame(7, difficulty);
        RandomGenerator script = gGameRandom;
        auto cruiser = Cruiser("200");
        ASSERT_NE(cruiser, nullptr);
        int hover = 0;
        for (const auto& [time, key] : cruiser->GetTrack().PositionKeys()) {
            if (time < 120.0f || time > 570.0f)
                continue;
            script.NextFloat(0.0f, 1.0f);
            const float r1 = script.NextFloat(-25.0f, 25.0f);
            const float r2 = script.NextFloat(-25.0f, 25.0f);
            EXPECT_FLOAT_EQ(key.position.x, 560.0f + r2);
            EXPECT_FLOAT_EQ(key.position.y, 200.0f + r1);
            EXPECT_GE(key.position.x, 535.0f);
            EXPECT_LE(key.position.x, 585.0f);
            ++hover;
        }
        EXPECT_EQ(hover, EnemyFighterCruiser::kHoverKeys);
        EXPECT_FLOAT_EQ(cruiser->GetX(), 800.0f);
    }
}

TEST_F(FighterSwoopingTest, TheCruiserFiresAlongItsAxesByDifficultyAndLeavesLeft) {
    struct Case {
        std::int32_t difficulty;
        int firstShot;
        std::size_t volley;
    };
    // Difficulty 3 fires while arriving once left of 640; the others from the first multiple of
    // their interval after frame 120.
    const Case cases[] = {{0, 130, 2}, {1, 180, 2}, {2, 130, 4}, {3, 50, 4}};
    for (const Case& c : cases) {
        SetGame(7, c.difficulty);
        ClearFired();
        auto cruiser = Cruiser("200");
        int first = 0;
        int frames = 0;
        while (!cruiser->IsDead() && frames < 2000) {
            Step(*cruiser);
            ++frames;
            if (first == 0 && !Bullets().empty()) {
                first = frames;
                EXPECT_EQ(Bullets().size(), c.volley) << c.difficulty;
                for (EnemyBullet* bullet : Bullets())
                    EXPECT_EQ(bullet->GetType(), 240);
            }
        }
        EXPECT_EQ(first, c.firstShot) << c.difficulty;
        EXPECT_TRUE(cruiser->IsDead());
        EXPECT_FALSE(cruiser->IsKilled());
        EXPECT_NEAR(frames, 810, 10);
    }
}

} // namespace
