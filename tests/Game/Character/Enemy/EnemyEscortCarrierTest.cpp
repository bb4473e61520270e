// The escort carrier: which commands make one, the ride on its anchor until the launch counter,
// the attack cycle on each edge (its glides, the difficulty's guns and periods, the gating on
// difficulty 1, the lasers and the spread), the time limit, the death with its explosions, wreck
// and escorts, and the shuffle that never writes past its list.
#include "Game/Character/Enemy/EnemyEscortCarrier.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/VisualEffects.h"
#include "Visual/VisualManager.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

class EscortCarrierTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        // The hull along z with the bow at +z, the upper arm up, the lower arm down.
        model = BuildModel({{txt::CarrierPortPart, {0, 0.6f, 4.4f}},
                            {txt::CarrierBeamPart, {0, 0, -5.4f}},
                            {txt::CarrierBeamSecondPart, {0, 0, -4.8f}},
                            {txt::CarrierBeamRootPart, {0, 0, -2}},
                            {txt::CarrierHullPart1, {0, 1.3f, 3}},
                            {txt::CarrierHullPart2, {0, 1.3f, -3}},
                            {txt::CarrierHullPart3, {0, -1.3f, 3}},
                            {txt::CarrierHullPart4, {0, -1.3f, -3}},
                            {txt::FanBasePart, {0, -0.7f, 2.8f}},
                            {txt::FanMuzzlePart, {0, -0.7f, 4.4f}},
                            {txt::SpreadMuzzlePart, {0, -0.8f, -4.2f}},
                            {txt::CarrierGunPart4, {0, 1.1f, 0}},
                            {txt::CarrierGunPart3, {0, 2.3f, 0}},
                            {txt::CarrierGunPart2, {0, 3.5f, 0}},
                            {txt::CarrierGunPart1, {0, 4.7f, 0}},
                            {txt::CarrierArmTipPartA, {0, 6.5f, 0}},
                            {txt::CarrierGunPart5, {0, -1.1f, 0}},
                            {txt::CarrierGunPart6, {0, -2.1f, 0}},
                            {txt::CarrierGunPart7, {0, -3.1f, 0}},
                            {txt::CarrierGunPart8, {0, -4.1f, 0}},
                            {txt::CarrierGunPart9, {0, -5.1f, 0}},
                            {txt::CarrierArmTipPartB, {0, -6.9f, 0}}});
        RegisterModel(txt::KindEscortCarrier, model);
    }

    // The approach scene's camera with one node in the player's plane, right of the centre.
    void MakeAnchor() {
        anchorCamera = gGraphicsDevice.GetCamera(gGraphicsDevice.CreateCamera());
        anchorCamera->SetName(Txt(txt::CarrierAnchorCamera));
        anchorNode = gGraphicsDevice.CreateNode();
        SceneNode* node = gGraphicsDevice.GetNode(anchorNode);
        node->SetName("anchor");
        node->SetParent(anchorCamera, false);
        node->SetPosition({0.8f, 0.2f, 2.5f});
        node->SetUniformScale(0.175f);
    }
    std::vector<std::string> Command(const std::string& side, std::vector<std::string> more = {}) {
        std::vector<std::string> tokens = {Txt(txt::KindEscortCarrier), "carrier", side, "anchor"};
        tokens.insert(tokens.end(), more.begin(), more.end());
        return tokens;
    }
    std::unique_ptr<EnemyEscortCarrier> Carrier(std::int32_t difficulty, const std::string& side = "0") {
        SetGame(4, difficulty);
        if (anchorCamera == nullptr)
            MakeAnchor();
        return Take<EnemyEscortCarrier>(EnemyEscortCarrier::Create(Params(model, Command(side))));
    }
    // Launched and stepped into the first frame of the state.
    std::unique_ptr<EnemyEscortCarrier> AtState(std::int32_t difficulty, std::int32_t wanted,
                                                const std::string& side = "0") {
        auto carrier = Carrier(difficulty, side);
        SetCounter(Txt(txt::CarrierLaunch), 1);
        // What the state's first frame fired stays in `fired`.
        while (!(carrier->GetState() == wanted && carrier->GetStateFrames() == 1) && carrier->GetFrame() < 3000) {
            ClearFired();
            Step(*carrier);
        }
        EXPECT_EQ(carrier->GetState(), wanted);
        return carrier;
    }
    struct Shot {
        std::int32_t type;
        float speed;
        float angle;
    };
    std::vector<Shot> Shots() const {
        std::vector<Shot> out;
        for (EnemyBullet* bullet : Bullets())
            out.push_back({bullet->GetType(), bullet->GetSpeed(), bullet->GetAngle()});
        return out;
    }
    // The bullets fired in each of the next `frames` frames, after those of the frame just run.
    std::vector<std::vector<Shot>> ShotsPerFrame(EnemyEscortCarrier& carrier, int frames) {
        std::vector<std::vector<Shot>> out = {Shots()};
        for (int i = 0; i < frames; ++i) {
            ClearFired();
            Step(carrier);
            out.push_back(Shots());
        }
        return out;
    }
    // Steps through the current attack state and the glide after it, to the next attack state.
    void ToNextAttack(EnemyEscortCarrier& carrier) {
        const std::int32_t from = carrier.GetState();
        do {
            ClearFired();
            Step(carrier);
            StepFired();
        } while (carrier.GetState() % 2 == 0 || carrier.GetState() == from);
    }

    std::int32_t model = -1;
    CameraNode* anchorCamera = nullptr;
    std::int32_t anchorNode = -1;
};

TEST_F(EscortCarrierTest, CreatorDecisions) {
    struct Case {
        const char* what;
        std::int32_t difficulty;
        std::vector<std::string> tokens;
        bool camera;
        bool made;
    } const cases[] = {
        {"no anchor camera", 2, Command("0"), false, false},
        {"difficulty 0, skip tag", 0, Command("0", {Txt(txt::SkipOnDifficulty0Tag)}), true, false},
        {"difficulty 1, skip tag", 1, Command("0", {Txt(txt::SkipOnDifficulty0Tag)}), true, true},
        {"difficulty 3, skip tag", 3, Command("1", {Txt(txt::SkipOnDifficulty0Tag)}), true, true},
        {"difficulty 0, no tag", 0, Command("1"), true, true},
        {"no anchor name", 2, {Txt(txt::KindEscortCarrier), "carrier", "0"}, true, false},
        {"no such node", 2, {Txt(txt::KindEscortCarrier), "carrier", "0", "elsewhere"}, true, false},
    };
    for (const Case& c : cases) {
        SetGame(4, c.difficulty);
        if (c.camera && anchorCamera == nullptr)
            MakeAnchor();
        auto made = Take<EnemyEscortCarrier>(EnemyEscortCarrier::Create(Params(model, c.tokens)));
        EXPECT_EQ(made != nullptr, c.made) << c.what;
        if (made != nullptr) {
            EXPECT_EQ(made->GetName(), Txt(txt::EscortCarrierNameText));
            EXPECT_EQ(made->GetMaxHitPoints(), 8000);
            EXPECT_EQ(made->GetScoreValue(), 8000 * 100);
            EXPECT_EQ(made->IsRightSide(), c.tokens[2] == "0") << c.what;
        }
    }
}

TEST_F(EscortCarrierTest, RidesItsAnchorUntilTheLaunchCounterIsOneThenGlidesToItsEdge) {
    for (const char* side : {"0", "1"}) {
        auto carrier = Carrier(2, side);
        ASSERT_NE(carrier, nullptr);
        float ax = 0.0f, ay = 0.0f;
        gGraphicsDevice.GetNode(anchorNode)->GetScreenPosition(&ax, &ay, nullptr);
        SetCounter(Txt(txt::CarrierLaunch), 2);
        for (int i = 0; i < 600; ++i)
            Step(*carrier);
        EXPECT_EQ(carrier->GetState(), 0);
        EXPECT_NEAR(carrier->GetX(), ax, 0.01f);
        EXPECT_NEAR(carrier->GetY(), ay, 0.01f);
        EXPECT_TRUE(carrier->GetHitArea().Shapes().empty());
        EXPECT_FALSE(carrier->ShowsCountdown());

        SetCounter(Txt(txt::CarrierLaunch), 1);
        Step(*carrier);
        EXPECT_EQ(carrier->GetState(), 1);
        // The hull's quad and the eleven arm and hull segments.
        EXPECT_EQ(carrier->GetHitArea().Shapes().size(), 12u);
        EXPECT_EQ(carrier->GetCountdown(), EnemyEscortCarrier::kTimeLimit);
        for (int i = 0; i < 90; ++i)
            Step(*carrier);
        const bool right = std::string(side) == "0";
        EXPECT_NEAR(carrier->GetX(), right ? 590.0f : 35.0f, 0.01f) << side;
        EXPECT_NEAR(carrier->GetY(), right ? 60.0f : 420.0f, 0.01f) << side;
        // Its first glide comes in the next frame.
        EXPECT_EQ(carrier->GetState(), right ? 2 : 10) << side;
        SetCounter(Txt(txt::CarrierLaunch), 0);
    }
}

TEST_F(EscortCarrierTest, EachEdgeCyclesItsAttacksAndGlidesBetweenTheEndsOfTheEdge) {
    struct Case {
        const char* side;
        std::vector<std::int32_t> states;
        std::vector<float> ys;
    } const cases[] = {
        {"0", {3, 5, 7, 9, 3, 5}, {440, 80, 400, 50, 440, 80}},
        {"1", {11, 13, 15, 11, 13, 15}, {10, 460, 90, 470, 20, 390}},
    };
    for (const Case& c : cases) {
        auto carrier = AtState(2, c.states[0], c.side);
        std::vector<std::int32_t> states;
        std::vector<float> ys;
        for (std::size_t i = 0; i < c.states.size(); ++i) {
            states.push_back(carrier->GetState());
            ToNextAttack(*carrier);
            // The glide before an attack takes the whole attack.
            ys.push_back(carrier->GetY());
        }
        EXPECT_EQ(states, c.states) << c.side;
        for (std::size_t i = 0; i < ys.size(); ++i)
            EXPECT_NEAR(ys[i], c.ys[i], 0.5f) << c.side << " " << i;
        EXPECT_EQ(carrier->GetAttackCount(), static_cast<std::int32_t>(c.states.size()));
        SetCounter(Txt(txt::CarrierLaunch), 0);
    }
}

TEST_F(EscortCarrierTest, GunSalvosOnDifficulty0AndTheDoubleFanOnDifficulty3) {
    {
        auto carrier = AtState(0, 5);
        const auto frames = ShotsPerFrame(*carrier, 299);
        std::vector<int> salvoFrames;
        for (std::size_t f = 0; f < frames.size(); ++f) {
            if (frames[f].empty())
                continue;
            salvoFrames.push_back(static_cast<int>(f) + 1);
            ASSERT_EQ(frames[f].size(), 3u) << f;
            for (const Shot& shot : frames[f]) {
                EXPECT_EQ(shot.type, 226);
                EXPECT_FLOAT_EQ(shot.speed, 5.0f);
                EXPECT_NEAR(shot.angle, 0.0f, 1e-6f);
            }
        }
        std::vector<int> expected;
        for (int f = 1; f <= 241; f += 20)
            expected.push_back(f);
        EXPECT_EQ(salvoFrames, expected);
    }
    ClearFired();
    SetCounter(Txt(txt::CarrierLaunch), 0);
    {
        auto carrier = AtState(3, 3);
        const auto frames = ShotsPerFrame(*carrier, 299);
        for (std::size_t f = 0; f < frames.size(); ++f) {
            const int sf = static_cast<int>(f) + 1;
            if (sf > 270) {
                EXPECT_TRUE(frames[f].empty()) << sf;
                continue;
            }
            ASSERT_EQ(frames[f].size(), 2u) << sf;
            EXPECT_EQ(frames[f][0].type, 17);
            EXPECT_EQ(frames[f][1].type, 7);
            // Along the fan pod toward the left (direction 0), within the spread of its draw.
            EXPECT_LT(std::fabs(std::fmod(frames[f][0].angle + 3.0f, 2.0f) - 1.0f), 0.06f) << sf;
        }
    }
}

TEST_F(EscortCarrierTest, OnDifficulty1WithoutTheCountersTheRightEdgeFiresOnlySalvosAndLasers) {
    RecordSpawns(txt::KindTrailMissile);
    auto carrier = AtState(1, 3);
    struct Seen {
        std::int32_t state;
        std::size_t bullets;
        std::size_t lasers;
    };
    std::vector<Seen> seen;
    std::size_t missiles = 0;
    for (int attack = 0; attack < 8; ++attack) {
        // One attack state: until the glide has switched to the next one.
        Seen s{carrier->GetState(), 0, 0};
        do {
            ClearFired();
            Step(*carrier);
            s.bullets += Bullets().size();
            for (const auto& object : fired)
                s.lasers += dynamic_cast<BendingLaser*>(object.get()) != nullptr ? 1 : 0;
        } while (carrier->GetState() % 2 == 0 || carrier->GetState() == s.state);
        seen.push_back(s);
    }
    missiles = RecordedSpawns().size();
    EXPECT_EQ(missiles, 0u);
    for (const Seen& s : seen) {
        const bool fires = s.state == 5 || s.state == 9;
        EXPECT_EQ(s.bullets > 0 || s.lasers > 0, fires) << s.state;
    }
    EXPECT_EQ(seen[3].lasers, 4u);

    // With the right counter every attack fires.
    SetCounter(Txt(txt::CarrierRightFullFire), 1);
    while (carrier->GetState() != 7) {
        ClearFired();
        Step(*carrier);
    }
    for (int f = 0; f < 300; ++f) {
        ClearFired();
        Step(*carrier);
    }
    // Period 7 from state frame 1 to 270.
    EXPECT_EQ(RecordedSpawns().size(), 39u);
    ASSERT_FALSE(RecordedSpawns().empty());
    EXPECT_EQ(RecordedSpawns()[0][1], Txt(txt::CarrierMissileName));
    EXPECT_EQ(RecordedSpawns()[0][3], "0");
}

TEST_F(EscortCarrierTest, OnDifficulty3SevenZigzagLasersFanOutAndAreStoppedAtStateFrame180) {
    auto carrier = AtState(3, 9);
    const float expected[] = {0.2f, 0.16f, 0.12f, 0.04f, -0.04f, -0.08f, -0.12f};
    const std::int32_t guns[] = {1, 2, 3, 5, 7, 8, 9};
    for (std::size_t i = 0; i < 7; ++i) {
        BendingLaser* laser = carrier->GetLaser(guns[i]);
        ASSERT_NE(laser, nullptr) << guns[i];
        const BendingLaserParams& p = laser->GetParams();
        EXPECT_NEAR(p.startAngle, expected[i], 1e-6f) << guns[i];
        EXPECT_EQ(p.chargeFrames, 30);
        EXPECT_EQ(p.bendCount, 4);
        const float a = p.startAngle;
        EXPECT_EQ(p.bendDistances, (std::vector<float>{90.0f, 360.0f, 630.0f, 900.0f}));
        EXPECT_EQ(p.bendAngles, (std::vector<float>{-a, a, -a, a}));
        EXPECT_FLOAT_EQ(p.bendRate, 7.0f);
        EXPECT_FLOAT_EQ(p.bendDelay, 20.0f);
    }
    EXPECT_EQ(carrier->GetLaser(4), nullptr);
    EXPECT_EQ(carrier->GetLaser(6), nullptr);
    for (int f = 2; f < 180; ++f) {
        Step(*carrier);
        StepFired();
    }
    EXPECT_EQ(carrier->GetLaser(1)->GetState(), BendingLaser::kFiring);
    Step(*carrier);
    EXPECT_NE(carrier->GetLaser(1)->GetState(), BendingLaser::kFiring);
}

TEST_F(EscortCarrierTest, TheSpreadOnDifficulty2FiresSixThenPausesThenBurstsOfSeven) {
    auto carrier = AtState(2, 13, "1");
    const auto frames = ShotsPerFrame(*carrier, 299);
    std::vector<int> counts;
    std::vector<float> firstBurst;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        if ((f + 1) % 5 != 1 || f + 1 > 270)
            continue;
        counts.push_back(static_cast<int>(frames[f].size()));
        if (counts.size() >= 10 && counts.size() <= 16 && !frames[f].empty())
            firstBurst.push_back(frames[f][0].angle);
    }
    // j = 1..6, three silent moments (7, 8, 9), then 0..6.
    const std::vector<int> head = {1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0};
    EXPECT_EQ(std::vector<int>(counts.begin(), counts.begin() + static_cast<long>(head.size())), head);
    ASSERT_EQ(firstBurst.size(), 7u);
    EXPECT_NEAR(firstBurst.front(), 0.61f, 1e-5f);
    EXPECT_NEAR(firstBurst.back(), 1.39f, 1e-5f);
}

TEST_F(EscortCarrierTest, TheLeftEdgeOnDifficulty0FiresAsOnDifficulty1) {
    RecordSpawns(txt::KindSpriteShot);
    auto carrier = AtState(0, 11, "1");
    std::size_t spreadShots = 0;
    bool beam = false;
    for (int f = 0; f < 1000 && !(carrier->GetState() == 11 && carrier->GetStateFrames() == 0); ++f) {
        ClearFired();
        Step(*carrier);
        StepFired();
        spreadShots += Bullets().size();
        beam = beam || carrier->GetBeam() != nullptr;
    }
    // Difficulty 1's periods: sprite salvos every 25 frames from the three guns of difficulty 0
    // (the first salvo came with the state's first frame), the spread's bursts, the beam.
    EXPECT_EQ(RecordedSpawns().size(), 11u * 3u);
    EXPECT_GT(spreadShots, 0u);
    EXPECT_TRUE(beam);
    EXPECT_EQ(carrier->GetState(), 11);
}

TEST_F(EscortCarrierTest, TheCountdownSendsItAwayAndItIsGoneOncePastTheLeftEdge) {
    auto carrier = AtState(2, 3);
    while (carrier->GetState() != 16 && carrier->GetFrame() < 5000) {
        Step(*carrier);
        ClearFired();
        StepFired();
    }
    ASSERT_EQ(carrier->GetState(), 16);
    Step(*carrier);
    EXPECT_TRUE(carrier->GetHitArea().Shapes().empty());
    const int steps = StepFor(*carrier, 400);
    EXPECT_TRUE(carrier->IsDead());
    EXPECT_LT(carrier->GetX(), -200.0f);
    EXPECT_LT(steps, 180);
}

TEST_F(EscortCarrierTest, ItsDeathExplodesFiveOddGunsInTheirWindowsAndSinksAway) {
    struct Run {
        std::vector<plat::Vec3> wreck;
        std::array<EnemyEscortCarrier::Explosion, 5> explosions;
    };
    // Killed in the given state frame of the fan (the glide from 60 to 440) or of the salvos (it
    // starts them at 440).
    const auto die = [&](std::uint32_t effectSeed, std::int32_t state, std::int32_t frames) {
        Run run;
        auto carrier = AtState(2, state, "0");
        while (carrier->GetStateFrames() < frames) {
            ClearFired();
            Step(*carrier);
        }
        gGameRandom.Seed(7);
        gEffectRandom.Seed(effectSeed);
        carrier->Kill();
        EXPECT_TRUE(carrier->GetHitArea().Shapes().empty());
        run.explosions = carrier->GetExplosions();
        while (!carrier->IsDead() && carrier->GetStateFrames() < 400) {
            Step(*carrier);
            run.wreck.push_back(carrier->GetPosition());
        }
        EXPECT_TRUE(carrier->IsDead());
        EXPECT_EQ(carrier->GetStateFrames(), EnemyEscortCarrier::kDeathFrames);
        SetCounter(Txt(txt::CarrierLaunch), 0);
        return run;
    };
    const Run a = die(11, 3, 150);
    const Run b = die(12, 3, 150);
    std::set<std::int32_t> nodes;
    for (std::size_t k = 0; k < 5; ++k) {
        const auto lo = static_cast<std::int32_t>(30 + 25 * k);
        EXPECT_GE(a.explosions[k].frame, lo) << k;
        EXPECT_LE(a.explosions[k].frame, lo + 15) << k;
        EXPECT_EQ(a.explosions[k].big, k == 0 || k == 3);
        EXPECT_NE(a.explosions[k].node, -1);
        nodes.insert(a.explosions[k].node);
    }
    EXPECT_EQ(nodes.size(), 5u);
    // Mid-edge, the wreck's drift is drawn from the game generator: another effects seed keeps
    // the whole path.
    ASSERT_EQ(a.wreck.size(), b.wreck.size());
    for (std::size_t i = 0; i < a.wreck.size(); ++i) {
        EXPECT_FLOAT_EQ(a.wreck[i].x, b.wreck[i].x) << i;
        EXPECT_FLOAT_EQ(a.wreck[i].y, b.wreck[i].y) << i;
    }
    // Low on the edge it drifts up by half of 75 first, comes back, then sinks below.
    const Run low = die(11, 5, 1);
    ASSERT_GT(low.wreck[0].y, 340.0f);
    EXPECT_NEAR(low.wreck[60].y, low.wreck[0].y - 37.5f, 0.5f);
    EXPECT_NEAR(low.wreck[70].y, low.wreck[0].y, 0.5f);
    // Its last frame is one short of the path's end, which it leaves at 15 per frame.
    EXPECT_NEAR(low.wreck[179].y, low.wreck[0].y + 37.5f, 0.5f);
    EXPECT_NEAR(low.wreck[179].x, low.wreck[0].x - 335.0f, 1.0f);
}

// Each blast of the death bursts where its gun is in the stage camera's view, not at the gun's
// place before the camera: with a camera that has moved the two differ.
TEST_F(EscortCarrierTest, ItsDeathBlastsBurstAtTheGunsInViewSpace) {
    VisualEffects* effects = rig->AddVisual<VisualEffects>(Txt(txt::VisualNameEffects));
    ASSERT_NE(effects, nullptr);
    const Visual* world = gVisualManager.Find(Txt(txt::VisualNameWorld));
    ASSERT_NE(world, nullptr);
    CameraNode* stage = gGraphicsDevice.GetCamera(world->cameraIndex);
    ASSERT_NE(stage, nullptr);
    stage->SetViewMatrix(plat::mat_translation(30.0f, -20.0f, 15.0f));
    auto carrier = AtState(2, 3, "0");
    carrier->Kill();
    int checked = 0;
    for (const EnemyEscortCarrier::Explosion& blast : carrier->GetExplosions()) {
        while (carrier->GetStateFrames() < blast.frame - 1)
            Step(*carrier);
        effects->explosions.clear();
        Step(*carrier);
        SceneNode* gun = gGraphicsDevice.GetNode(blast.node);
        ASSERT_NE(gun, nullptr);
        const plat::Vec3 view = gun->GetPositionVec(SceneSpace::View);
        const plat::Vec3 placed = gun->GetPositionVec(SceneSpace::World);
        ASSERT_GT(std::fabs(view.x - placed.x) + std::fabs(view.z - placed.z), 10.0f);
        std::size_t bursts = 0;
        for (const VisualEffects::Explosion& e : effects->explosions) {
            // The trails of smoke of earlier big blasts come out of their own guns, born old.
            if (e.age > 4)
                continue;
            ++bursts;
            EXPECT_NEAR(e.position.x, view.x, 1e-3f) << blast.frame;
            EXPECT_NEAR(e.position.y, view.y, 1e-3f) << blast.frame;
            EXPECT_NEAR(e.position.z, view.z, 1e-3f) << blast.frame;
        }
        EXPECT_EQ(bursts, 4u) << blast.frame;
        ++checked;
    }
    EXPECT_EQ(checked, 5);
    stage->SetViewMatrix(plat::mat_identity());
}

TEST_F(EscortCarrierTest, TheEscortsItsDeathSendsByDifficultySideAndCounters) {
    struct Case {
        const char* what;
        std::int32_t difficulty;
        const char* side;
        std::int32_t suppressed, leftFull, rightFull;
        std::vector<std::vector<std::string>> escorts;
    };
    const std::string e = Txt(txt::KindEscort);
    const auto row = [&](TextId name, const char* y) {
        return std::vector<std::string>{e, Txt(name), y, "-350", "580"};
    };
    const std::vector<std::vector<std::string>> easy = {row(txt::CarrierSquadronName1, "240"),
                                                        row(txt::CarrierSquadronName2, "100"),
                                                        row(txt::CarrierSquadronName3, "380")};
    const std::vector<std::vector<std::string>> middle = {
        row(txt::CarrierSquadronName2, "180"), row(txt::CarrierSquadronName3, "300"),
        row(txt::CarrierSquadronName4, "60"), row(txt::CarrierSquadronName1, "420")};
    const std::vector<std::vector<std::string>> top = {
        row(txt::CarrierSquadronName1, "240"), row(txt::CarrierSquadronName2, "140"),
        row(txt::CarrierSquadronName3, "340"), row(txt::CarrierSquadronName4, "40"),
        row(txt::CarrierSquadronName5, "440")};
    const Case cases[] = {
        {"d0", 0, "1", 0, 0, 0, easy},
        {"d0 suppressed", 0, "0", 1, 1, 1, {}},
        {"d1 one counter", 1, "0", 0, 0, 1, {}},
        {"d1 both counters", 1, "1", 0, 1, 1, middle},
        {"d2 left", 2, "1", 0, 1, 1, {}},
        {"d2 right", 2, "0", 0, 0, 0, middle},
        {"d3 right", 3, "0", 0, 0, 0, top},
        {"d3 right suppressed", 3, "0", 1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        rig->session.script.Reset();
        SetCounter(Txt(txt::EscortsSuppressed), c.suppressed);
        SetCounter(Txt(txt::CarrierLeftFullFire), c.leftFull);
        SetCounter(Txt(txt::CarrierRightFullFire), c.rightFull);
        auto carrier = Carrier(c.difficulty, c.side);
        ASSERT_NE(carrier, nullptr) << c.what;
        carrier->Kill();
        std::vector<std::vector<std::string>> sent;
        std::vector<std::int32_t> times;
        for (const ScriptEvent& event : rig->session.script.Events()) {
            if (event.arguments.size() > 1 && event.arguments[0] == e) {
                sent.push_back(event.arguments);
                times.push_back(event.time);
            }
        }
        EXPECT_EQ(sent, c.escorts) << c.what;
        if (c.escorts.size() >= 4) {
            EXPECT_EQ(times[3] - times[0], c.difficulty == 3 ? 64 : 32) << c.what;
        }
    }
}

TEST(EscortCarrierShuffle, TheWreckGunsStayAPermutationOfTheOddGunsWhateverTheDraws) {
    const auto permutation = [](const std::array<std::int32_t, 5>& order) {
        std::array<std::int32_t, 5> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        return sorted == std::array<std::int32_t, 5>{1, 3, 5, 7, 9};
    };
    // A draw one past its range (what a rounding generator can return) is held to the list.
    EXPECT_TRUE(permutation(EnemyEscortCarrier::ShuffledWreckGuns([](std::int32_t, std::int32_t b) { return b + 1; })));
    EXPECT_TRUE(permutation(EnemyEscortCarrier::ShuffledWreckGuns([](std::int32_t a, std::int32_t) { return a; })));
    EXPECT_EQ(EnemyEscortCarrier::ShuffledWreckGuns([](std::int32_t a, std::int32_t) { return a; }),
              (std::array<std::int32_t, 5>{1, 3, 5, 7, 9}));
    RandomGenerator random;
    for (std::uint32_t seed = 0; seed < 50; ++seed) {
        random.Seed(seed);
        EXPECT_TRUE(permutation(EnemyEscortCarrier::ShuffledWreckGuns(
            [&](std::int32_t a, std::int32_t b) { return random.NextInt(a, b); })))
            << seed;
    }
}

} // namespace
