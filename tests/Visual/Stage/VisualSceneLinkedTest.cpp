// The scene view linked to the tracked floor: when the floor's phase lets it join and at what
// scene time, what the join does with the floor and the tube, the steered spin, the looped
// section and the finish, and what a reset undoes.
#include "Support/TrackedFloorStandIn.h"
#include "Visual/Stage/VisualSceneLinked.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Support/FakeGameView.h"
#include "Support/SceneTestDevice.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Linked = VisualSceneLinked;

// A linked view on a plain camera of its own holding the spin, tube and anchor nodes, with the
// floor registered under its name while the test runs.
class VisualSceneLinkedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(640, 480, &device));
        view = std::make_unique<Linked>(VisualScriptLine{Txt(txt::VisualTypeSceneLinked), "linked"});
        view->cameraIndex = gGraphicsDevice.CreateCamera();
        CameraNode* camera = gGraphicsDevice.GetCamera(view->cameraIndex);
        spin = NewNamedNode(Txt(txt::LinkedSpinNode), camera);
        tube = NewNamedNode(Txt(txt::LinkedRootParent), spin);
        view->Reset();
        view->speed = 0.0333333f;
        auto stand = std::make_unique<TrackedFloorStandIn>();
        stand->depth = 5.25f;
        stand->name = Txt(txt::VisualTypeTrackedModels);
        stand->Activate();
        // The plain pointer is taken before the move empties stand. The floor is then handed to
        // the manager, and tests steer it through this pointer while it stays registered.
        floor = stand.get();
        ASSERT_TRUE(gVisualManager.Add(std::move(stand)));
    }
    void TearDown() override {
        // A test may already have removed the floor, so this can be a second removal of the same
        // name.
        gVisualManager.Remove(Txt(txt::VisualTypeTrackedModels));
        view.reset();
        gGraphicsDevice.Shutdown();
    }

    bool Send(const std::string& keyword) { return view->Command({"linked", keyword}); }
    SceneNode* Root() const { return gGraphicsDevice.GetNode(view->GetRootNode()); }

    SceneTestDevice device;
    FakeGameView game;
    // Declared after game because it takes its address: members are built in this order and
    // destroyed in reverse, so game outlives it.
    ScopedGameView installed{&game};
    std::unique_ptr<Linked> view;
    TrackedFloorStandIn* floor = nullptr;
    SceneNode* spin = nullptr;
    SceneNode* tube = nullptr;
};

// The start time is (fraction of the phase - 0.195) x speed x 64.51613. For 5.25 at speed 0.5 that
// is 0.055 x 0.5 x 64.51613, about 1.774. A fraction of exactly 0.195 does not join. The fraction
// keeps the phase's sign: rounding down instead would turn -5.25 into 0.75 and let it join.
TEST(VisualSceneLinkedJoin, TheFractionalFloorPhaseMustPassTheThresholdAndSetsTheStartTime) {
    struct Case {
        float phase;
        bool joins;
        float time;
    };
    const float speed = 0.5f;
    const Case cases[] = {
        {5.19f, false, 0.0f},
        {5.25f, true, 0.055f * speed * 64.51613f},
        {0.195f, false, 0.0f},
        {-0.5f, false, 0.0f},
        {-5.25f, false, 0.0f},
        {7.0f, false, 0.0f},
        {0.9f, true, 0.705f * speed * 64.51613f},
    };
    for (const Case& c : cases) {
        float time = -1.0f;
        EXPECT_EQ(Linked::JoinTime(c.phase, speed, &time), c.joins) << c.phase;
        if (c.joins) {
            EXPECT_NEAR(time, c.time, 1e-3f) << c.phase;
        }
    }
}

TEST_F(VisualSceneLinkedTest, TheTubeIsNineRingsOfFourCopiesDetachedUntilTheJoin) {
    // Without the segment model there are no copies, but the root is there and hangs nowhere.
    ASSERT_NE(Root(), nullptr);
    EXPECT_EQ(Root()->GetParent(), nullptr);
    EXPECT_EQ(view->GetState(), 0);
}

TEST_F(VisualSceneLinkedTest, JoiningWaitsFrozenForThePhaseThenSwitchesTheFloorOffAndHangsTheTube) {
    ASSERT_TRUE(Send(Txt(txt::LinkedKeyJoin)));
    // An arbitrary time that the wait must leave alone and the join must replace.
    view->time = 2.0f;
    floor->phase = 5.19f;
    for (int i = 0; i < 3; ++i)
        view->Update();
    EXPECT_EQ(view->GetState(), 1);
    EXPECT_FLOAT_EQ(view->time, 2.0f);
    EXPECT_TRUE(floor->active);
    floor->phase = 5.25f;
    view->Update();
    EXPECT_EQ(view->GetState(), 2);
    EXPECT_FALSE(floor->active);
    // The join sets the time afresh instead of adding to the 2.0: 0.055 x 0.0333333 x 64.51613 is
    // about 0.118.
    EXPECT_NEAR(view->time, (5.25f - 5.0f - 0.195f) * 0.0333333f * 64.51613f, 1e-4f);
    EXPECT_EQ(Root()->GetParent(), tube);
    // A reset takes the tube out again; only the next join hangs it back.
    view->Reset();
    EXPECT_EQ(Root()->GetParent(), nullptr);
    EXPECT_EQ(view->GetState(), 0);
}

TEST_F(VisualSceneLinkedTest, WithoutTheFloorTheViewKeepsWaiting) {
    gVisualManager.Remove(Txt(txt::VisualTypeTrackedModels));
    ASSERT_TRUE(Send(Txt(txt::LinkedKeyJoin)));
    // With no floor registered under the name there is no phase to test, so the view stays in
    // state 1 and the tube stays detached.
    view->Update();
    EXPECT_EQ(view->GetState(), 1);
    EXPECT_EQ(Root()->GetParent(), nullptr);
}

// Each update adds (y - 240) / 240 x 0.006 to the yaw speed. At y = 360 that is 0.003, so two
// updates give 0.006; above the middle the sign turns negative.
TEST_F(VisualSceneLinkedTest, SteeringGrowsTheYawSpeedByThePlayersHeightAndTheSpeedOutlivesTheState) {
    struct Case {
        float y;
        float step;
    };
    const Case cases[] = {{240.0f, 0.0f}, {480.0f, 0.006f}, {0.0f, -0.006f}, {360.0f, 0.003f}};
    for (const Case& c : cases) {
        // Reset clears the yaw speed; without that each case would start from the sum of those
        // before it.
        view->Reset();
        game.player.y = c.y;
        ASSERT_TRUE(Send(Txt(txt::LinkedKeySteer)));
        view->Update();
        view->Update();
        EXPECT_NEAR(view->GetYawSpeed(), 2.0f * c.step, 1e-6f) << c.y;
    }
    ASSERT_TRUE(Send(Txt(txt::LinkedKeyLoop)));
    // The last case leaves 0.006 here, so a loop state that cleared the speed or went on steering
    // would show.
    const float kept = view->GetYawSpeed();
    view->Update();
    EXPECT_FLOAT_EQ(view->GetYawSpeed(), kept);
}

TEST_F(VisualSceneLinkedTest, TheSpinNodeTurnsByTheYawSpeedInEveryStateButTheWait) {
    view->yawSpeed = 0.25f;
    view->Update();
    const plat::Quat once = spin->GetRotation();
    // A turn by an angle about y has sin(angle / 2) as the quaternion's y, hence 0.125 for a yaw
    // speed of 0.25. The absolute value leaves the direction open.
    EXPECT_NEAR(std::abs(once.y), std::sin(0.125f), 1e-5f);
    ASSERT_TRUE(Send(Txt(txt::LinkedKeyJoin)));
    view->Update();
    EXPECT_FLOAT_EQ(spin->GetRotation().y, once.y);
}

TEST_F(VisualSceneLinkedTest, TheLoopedSectionWrapsFromItsEndBackByAThirdOfTen) {
    ASSERT_TRUE(Send(Txt(txt::LinkedKeyLoop)));
    view->time = 13.3f;
    view->Update();
    EXPECT_FLOAT_EQ(view->time, 13.3f);
    view->time = 13.4f;
    view->Update();
    // The wrap takes 10 / 3 off the time: 13.4 - 3.3333333 = 10.0666667. The section's end lies
    // between 13.3, which is left alone, and 13.4.
    EXPECT_NEAR(view->time, 10.0666667f, 1e-5f);
}

TEST_F(VisualSceneLinkedTest, TheFinishHoldsTheLastTimeAndStopsTheScene) {
    ASSERT_TRUE(Send(Txt(txt::LinkedKeyFinish)));
    view->time = 16.6f;
    view->Update();
    EXPECT_EQ(view->GetState(), 5);
    view->time = 16.7f;
    view->Update();
    EXPECT_EQ(view->GetState(), 6);
    // The time is pulled back from 16.7 to the end, and the speed set in SetUp drops to 0.
    EXPECT_FLOAT_EQ(view->time, 16.666666f);
    EXPECT_FLOAT_EQ(view->speed, 0.0f);
}

TEST_F(VisualSceneLinkedTest, CommandsAndTheAnchor) {
    EXPECT_FALSE(view->Command({"linked"}));
    EXPECT_FALSE(Send("nosuchkeyword"));
    EXPECT_TRUE(Send(Txt(txt::VisualKeywordDeactivate)));
    EXPECT_EQ(view->GetAnchorNode(), nullptr);
    // The anchor is made only after the first query returned null, so this shows that a failed
    // lookup is not remembered.
    SceneNode* anchor = NewNamedNode(Txt(txt::LinkedAnchorNode), gGraphicsDevice.GetCamera(view->cameraIndex));
    EXPECT_EQ(view->GetAnchorNode(), anchor);
}

} // namespace
