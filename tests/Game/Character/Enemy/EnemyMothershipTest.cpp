// The mothership: the creator's child rule, the ride on its bay, the circle that comes near the
// player's plane, the release by difficulty, and the blast without a release when its parent dies.
#include "Game/Character/Enemy/EnemyMothership.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/NumberText.h"
#include "Data/TextIds.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

#include <cmath>

namespace {

// Fixture that builds a two-part model and a bay node placed for screen point (400, 200), then
// makes ships through the kind's creator. Tests step the ships frame by frame and read what they
// release from the session's script events.
class MothershipTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::MothershipCorePart, {0, 0, 0}}, {txt::MothershipRimPart, {0.45f, 0, 0}}});
        bay = LaunchNode(400.0f, 200.0f);
    }
    // The result is a raw pointer that the caller must own, and it is null when the creator
    // refuses. The tail starts at the third token, after the kind key and the instance name.
    Character* Make(std::vector<std::string> tail) {
        std::vector<std::string> tokens = {Txt(txt::KindMothership), "ship"};
        tokens.insert(tokens.end(), tail.begin(), tail.end());
        return EnemyMothership::Create(Params(model, tokens));
    }
    // The parent's name "launcher" is also the name of the counter that the parent-death test
    // raises, so the two must stay equal.
    std::unique_ptr<EnemyMothership> Ship(std::int32_t node, std::int32_t w = 1) {
        return Take<EnemyMothership>(
            Make({Txt(txt::EnemyChildMarker), "launcher", std::to_string(node), std::to_string(w)}));
    }
    // The release commands: kind key and numbers, the delay checked.
    std::vector<std::vector<std::string>> Released() {
        std::vector<std::vector<std::string>> out;
        for (const ScriptEvent& event : rig->session.script.Events()) {
            // Each command must be stamped 15 frames after the last queried time, so with a last
            // query at 100 the event stands at 115. EXPECT lets the collection go on after a wrong
            // time.
            EXPECT_EQ(event.time, rig->session.script.LastQueriedTime() + 15);
            out.push_back(event.arguments);
        }
        return out;
    }
    std::int32_t model = -1;
    std::int32_t bay = -1;
};

// Each row changes one thing in a good command: the bay number, the child marker or the node id. A
// refusal shows as a null pointer, which the unique_ptr holds without harm.
TEST_F(MothershipTest, OnlyAChildCommandWithABayToRideMakesOne) {
    const std::string child = Txt(txt::EnemyChildMarker);
    const std::string node = std::to_string(bay);
    struct Case {
        std::vector<std::string> tail;
        bool made;
    };
    const Case cases[] = {
        {{child, "launcher", node, "1"}, true},
        // w is read on difficulty 3 only; without it the pods scatter about the plain heading.
        {{child, "launcher", node}, true},
        {{child, "launcher"}, false},
        {{"other", "launcher", node, "1"}, false},
        {{child, "launcher", "9999", "1"}, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Character> made(Make(c.tail));
        EXPECT_EQ(made != nullptr, c.made) << c.tail.size();
    }
}

// Two ships differ only in how far back their bays lie, so the circle can only depend on the
// distance.
TEST_F(MothershipTest, ItRidesItsBayAndTakesShotsOnlyNearThePlane) {
    SetGame(3, 2);
    // A bay far behind the plane: no circle.
    const std::int32_t deep = gGraphicsDevice.CreateNode();
    SceneNode* deepNode = gGraphicsDevice.GetNode(deep);
    // Sharing the bay's parent puts both nodes in the same space, so the z of 3.5 can be compared
    // directly with the near bay's place.
    deepNode->SetParent(gGraphicsDevice.GetNode(bay)->GetParent(), false);
    deepNode->SetPosition({0.0f, 0.0f, 2.5f + 1.0f});
    auto far = Ship(deep);
    auto near = Ship(bay);
    for (int f = 0; f < 3; ++f) {
        Step(*far);
        Step(*near);
    }
    EXPECT_GT(far->GetPlanarPosition().z, 50.0f);
    EXPECT_TRUE(far->GetHitArea().Shapes().empty());
    EXPECT_NEAR(near->GetX(), 400.0f, 0.5f);
    EXPECT_NEAR(near->GetY(), 200.0f, 0.5f);
    ASSERT_EQ(near->GetHitArea().Shapes().size(), 1u);
    // Once near, the circle stays though the bay moves back.
    gGraphicsDevice.GetNode(bay)->SetPosition({0.0f, 0.0f, 3.5f});
    Step(*near);
    EXPECT_EQ(near->GetHitArea().Shapes().size(), 1u);
}

// Each difficulty gets a fresh ship and an emptied script, so the number of events belongs to that
// case alone. Difficulties 0 and 1 release nothing, 2 releases four aimers and 3 releases eight
// pods.
TEST_F(MothershipTest, ShotDownItReleasesAimersOrPodsFifteenFramesLater) {
    struct Case {
        std::int32_t difficulty;
        std::size_t commands;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 4}, Case{3, 8}}) {
        SetGame(3, c.difficulty);
        rig->session.script.Reset();
        auto ship = Ship(bay, 1);
        Step(*ship);
        // Read before the death, since the commands carry absolute positions and the checks below
        // need offsets from the place where the ship was hit.
        const plat::Vec3 at = ship->GetPlanarPosition();
        ship->Die();
        EXPECT_TRUE(ship->GetHitArea().Shapes().empty());
        EXPECT_EQ(StepFor(*ship, 100), 21);
        const auto released = Released();
        // The size must be right before the loop runs, because the difficulty 2 branch uses the
        // index to read an array of four corners.
        ASSERT_EQ(released.size(), c.commands) << c.difficulty;
        // The order matters: command i is compared with corner i, going round the square from (50,
        // 50).
        const float corners[4][2] = {{50, 50}, {50, -50}, {-50, -50}, {-50, 50}};
        for (std::size_t i = 0; i < released.size(); ++i) {
            const auto& r = released[i];
            const float x = static_cast<float>(ReadLeadingDouble(r[2])) - at.x;
            const float y = static_cast<float>(ReadLeadingDouble(r[3])) - at.y;
            if (c.difficulty == 2) {
                ASSERT_EQ(r.size(), 7u);
                EXPECT_EQ(r[0], Txt(txt::KindFighter));
                EXPECT_EQ(r[6], Txt(txt::FighterAimerTag));
                EXPECT_NEAR(x, corners[i][0], 1e-3f);
                EXPECT_NEAR(y, corners[i][1], 1e-3f);
            } else {
                ASSERT_EQ(r.size(), 8u);
                EXPECT_EQ(r[0], Txt(txt::KindPod));
                // This is the plain distance from the ship, not its square, and it must lie in a
                // ring between 20 and 70 pixels.
                const float r2 = std::hypot(x, y);
                EXPECT_GE(r2, 20.0f - 1e-3f);
                EXPECT_LE(r2, 70.0f + 1e-3f);
                // Tokens 6 and 7 are the pod's push along x and y. Only the length is bounded,
                // since the direction is scattered.
                const float push = std::hypot(static_cast<float>(ReadLeadingDouble(r[6])),
                                              static_cast<float>(ReadLeadingDouble(r[7])));
                EXPECT_GE(push, 0.4f - 1e-4f);
                EXPECT_LE(push, 1.2f + 1e-4f);
            }
        }
    }
}

TEST_F(MothershipTest, WhenItsParentDiesItBlowsUpWithoutARelease) {
    SetGame(3, 3);
    // Starting at 2 shows that a counter above zero does not kill the ships by itself; it is the
    // rise to 3 further down that does.
    SetCounter("launcher", 2);
    auto riding = Ship(bay);
    auto shotSameFrame = Ship(bay);
    auto shotBefore = Ship(bay);
    Step(*riding);
    Step(*shotSameFrame);
    Step(*shotBefore);
    // This ship gets one step between its death and its parent's, which is enough for its eight
    // commands to go out.
    shotBefore->Die();
    Step(*shotBefore);
    const std::size_t releasedBefore = rig->session.script.Events().size();
    EXPECT_EQ(releasedBefore, 8u);
    // No step separates this death from the parent's, so the parent's death must win and the
    // pending release must be dropped.
    shotSameFrame->Die();
    rig->session.counters.Increment("launcher");
    for (EnemyMothership* ship : {riding.get(), shotSameFrame.get(), shotBefore.get()}) {
        Step(*ship);
        EXPECT_TRUE(ship->IsDead());
        EXPECT_TRUE(ship->IsReleased());
    }
    EXPECT_FALSE(riding->IsKilled());
    // The release made before stands; nothing more.
    EXPECT_EQ(rig->session.script.Events().size(), releasedBefore);
}

TEST_F(MothershipTest, ItLeavesWithoutAKillWhenItsBayIsGone) {
    SetGame(3, 1);
    auto ship = Ship(bay);
    Step(*ship);
    // The ship was given the node by its id, so the next step has to cope with an id that no
    // longer leads to a node.
    gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(bay));
    Step(*ship);
    EXPECT_TRUE(ship->IsDead());
    EXPECT_FALSE(ship->IsKilled());
}

} // namespace
