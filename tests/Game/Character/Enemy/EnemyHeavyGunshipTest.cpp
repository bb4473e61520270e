// The heavy gunship: which commands make one and where it starts, its beam volleys per
// difficulty, the cap on its aimed bullets while it leaves, and its removal off the field.
#include "Game/Character/Enemy/EnemyHeavyGunship.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Graphics/GraphicsDevice.h"
#include "Support/ShippedData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Creates gunships from token commands that name a launch node by id and a station by x and y.
// Stepped from there, a gunship reaches its station at frame 60 in state 1, fires beams over 90
// frames, goes to state 2 and leaves, firing aimed bullets, until it is dead. Each test pins one
// stretch of that course.
class HeavyGunshipTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::GunshipBeamBasePart, {0, 0, -2}},
                            {txt::GunshipBeamMuzzlePart, {0, 0, -3.8f}},
                            {txt::GunshipSegmentPart1, {0, 0, 0.6f}},
                            {txt::GunshipGunPart, {0, -0.8f, -2}},
                            {txt::GunshipSegmentPart2, {0, -0.8f, 0.4f}},
                            {txt::GunshipHullPart1, {0, 0, -2.6f}},
                            {txt::GunshipHullPart2, {0, 0, 2.6f}}});
        RegisterModel(txt::KindHeavyGunship, model);
        launch = LaunchNode(500.0f, 200.0f);
    }
    // The station is passed as text because the creator reads command tokens. SetGame runs first
    // so that the difficulty is in place when the gunship is created.
    std::unique_ptr<EnemyHeavyGunship> Gunship(std::int32_t difficulty, const std::string& x = "400",
                                               const std::string& y = "240") {
        SetGame(4, difficulty);
        return Take<EnemyHeavyGunship>(EnemyHeavyGunship::Create(
            Params(model, {Txt(txt::KindHeavyGunship), "gunship", std::to_string(launch), x, y})));
    }

    std::int32_t model = -1;
    std::int32_t launch = -1;
};

TEST_F(HeavyGunshipTest, ItStartsBesideItsLaunchNodeAndNeedsTheNodeAndThreeNumbers) {
    SetGame(4, 1);
    const std::string kind = Txt(txt::KindHeavyGunship);
    // In turn: y missing, an id that no node has, and a negative id. Each must give null rather
    // than a gunship without a start.
    const std::vector<std::vector<std::string>> declined = {
        {kind, "gunship", std::to_string(launch), "400"},
        {kind, "gunship", "99999", "400", "240"},
        {kind, "gunship", "-1", "400", "240"},
    };
    for (const auto& tokens : declined) {
        std::unique_ptr<Character> made(EnemyHeavyGunship::Create(Params(model, tokens)));
        EXPECT_EQ(made, nullptr) << tokens.size() << " " << tokens[2];
    }
    auto gunship = Gunship(1);
    ASSERT_NE(gunship, nullptr);
    // The node is at (500, 200), so the start is 30 to its right at the same height.
    EXPECT_NEAR(gunship->GetX(), 530.0f, 0.01f);
    EXPECT_NEAR(gunship->GetY(), 200.0f, 0.01f);
    EXPECT_EQ(gunship->GetName(), Txt(txt::HeavyGunshipNameText));
    EXPECT_EQ(gunship->GetMaxHitPoints(), 1100);
    EXPECT_EQ(gunship->GetScoreValue(), 1500 * 100);
    EXPECT_EQ(gunship->GetHitArea().Shapes().size(), 3u);
    // At the station at frame 60.
    for (int i = 0; i < 60; ++i)
        Step(*gunship);
    EXPECT_NEAR(gunship->GetX(), 400.0f, 0.01f);
    EXPECT_NEAR(gunship->GetY(), 240.0f, 0.01f);
}

TEST_F(HeavyGunshipTest, BeamVolleysGrowWithTheDifficulty) {
    struct Case {
        std::int32_t difficulty;
        std::size_t volleys;
        // The number of entries is the number of beams one volley adds: difficulty 2 fires 15
        // volleys of two, 30 beams in all.
        std::vector<float> limits;
    } const cases[] = {
        {0, 5, {5.0f}},
        {1, 9, {5.0f}},
        {2, 15, {5.0f, 6.0f}},
        {3, 18, {3.75f, 4.75f, 5.75f}},
    };
    for (const Case& c : cases) {
        auto gunship = Gunship(c.difficulty);
        // The flight to the station takes 60 steps, and state 1 has to be reached by then, since
        // the frames below are counted from its start.
        for (int i = 0; i < 60; ++i)
            Step(*gunship);
        ASSERT_EQ(gunship->GetState(), 1) << c.difficulty;
        ClearFired();
        std::vector<int> volleyFrames;
        for (int sf = 1; sf <= 90; ++sf) {
            // A volley shows as growth of the bullet list within one step. New bullets are at its
            // end, so index before + i reaches beam i of this volley.
            const std::size_t before = Bullets().size();
            Step(*gunship);
            const std::size_t now = Bullets().size();
            if (now == before)
                continue;
            volleyFrames.push_back(sf);
            ASSERT_EQ(now - before, c.limits.size()) << c.difficulty << " " << sf;
            for (std::size_t i = 0; i < c.limits.size(); ++i) {
                EnemyBullet* beam = Bullets()[before + i];
                EXPECT_EQ(beam->GetType(), 240);
                EXPECT_FLOAT_EQ(beam->GetSpeed(), 1.0f);
            }
        }
        EXPECT_EQ(volleyFrames.size(), c.volleys) << c.difficulty;
        EXPECT_EQ(volleyFrames.front(), 1);
        // The 90 counted steps use up state 1, so the last one leaves the gunship in state 2.
        EXPECT_EQ(gunship->GetState(), 2);
    }
}

TEST_F(HeavyGunshipTest, ItFiresAtMostItsCapOfAimedBulletsWhileLeaving) {
    for (const auto& [difficulty, cap] : {std::pair{0, 12}, std::pair{1, 15}, std::pair{2, 20}, std::pair{3, 25}}) {
        auto gunship = Gunship(difficulty, "620", "240");
        ClearFired();
        const int steps = StepFor(*gunship, 600);
        EXPECT_TRUE(gunship->IsDead()) << difficulty;
        EXPECT_LT(steps, 600);
        EXPECT_EQ(gunship->GetBulletsFired(), cap) << difficulty;
        std::size_t aimed = 0;
        // The beams, type 240 above, go into the same list, so the aimed bullets are picked out by
        // type 38 and compared with the same cap as the gunship's own count.
        for (EnemyBullet* bullet : Bullets())
            aimed += bullet->GetType() == 38 ? 1 : 0;
        EXPECT_EQ(aimed, static_cast<std::size_t>(cap)) << difficulty;
    }
}

TEST_F(HeavyGunshipTest, AStationOffTheFieldRemovesItOnTheWay) {
    auto gunship = Gunship(2, "800", "240");
    const int steps = StepFor(*gunship, 100);
    EXPECT_TRUE(gunship->IsDead());
    // The whole way to a station takes 60 steps, so a death by then at x over 740 means removal in
    // flight, not after an attack.
    EXPECT_LE(steps, 60);
    EXPECT_GT(gunship->GetX(), 740.0f);
}

// On the hardest difficulty three gunships stand 150 pixels apart at x 400 to 450: each must keep
// to its row through the whole flight, armour open, or together they hide the right of the field.
TEST_F(HeavyGunshipTest, TheShippedShipKeepsToItsRowOnTheHardestDifficulty) {
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
    if (!device.hasDevice)
        GTEST_SKIP() << "no device";
    const std::int32_t shipped = gGraphicsDevice.LoadModel("data\\model\\heavygunship.lws", "");
    ASSERT_NE(gGraphicsDevice.GetNode(shipped), nullptr);
    SetGame(4, 3);
    auto gunship = Take<EnemyHeavyGunship>(EnemyHeavyGunship::Create(
        Params(shipped, {Txt(txt::KindHeavyGunship), "gunship", std::to_string(launch), "425", "240"})));
    ASSERT_NE(gunship, nullptr);
    Silhouette most;
    int tallestAt = -1;
    int widestAt = -1;
    int frames = 0;
    for (; frames < 400 && !gunship->IsDead(); ++frames) {
        Step(*gunship);
        if (frames % 2 != 0)
            continue;
        const Silhouette s = DrawnSilhouette();
        // Height and width can peak on different frames, so each keeps its own maximum and the
        // frame to name in a failure message.
        if (s.height > most.height) {
            most.height = s.height;
            tallestAt = frames;
        }
        if (s.width > most.width) {
            most.width = s.width;
            widestAt = frames;
        }
    }
    // It flew its whole course, out, beams and away to the left, and was drawn.
    EXPECT_TRUE(gunship->IsDead());
    EXPECT_GT(frames, 150);
    // A ship that was not drawn would pass both upper limits, so a lower one is needed. The 150 is
    // the spacing of the rows, and 640 / 3 is 213 in integers.
    EXPECT_GT(most.height, 20);
    EXPECT_LT(most.height, 150) << "at frame " << tallestAt;
    EXPECT_LT(most.width, 640 / 3) << "at frame " << widestAt;
}

} // namespace
