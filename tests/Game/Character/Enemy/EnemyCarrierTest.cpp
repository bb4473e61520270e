// The carrier and its modules: the creators' rules, the modules' commands, the beams per
// difficulty within their window, the presence and swarm counters, the kill that brings the
// modules down, and a module's ride, drift and burst.
#include "Game/Character/Enemy/EnemyCarrier.h"
#include "Game/Character/Enemy/EnemyCarrierModule.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Game/Character/TimedBeam.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

namespace {

// Gives the carrier and its modules models with every part name they ask for. Module commands are
// recorded instead of carried out, so a test can read them or hand them to Module() and step the
// resulting modules itself.
class CarrierTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        carrierModel = BuildModel({{txt::TriCentrePart, {0, 0, 0}},
                                   {txt::TriCornerPartA, {-2, 0, 0}},
                                   {txt::TriCornerPartB, {1, 0, -1.7f}},
                                   {txt::TriCornerPartC, {1, 0, 1.7f}},
                                   {txt::CarrierMountPart1, {-0.6f, 0.3f, -1}},
                                   {txt::CarrierMountPart2, {1.2f, 0.3f, 0}},
                                   {txt::CarrierMountPart3, {-0.6f, 0.3f, 1}}});
        // The muzzle names come from a function rather than from text ids, so these nodes are
        // added by hand. They get no position of their own.
        for (std::int32_t n = 1; n <= 3; ++n) {
            const std::int32_t id = gGraphicsDevice.CreateNode();
            SceneNode* node = gGraphicsDevice.GetNode(id);
            node->SetName(EnemyCarrier::MuzzlePart(n).c_str());
            node->SetParent(gGraphicsDevice.GetNode(carrierModel), false);
        }
        RegisterModel(txt::KindCarrier, carrierModel);
        moduleModel = BuildModel({{txt::CarrierModuleCornerPartA, {-0.6f, 0, 0}},
                                  {txt::CarrierModuleCornerPartB, {0.3f, 0, -0.5f}},
                                  {txt::CarrierModuleCornerPartC, {0.3f, 0, 0.5f}}});
        // The edge parts stand at x = 0.2, 0.4 and 0.6, so each has a place of its own.
        for (std::int32_t n = 1; n <= 3; ++n) {
            const std::int32_t id = gGraphicsDevice.CreateNode();
            SceneNode* node = gGraphicsDevice.GetNode(id);
            node->SetName(EnemyCarrierModule::EdgePart(n).c_str());
            node->SetPosition({0.2f * static_cast<float>(n), 0, 0});
            node->SetParent(gGraphicsDevice.GetNode(moduleModel), false);
        }
        // This has to come before any carrier is made, because a carrier sends its module commands
        // while it is being created.
        RecordSpawns(txt::KindCarrierModule);
    }
    std::unique_ptr<EnemyCarrier> Carrier(std::int32_t difficulty) {
        // Stage 3 is the one stage on which the creator makes a carrier, as the first test checks.
        // The last token, 48, matches the width the beam test expects.
        SetGame(3, difficulty);
        return Take<EnemyCarrier>(
            CreateEnemyCarrier(Params(carrierModel, {Txt(txt::KindCarrier), "bastion", "100", "60", "48"})));
    }
    std::unique_ptr<EnemyCarrierModule> Module(const std::vector<std::string>& tokens) {
        return Take<EnemyCarrierModule>(CreateEnemyCarrierModule(Params(moduleModel, tokens)));
    }
    // Counts the filled slots among the carrier's three. A slot reads null before its beam starts
    // and after its beam has been dropped.
    std::int32_t Beams(const EnemyCarrier& carrier) const {
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < 3; ++i)
            n += carrier.Beam(i) != nullptr ? 1 : 0;
        return n;
    }
    std::int32_t carrierModel = -1;
    std::int32_t moduleModel = -1;
};

TEST_F(CarrierTest, TheCreatorsKeepToTheirStageAndToTheCarriersOwnCommands) {
    for (std::int32_t stage = 0; stage < 7; ++stage) {
        SetGame(stage, 1);
        Character* made = CreateEnemyCarrier(Params(carrierModel, {Txt(txt::KindCarrier), "c", "100", "60", "48"}));
        EXPECT_EQ(made != nullptr, stage == 3) << stage;
        // The creator hands over a raw pointer, and deleting the null it returns on the other
        // stages does nothing.
        delete made;
    }
    // The loop above ended on stage 6, so the stage is set back before the modules are tried.
    SetGame(3, 1);
    const std::string marker = Txt(txt::EnemyChildMarker);
    const std::string key = Txt(txt::KindCarrierModule);
    struct Case {
        std::vector<std::string> tokens;
        bool made;
    };
    // A module command needs six tokens with the child marker in third place: kind, counter name,
    // marker, the carrier's counter name, the mount and the carrier's node. Another word instead
    // of the marker, or a missing tail, gives no module.
    const Case cases[] = {
        {{key, "m", marker, "c", "1", "2"}, true},
        {{key, "m", "other", "c", "1", "2"}, false},
        {{key, "m", marker, "c", "1"}, false},
        {{key, "m", marker, "c"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Module(c.tokens) != nullptr, c.made) << c.tokens.size() << " " << c.tokens[2];
}

TEST_F(CarrierTest, SetUpSendsItsThreeModulesAndHoldsThePresenceCounter) {
    auto carrier = Carrier(1);
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->GetMaxHitPoints(), 2000);
    EXPECT_EQ(carrier->GetScoreValue(), 5000 * 100);
    EXPECT_EQ(rig->session.counters.Get(Txt(txt::StageSetCarrierPresent)), 1);
    ASSERT_EQ(carrier->GetHitArea().Shapes().size(), 1u);
    // No step has been taken yet, so the three commands come from the creation itself.
    ASSERT_EQ(RecordedSpawns().size(), 3u);
    const TextId mounts[3] = {txt::CarrierMountPart1, txt::CarrierMountPart2, txt::CarrierMountPart3};
    for (std::size_t i = 0; i < 3; ++i) {
        // The carrier passes on its own counter name, which lets a module notice the carrier's
        // death, and node ids written as text for the mount and for itself.
        const std::vector<std::string> expected = {Txt(txt::KindCarrierModule),
                                                   Txt(txt::EnemyKillCounterDefault),
                                                   Txt(txt::EnemyChildMarker),
                                                   "bastion",
                                                   std::to_string(carrier->FindPart(Txt(mounts[i]))),
                                                   std::to_string(carrier->GetNodeId())};
        EXPECT_EQ(RecordedSpawns()[i], expected) << i;
    }
}

// One beam on difficulty 0, two on 1, three on 2 and 3, only from state frame 300 to 1369, each
// firing until the window's end.
TEST_F(CarrierTest, BeamsByDifficultyWithinTheirWindow) {
    const std::int32_t counts[4] = {1, 2, 3, 3};
    for (std::int32_t d = 0; d < 4; ++d) {
        auto carrier = Carrier(d);
        // Step 299 is the last without a beam, and step 300 starts all the beams of the difficulty
        // together.
        StepFor(*carrier, 299);
        EXPECT_EQ(Beams(*carrier), 0) << d;
        Step(*carrier);
        ASSERT_EQ(Beams(*carrier), counts[d]) << d;
        for (std::int32_t i = 0; i < counts[d]; ++i) {
            const TimedBeamParams& p = carrier->Beam(i)->GetParams();
            // The firing time is whatever is left of the window, so a beam started on frame 300
            // gets kBeamsUntil - 300 frames.
            EXPECT_EQ(p.fireFrames, EnemyCarrier::kBeamsUntil - 300) << d;
            EXPECT_EQ(p.fadeFrames, 30);
            EXPECT_FLOAT_EQ(p.width, 48.0f);
            // MuzzlePart counts from 1 and CornerPart from 0, hence the different arguments for
            // the same beam.
            EXPECT_EQ(p.sourceNode, carrier->FindPart(EnemyCarrier::MuzzlePart(i + 1)));
            EXPECT_EQ(p.gatherNode, carrier->FindPart(EnemyCarrier::CornerPart(i)));
        }
        // Corner 0 is the part with suffix B, not A; the angle check below depends on this order.
        EXPECT_EQ(std::string(EnemyCarrier::CornerPart(0)), Txt(txt::TriCornerPartB));
        // Steered every frame from the centre out through its corner as the carrier turns.
        StepFor(*carrier, 40);
        EXPECT_FLOAT_EQ(carrier->Beam(0)->GetAngle(),
                        carrier->DirectionBetweenParts(Txt(txt::TriCentrePart), Txt(txt::TriCornerPartB)));
    }
    // A beam that ends inside the window is replaced the next frame; none starts from 1370 on.
    auto carrier = Carrier(0);
    StepFor(*carrier, 300);
    // Dropping the fired objects plays the part of a beam that has ended, and the carrier's slot
    // must read empty straight away.
    ClearFired();
    EXPECT_EQ(Beams(*carrier), 0);
    Step(*carrier);
    ASSERT_EQ(Beams(*carrier), 1);
    // The replacement starts one frame later and fires one frame less, so it ends on the same
    // frame as the beam it replaces would have.
    EXPECT_EQ(carrier->Beam(0)->GetParams().fireFrames, EnemyCarrier::kBeamsUntil - 301);
    // Stops one frame before the window closes, so the beam dropped next could be replaced only on
    // a frame outside it.
    while (carrier->GetStateFrames() < EnemyCarrier::kBeamsUntil - 1)
        Step(*carrier);
    ClearFired();
    Step(*carrier);
    Step(*carrier);
    EXPECT_EQ(Beams(*carrier), 0);
}

TEST_F(CarrierTest, AKillDropsThePresenceAndTheWrecksBurstSignalsTheSwarm) {
    auto carrier = Carrier(2);
    // Frame 400 is 100 frames after the beams started, while they are still charging.
    StepFor(*carrier, 400);
    ASSERT_EQ(Beams(*carrier), 3);
    ASSERT_TRUE(carrier->Kill());
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(carrier->Beam(i)->GetState(), TimedBeam::kDone) << "told to vanish before it fired";
    EXPECT_EQ(rig->session.counters.Get(Txt(txt::StageSetCarrierPresent)), 0);
    EXPECT_EQ(carrier->GetBeamCue(), -1);
    EXPECT_EQ(carrier->GetState(), -1);
    // Copied now, because the wreck moves during the steps that follow.
    const plat::Vec3 at = carrier->GetPosition();
    EXPECT_EQ(StepFor(*carrier, 400), EnemyCarrier::kWreckFrames);
    EXPECT_TRUE(carrier->IsDead());
    EXPECT_EQ(rig->session.counters.Get(Txt(txt::SwarmCarrierSignal)), 1);
    EXPECT_GT(carrier->GetZ(), at.z) << "it sinks back while it tumbles";

    // Left alive it keeps the presence counter and never signals the swarm.
    rig->session.counters.Set(Txt(txt::SwarmCarrierSignal), 0);
    auto leaving = Carrier(0);
    // Unharmed it leaves by itself after 2401 steps, inside the limit of 3000.
    EXPECT_EQ(StepFor(*leaving, 3000), 2401);
    EXPECT_EQ(rig->session.counters.Get(Txt(txt::StageSetCarrierPresent)), 1);
    EXPECT_EQ(rig->session.counters.Get(Txt(txt::SwarmCarrierSignal)), 0);
}

TEST_F(CarrierTest, ModulesRideTheirMountAndFallWhenTheCarriersCounterRises) {
    auto carrier = Carrier(1);
    StepFor(*carrier, 10);
    std::vector<std::unique_ptr<EnemyCarrierModule>> modules;
    // Each recorded command is replayed through the module creator, so the modules come in the
    // order of the mounts and modules[1] belongs to mount 2.
    for (const auto& command : RecordedSpawns()) {
        modules.push_back(Module(command));
        ASSERT_NE(modules.back(), nullptr);
        EXPECT_EQ(modules.back()->GetMaxHitPoints(), 10000);
        EXPECT_EQ(modules.back()->GetHitArea().Shapes().size(), 3u);
    }
    for (int f = 0; f < 5; ++f) {
        // The carrier steps first, so each module reads where its mount is in this same frame. The
        // other way round the modules would trail the turning carrier by a frame and miss the 0.01
        // tolerance.
        Step(*carrier);
        for (auto& module : modules)
            Step(*module);
    }
    float mx = 0.0f, my = 0.0f;
    ASSERT_TRUE(carrier->GetPartXY(Txt(txt::CarrierMountPart2), &mx, &my));
    EXPECT_NEAR(modules[1]->GetX(), mx, 0.01f);
    EXPECT_NEAR(modules[1]->GetY(), my, 0.01f);

    // The kill raises the counter named in the modules' commands. They are not told directly and
    // react on their own next step.
    ASSERT_TRUE(carrier->Kill());
    for (auto& module : modules) {
        // The last motion and the corner's place are read before the step, since the step that
        // starts the fall changes both.
        const plat::Vec3 last = module->GetScreenDelta();
        float cx = 0.0f, cy = 0.0f;
        ASSERT_TRUE(module->GetPartXY(Txt(txt::CarrierModuleCornerPartA), &cx, &cy));
        Step(*module);
        EXPECT_EQ(module->GetState(), -1);
        EXPECT_TRUE(module->GetHitArea().Shapes().empty());
        // Its last motion plus a push outward from the carrier's centre through its corner.
        EXPECT_NEAR(module->GetDrift().x, last.x + 0.005f * (cx - carrier->GetX()), 0.01f);
        EXPECT_NEAR(module->GetDrift().y, last.y + 0.005f * (cy - carrier->GetY()), 0.01f);
    }
    // The step that began the fall was already taken in the loop, so the wreck's frames are
    // counted from after it.
    EXPECT_EQ(StepFor(*modules[0], 200), EnemyCarrierModule::kWreckFrames);
    EXPECT_TRUE(modules[0]->IsDead());
}

// A module whose carrier's node is gone without a kill has nothing to ride and leaves.
TEST_F(CarrierTest, AModuleWithoutItsMountLeaves) {
    SetGame(3, 1);
    const std::int32_t mount = LaunchNode(300.0f, 200.0f);
    // The same free-standing node serves as both mount and carrier, so destroying it removes both
    // at once.
    auto module = Module({Txt(txt::KindCarrierModule), "m", Txt(txt::EnemyChildMarker), "gone", std::to_string(mount),
                          std::to_string(mount)});
    ASSERT_NE(module, nullptr);
    Step(*module);
    EXPECT_FALSE(module->IsDead());
    EXPECT_NEAR(module->GetX(), 300.0f, 0.01f);
    gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(mount));
    // The counter "gone" has not risen, so this is no kill: the module is dead after one step,
    // without the wreck frames of a fall.
    Step(*module);
    EXPECT_TRUE(module->IsDead());
}

} // namespace
