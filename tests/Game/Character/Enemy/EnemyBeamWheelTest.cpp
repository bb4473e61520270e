// The beam wheel: which spawn commands make one, its spokes and how they turn, what a charged
// shot does on each difficulty, its end, and what it does with spokes that are gone.
#include "Support/TrackedFloorStandIn.h"
#include "Game/Character/Enemy/EnemyBeamWheel.h"
#include "Game/Character/AttackRig.h"

#include "Game/CharacterFactory.h"
#include "Game/ModelTable.h"
#include "Graphics/SceneNode.h"
#include "Support/SceneTestDevice.h"
#include "Support/ShippedData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A player attack object of a chosen kind.
class TestShot : public AttackObject {
public:
    // The tests pass 0 for a plain shot and 1 for a charged one. Vanish does nothing, so one shot
    // object can be used again.
    explicit TestShot(std::int32_t kind) : kind_(kind) {}
    void Vanish() override {}
    std::int32_t GetShotKind() const override { return kind_; }

private:
    std::int32_t kind_;
};

// Indexed by difficulty, so kTags[d] is the tag that lets a wheel in on difficulty d.
const TextId kTags[4] = {txt::EnemyTagDifficulty0, txt::EnemyTagDifficulty1, txt::EnemyTagDifficulty2, txt::EnemyTagDifficulty3};

// Plays the session's part for one wheel: it supplies the model and the carrier, steps the objects
// in order and owns the spokes the wheel makes. The wheel itself belongs to the test.
class EnemyBeamWheelTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = gGraphicsDevice.CreateNode();
        for (const TextId part : {txt::BeamWheelHubPart, txt::BeamWheelSpokePart}) {
            const std::int32_t id = gGraphicsDevice.CreateNode();
            gGraphicsDevice.GetNode(id)->SetName(Txt(part));
            gGraphicsDevice.GetNode(id)->SetParent(gGraphicsDevice.GetNode(model), false);
        }
        // The factory is given this table, so the model is entered under the kind's name.
        rig.session.models->entries[Txt(txt::KindBeamWheel)] = model;
        tracked = rig.AddVisual(Txt(txt::VisualTypeTrackedModels), std::make_unique<TrackedFloorStandIn>());
        tracked->node = rig.AddNode(320.0f, 240.0f, "carrier");
    }
    // The spokes go first, while the rig they were made in still exists.
    void TearDown() override {
        spokes.clear();
        rig.session.models->entries.clear();
    }

    // The three decimals are the spoke length, the starting angle and the turn per frame. Without
    // them the command is too short to make a wheel.
    static std::vector<std::string> Command(const std::string& tag, bool withDecimals = true) {
        std::vector<std::string> tokens = {Txt(txt::KindBeamWheel), "wheel", "240", "4"};
        if (withDecimals)
            tokens.insert(tokens.end(), {"120", "0.25", "0.01"});
        tokens.push_back(tag);
        return tokens;
    }
    // Uses the tag that matches the difficulty, because any other makes the factory return null.
    // The caller owns the wheel.
    std::unique_ptr<EnemyBeamWheel> Make(std::int32_t difficulty) {
        rig.session.difficulty = difficulty;
        Character* made = CharacterFactory::Create(Command(Txt(kTags[difficulty])), *rig.session.models);
        auto* wheel = dynamic_cast<EnemyBeamWheel*>(made);
        EXPECT_NE(wheel, nullptr);
        // The wheel stood at x = 800 of its carrier's place; the carrier brings it on screen.
        rig.MoveNode(tracked->node, -160.0f, 240.0f);
        return std::unique_ptr<EnemyBeamWheel>(wheel);
    }
    // One frame as the session runs it: the wheel, then its spokes, new ones included.
    void Frame(EnemyBeamWheel& wheel) {
        wheel.Step();
        // Takes over the new spokes, then empties the wheel's list so that the next frame does not
        // take, and later delete, the same objects twice.
        for (Character* child : wheel.Children())
            spokes.emplace_back(child);
        wheel.Children().clear();
        for (auto& spoke : spokes)
            spoke->Step();
    }
    void Frames(EnemyBeamWheel& wheel, int n) {
        for (int i = 0; i < n; ++i)
            Frame(wheel);
    }
    // Skips references whose spoke has been deleted. The pointers returned stay good only until
    // the fixture's spokes are cleared.
    std::vector<LinkBeam*> Live(const EnemyBeamWheel& wheel) const {
        std::vector<LinkBeam*> out;
        for (const ObjectRef<LinkBeam>& s : wheel.GetSpokes())
            if (s.Get() != nullptr)
                out.push_back(s.Get());
        return out;
    }

    AttackRig rig;
    std::int32_t model = -1;
    TrackedFloorStandIn* tracked = nullptr;
    std::vector<std::unique_ptr<Character>> spokes;
};

TEST_F(EnemyBeamWheelTest, OnlyTheCurrentDifficultysTagWithAllArgumentsMakesAWheel) {
    for (std::int32_t difficulty = 0; difficulty < 4; ++difficulty) {
        rig.session.difficulty = difficulty;
        for (std::int32_t tag = 0; tag < 4; ++tag) {
            SCOPED_TRACE(::testing::Message() << "difficulty " << difficulty << " tag " << tag);
            // The test owns whatever comes back, null included, so no wheel is left over between
            // the 16 combinations.
            std::unique_ptr<Character> made(
                CharacterFactory::Create(Command(Txt(kTags[tag])), *rig.session.models));
            EXPECT_EQ(made != nullptr, tag == difficulty);
            if (made != nullptr) {
                EXPECT_EQ(made->GetName(), Txt(txt::KindBeamWheel));
                EXPECT_EQ(made->GetHitPoints(), 99999);
                EXPECT_EQ(made->GetScoreValue(), 0);
            }
        }
        // The tag is right here, so only the missing decimals can be the reason for the null.
        std::unique_ptr<Character> short1(
            CharacterFactory::Create(Command(Txt(kTags[difficulty]), false), *rig.session.models));
        EXPECT_EQ(short1, nullptr);
    }
    std::unique_ptr<Character> untagged(CharacterFactory::Create(Command("other"), *rig.session.models));
    EXPECT_EQ(untagged, nullptr);
}

TEST_F(EnemyBeamWheelTest, FourSpokesStandAQuarterTurnApartAndTurnEveryFrame) {
    auto wheel = Make(3);
    Frame(*wheel);
    EXPECT_NEAR(wheel->GetX(), 320.0f, 0.05f);
    const std::vector<LinkBeam*> live = Live(*wheel);
    ASSERT_EQ(live.size(), 4u);
    for (std::size_t i = 0; i < live.size(); ++i) {
        // One frame has already turned it from 0.25 to 0.26, so the spokes stand at 0.26, 0.76,
        // 1.26 and 1.76. A quarter turn is 0.5 in these units and a full one is 2.
        EXPECT_NEAR(live[i]->GetParams().angle, 0.26f + 0.5f * static_cast<float>(i), 1e-5f) << i;
        EXPECT_FLOAT_EQ(live[i]->GetParams().length, 120.0f);
        EXPECT_FLOAT_EQ(live[i]->GetParams().width, 20.0f);
        EXPECT_FLOAT_EQ(live[i]->GetParams().hitWidth, 16.0f);
    }
    // With the first frame this makes 10 turns of 0.01: 0.25 + 0.1 = 0.35, and the second spoke is
    // 0.5 further on.
    Frames(*wheel, 9);
    EXPECT_NEAR(wheel->GetBaseAngle(), 0.35f, 1e-5f);
    EXPECT_NEAR(live[1]->GetParams().angle, 0.85f, 1e-5f);
    // The hub's circle is anchored at its part.
    ASSERT_EQ(wheel->GetHitArea().Shapes().size(), 1u);
    EXPECT_EQ(wheel->GetHitArea().Shapes()[0].id, 1);
    EXPECT_EQ(wheel->GetHitArea().Shapes()[0].type, kHitCircle);
}

TEST_F(EnemyBeamWheelTest, OnTheTopDifficultiesAChargedShotMakesItRegrowItsSpokes) {
    auto wheel = Make(3);
    Frames(*wheel, 30);
    TestShot plain(0), charged(1);
    // The plain shot comes first to show that it leaves the state alone; only the charged one ends
    // the spokes.
    wheel->OnShot(&plain);
    EXPECT_EQ(wheel->GetState(), 0);
    wheel->OnShot(&charged);
    for (LinkBeam* spoke : Live(*wheel))
        EXPECT_EQ(spoke->GetState(), LinkBeam::kEnding);
    EXPECT_GT(rig.ItemCount(), 0u);
    EXPECT_EQ(wheel->GetState(), 1);
    EXPECT_EQ(wheel->GetGrowth(), 0.0f);
    // After 20 frames it is back in state 0 but has not made its new spokes yet. They come with
    // the next frame.
    Frames(*wheel, 20);
    EXPECT_EQ(wheel->GetState(), 0);
    EXPECT_EQ(wheel->GetSpokes().size(), 4u);
    Frame(*wheel);
    // The four ended spokes keep their places in the list, so the new ones are entries 4 to 7.
    ASSERT_EQ(wheel->GetSpokes().size(), 8u);
    EXPECT_NEAR(wheel->GetGrowth(), 0.01f, 1e-6f);
    // Length follows growth: 120 * 0.01 = 1.2 after the first frame, and the full 120 after 99
    // more.
    EXPECT_NEAR(wheel->GetSpokes()[4]->GetParams().length, 1.2f, 1e-4f);
    Frames(*wheel, 99);
    EXPECT_NEAR(wheel->GetGrowth(), 1.0f, 1e-5f);
    EXPECT_NEAR(wheel->GetSpokes()[7]->GetParams().length, 120.0f, 1e-3f);
    EXPECT_FALSE(wheel->IsStopped());
}

TEST_F(EnemyBeamWheelTest, OnTheLowDifficultiesAChargedShotStopsItForGood) {
    auto wheel = Make(1);
    Frames(*wheel, 10);
    TestShot charged(1);
    wheel->OnShot(&charged);
    EXPECT_TRUE(wheel->IsStopped());
    // Compared exactly further down, since a stopped wheel must not touch its angle at all.
    const float angle = wheel->GetBaseAngle();
    Frames(*wheel, 60);
    EXPECT_EQ(wheel->GetBaseAngle(), angle);
    EXPECT_EQ(wheel->GetSpokes().size(), 4u);
    // The ended spokes are still held by the fixture, so they can be asked for their state. 60
    // frames are enough for them to finish.
    for (LinkBeam* spoke : Live(*wheel))
        EXPECT_EQ(spoke->GetState(), LinkBeam::kDone);
}

TEST_F(EnemyBeamWheelTest, SpokesThatEndedOrWereDeletedCountAsDone) {
    {
        auto wheel = Make(2);
        Frame(*wheel);
        for (LinkBeam* spoke : Live(*wheel))
            spoke->End(false);
        // The spokes are done after their 22nd update; the wheel sees it in the frame after.
        Frames(*wheel, 22);
        EXPECT_EQ(wheel->GetState(), 0);
        Frame(*wheel);
        EXPECT_EQ(wheel->GetState(), 1);
        // 20 frames of waiting and one to make the new spokes, as after a charged shot, which
        // gives 4 old and 4 new.
        Frames(*wheel, 21);
        EXPECT_EQ(wheel->GetSpokes().size(), 8u);
    }
    spokes.clear();
    {
        auto wheel = Make(0);
        Frame(*wheel);
        // The session deletes the spokes (a stage clear): the wheel finds them gone.
        spokes.clear();
        Frame(*wheel);
        EXPECT_TRUE(wheel->IsStopped());
        // A shot must also get through when there is no spoke left to end.
        TestShot charged(1);
        wheel->OnShot(&charged);
    }
}

TEST_F(EnemyBeamWheelTest, LeavesPastTheLeftEdgeOrAtFrame1500AndKillsItsSpokes) {
    {
        auto wheel = Make(3);
        Frame(*wheel);
        // A further 580 pixels to the left put the wheel at about x = -260.
        rig.MoveNode(tracked->node, -740.0f, 240.0f);
        Frame(*wheel);
        EXPECT_TRUE(wheel->IsDead());
        // Collected before the reset, because the list is read from the wheel. The fixture still
        // owns the spokes, so they can be read after the wheel is gone.
        const std::vector<LinkBeam*> live = Live(*wheel);
        wheel.reset();
        for (LinkBeam* spoke : live)
            EXPECT_TRUE(spoke->IsDead());
    }
    spokes.clear();
    auto wheel = Make(3);
    // One frame short of the limit, so that the next step is exactly the 1500th.
    Frames(*wheel, 1499);
    EXPECT_FALSE(wheel->IsDead());
    Frame(*wheel);
    EXPECT_TRUE(wheel->IsDead());
}

// The tests above build their own nodes with these names, so only this one shows that the shipped
// model has them too.
TEST(BeamWheelModel, TheShippedWheelHasTheHubAndTheSpokesSource) {
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(64, 48));
    SceneNode* root = gGraphicsDevice.GetNode(gGraphicsDevice.LoadModel("data\\model\\beamwheel.lws", ""));
    ASSERT_NE(root, nullptr);
    for (const TextId part : {txt::BeamWheelHubPart, txt::BeamWheelSpokePart})
        EXPECT_NE(root->FindByName(Txt(part)), nullptr) << Txt(part);
    // The nodes belong to the device, so the tree is destroyed before the device shuts down.
    gGraphicsDevice.DestroyNodeTree(root);
    gGraphicsDevice.Shutdown();
}

} // namespace
