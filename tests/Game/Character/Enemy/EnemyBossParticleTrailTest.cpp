// The particle-trail boss: its entry from the stage scene, the attack cycle and the way to the
// beam phase, the hit-point threshold, the time-out, the death schedule, the beams and the
// particle streams, over frames.
#include "Game/Character/Enemy/EnemyBossParticleTrail.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Graphics/SceneNode.h"
#include "Graphics/CameraNode.h"
#include "Visual/VisualScene.h"

#include <algorithm>
#include <vector>

namespace {

using Boss = EnemyBossParticleTrail;

// A part's name and its position relative to the node that AddParts hangs it under.
struct NamedPlace {
    std::string name;
    plat::Vec3 at;
};

// Creates one named node per entry and hangs it under the root. SetUp calls this twice with the
// same list, once for the boss's own model and once for the stage scene's entry node, so both
// trees answer to the same part names.
void AddParts(std::int32_t root, const std::vector<NamedPlace>& parts) {
    for (const NamedPlace& part : parts) {
        const std::int32_t id = gGraphicsDevice.CreateNode();
        SceneNode* node = gGraphicsDevice.GetNode(id);
        node->SetName(part.name.c_str());
        node->SetPosition(part.at);
        node->SetParent(gGraphicsDevice.GetNode(root), false);
    }
}

// The boss's parts as the shipped model places them, nose towards +z.
std::vector<NamedPlace> BossParts() {
    std::vector<NamedPlace> parts = {
        {Txt(txt::TrailGunA), {-3.6f, 3.6f, 2.0f}},      {Txt(txt::TrailGunB), {3.6f, -3.6f, 2.0f}},
        {Txt(txt::TrailEmitterA), {3.6f, 3.6f, 1.0f}},   {Txt(txt::TrailEmitterB), {-3.6f, -3.6f, 1.0f}},
        {Txt(txt::TrailBeamTipA), {3.6f, 3.6f, 3.5f}},   {Txt(txt::TrailBeamTipB), {-3.6f, -3.6f, 3.5f}},
        {Txt(txt::TrailAxisRear), {0.0f, 0.0f, 0.5f}},   {Txt(txt::TrailAxisFront), {0.0f, 0.0f, -1.0f}},
    };
    // HullPart and WreckPart count from 1 while these loops count from 0, so hull[0] becomes
    // HullPart(1) and hull[10] becomes HullPart(11).
    const plat::Vec3 hull[11] = {{0, 0, 6.5f},    {0, 1.3f, -5},   {0, -1.3f, -5},    {0, 0.8f, 2},
                                 {-3.6f, 3.6f, -1}, {3.6f, 3.6f, -1}, {0, -0.8f, 2},   {-3.6f, -3.6f, -1},
                                 {3.6f, -3.6f, -1}, {0, 2.6f, -3.5f}, {0, -2.6f, -3.5f}};
    for (int i = 0; i < 11; ++i)
        parts.push_back({Boss::HullPart(i + 1), hull[i]});
    // The nine wreck parts lie in a row along z, from 4 for the first down to -4 for the ninth, so
    // no two share a place.
    for (int i = 0; i < 9; ++i)
        parts.push_back({Boss::WreckPart(i + 1), {0.0f, 0.0f, 4.0f - static_cast<float>(i)}});
    return parts;
}

// Builds everything the boss looks up by name before a test makes one: its model, the sprite
// shot's model, the stage camera with the entry node below it, and the scene view. The tests write
// the view's time by hand, so the entry lasts exactly as long as a test wants.
class BossParticleTrailTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = gGraphicsDevice.CreateNode();
        AddParts(model, BossParts());
        RegisterModel(txt::KindBossParticleTrail, model);
        RegisterModel(txt::KindSpriteShot, BuildModel({}));
        // The stage scene: its camera with the entry node, which carries the boss's trail parts.
        const int index = gGraphicsDevice.CreateCamera();
        sceneCamera = gGraphicsDevice.GetCamera(index);
        sceneCamera->SetName(Txt(txt::StageOneCamera));
        entry = gGraphicsDevice.CreateNode();
        SceneNode* node = gGraphicsDevice.GetNode(entry);
        node->SetName(Txt(txt::StageOneBossNode));
        node->SetParent(sceneCamera, false);
        node->SetPosition({0.0f, 0.0f, 3.0f});
        // The particle test relies on this scale: it expects an entry particle's width to be 2.5 *
        // 0.1.
        node->SetUniformScale(0.1f);
        AddParts(entry, BossParts());
        view = rig->AddVisual<VisualScene>(Txt(txt::PlayerSceneView1), std::make_unique<VisualScene>(VisualScriptLine{}));
        ASSERT_NE(view, nullptr);
    }
    std::unique_ptr<Boss> Make(std::int32_t difficulty) {
        // The stage and difficulty are set before the creator runs, so the boss is built under
        // them.
        SetGame(0, difficulty);
        return Take<Boss>(CreateEnemyBossParticleTrail(Params(model, {Txt(txt::KindBossParticleTrail), "boss"})));
    }
    // Steps until the boss is in the state (at most `frames`); the frames stepped.
    int StepUntil(Boss& boss, std::int32_t wanted, int frames) {
        // A dead boss ends the loop too, so a caller has to check the state or the count. A result
        // equal to the limit usually means that the state was not reached; a boss already in the
        // wanted state gives 0.
        int n = 0;
        while (n < frames && boss.GetState() != wanted && !boss.IsDead()) {
            Step(boss);
            ++n;
        }
        return n;
    }
    // Through the entry and the arrival into the aimed fans.
    void Arrive(Boss& boss) {
        view->time = Boss::kEntrySceneTime;
        // The way takes 302 steps: one to leave the entry, 300 for the arrival and one for the
        // cycle start. A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_LT(StepUntil(boss, Boss::kAimedFans, 400), 400);
        ClearFired();
    }
    // One frame of the boss and of the beams it made, as the session steps its enemy-side objects.
    void StepWithBeams(Boss& boss) {
        Step(boss);
        // The list is gathered after the boss's step, so a beam made in this frame also gets its
        // first step in it. Finished beams stay in the list and are skipped.
        for (TimedBeam* beam : Beams())
            if (!beam->IsDead())
                beam->Step();
    }
    // Picks the beams out of everything fired, in firing order and with dead ones included. The
    // pointers are borrowed from the fired list and must not be kept across ClearFired.
    std::vector<TimedBeam*> Beams() const {
        std::vector<TimedBeam*> beams;
        for (const auto& object : fired)
            if (auto* beam = dynamic_cast<TimedBeam*>(object.get()))
                beams.push_back(beam);
        return beams;
    }

    std::int32_t model = -1;
    std::int32_t entry = -1;
    CameraNode* sceneCamera = nullptr;
    VisualScene* view = nullptr;
};

TEST_F(BossParticleTrailTest, TheEntryFollowsTheSceneNodeUntilTheSceneViewHasRunFarEnough) {
    auto boss = Make(2);
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->GetHitPoints(), Boss::kHitPoints);
    EXPECT_TRUE(boss->ShowsHitGauge());
    EXPECT_TRUE(boss->KeepsOnStage());
    EXPECT_EQ(boss->GetCountdown(), -1);
    float x = 0.0f;
    float y = 0.0f;
    // Nothing moves the entry node in this test, so one reading taken before the steps holds for
    // all 30 of them.
    gGraphicsDevice.GetNode(entry)->GetScreenPosition(&x, &y, nullptr);
    // Just short of the threshold: however many frames pass, the entry goes on until the view's
    // time reaches kEntrySceneTime, as the single step further down shows.
    view->time = Boss::kEntrySceneTime - 0.01f;
    for (int i = 0; i < 30; ++i)
        Step(*boss);
    EXPECT_EQ(boss->GetState(), Boss::kEntry);
    EXPECT_NEAR(boss->GetX(), x, 0.01f);
    EXPECT_NEAR(boss->GetY(), y, 0.01f);
    EXPECT_TRUE(boss->GetHitArea().Shapes().empty());
    // Kept from the last entry frame, because the takeover derives the boss's own depth base from
    // it by taking off 70.
    const float z = boss->GetZ();
    view->time = Boss::kEntrySceneTime;
    Step(*boss);
    EXPECT_EQ(boss->GetState(), Boss::kArrival);
    EXPECT_FLOAT_EQ(boss->GetDepthBase(), z - 70.0f);
    // It arrives at (540, 240) and only then takes hits and starts its countdown.
    for (int i = 0; i < 299; ++i)
        Step(*boss);
    EXPECT_EQ(boss->GetState(), Boss::kArrival);
    EXPECT_TRUE(boss->GetHitArea().Shapes().empty());
    Step(*boss);
    EXPECT_EQ(boss->GetState(), Boss::kCycleStart);
    EXPECT_NEAR(boss->GetX(), 540.0f, 0.01f);
    EXPECT_NEAR(boss->GetY(), 240.0f, 0.01f);
    EXPECT_NEAR(boss->GetZ(), boss->GetDepthBase(), 0.01f);
    EXPECT_EQ(boss->GetHitArea().Shapes().size(), 4u);
    // The countdown read -1 at creation, meaning not running; reaching the station is what starts
    // it at the full limit.
    EXPECT_EQ(boss->GetCountdown(), Boss::kTimeLimit);
    Step(*boss);
    EXPECT_EQ(boss->GetState(), Boss::kAimedFans);
}

TEST_F(BossParticleTrailTest, TheSecondGridEndsTheCycleAndTheFinalApproachLeadsToTheBeams) {
    auto boss = Make(1);
    Arrive(*boss);
    // The list opens with the state Arrive left, and the loop adds an entry on each change, so a
    // state that lasts 720 frames still appears once.
    std::vector<std::int32_t> states = {boss->GetState()};
    int run = 0;
    while (boss->GetState() != Boss::kFinalApproach && run < 5000) {
        Step(*boss);
        ++run;
        if (boss->GetState() != states.back())
            states.push_back(boss->GetState());
        // No shot is counted in this long run, so the list is emptied now and then to keep it
        // small.
        if (fired.size() > 2000)
            ClearFired();
    }
    // The first grid (7) goes on to the pause (8) and the cycle start (2), while the second goes
    // straight to the final approach (9). That is why the second round has no 8 or 2.
    const std::vector<std::int32_t> expected = {3, 4, 5, 6, 7, 8, 2, 3, 4, 5, 6, 7, 9};
    EXPECT_EQ(states, expected);
    EXPECT_EQ(boss->GetCompletedGrids(), 2);
    // One full round is 720 + 501 + 701 + 90 + 1 = 2013 steps and the cut-short second one 1922,
    // so the run is 3935 steps and stays under the loop's limit of 5000.
    EXPECT_EQ(boss->GetHitPoints(), Boss::kHitPoints);
    // Fans 720, sweep 1 + spiral 500, drift 1 + grid 700, pause 90, start 1, and once more.
    EXPECT_EQ(run, 720 + 501 + 701 + 90 + 1 + 720 + 501 + 701);
    // This step and the 199 below make 200, by which the boss must have reached its beam station.
    Step(*boss);
    EXPECT_EQ(rig->session.scriptTime, Boss::kFinalScriptTime);
    ClearFired();
    for (int i = 0; i < 199; ++i)
        Step(*boss);
    EXPECT_EQ(boss->GetState(), Boss::kBeams);
    EXPECT_NEAR(boss->GetX(), 500.0f, 0.01f);
    EXPECT_NEAR(boss->GetY(), 240.0f, 0.01f);
    // Two beams at once, fired when charged (120 frames on difficulty 1), then kept firing.
    StepWithBeams(*boss);
    ASSERT_EQ(Beams().size(), 2u);
    EXPECT_NE(boss->Beam(0), nullptr);
    EXPECT_NE(boss->Beam(1), nullptr);
    // Together with the step above the beams have had 131 steps, which is past the 120 of
    // charging.
    for (int i = 0; i < 130; ++i)
        StepWithBeams(*boss);
    EXPECT_EQ(boss->Beam(0)->GetState(), TimedBeam::kFiring);
    EXPECT_EQ(boss->Beam(1)->GetState(), TimedBeam::kFiring);
    // Beams() also counts dead beams, so a total of two proves that neither was replaced in the
    // meantime.
    EXPECT_EQ(Beams().size(), 2u);
    EXPECT_EQ(boss->GetState(), Boss::kBeams);
}

TEST_F(BossParticleTrailTest, LowHitPointsEndTheCycleOnlyInItsStates) {
    struct Case {
        std::int32_t state;
        std::int32_t hitPoints;
        std::int32_t next;
    };
    // The threshold includes its own value: 6000 ends the cycle and 6001 does not. The last row
    // has the same 6000 during the arrival, where it must change nothing.
    const Case cases[] = {
        {Boss::kAimedFans, 6000, Boss::kFinalApproach},
        {Boss::kAimedFans, 6001, Boss::kAimedFans},
        {Boss::kSpiral, 10, Boss::kFinalApproach},
        {Boss::kArrival, 6000, Boss::kArrival},
    };
    for (const Case& c : cases) {
        auto boss = Make(3);
        // Arrive would run past the arrival, so this case takes the single step that leaves the
        // entry instead.
        if (c.state == Boss::kArrival) {
            view->time = Boss::kEntrySceneTime;
            Step(*boss);
        } else {
            Arrive(*boss);
            // For the aimed fans this returns at once, since Arrive ends there; the spiral is 721
            // steps further on.
            StepUntil(*boss, c.state, 2000);
        }
        ASSERT_EQ(boss->GetState(), c.state);
        // Setting the points changes no state by itself. The boss compares them during its next
        // step, so exactly one step separates cause and result.
        boss->SetHitPoints(c.hitPoints);
        Step(*boss);
        EXPECT_EQ(boss->GetState(), c.next) << c.state << " " << c.hitPoints;
        ClearFired();
    }
}

TEST_F(BossParticleTrailTest, TheBeamPhaseIgnoresTheHitPointThreshold) {
    auto boss = Make(0);
    Arrive(*boss);
    // Low points are used as a shortcut to the beam phase, sparing the test the two full grids.
    boss->SetHitPoints(6000);
    Step(*boss);
    ASSERT_EQ(boss->GetState(), Boss::kFinalApproach);
    StepUntil(*boss, Boss::kBeams, 300);
    // Far below the 6000 that ended the cycle, yet ten more steps must leave the beam phase
    // running.
    boss->SetHitPoints(100);
    for (int i = 0; i < 10; ++i)
        Step(*boss);
    EXPECT_EQ(boss->GetState(), Boss::kBeams);
}

TEST_F(BossParticleTrailTest, TimedOutItFliesOffAndEndsTheStageSection) {
    auto boss = Make(2);
    Arrive(*boss);
    boss->SetProperty(Txt(txt::EnemyPropertyCountdown), "3");
    // The time-out waits while the player is down.
    rig->player->SetHitPoints(-1);
    // Ten steps are more than the countdown of 3 needs, so it reaches 0 and has to wait there
    // without going below.
    for (int i = 0; i < 10; ++i)
        Step(*boss);
    EXPECT_EQ(boss->GetCountdown(), 0);
    EXPECT_EQ(boss->GetState(), Boss::kAimedFans);
    rig->player->SetHitPoints(3);
    const float x = boss->GetX();
    // The first step with the player back acts on the waiting time-out. It is not part of the 550
    // steps counted below for the flight off the stage.
    Step(*boss);
    EXPECT_EQ(boss->GetState(), Boss::kLeaving);
    EXPECT_EQ(rig->session.scriptTime, Boss::kEndScriptTime);
    EXPECT_TRUE(boss->GetHitArea().Shapes().empty());
    EXPECT_FALSE(boss->IsKilled());
    EXPECT_EQ(StepFor(*boss, 1000), 550);
    EXPECT_TRUE(boss->IsDead());
    EXPECT_LT(boss->GetX(), x - 300.0f);
}

TEST_F(BossParticleTrailTest, DestroyedItPlaysItsWreckScheduleAndEndsTheStageSection) {
    auto boss = Make(1);
    Arrive(*boss);
    // Puts the boss well into its fans, so the kill interrupts an attack in progress.
    for (int i = 0; i < 50; ++i)
        Step(*boss);
    boss->Kill();
    EXPECT_EQ(boss->GetState(), Boss::kDestroyed);
    EXPECT_EQ(rig->session.scriptTime, Boss::kEndScriptTime);
    EXPECT_TRUE(boss->GetHitArea().Shapes().empty());
    EXPECT_EQ(rig->session.counters.Get("boss"), 1);
    const auto& wreck = boss->WreckSchedule();
    std::vector<std::int32_t> parts;
    // Each small blast has a window of 25 frames, and the windows start 35 apart: 40 to 65 for the
    // first, 75 to 100 for the second, 320 to 345 for the last. They cannot overlap, so the blasts
    // keep their order whatever frames are drawn.
    for (int k = 0; k < 9; ++k) {
        EXPECT_GE(wreck[k].frame, 40 + 35 * k);
        EXPECT_LE(wreck[k].frame, 65 + 35 * k);
        EXPECT_FALSE(wreck[k].big);
        EXPECT_NE(wreck[k].part, -1);
        parts.push_back(wreck[k].part);
    }
    // std::unique finds only neighbouring duplicates, so the parts have to be sorted first.
    std::sort(parts.begin(), parts.end());
    EXPECT_EQ(std::unique(parts.begin(), parts.end()), parts.end()) << "every wreck part once";
    // The two big blasts sit at the end of the schedule although frame 30 comes before every small
    // one. The entries are therefore not in order of time.
    EXPECT_EQ(wreck[9].frame, 30);
    EXPECT_EQ(wreck[9].part, boss->FindPart(Txt(txt::TrailGunA)));
    EXPECT_TRUE(wreck[9].big);
    EXPECT_EQ(wreck[10].frame, 170);
    EXPECT_EQ(wreck[10].part, boss->FindPart(Txt(txt::TrailGunB)));
    EXPECT_TRUE(wreck[10].big);
    // The first big blast sets the roll going one way, the second the other.
    for (int i = 0; i < 30; ++i)
        Step(*boss);
    EXPECT_NEAR(boss->GetDeathSpin(), 0.9f, 1e-6f);
    for (int i = 0; i < 140; ++i)
        Step(*boss);
    EXPECT_NEAR(boss->GetDeathSpin(), -1.8f, 1e-6f);
    // A countdown that runs out now changes nothing.
    EXPECT_EQ(StepFor(*boss, 1000), 600 - 170);
    EXPECT_TRUE(boss->IsDead());
    EXPECT_EQ(boss->GetState(), Boss::kDestroyed);
}

TEST_F(BossParticleTrailTest, ADestroyedBossIgnoresACountdownThatRunsOutLater) {
    auto boss = Make(2);
    Arrive(*boss);
    boss->SetProperty(Txt(txt::EnemyPropertyCountdown), "2");
    // With the player down the countdown of 2 runs out during the five steps but is not acted on.
    // The kill then comes while the time-out is still waiting, and the player's return must not
    // turn the wreck into a departure.
    rig->player->SetHitPoints(-1);
    for (int i = 0; i < 5; ++i)
        Step(*boss);
    boss->Kill();
    rig->player->SetHitPoints(3);
    Step(*boss);
    EXPECT_EQ(boss->GetState(), Boss::kDestroyed);
}

TEST_F(BossParticleTrailTest, ParticlesStreamOnOddFramesAndLiveSixteenUpdates) {
    // The view's time is left alone, so the boss stays in its entry for the whole test and the
    // frame number alone decides when particles appear.
    auto boss = Make(0);
    // Entry before script time 5600: into the stage scene's list.
    rig->session.scriptTime = 100;
    Step(*boss);
    EXPECT_EQ(boss->GetFrame(), 1);
    EXPECT_EQ(boss->SceneParticles().size(), 2u);
    EXPECT_TRUE(boss->WorldParticles().empty());
    // Frame 2 is even: no new pair, and the first one ages to 1.
    Step(*boss);
    EXPECT_EQ(boss->SceneParticles().size(), 2u);
    for (const TrailParticle& p : boss->SceneParticles()) {
        EXPECT_EQ(p.age, 1);
        EXPECT_FLOAT_EQ(p.colour.a, 1.0f);
        EXPECT_FLOAT_EQ(p.width, 2.5f * 0.1f);
    }
    // Pairs were born on frames 1, 3, 5 and so on up to 15, which is 8 pairs or 16 particles at
    // frame 16. New ones go to the front of the list, so back() is the oldest.
    for (int i = 0; i < 14; ++i)
        Step(*boss);
    // Frame 16: the oldest pair is 15 updates old and still there.
    EXPECT_EQ(boss->SceneParticles().size(), 16u);
    EXPECT_EQ(boss->SceneParticles().back().age, 15);
    // Frame 17: the first pair is gone, the next oldest is 14 updates old.
    Step(*boss);
    EXPECT_EQ(boss->SceneParticles().size(), 16u);
    EXPECT_EQ(boss->SceneParticles().back().age, 14);
    // Later in the entry the stream moves to the stage view's list.
    rig->session.scriptTime = Boss::kEntryScriptTime;
    // These are frames 18 and 19. The pair born on 19 goes to the other list, while the scene's
    // list keeps ageing and loses the pair from frame 3: those from 5 to 17 remain, 7 pairs or 14
    // particles.
    Step(*boss);
    Step(*boss);
    EXPECT_EQ(boss->WorldParticles().size(), 2u);
    EXPECT_EQ(boss->WorldParticles().front().age, 0);
    EXPECT_EQ(boss->SceneParticles().size(), 14u);
}

} // namespace
