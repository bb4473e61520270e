// The dasher and its core: the classes the last token picks, the charge it publishes, release and
// cancel through the summoner's counters (the release threshold met exactly, the kill winning over
// the release), the dash per difficulty with its streak, the trail, the ring's places, the core's
// orbiting elements, and the device steps of both draws as a recording device sees them.
#include "Game/Character/Enemy/EnemyDasher.h"
#include "Game/Character/Enemy/EnemyDasherCore.h"

#include "Game/Character/Enemy/EnemyKindRig.h"
#include "Game/Character/PlayerTestSupport.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Graphics/PolygonBatch.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Platform/GlDevice.h"
#include "Support/GraphicsTestFiles.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

class DasherTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        if (device.opener != nullptr) {
            for (const TextId name : {txt::DasherSparkTexture, txt::DasherGlowTexture, txt::DasherCoreRingTexture,
                                      txt::DasherCoreSparkTexture})
                device.opener->AddTexture(Txt(name), TestDds(32, 32, 1, false, 0xFFFFFFFFu));
        }
        model = BuildModel({});
    }
    std::unique_ptr<EnemyDasher> Make(std::vector<std::string> arguments) {
        std::vector<std::string> tokens = {Txt(txt::KindDasher), "dasher"};
        tokens.insert(tokens.end(), arguments.begin(), arguments.end());
        return Take<EnemyDasher>(EnemyDasher::Create(Params(model, tokens)));
    }
    void Counter(TextId name, std::int32_t value) { SetCounter(Txt(name), value); }
    std::int32_t Counter(TextId name) const { return rig->session.counters.Get(Txt(name)); }

    std::int32_t model = -1;
};

TEST_F(DasherTest, TheLastTokenPicksTheClassAndEveryClassStartsWithoutSubstance) {
    struct Case {
        std::string tag;
        std::int32_t type, chargeFrames;
        bool core, aimed, ring;
    };
    const Case cases[] = {
        {Txt(txt::DasherCoreTag), 0, 120, true, false, false},
        {Txt(txt::SwarmSpawnedByEnemyTag), 2, 60, false, true, false},
        {Txt(txt::DasherRingTag), 3, 60, false, false, true},
        {"plain", 1, 90, false, false, false},
        {"", 1, 90, false, false, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"200", "150", "1", "3"};
        if (!c.tag.empty())
            arguments.push_back(c.tag);
        auto dasher = Make(arguments);
        ASSERT_NE(dasher, nullptr) << c.tag;
        EXPECT_EQ(dasher->GetType(), c.type) << c.tag;
        EXPECT_EQ(dasher->GetChargeFrames(), c.chargeFrames) << c.tag;
        EXPECT_EQ(dynamic_cast<EnemyDasherCore*>(dasher.get()) != nullptr, c.core) << c.tag;
        EXPECT_EQ(dynamic_cast<EnemyDasherAimed*>(dasher.get()) != nullptr, c.aimed) << c.tag;
        EXPECT_EQ(dynamic_cast<EnemyDasherRing*>(dasher.get()) != nullptr, c.ring) << c.tag;
        EXPECT_EQ(dasher->GetName(), Txt(txt::KindDasher));
        EXPECT_EQ(dasher->GetHitPoints(), 500);
        EXPECT_EQ(dasher->GetScoreValue(), 500 * 100);
        EXPECT_FLOAT_EQ(dasher->GetX(), 200.0f);
        EXPECT_FLOAT_EQ(dasher->GetY(), 150.0f);
        EXPECT_TRUE(dasher->GetHitArea().Shapes().empty());
    }
}

// The charge is the life's frames over the charge time, in float: a release below 0.2 makes the
// dasher vanish without a kill, one at exactly 0.2 starts the dash.
TEST_F(DasherTest, AReleaseAtTheThresholdDashesAndOneAFrameEarlierVanishes) {
    struct Case {
        std::string tag;
        int frames;
        bool dashes;
    };
    const Case cases[] = {
        {"", 17, false},
        {"", 18, true},
        {Txt(txt::SwarmSpawnedByEnemyTag), 11, false},
        {Txt(txt::SwarmSpawnedByEnemyTag), 12, true},
        {Txt(txt::DasherCoreTag), 23, false},
        {Txt(txt::DasherCoreTag), 24, true},
    };
    SetGame(7, 2);
    for (const Case& c : cases) {
        Counter(txt::DashRelease, 0);
        CueLog cues({txt::CueDasherDash, txt::CueDasherAimedDash, txt::CueDasherCoreDash, txt::CueDasherDeath});
        auto dasher = Make({"300", "200", c.tag});
        ASSERT_NE(dasher, nullptr);
        for (int f = 1; f < c.frames; ++f)
            Step(*dasher);
        EXPECT_FALSE(dasher->IsDead());
        Counter(txt::DashRelease, 1);
        Step(*dasher);
        EXPECT_EQ(dasher->IsDashing(), c.dashes) << c.tag << " " << c.frames;
        EXPECT_EQ(dasher->IsDead(), !c.dashes) << c.tag << " " << c.frames;
        EXPECT_FALSE(dasher->IsKilled());
        EXPECT_EQ(cues.Take().size(), c.dashes ? 1u : 0u);
    }
}

TEST_F(DasherTest, ItPublishesItsChargeAndTheLastUpdatedDasherHoldsTheCounter) {
    SetGame(7, 1);
    auto basic = Make({"300", "200"});
    auto core = Make({"300", "200", Txt(txt::DasherCoreTag)});
    for (int f = 1; f <= 7; ++f) {
        Step(*basic);
        Step(*core);
    }
    // trunc(7 / 120 x 450) = 26; the basic dasher's 7 / 90 x 450 = 35 was overwritten.
    EXPECT_EQ(Counter(txt::DashCharge), 26);
    Step(*basic);
    EXPECT_EQ(Counter(txt::DashCharge), 40);
    for (int f = 0; f < 200; ++f)
        Step(*basic);
    EXPECT_FLOAT_EQ(basic->GetCharge(), 1.0f);
    EXPECT_EQ(Counter(txt::DashCharge), 450);
}

TEST_F(DasherTest, ACancelInTheFrameOfTheReleaseKillsIt) {
    SetGame(7, 3);
    CueLog cues({txt::CueDasherDash, txt::CueDasherDeath});
    auto dasher = Make({"300", "200"});
    for (int f = 0; f < 40; ++f)
        Step(*dasher);
    Counter(txt::DashCancel, 1);
    Counter(txt::DashRelease, 1);
    Step(*dasher);
    EXPECT_TRUE(dasher->IsKilled());
    EXPECT_TRUE(dasher->IsDead());
    EXPECT_FALSE(dasher->IsDashing());
    EXPECT_EQ(cues.Take(), std::vector<std::string>{Txt(txt::CueDasherDeath)});
}

// Released, it speeds up toward the anchor by the difficulty's step to its cap (it stays on
// difficulty 0), takes a circle and the streak from its last place, and no longer hears cancels.
TEST_F(DasherTest, TheDashSpeedsToTheDifficultysCapWithACircleAndAStreak) {
    struct Case {
        std::int32_t difficulty;
        float step, cap;
    };
    const Case cases[] = {{0, 0.0f, 0.0f}, {1, 0.3f, 12.0f}, {2, 0.4f, 18.0f}, {3, 0.4f, 18.0f}};
    for (const Case& c : cases) {
        SetGame(7, c.difficulty);
        Counter(txt::DashRelease, 0);
        Counter(txt::DashCancel, 0);
        Counter(txt::DashTargetX, 300);
        Counter(txt::DashTargetY, 400);
        auto dasher = Make({"300", "100"});
        for (int f = 0; f < 90; ++f)
            Step(*dasher);
        Counter(txt::DashRelease, 1);
        Step(*dasher);
        ASSERT_TRUE(dasher->IsDashing());
        // Straight down.
        EXPECT_NEAR(dasher->GetDirection(), 1.5f, 1e-5f);
        Counter(txt::DashCancel, 1);
        for (int f = 0; f < 10; ++f)
            Step(*dasher);
        EXPECT_FALSE(dasher->IsKilled());
        EXPECT_NEAR(dasher->GetSpeed(), 10.0f * c.step, 1e-4f) << c.difficulty;
        const float y = dasher->GetY();
        Step(*dasher);
        const auto& shapes = dasher->GetHitArea().Shapes();
        ASSERT_EQ(shapes.size(), 2u);
        EXPECT_EQ(shapes[0].type, kHitCircle);
        EXPECT_EQ(shapes[1].type, kHitSegment);
        EXPECT_EQ(shapes[0].id, 0);
        EXPECT_EQ(shapes[1].id, 0);
        EXPECT_NEAR(dasher->GetY() - y, 11.0f * c.step, 1e-3f);
        for (int f = 0; f < 100 && !dasher->IsDead(); ++f)
            Step(*dasher);
        if (c.difficulty == 0) {
            EXPECT_FALSE(dasher->IsDead());
            EXPECT_FLOAT_EQ(dasher->GetY(), 100.0f);
        } else {
            EXPECT_TRUE(dasher->IsDead());
            EXPECT_GT(dasher->GetY(), 530.0f);
            EXPECT_LE(dasher->GetSpeed(), c.cap);
        }
    }
}

TEST_F(DasherTest, TheTrailKeepsTheTenNewestPlacesAcrossTheRelease) {
    SetGame(7, 2);
    Counter(txt::DashTargetX, 600);
    Counter(txt::DashTargetY, 200);
    auto dasher = Make({"100", "200"});
    for (int f = 1; f <= 30; ++f) {
        Step(*dasher);
        EXPECT_EQ(dasher->GetTrail().size(), std::min<std::size_t>(f, 10));
    }
    Counter(txt::DashRelease, 1);
    Step(*dasher);
    ASSERT_TRUE(dasher->IsDashing());
    ASSERT_EQ(dasher->GetTrail().size(), 10u);
    EXPECT_FLOAT_EQ(dasher->GetTrail().back().first, 100.0f);
    for (int f = 0; f < 20; ++f)
        Step(*dasher);
    const auto& trail = dasher->GetTrail();
    ASSERT_EQ(trail.size(), 10u);
    EXPECT_FLOAT_EQ(trail.front().first, dasher->GetX());
    for (std::size_t i = 1; i < trail.size(); ++i)
        EXPECT_LT(trail[i].first, trail[i - 1].first);
}

// Members spread evenly over the circle from the phase, at a radius that grows with the charge; a
// ring of no members keeps every member at the phase instead of dividing by zero.
TEST_F(DasherTest, RingMembersSpreadFromThePhaseAndARingOfNoneSitsAtThePhase) {
    struct Case {
        const char* k;
        const char* n;
        std::int32_t offset;
    };
    const Case cases[] = {{"0", "3", 0}, {"1", "3", 40}, {"2", "3", 80}, {"5", "8", 75}, {"1", "0", 0}, {"1", "-2", 0}};
    SetGame(7, 2);
    Counter(txt::DashTargetX, 320);
    Counter(txt::DashTargetY, 240);
    Counter(txt::DashPhase, 10);
    for (const Case& c : cases) {
        auto dasher = Make({"0", "0", c.k, c.n, Txt(txt::DasherRingTag)});
        auto* ring = dynamic_cast<EnemyDasherRing*>(dasher.get());
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->GetRingOffset(), c.offset) << c.k << "/" << c.n;
        for (int f = 0; f < 30; ++f)
            Step(*ring);
        // Half charged: radius 28.125.
        const float theta = static_cast<float>(10 + c.offset) * 3.0f * kPi / 180.0f;
        EXPECT_NEAR(ring->GetX(), 320.0f + std::cos(theta) * 28.125f, 1e-3f) << c.k << "/" << c.n;
        EXPECT_NEAR(ring->GetY(), 240.0f + std::sin(theta) * 28.125f, 1e-3f) << c.k << "/" << c.n;
        EXPECT_FLOAT_EQ(ring->GetRadius(), 0.5f * 22.5f);
    }
}

TEST_F(DasherTest, TheAimedDasherRidesTheAnchorAndDashesAtThePlayer) {
    SetGame(7, 2);
    rig->PlacePlayer(100.0f, 240.0f);
    Counter(txt::DashTargetX, 500);
    Counter(txt::DashTargetY, 240);
    auto dasher = Make({"0", "0", Txt(txt::SwarmSpawnedByEnemyTag)});
    Step(*dasher);
    EXPECT_FLOAT_EQ(dasher->GetX(), 500.0f);
    Counter(txt::DashTargetX, 520);
    for (int f = 0; f < 20; ++f)
        Step(*dasher);
    EXPECT_FLOAT_EQ(dasher->GetX(), 520.0f);
    Counter(txt::DashRelease, 1);
    Step(*dasher);
    // Straight left.
    EXPECT_NEAR(std::fmod(dasher->GetDirection() + 2.0f, 2.0f), 0.0f, 1e-5f);
}

// The elements draw r, a1, a2 and then the two numbers of the spin rate, in that order, element by
// element; after a frame every orbit radius lies between 0.15 and 0.45.
TEST_F(DasherTest, TheCoresElementsDrawInTheirOrderAndSwingWithinTheirBand) {
    gGameRandom.Seed(77);
    RandomGenerator script = gGameRandom;
    auto dasher = Make({"300", "200", Txt(txt::DasherCoreTag)});
    auto* core = dynamic_cast<EnemyDasherCore*>(dasher.get());
    ASSERT_NE(core, nullptr);
    ASSERT_EQ(core->GetElements().size(), 8u);
    for (const EnemyDasherCore::Element& e : core->GetElements()) {
        EXPECT_FLOAT_EQ(e.r, 0.2f + static_cast<float>(script.NextUpTo(101)) * 0.001f);
        EXPECT_FLOAT_EQ(e.a1, static_cast<float>(script.NextUpTo(101)) * 2.0f * kPi / 100.0f);
        EXPECT_FLOAT_EQ(e.a2, static_cast<float>(script.NextUpTo(101)) * 2.0f * kPi / 100.0f);
        const float magnitude = 0.8f + static_cast<float>(script.NextUpTo(1001)) * 0.00004f;
        EXPECT_FLOAT_EQ(e.s, (static_cast<float>(script.NextUpTo(2)) - 0.5f) * 2.0f * magnitude);
    }
    for (int f = 0; f < 50; ++f) {
        Step(*core);
        for (const EnemyDasherCore::Element& e : core->GetElements()) {
            EXPECT_GE(e.r, 0.15f - 1e-6f);
            EXPECT_LE(e.r, 0.45f + 1e-6f);
            EXPECT_GE(e.a1, -2.0f * kPi);
            EXPECT_LT(e.a1, 2.0f * kPi);
        }
    }
}

// Logs every device step with what the batch held when it was drawn, then does it.
class RecordingDevice : public DasherDrawDevice {
public:
    void SetRenderState(plat::GlRenderState state, std::uint32_t value) override {
        const char* name = state == plat::GlRenderState::ZEnable     ? "z"
                           : state == plat::GlRenderState::SrcBlend  ? "src"
                           : state == plat::GlRenderState::DestBlend ? "dest"
                                                                     : "?";
        const char* factor = value == plat::kGlBlendOne           ? "one"
                             : value == plat::kGlBlendSrcAlpha    ? "srcalpha"
                             : value == plat::kGlBlendInvSrcAlpha ? "invsrcalpha"
                                                                  : nullptr;
        steps.push_back(std::string(name) + " " +
                        (state == plat::GlRenderState::ZEnable || factor == nullptr ? std::to_string(value) : factor));
        DasherDrawDevice::SetRenderState(state, value);
    }
    void Draw(Batch batch, int layer) override {
        steps.push_back("draw " + Name(batch) + std::to_string(layer) + " " + std::to_string(Held(batch, layer)));
        DasherDrawDevice::Draw(batch, layer);
    }
    void Clear(Batch batch, int layer) override {
        steps.push_back("clear " + Name(batch) + std::to_string(layer));
        DasherDrawDevice::Clear(batch, layer);
    }

    std::vector<std::string> steps;

private:
    static std::string Name(Batch batch) {
        switch (batch) {
        case Batch::Sprites:
            return "sprites";
        case Batch::SpriteGroups:
            return "groups";
        case Batch::Polygons:
            return "polygons";
        case Batch::Triangles:
            return "triangles";
        }
        return "";
    }
    static int Held(Batch batch, int layer) {
        if (batch == Batch::Polygons) {
            int n = 0;
            for (const PolygonBatch::Command& command : gGraphicsDevice.GetPolygonBatch(layer)->Commands())
                n += command.primitiveCount;
            return n;
        }
        if (batch == Batch::Triangles)
            return gGraphicsDevice.GetTriangleBatch(layer)->Count();
        const RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(layer);
        int n = 0;
        for (int g = 0; g < sprites->GroupCount(); ++g)
            n += static_cast<int>(sprites->Group(g).size());
        return n;
    }
};

// The black core goes down first with ordinary blending and depth off; the glow and the sparks are
// added on top; the device is left as found and the layers empty.
TEST_F(DasherTest, TheDashersDrawLaysTheCoreThenAddsGlowAndSparks) {
    if (!device.hasDevice)
        GTEST_SKIP() << "no window";
    SetGame(7, 2);
    Counter(txt::DashTargetX, 600);
    Counter(txt::DashTargetY, 200);
    auto dasher = Make({"100", "200"});
    for (int f = 0; f < 30; ++f)
        Step(*dasher);
    RecordingDevice charging;
    dasher->DrawWith(charging);
    const std::vector<std::string> expected = {
        "z 0",          "draw sprites12 1", "clear sprites12", "dest one",      "draw sprites10 1",
        "clear sprites10", "draw sprites11 3", "clear sprites11", "dest invsrcalpha", "z 1",
    };
    EXPECT_EQ(charging.steps, expected);

    Counter(txt::DashRelease, 1);
    for (int f = 0; f < 5; ++f)
        Step(*dasher);
    RecordingDevice dashing;
    dasher->DrawWith(dashing);
    ASSERT_EQ(dashing.steps.size(), expected.size());
    EXPECT_EQ(dashing.steps[1], "draw sprites12 1");
    EXPECT_EQ(dashing.steps[4], "draw sprites10 10");
    EXPECT_EQ(dashing.steps[6], "draw sprites11 10");
    for (const int layer : {10, 11, 12})
        EXPECT_EQ(gGraphicsDevice.GetSpriteBatch(layer)->GroupCount(), 0) << layer;
}

TEST_F(DasherTest, TheCoresDrawAddsRingAndSparksAndLeavesDepthAlone) {
    if (!device.hasDevice)
        GTEST_SKIP() << "no window";
    SetGame(7, 2);
    auto dasher = Make({"300", "200", Txt(txt::DasherCoreTag)});
    for (int f = 0; f < 60; ++f)
        Step(*dasher);
    RecordingDevice recorder;
    dasher->DrawWith(recorder);
    const std::vector<std::string> expected = {
        "src one",         "dest srcalpha",    "draw polygons10 64", "dest invsrcalpha", "src srcalpha",
        "clear polygons10", "draw triangles10 15", "clear triangles10", "src one",         "dest srcalpha",
        "draw groups10 8", "dest invsrcalpha", "src srcalpha",      "clear groups10",
    };
    EXPECT_EQ(recorder.steps, expected);
    EXPECT_TRUE(gGraphicsDevice.GetPolygonBatch(10)->Commands().empty());
    EXPECT_EQ(gGraphicsDevice.GetTriangleBatch(10)->Count(), 0);
    EXPECT_EQ(gGraphicsDevice.GetSpriteBatch(10)->GroupCount(), 0);
}

} // namespace
