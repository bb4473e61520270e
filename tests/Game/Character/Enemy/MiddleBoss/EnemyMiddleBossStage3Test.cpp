// The middle boss of stage index 3: its set-up per difficulty and its marker, the shrinking launch
// interval and the fighter pairs' commands, the escalation of its patterns by damage or by windows
// passed, the reposition's regions, the time-out and the death sequence.
#include "Game/Character/Enemy/MiddleBoss/EnemyMiddleBoss.h"

#include "Game/Character/Enemy/EnemyKindRig.h"
#include "Game/Character/Enemy/MiddleBoss/MiddleBossRig.h"

#include "Data/TextIds.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/VisualNodeMarkers.h"

#include <map>

namespace {

class MarkerLog : public VisualNodeMarkers {
public:
    void AddMarker(std::int32_t node, const plat::Matrix* placement, float size) override {
        markers[node] = {*placement, size};
    }
    void RemoveMarker(std::int32_t node) override { markers.erase(node); }
    std::map<std::int32_t, std::pair<plat::Matrix, float>> markers;
};

class MiddleBossStage3Test : public MiddleBossModelTest {
protected:
    void SetUp() override {
        MiddleBossModelTest::SetUp();
        RecordSpawns(txt::KindFighter);
    }
    std::unique_ptr<EnemyMiddleBossStage3> Make(std::int32_t difficulty) {
        SetGame(3, difficulty);
        return Take<EnemyMiddleBossStage3>(
            CreateEnemyMiddleBoss(Params(model, {Txt(txt::KindMiddleBoss), "m", Txt(txt::VariantTagA)})));
    }
    // Steps until the boss is in the state, at most `limit` frames; the frames stepped.
    int StepUntilState(Enemy& boss, std::int32_t wanted, int limit) {
        int n = 0;
        while (boss.GetState() != wanted && n < limit && !boss.IsDead()) {
            Step(boss);
            ++n;
        }
        return n;
    }
};

TEST_F(MiddleBossStage3Test, SetUpFollowsTheDifficultyAndMarksItsNodeWhileItLives) {
    auto* markers = rig->AddVisual<MarkerLog>(Txt(txt::MarkerVisualName));
    const std::int32_t hitPoints[4] = {10000, 10000, 13000, 15000};
    const std::int64_t scores[4] = {10000, 15000, 20000, 25000};
    const std::int32_t intervals[4] = {60, 40, 25, 20};
    for (std::int32_t d = 0; d < 4; ++d) {
        auto boss = Make(d);
        ASSERT_NE(boss, nullptr) << d;
        EXPECT_EQ(boss->GetMaxHitPoints(), hitPoints[d]) << d;
        EXPECT_EQ(boss->GetScoreValue(), scores[d] * 100) << d;
        EXPECT_EQ(boss->GetLaunchInterval(), intervals[d]) << d;
        EXPECT_EQ(boss->GetCountdown(), EnemyMiddleBossStage3::kTimeOut) << d;
        EXPECT_EQ(boss->GetPattern(), 0);
        ASSERT_EQ(markers->markers.count(boss->GetNodeId()), 1u);
        const auto& [placement, size] = markers->markers[boss->GetNodeId()];
        EXPECT_FLOAT_EQ(placement.m[0][0], 0.57f);
        EXPECT_FLOAT_EQ(placement.m[1][1], 0.57f);
        EXPECT_FLOAT_EQ(placement.m[3][3], 1.0f);
        EXPECT_FLOAT_EQ(size, 0.8f);
        const std::int32_t node = boss->GetNodeId();
        boss.reset();
        EXPECT_EQ(markers->markers.count(node), 0u);
    }
    // Without the markers' visual it is made all the same.
    rig.reset();
    rig = std::make_unique<GameObjectRig>();
    EXPECT_NE(Make(1), nullptr);
}

// On the hardest difficulty the interval runs 20, 18, 16, 14, 12, 11, 11 and each launch comes one
// frame after the countdown reaches 0; each launch is a pair mirrored about the boss's height.
TEST_F(MiddleBossStage3Test, TheLaunchIntervalShrinksToItsFloorAndPairsAreMirrored) {
    auto boss = Make(3);
    ASSERT_EQ(StepUntilState(*boss, 2, 200), 102);
    std::vector<std::int32_t> launchFrames;
    std::size_t seen = 0;
    while (boss->GetStateFrames() < 120) {
        Step(*boss);
        if (RecordedSpawns().size() > seen) {
            ASSERT_EQ(RecordedSpawns().size(), seen + 2);
            launchFrames.push_back(boss->GetStateFrames());
            seen += 2;
        }
    }
    EXPECT_EQ(launchFrames, (std::vector<std::int32_t>{21, 40, 57, 72, 85, 97, 109}));
    EXPECT_EQ(boss->GetLaunchInterval(), 11);
    const auto& first = RecordedSpawns()[0];
    const auto& second = RecordedSpawns()[1];
    ASSERT_EQ(first.size(), 8u);
    ASSERT_EQ(second.size(), 8u);
    EXPECT_EQ(first[0], Txt(txt::KindFighter));
    EXPECT_EQ(first[1], Txt(txt::EnemyKillCounterDefault));
    EXPECT_EQ(first[2], "0");
    EXPECT_EQ(first[3], second[3]);
    const float y = std::stof(first[4]) - 50.0f;
    EXPECT_NEAR(std::stof(second[4]), y - 50.0f, 0.01f);
    EXPECT_NEAR(std::stof(first[5]), y + 75.0f, 0.01f);
    EXPECT_NEAR(std::stof(second[5]), y - 75.0f, 0.01f);
    EXPECT_FLOAT_EQ(std::stof(first[6]), -6.5f);
    EXPECT_FLOAT_EQ(std::stof(first[7]), 6.5f);
    EXPECT_FLOAT_EQ(std::stof(second[7]), -6.5f);
}

TEST_F(MiddleBossStage3Test, PatternsEscalateByDamageThroughARecoilOrAfterTwoWindowsEach) {
    // Untouched: two windows of pattern 0, two of pattern 2, then pattern 4, never a recoil.
    {
        auto boss = Make(1);
        std::vector<std::int32_t> patterns;
        bool recoiled = false;
        while (boss->GetFrame() < 2600) {
            Step(*boss);
            recoiled = recoiled || boss->GetState() == 3;
            if (boss->GetState() == 1)
                patterns.push_back(boss->GetPattern());
        }
        EXPECT_FALSE(recoiled);
        EXPECT_EQ(patterns, (std::vector<std::int32_t>{0, 0, 2, 2, 4}));
        const std::size_t fourWindowsIn = RecordedSpawns().size();
        ASSERT_GT(fourWindowsIn, 0u);
        EXPECT_EQ(RecordedSpawns().back()[2], "4");
    }
    struct Case {
        float share;                       // hit points left, as a share of the maximum
        std::vector<std::int32_t> recoils; // the pattern after each recoil
    };
    const Case cases[] = {
        {0.7f, {}},
        {0.6f, {2}},
        // Below a third while still in pattern 0: pattern 2 first, then at once a second recoil.
        {0.3f, {2, 4}},
    };
    for (const Case& c : cases) {
        auto boss = Make(1);
        ASSERT_EQ(StepUntilState(*boss, 2, 200), 102);
        StepFor(*boss, 10);
        boss->Damage(boss->GetMaxHitPoints() - static_cast<std::int32_t>(c.share * boss->GetMaxHitPoints()));
        std::vector<std::int32_t> recoils;
        std::int32_t last = boss->GetState();
        for (int i = 0; i < 300; ++i) {
            Step(*boss);
            if (boss->GetState() == 3 && last != 3)
                recoils.push_back(boss->GetPattern());
            last = boss->GetState();
        }
        EXPECT_EQ(recoils, c.recoils) << c.share;
        EXPECT_EQ(boss->GetWindowsDone(), 0) << c.share;
    }
}

// The reposition draws its three keys on the side away from the player's half.
TEST_F(MiddleBossStage3Test, TheRepositionKeepsToTheSideAwayFromThePlayer) {
    struct Case {
        float playerY;
        float lo, hi; // the boss's height at the first and third keys
    };
    for (const Case c : {Case{100.0f, 300.0f, 440.0f}, Case{240.0f, 40.0f, 180.0f}, Case{400.0f, 40.0f, 180.0f}}) {
        rig->PlacePlayer(200.0f, c.playerY);
        auto boss = Make(2);
        ASSERT_EQ(StepUntilState(*boss, 2, 200), 102);
        for (const int at : {150, 450}) {
            while (boss->GetStateFrames() < at)
                Step(*boss);
            const plat::Vec3 p = boss->GetPlanarPosition();
            EXPECT_GE(p.y, c.lo - 0.5f) << c.playerY << " " << at;
            EXPECT_LE(p.y, c.hi + 0.5f) << c.playerY << " " << at;
            EXPECT_GE(p.x, 559.5f);
            EXPECT_LE(p.x, 640.5f);
        }
    }
}

TEST_F(MiddleBossStage3Test, AtFrame3000ItLeavesUntouchableAndIsRemovedPastTheLeftEdge) {
    auto boss = Make(0);
    while (boss->GetFrame() < 2999)
        Step(*boss);
    EXPECT_NE(boss->GetState(), 4);
    EXPECT_FALSE(boss->GetHitArea().Shapes().empty());
    Step(*boss);
    EXPECT_EQ(boss->GetState(), 4);
    Step(*boss);
    EXPECT_TRUE(boss->GetHitArea().Shapes().empty());
    const int left = StepFor(*boss, 1000);
    EXPECT_TRUE(boss->IsDead());
    EXPECT_LT(boss->GetX(), -300.0f);
    EXPECT_LT(left, 1000);
}

TEST_F(MiddleBossStage3Test, AKillEndsTheOthersAndTheWreckIsGoneAfter120Frames) {
    auto boss = Make(2);
    ASSERT_EQ(StepUntilState(*boss, 2, 200), 102);
    StepFor(*boss, 30);
    ASSERT_TRUE(boss->Kill());
    EXPECT_EQ(boss->GetState(), -1);
    EXPECT_TRUE(boss->GetHitArea().Shapes().empty());
    // Eight blasts in windows 20 frames apart from 5..15 on; those after the sequence never fire.
    for (std::int32_t k = 0; k < 8; ++k) {
        const auto& blast = boss->BlastSchedule()[static_cast<std::size_t>(k)];
        EXPECT_GE(blast.frame, 5 + 20 * k);
        EXPECT_LE(blast.frame, 15 + 20 * k);
        EXPECT_GE(blast.node, 0);
    }
    const std::size_t launched = RecordedSpawns().size();
    EXPECT_EQ(StepFor(*boss, 200), EnemyMiddleBossStage3::kDeathFrames);
    EXPECT_TRUE(boss->IsDead());
    EXPECT_EQ(RecordedSpawns().size(), launched) << "no launches while it breaks apart";
}

} // namespace
