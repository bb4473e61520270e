// The heavy launcher: the creator's choice and its refusals, the children's commands of both
// classes, the ride on the anchor until the camera's time passes 36 and the approach to the
// player's plane, the volleys fixed to the script clock and their lasers' shape and harm, the kill
// and the crossing class's line.
#include "Game/Character/Enemy/EnemyHeavyLauncher.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

#include <cmath>

namespace {

// Tests the two launchers made by one creator. The riding one sits on a scene node under an anchor
// camera in state 0, flies to the player's plane in state 1 and attacks in state 2; the crossing
// one flies a straight line and is in state 2 after its first step. The anchor has to exist before
// a riding launcher is created. The camera's time, the script clock and the presence counter are
// shared state that the tests set or read around the steps.
class HeavyLauncherTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::MiddleEscortGun, {0, 0, -1}},
                            {txt::MiddleEscortTail, {0, 0, 0.8f}},
                            {txt::LauncherKeelPartA, {0, -0.2f, -0.5f}},
                            {txt::LauncherKeelPartB, {0, -0.2f, 0.5f}}});
        // Bays 1 to 4 lie below the model's centre and 5 to 8 above it; mounts 1 and 2 lie below
        // and 3 and 4 above. The children's commands carry the same split as -1 and 1.
        for (std::int32_t n = 1; n <= 8; ++n)
            AddPart(EnemyHeavyLauncherBase::BayPart(n), {0, n <= 4 ? -0.2f : 0.2f, 0.1f * static_cast<float>(n)});
        for (std::int32_t n = 1; n <= 4; ++n)
            AddPart(EnemyHeavyLauncherBase::MountPart(n), {0, n <= 2 ? -0.3f : 0.3f, 0.1f * static_cast<float>(n)});
        RegisterModel(txt::KindHeavyLauncher, model);
        RecordSpawns(txt::KindMothership);
        RecordSpawns(txt::KindBeamFrigate);
    }
    // BuildModel is given text ids, while bay and mount names are strings, so these parts are made
    // by hand: a node, its name, its offset and the model as parent.
    void AddPart(const std::string& name, const plat::Vec3& at) {
        const std::int32_t id = gGraphicsDevice.CreateNode();
        SceneNode* node = gGraphicsDevice.GetNode(id);
        node->SetName(name.c_str());
        node->SetPosition(at);
        node->SetParent(gGraphicsDevice.GetNode(model), false);
    }
    // The approach scene's camera and node, the node far out in the upper right.
    void MakeAnchor(bool withNode = true) {
        // The node hangs under the camera, so destroying the camera's tree takes both away. With
        // withNode false only the camera is made, for the refusal test. Whoever destroys the tree
        // has to clear anchorCamera, since Riding builds a new anchor only when it is null.
        anchorCamera = gGraphicsDevice.GetCamera(gGraphicsDevice.CreateCamera());
        anchorCamera->SetName(Txt(txt::LauncherAnchorCamera));
        if (!withNode)
            return;
        anchorNode = gGraphicsDevice.CreateNode();
        SceneNode* node = gGraphicsDevice.GetNode(anchorNode);
        node->SetName(Txt(txt::LauncherAnchorNode));
        node->SetParent(anchorCamera, false);
        node->SetPosition({3.0f, 1.5f, 20.0f});
        node->SetUniformScale(2.1f);
    }
    Character* Create(const std::string& name, std::vector<std::string> more = {}) {
        std::vector<std::string> tokens = {Txt(txt::KindHeavyLauncher), name};
        tokens.insert(tokens.end(), more.begin(), more.end());
        return CreateEnemyHeavyLauncher(Params(model, tokens));
    }
    std::unique_ptr<EnemyHeavyLauncher> Riding(std::int32_t difficulty) {
        SetGame(3, difficulty);
        // A test may ask for several launchers in a row, and they share one anchor.
        if (anchorCamera == nullptr)
            MakeAnchor();
        return Take<EnemyHeavyLauncher>(Create(Txt(txt::HeavyLauncherRidingName)));
    }
    // Rides, leaves at once and flies until it attacks; the frames of the approach.
    int ToAttack(EnemyHeavyLauncher& launcher) {
        // 40 is past the 36 at which the launcher lets go, so the ride ends on the next step. A
        // return of 2000 is the loop's cap, so callers assert less than that.
        anchorCamera->SetTime(40.0f);
        int n = 0;
        while (launcher.GetState() != 2 && n < 2000) {
            Step(launcher);
            ++n;
        }
        return n;
    }
    std::int32_t model = -1;
    CameraNode* anchorCamera = nullptr;
    std::int32_t anchorNode = -1;
};

TEST_F(HeavyLauncherTest, TheInstanceNameChoosesTheClassAndMissingDataIsRefused) {
    SetGame(3, 1);
    const std::string riding = Txt(txt::HeavyLauncherRidingName);
    // No anchor camera yet: the riding class has nothing to ride.
    EXPECT_EQ(Create(riding), nullptr);
    MakeAnchor(false);
    EXPECT_EQ(Create(riding), nullptr) << "a camera without the node";
    // The camera without a node is removed before the full anchor is made, so that just one camera
    // of the fixture bears the name.
    gGraphicsDevice.DestroyNodeTree(anchorCamera);
    anchorCamera = nullptr;
    MakeAnchor();
    struct Case {
        std::string name;
        std::vector<std::string> more;
        int made; // 0 none, 1 riding, 2 crossing
    };
    // The riding name needs no number and tolerates extra tokens; the other name needs one number
    // after it, the height of its line.
    const Case cases[] = {
        {riding, {}, 1},
        {riding, {"200", "x"}, 1},
        {"other", {"200"}, 2},
        {"other", {"200", "x"}, 2},
        {"other", {}, 0},
    };
    for (const Case& c : cases) {
        Character* made = Create(c.name, c.more);
        // dynamic_cast gives null for a null pointer, so a refused creation falls through to 0.
        const int kind = dynamic_cast<EnemyHeavyLauncher*>(made) != nullptr    ? 1
                         : dynamic_cast<EnemyHeavyLauncherB*>(made) != nullptr ? 2
                                                                               : 0;
        EXPECT_EQ(kind, c.made) << c.name << " " << c.more.size();
        delete made;
    }
}

TEST_F(HeavyLauncherTest, BothClassesPlaceTheirChildrenOnTheirSitesWithTheirSides) {
    auto launcher = Riding(1);
    ASSERT_NE(launcher, nullptr);
    EXPECT_EQ(launcher->GetMaxHitPoints(), 10000);
    EXPECT_EQ(launcher->GetScoreValue(), 12000 * 100);
    const std::string marker = Txt(txt::EnemyChildMarker);
    const std::string instance = Txt(txt::EnemyKillCounterDefault);
    const std::string own = Txt(txt::HeavyLauncherRidingName);
    // The children are spawned during creation, before the first step, one per bay in order.
    ASSERT_EQ(RecordedSpawns().size(), 8u);
    for (std::int32_t n = 1; n <= 8; ++n) {
        const std::vector<std::string> expected = {
            Txt(txt::KindMothership), instance, marker, own,
            std::to_string(launcher->FindPart(EnemyHeavyLauncherBase::BayPart(n))), n <= 4 ? "-1" : "1"};
        EXPECT_EQ(RecordedSpawns()[static_cast<std::size_t>(n - 1)], expected) << n;
    }
    // The record keeps growing, so the riding launcher's eight commands are cleared before the
    // crossing one adds its own.
    RecordedSpawns().clear();
    auto crossing = Take<EnemyHeavyLauncherB>(Create("crossing", {"180"}));
    ASSERT_NE(crossing, nullptr);
    struct Child {
        TextId kind;
        std::string site;
        const char* w;
    };
    // The crossing class fills the odd bays and all four mounts, taking turns between the two
    // kinds; the sites below the centre come first, with -1.
    const Child children[8] = {
        {txt::KindMothership, EnemyHeavyLauncherBase::BayPart(1), "-1"},
        {txt::KindBeamFrigate, EnemyHeavyLauncherBase::MountPart(1), "-1"},
        {txt::KindMothership, EnemyHeavyLauncherBase::BayPart(3), "-1"},
        {txt::KindBeamFrigate, EnemyHeavyLauncherBase::MountPart(2), "-1"},
        {txt::KindMothership, EnemyHeavyLauncherBase::BayPart(5), "1"},
        {txt::KindBeamFrigate, EnemyHeavyLauncherBase::MountPart(3), "1"},
        {txt::KindMothership, EnemyHeavyLauncherBase::BayPart(7), "1"},
        {txt::KindBeamFrigate, EnemyHeavyLauncherBase::MountPart(4), "1"},
    };
    ASSERT_EQ(RecordedSpawns().size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        const std::vector<std::string> expected = {Txt(children[i].kind), instance, marker, "crossing",
                                                   std::to_string(crossing->FindPart(children[i].site)),
                                                   children[i].w};
        EXPECT_EQ(RecordedSpawns()[i], expected) << i;
    }
}

TEST_F(HeavyLauncherTest, ItRidesItsAnchorUntilTheCameraPasses36ThenComesToThePlayersPlane) {
    auto launcher = Riding(2);
    // The limit is strict: at exactly 36 it still rides, and 36.01 releases it on the next step.
    anchorCamera->SetTime(36.0f);
    StepFor(*launcher, 5);
    EXPECT_TRUE(launcher->IsRiding());
    EXPECT_EQ(launcher->GetState(), 0);
    float nx = 0.0f, ny = 0.0f;
    gGraphicsDevice.GetNode(anchorNode)->GetScreenPosition(&nx, &ny, nullptr);
    EXPECT_NEAR(launcher->GetX(), nx, 0.01f);
    EXPECT_NEAR(launcher->GetY(), ny, 0.01f);
    EXPECT_NEAR(launcher->GetMeanScale(), 6.0f, 0.01f) << "the anchor's scale is the launcher's";
    EXPECT_TRUE(launcher->GetHitArea().Shapes().empty());
    anchorCamera->SetTime(36.01f);
    Step(*launcher);
    EXPECT_FALSE(launcher->IsRiding());
    EXPECT_EQ(launcher->GetState(), 1);
    EXPECT_EQ(rig->session.counters.Get(Txt(txt::FighterHeavyLauncherPresent)), 0);
    int approach = 0;
    // The hit area is checked before each step, so the step that brings state 2, and with it two
    // shapes, is counted in approach but not expected to leave the area empty.
    while (launcher->GetState() == 1 && approach < 2000) {
        EXPECT_TRUE(launcher->GetHitArea().Shapes().empty());
        Step(*launcher);
        ++approach;
    }
    // The path's key 788 frames on lies just inside depth 50.
    EXPECT_NEAR(approach, 788, 5);
    EXPECT_LT(launcher->GetPlanarPosition().z, 50.0f);
    EXPECT_EQ(launcher->GetHitArea().Shapes().size(), 2u);
    // The presence counter is read after one more step, the first taken in state 2.
    Step(*launcher);
    EXPECT_EQ(rig->session.counters.Get(Txt(txt::FighterHeavyLauncherPresent)), 1);
}

// The anchor's scene going away while it rides releases it onto its path at once.
TEST_F(HeavyLauncherTest, ALostAnchorReleasesItOntoItsPath) {
    auto launcher = Riding(0);
    Step(*launcher);
    ASSERT_TRUE(launcher->IsRiding());
    gGraphicsDevice.DestroyNodeTree(anchorCamera);
    anchorCamera = nullptr;
    Step(*launcher);
    EXPECT_FALSE(launcher->IsRiding());
    EXPECT_EQ(launcher->GetState(), 1);
}

// The volleys come at clock 6600 + kT for k = 1..N whenever the launcher attacks then: the
// moments are fixed, not counted from its arrival.
TEST_F(HeavyLauncherTest, VolleysFollowTheScriptClock) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t from; // the clock when it starts attacking
        std::vector<std::int32_t> volleys;
    };
    // The gap T and count N by difficulty are 120 and 2, 90 and 4, 75 and 6, 50 and 8. Difficulty
    // 2 thus runs from 6600 + 75 = 6675 to 6600 + 6 * 75 = 7050. Starting at 6800 loses the volley
    // of 6720 for good, and starting at 6841 is one frame too late for the last.
    const Case cases[] = {
        {0, 6500, {6720, 6840}},
        {0, 6800, {6840}},
        {0, 6841, {}},
        {1, 6500, {6690, 6780, 6870, 6960}},
        {2, 6500, {6675, 6750, 6825, 6900, 6975, 7050}},
        {3, 6500, {6650, 6700, 6750, 6800, 6850, 6900, 6950, 7000}},
    };
    for (const Case& c : cases) {
        auto launcher = Riding(c.difficulty);
        // The case before left the clock at 7299; setting it to 0 keeps the approach clear of the
        // volley times.
        rig->session.SetScriptTime(0);
        ASSERT_LT(ToAttack(*launcher), 2000);
        std::vector<std::int32_t> volleys;
        std::size_t lasers = 0;
        for (std::int32_t clock = c.from; clock < 7300; ++clock) {
            rig->session.SetScriptTime(clock);
            Step(*launcher);
            // A volley shows as the list growing by two over its largest size so far, which works
            // only while no laser leaves the list during the loop.
            if (launcher->Lasers().size() > lasers) {
                EXPECT_EQ(launcher->Lasers().size(), lasers + 2) << clock;
                volleys.push_back(clock);
                lasers = launcher->Lasers().size();
            }
        }
        EXPECT_EQ(volleys, c.volleys) << c.difficulty << " " << c.from;
        // The launcher's entries point at its lasers, so it goes before what was fired is cleared.
        launcher.reset();
        ClearFired();
    }
}

TEST_F(HeavyLauncherTest, LasersSpreadOrCrossByVolleyAndHurtOnlyWhileBright) {
    auto launcher = Riding(3);
    ASSERT_LT(ToAttack(*launcher), 2000);
    // The emitter's offset from the launcher's planar position in the frame of a volley.
    const auto emitterX = [&launcher] {
        plat::Vec3 tail;
        EXPECT_TRUE(launcher->GetPartPositionVec(Txt(txt::MiddleEscortTail), &tail));
        return tail.x - launcher->GetPlanarPosition().x;
    };
    rig->session.SetScriptTime(6650);
    Step(*launcher);
    ASSERT_EQ(launcher->Lasers().size(), 2u);
    EXPECT_NEAR(launcher->Lasers()[0].start.x, emitterX() - 31.25f, 0.001f);
    const auto& lower = launcher->Lasers()[0];
    const auto& upper = launcher->Lasers()[1];
    // The first volley (k = 1 of 8) starts 250 / 8 left of the emitter, 50 above and below it, and
    // spreads (odd k): the lasers' ends move apart.
    EXPECT_FLOAT_EQ(upper.start.x - lower.start.x, 0.0f);
    EXPECT_NEAR(upper.start.y - lower.start.y, 100.0f, 0.001f);
    EXPECT_FLOAT_EQ(lower.bend, 50.0f);
    EXPECT_FLOAT_EQ(upper.bend, -50.0f);
    rig->session.SetScriptTime(6700);
    Step(*launcher);
    ASSERT_EQ(launcher->Lasers().size(), 4u);
    // Volley k = 2 of 8 starts 2 * 250 / 8 = 62.5 to the left, and the bend doubles from 50 to 100
    // with its signs swapped.
    EXPECT_NEAR(launcher->Lasers()[2].start.x, emitterX() - 62.5f, 0.001f);
    // The second (even) crosses.
    EXPECT_FLOAT_EQ(launcher->Lasers()[2].bend, -100.0f);
    EXPECT_FLOAT_EQ(launcher->Lasers()[3].bend, 100.0f);
    EXPECT_EQ(launcher->Lasers()[0].record.anchor, launcher->GetNodeId());
    EXPECT_EQ(launcher->Lasers()[0].record.followAnchor, 1);

    // Harmful exactly while the brightness, in single precision, is above 0.7: 63 ninetieths
    // round to 0.7 itself, so the fade-in first hurts at age 64; the fade-out last at 346.
    std::vector<std::int32_t> harmful;
    for (std::int32_t clock = 6701; clock < 7200; ++clock) {
        rig->session.SetScriptTime(clock);
        Step(*launcher);
        StepFired();
        const auto& slot = launcher->Lasers()[0];
        if (slot.record.hitFraction > 0.0f)
            harmful.push_back(slot.age);
    }
    ASSERT_FALSE(harmful.empty());
    EXPECT_EQ(harmful.front(), 64);
    EXPECT_EQ(harmful.back(), 346);
    // The age goes up by one a step, so 283 entries from 64 to 346 prove that there is no harmless
    // gap between them.
    EXPECT_EQ(harmful.size(), 346u - 64u + 1u);
    EXPECT_EQ(EnemyHeavyLauncher::Brightness(500), 0.0f);
}

TEST_F(HeavyLauncherTest, AKillEndsTheAttackAndItGlidesAwayOffTheLeft) {
    auto launcher = Riding(2);
    ASSERT_LT(ToAttack(*launcher), 2000);
    // 6675 is the first volley on difficulty 2, so the kill comes with two lasers out.
    rig->session.SetScriptTime(6675);
    Step(*launcher);
    ASSERT_EQ(launcher->Lasers().size(), 2u);
    Step(*launcher);
    ASSERT_EQ(rig->session.counters.Get(Txt(txt::FighterHeavyLauncherPresent)), 1);
    ASSERT_TRUE(launcher->Kill());
    // The new state, the empty hit area and the retracting lasers are all due from Kill itself,
    // before another step; the counter is read only after the next one.
    EXPECT_EQ(launcher->GetState(), EnemyHeavyLauncherBase::kDeathState);
    EXPECT_TRUE(launcher->GetHitArea().Shapes().empty());
    EXPECT_EQ(launcher->Lasers()[0].laser->GetState(), TrackLaser::kRetracting);
    Step(*launcher);
    EXPECT_EQ(rig->session.counters.Get(Txt(txt::FighterHeavyLauncherPresent)), 0);
    // The retracted lasers are dropped once they report done.
    for (int f = 0; f < 40; ++f) {
        Step(*launcher);
        StepFired();
    }
    EXPECT_TRUE(launcher->Lasers().empty());
    const int more = StepFor(*launcher, 3000);
    EXPECT_TRUE(launcher->IsDead());
    EXPECT_LT(launcher->GetX(), -4000.0f);
    EXPECT_LT(more, 1300);
}

TEST_F(HeavyLauncherTest, TheCrossingClassFliesItsLineAndIsHittableAtOnce) {
    SetGame(3, 2);
    auto crossing = Take<EnemyHeavyLauncherB>(Create("crossing", {"180"}));
    ASSERT_NE(crossing, nullptr);
    Step(*crossing);
    EXPECT_EQ(crossing->GetState(), 2);
    EXPECT_EQ(crossing->GetHitArea().Shapes().size(), 2u);
    StepFor(*crossing, 99);
    // One step and then 99 more make t = 100, so x is 1500 - 200 = 1300.
    EXPECT_NEAR(crossing->GetX(), 1500.0f - 2.0f * 100.0f, 0.01f);
    EXPECT_NEAR(crossing->GetY(), 180.0f, 0.01f);
    EXPECT_EQ(rig->session.counters.Get(Txt(txt::FighterHeavyLauncherPresent)), 0);
    // Gone once 1500 - 2t is below -4000.
    EXPECT_EQ(100 + StepFor(*crossing, 5000), 2751);
}

} // namespace
