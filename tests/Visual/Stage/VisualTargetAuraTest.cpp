// The aura round the three-form boss: its groups and what a reset puts back, the update formulas
// (modes, hands, markers, pulses, dial, sparks), its commands, the pure read-outs it draws from
// (hit-point bits, dimming, ring values, dial chords, aiming line); then, on the shipped model and
// effect, the drawing with real GL, the stage-7 setup lines and what it does without its data.
#include "Visual/Stage/VisualTargetAura.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Platform/GlDevice.h"
#include "Sound/SoundManager.h"
#include "Support/FakeGameView.h"
#include "Support/SceneTestDevice.h"
#include "Support/ShippedData.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Aura = VisualTargetAura;
constexpr float kPi = 3.14159265f;

// The fields are public, so a test moves or hides the target by writing them; the aura reads them
// back through the AuraTarget calls.
struct StandInTarget : AuraTarget {
    std::int32_t AuraNode() const override { return node; }
    float AuraX() const override { return x; }
    float AuraY() const override { return y; }
    std::int32_t AuraHitPoints() const override { return hitPoints; }
    // -1 names no node; each fixture puts a real node id here in SetUp.
    std::int32_t node = -1;
    float x = 320.0f;
    float y = 240.0f;
    std::int32_t hitPoints = 1000;
};

// Counts the pulse cue: a silent cue under its name, counted by the handles it takes.
class PulseCues {
public:
    // Takes the global cue table and open flag aside for the life of this object, so a test must
    // create it before the first cue it wants counted.
    PulseCues() : savedCues_(std::move(gSoundManager.cues)), savedOpen_(gSoundManager.isOpen) {
        // A moved-from map is only guaranteed to be valid, not empty, so it is cleared before the
        // one counted cue goes in.
        gSoundManager.cues.clear();
        SoundCueVoice voice;
        gSoundManager.cues[Txt(txt::SoundPulse)] = {voice};
        gSoundManager.isOpen = true;
        // Read last, as the zero point for Played(): handles given out earlier do not count.
        mark_ = gSoundManager.nextHandle;
    }
    ~PulseCues() {
        // Stops everything while the table with the silent cue is still in place; the real table
        // comes back only after that.
        gSoundManager.StopSound(SoundManager::kAllCues);
        gSoundManager.isOpen = savedOpen_;
        gSoundManager.cues = std::move(savedCues_);
    }
    // Counts every handle handed out since construction, whichever cue took it, so it equals the
    // pulse cues only as long as the code under test plays nothing else.
    std::int32_t Played() const { return gSoundManager.nextHandle - mark_; }

private:
    std::map<std::string, std::vector<SoundCueVoice>> savedCues_;
    bool savedOpen_;
    std::int32_t mark_ = 0;
};

// An aura round a stand-in model that holds every group (each with a plain child, so that
// colours reaching the subtree show), following a target node under its own camera.
class AuraTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(640, 480, &device));
        SceneNode* model = NewNamedNode("Model", nullptr);
        // Returns the group so that the C rings can hang a glow node under it as well.
        const auto group = [&](TextId name) {
            SceneNode* node = NewNamedNode(Txt(name), model);
            NewNamedNode("Plain", node);
            return node;
        };
        for (TextId name : {txt::AuraRingA1, txt::AuraRingA2, txt::AuraRingA3, txt::AuraRingB1, txt::AuraRingB2,
                            txt::AuraRingB3, txt::AuraHub, txt::AuraMarker1, txt::AuraMarker2, txt::AuraMarker3,
                            txt::AuraMarker4, txt::AuraMarkerBase, txt::AuraHalo1, txt::AuraHalo2, txt::AuraHalo3,
                            txt::AuraCore})
            group(name);
        // All three glows share one name, so the aura has to look each one up under its own C
        // ring; a search from the model root could not tell them apart.
        for (TextId name : {txt::AuraRingC1, txt::AuraRingC2, txt::AuraRingC3})
            NewNamedNode(Txt(txt::AuraRingGlow), group(name));
        aura = std::make_unique<Aura>(model->GetId());
        // This camera is separate from the aura's own. The followed node hangs under it, so the
        // model has to copy the node's matrix rather than share its parent.
        holder = gGraphicsDevice.GetCamera(gGraphicsDevice.CreateCamera());
        SceneNode* followed = NewNamedNode("Boss", holder);
        // An off-centre position and a scale other than 1 keep the matrix from being the identity,
        // so a model that was never moved cannot pass the matrix check.
        followed->SetPosition({0.25f, -0.5f, 2.5f});
        followed->SetUniformScale(0.35f);
        target.node = followed->GetId();
    }
    // The aura goes first because its destructor frees nodes and a camera in the graphics device,
    // which must still be running then.
    void TearDown() override {
        aura.reset();
        gGraphicsDevice.Shutdown();
    }
    SceneNode* N(std::int32_t id) const { return gGraphicsDevice.GetNode(id); }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            aura->Update();
    }
    static float Scale(SceneNode* node) { return node->GetScale().x; }
    static void ExpectColour(SceneNode* node, float r, float g, float b, float a, const std::string& what) {
        const Color* c = node->GetColor();
        EXPECT_NEAR(c->r, r, 1e-5f) << what;
        EXPECT_NEAR(c->g, g, 1e-5f) << what;
        EXPECT_NEAR(c->b, b, 1e-5f) << what;
        EXPECT_NEAR(c->a, a, 1e-5f) << what;
    }
    // The group and its plain child alike.
    static void ExpectSubtree(SceneNode* node, float r, float g, float b, float a, const std::string& what) {
        ExpectColour(node, r, g, b, a, what);
        ExpectColour(node->FindByName("Plain"), r, g, b, a, what + " (child)");
    }

    SceneTestDevice device;
    FakeGameView game;
    // Holds a pointer to the member above, so game must stay declared first: it is then built
    // before this and destroyed after it.
    ScopedGameView installed{&game};
    std::unique_ptr<Aura> aura;
    CameraNode* holder = nullptr;
    StandInTarget target;
};

TEST_F(AuraTest, ItFindsEveryGroupUnderItsCameraHidesTheGlowsAndStartsFromTheResetLook) {
    SceneNode* model = N(aura->modelNode);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetParent(), gGraphicsDevice.GetCamera(aura->cameraIndex));
    EXPECT_EQ(aura->groupMask, kVisualGroupStage);
    for (int i = 0; i < Aura::kRings; ++i) {
        for (std::int32_t id : {aura->ringA[i], aura->ringB[i], aura->ringC[i], aura->glows[i]})
            ASSERT_NE(N(id), nullptr) << i;
        EXPECT_EQ(N(aura->glows[i])->GetParent(), N(aura->ringC[i])) << i;
        EXPECT_FALSE(N(aura->glows[i])->IsVisible()) << i;
        EXPECT_EQ(Scale(N(aura->ringA[i])), 1.0f);
        // In the reset look the B and C rings are hidden by zero scale and clear colour, not by
        // the visible flag. That flag is what a finished pulse switches off, so it has to start as
        // true here.
        for (std::int32_t id : {aura->ringB[i], aura->ringC[i]}) {
            EXPECT_EQ(Scale(N(id)), 0.0f);
            EXPECT_TRUE(N(id)->IsVisible());
            ExpectSubtree(N(id), 0, 0, 0, 0, "ring " + std::to_string(i));
        }
    }
    EXPECT_FALSE(N(aura->hub)->IsVisible());
    EXPECT_FALSE(N(aura->core)->IsVisible());
    // Markers start at zero scale but opaque black, unlike the B and C rings, whose alpha is 0
    // too.
    for (std::int32_t id : aura->markers) {
        EXPECT_EQ(Scale(N(id)), 0.0f);
        ExpectColour(N(id), 0, 0, 0, 1, "marker");
    }
    ExpectColour(N(aura->markerBase), 0, 0, 0, 0, "base");
    for (std::int32_t id : aura->halos)
        EXPECT_EQ(Scale(N(id)), 1.0f);
    EXPECT_EQ(aura->modeFrames, 100);
    // -1 stands for no marker at all; 0 is a real choice that shows all of them.
    EXPECT_EQ(aura->markerIndex, -1);
    EXPECT_EQ(aura->ringLevel, 1.0f);
}

TEST_F(AuraTest, WithoutATargetOnlyTheFrameCountsAndANullTargetResets) {
    game.counters[Txt(txt::PatternSpin)] = 100;
    // The mode is given before any target exists. It must wait rather than run out: after five
    // updates modeFrame is still 0, and the ten updates after SetTarget then carry it the whole
    // way, to ring B1's full scale of 1.5.
    aura->SetMode(1, 10);
    aura->ShowDial(true);
    Run(5);
    EXPECT_EQ(aura->frame, 5);
    EXPECT_EQ(aura->modeFrame, 0);
    EXPECT_EQ(aura->hand1, 0.0f);
    EXPECT_EQ(aura->dialSize, 0.0f);
    // Having nothing to draw is no failure: Draw still reports true.
    EXPECT_TRUE(aura->Draw());

    aura->SetTarget(&target);
    Run(10);
    EXPECT_EQ(aura->frame, 15);
    EXPECT_EQ(Scale(N(aura->ringB[0])), 1.5f);
    // Clearing the target goes through the full reset, which drops the mode, the dial and the
    // frame count, while setting a real target keeps whatever was asked for before.
    aura->SetTarget(nullptr);
    EXPECT_EQ(aura->target, nullptr);
    EXPECT_EQ(aura->frame, 0);
    EXPECT_EQ(aura->mode, 0);
    EXPECT_EQ(Scale(N(aura->ringB[0])), 0.0f);
    EXPECT_FALSE(aura->dialShown);
    // The count goes on without a target, and a later target starts from it.
    Run(3);
    aura->SetTarget(&target);
    Run(1);
    EXPECT_EQ(aura->frame, 4);
}

TEST_F(AuraTest, TheModelTakesTheTargetNodesMatrixAndTheHandsTurnByTheCounters) {
    aura->SetTarget(&target);
    game.counters[Txt(txt::PatternSpin)] = 100;
    game.counters[Txt(txt::PatternTwist)] = -250;
    // Each update turns a hand by minus its counter over 100000. Ten updates at 100 give -0.01 for
    // the first hand, and at -250 they give +0.025 for the second.
    Run(10);
    EXPECT_NEAR(aura->hand1, -0.01f, 1e-6f);
    EXPECT_NEAR(aura->hand2, 0.025f, 1e-6f);
    // Compared without tolerance: the target's matrix has to arrive as it is, not rebuilt from
    // position, rotation and scale with rounding on the way.
    const plat::Matrix& got = N(aura->modelNode)->GetLocalMatrix();
    const plat::Matrix& want = N(target.node)->GetLocalMatrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(got.m[r][c], want.m[r][c]) << r << c;
}

TEST_F(AuraTest, EachModeScalesAndTintsItsGroupsByTheModesFraction) {
    // One row per mode and group. The fraction f is updates over frames, capped at 1. Mode 1 after
    // 50 of 100 has f = 0.5, so B1 stands at 1.5 x 0.5 = 0.75 and B3 at 0.4 x 0.5 = 0.2, both at
    // alpha 0.5.
    struct Case {
        std::int32_t mode;
        std::int32_t frames;
        int updates;
        // Which group: 'B' or 'C' ring k (1..3), or 'H' the hub.
        char group;
        int k;
        float scale;
        float colour[4];
        float modeValue;
    };
    // In mode 2 after 10 of 40, f = 0.25: B1 has grown from 1.5 to 2.625, its white has dropped to
    // 0.75 and its alpha to 0.8375. In mode 7, 90 updates on 40 frames stay at f = 1. The hub has
    // its full scale, 5 or 3, from the first update, when the mode value is 39/40.
    const Case cases[] = {
        {1, 100, 50, 'B', 1, 0.75f, {1, 1, 1, 0.5f}, 1.0f},
        {1, 100, 50, 'B', 3, 0.2f, {1, 1, 1, 0.5f}, 1.0f},
        {2, 40, 10, 'B', 1, 1.5f + 4.5f * 0.25f, {0.75f, 0.75f, 0.75f, 0.35f * 0.25f + 0.75f}, 0.75f},
        {5, 40, 40, 'B', 2, 4.5f, {0, 0, 0, 0.6f}, 0.0f},
        {7, 40, 90, 'B', 3, 1.0f, {0, 0, 0, 0.6f}, 0.0f},
        {2, 40, 1, 'H', 0, 5.0f, {0, 0, 0, 1}, 39.0f / 40.0f},
        {7, 40, 1, 'H', 0, 3.0f, {0, 0, 0, 1}, 39.0f / 40.0f},
        {3, 100, 25, 'C', 1, 0.625f, {0, 0, 0, 0.25f}, 0.0f},
        {3, 100, 100, 'C', 3, 1.4f, {0, 0, 0, 1}, 0.0f},
        {9, 10, 5, 'B', 3, 1.4f, {0, 0, 0, 0}, 0.5f},
        // No frames: the whole way at the first update.
        {1, 0, 1, 'B', 2, 0.7f, {1, 1, 1, 1}, 1.0f},
        {9, 0, 1, 'B', 3, 1.8f, {0, 0, 0, 0}, 1.0f},
    };
    for (const Case& c : cases) {
        aura->Reset();
        aura->SetTarget(&target);
        // Put to 0 by hand so that a value left by the row before cannot pass for this row's. The
        // mode 3 rows expect exactly this 0 after their updates.
        aura->modeValue = 0.0f;
        aura->SetMode(c.mode, c.frames);
        Run(c.updates);
        const std::string what = "mode " + std::to_string(c.mode) + " " + c.group + std::to_string(c.k);
        // Ring numbers count from 1 in the table and from 0 in the arrays. The hub rows carry 0,
        // so the hub is picked before any index is formed; 0 - 1 would wrap to a huge size_t.
        SceneNode* node = c.group == 'H'   ? N(aura->hub)
                          : c.group == 'B' ? N(aura->ringB[static_cast<std::size_t>(c.k - 1)])
                                           : N(aura->ringC[static_cast<std::size_t>(c.k - 1)]);
        EXPECT_NEAR(Scale(node), c.scale, 1e-5f) << what;
        // The hub is judged by its scale and the mode value alone.
        if (c.group != 'H')
            ExpectSubtree(node, c.colour[0], c.colour[1], c.colour[2], c.colour[3], what);
        EXPECT_NEAR(aura->modeValue, c.modeValue, 1e-5f) << what;
    }
}

TEST_F(AuraTest, IdleTurningStopsWhileFrozenAndTheHubTurnsLikeTheRingItsModeNames) {
    aura->SetTarget(&target);
    // A rotation of nothing has a zero vector part, so any sizeable x, y or z means the node has
    // turned. The test on w is not needed.
    const auto turned = [&](std::int32_t id) {
        const plat::Quat q = N(id)->GetRotation();
        return std::fabs(q.x) + std::fabs(q.y) + std::fabs(q.z) > 1e-6f;
    };
    // Freezing stops the turning only as long as it lasts: the same ten updates that leave the
    // groups still here turn them after Unfreeze.
    aura->Freeze();
    Run(10);
    EXPECT_FALSE(turned(aura->ringB[0]));
    EXPECT_FALSE(turned(aura->markers[0]));
    aura->Unfreeze();
    Run(10);
    EXPECT_TRUE(turned(aura->ringB[0]));
    EXPECT_TRUE(turned(aura->ringC[2]));
    EXPECT_TRUE(turned(aura->markers[3]));
    // Mode 8 turns the hub like ring B3: by pitch and yaw alike.
    aura->Reset();
    aura->SetTarget(&target);
    // Both nodes start from the same rotation, since they may have turned by different amounts
    // before. Equal results after 20 updates then mean equal turns on each of them.
    N(aura->hub)->SetRotation(plat::Quat{});
    N(aura->ringB[2])->SetRotation(plat::Quat{});
    aura->SetMode(8, 10);
    // Twice the mode's 10 frames, so the turning is compared both while the mode runs in and after
    // it has reached its end.
    Run(20);
    const plat::Quat hub = N(aura->hub)->GetRotation();
    const plat::Quat b3 = N(aura->ringB[2])->GetRotation();
    EXPECT_NEAR(hub.x, b3.x, 1e-6f);
    EXPECT_NEAR(hub.y, b3.y, 1e-6f);
    EXPECT_NEAR(hub.z, b3.z, 1e-6f);
}

// Three calls, each once the last sequence ended: C1 then B1, C2 then B2, then C3 alone; the cue
// after C1 and C2 only; a fourth call has no ring left and touches none.
TEST_F(AuraTest, ThreePulsesRunC1B1C2B2C3WithTheCueAfterC1AndC2Only) {
    PulseCues cues;
    aura->SetTarget(&target);
    std::vector<std::string> hidden;
    std::vector<std::int32_t> cuesAtHide;
    // Called after every update, it notes each ring the first time it is found hidden, with the
    // cue count at that moment. The two lists run in step, so entry i of cuesAtHide belongs to
    // entry i of hidden.
    const auto watch = [&] {
        for (int i = 0; i < Aura::kRings; ++i) {
            for (char g : {'B', 'C'}) {
                SceneNode* ring = N(g == 'B' ? aura->ringB[i] : aura->ringC[i]);
                const std::string name = std::string(1, g) + std::to_string(i + 1);
                // A hidden ring stays hidden until a reset, so without the search it would be
                // added again on every later frame.
                if (!ring->IsVisible() && std::find(hidden.begin(), hidden.end(), name) == hidden.end()) {
                    hidden.push_back(name);
                    cuesAtHide.push_back(cues.Played());
                }
            }
        }
    };
    for (int call = 0; call < 3; ++call) {
        aura->StartPulse();
        // The cap of 200 updates turns a sequence that never ends into a failed check below
        // instead of a hang.
        for (int f = 0; f < 200 && aura->pulseActive; ++f) {
            aura->Update();
            watch();
            // At f = 20, 21 updates have run. The step is 1.6 degrees, so the angle is 33.6
            // degrees and s is about 0.553: break factor 0.83 and alpha 0.447.
            if (f == 20) {
                // Halfway up the sine: broken apart and fading on the whole subtree.
                const float s = std::sin(21.0f * 0.027925269f);
                // Each call begins with a C ring, and 21 updates are still within its pulse, so
                // the C ring of the call is the one to look at.
                SceneNode* ring = N(call == 0 ? aura->ringC[0] : (call == 1 ? aura->ringC[1] : aura->ringC[2]));
                EXPECT_NEAR(ring->GetBreakFactor(), 1.5f * s, 1e-5f);
                EXPECT_NEAR(ring->FindByName("Plain")->GetBreakFactor(), 1.5f * s, 1e-5f);
                ExpectSubtree(ring, 1, 1, 1, 1.0f - s, "pulse");
            }
        }
        EXPECT_FALSE(aura->pulseActive) << call;
    }
    EXPECT_EQ(hidden, (std::vector<std::string>{"C1", "B1", "C2", "B2", "C3"}));
    // The cue plays as C1 and C2 go, before B1 and B2 start.
    EXPECT_EQ(cuesAtHide, (std::vector<std::int32_t>{1, 1, 2, 2, 2}));
    // The count goes up by one for each finished pulse: C1, B1, C2, B2 and C3 make 5. Even counts
    // name a C ring and odd ones a B ring, so the next to go, at 5, is B3.
    EXPECT_EQ(aura->pulseCount, 5);
    // A fourth call pulses B3 alone; past it the counts name no ring and nothing is touched.
    aura->StartPulse();
    // One pulse takes exactly this many updates, and B3's is not followed by another, so the
    // sequence is over when the run ends.
    Run(Aura::kPulseFrames);
    EXPECT_EQ(aura->pulseCount, 6);
    EXPECT_FALSE(aura->pulseActive);
    EXPECT_FALSE(N(aura->ringB[2])->IsVisible());
    aura->Reset();
    aura->SetTarget(&target);
    // Set by hand past B3, the last ring the counts can name. The two pulses that follow still
    // take their time and are counted, from 6 to 8, but have no node to work on.
    aura->pulseCount = 6;
    aura->StartPulse();
    Run(2 * Aura::kPulseFrames);
    EXPECT_EQ(aura->pulseCount, 8);
    for (int i = 0; i < Aura::kRings; ++i) {
        // The rings hidden earlier in this test are visible again, which also shows that Reset
        // undoes the pulses.
        EXPECT_TRUE(N(aura->ringB[i])->IsVisible()) << i;
        EXPECT_TRUE(N(aura->ringC[i])->IsVisible()) << i;
        EXPECT_EQ(N(aura->ringC[i])->GetBreakFactor(), 0.0f) << i;
    }
    // Start values that differ from the expected ones, so the checks prove that both outputs are
    // written even when no ring is named. Number 0 is the answer for no ring, as rings count from
    // 1.
    char group = 0;
    int number = -1;
    Aura::PulsedRing(7, &group, &number);
    EXPECT_EQ(group, 'C');
    EXPECT_EQ(number, 0);
}

TEST_F(AuraTest, AMarkerMovesOntoTheBaseAndFadesWhileTheHalosGrowAndMarkerZeroShowsThemAll) {
    aura->SetTarget(&target);
    // Marker numbers count from 1, so 2 is markers[1]. It is moved under the base at once, before
    // any update, while the others keep their parent.
    aura->ShowMarker(2, 10);
    EXPECT_EQ(N(aura->markers[1])->GetParent(), N(aura->markerBase));
    EXPECT_NE(N(aura->markers[0])->GetParent(), N(aura->markerBase));
    Run(5);
    ExpectColour(N(aura->markers[1]), 0.5f, 0.5f, 0.5f, 0.5f, "marker 2");
    ExpectColour(N(aura->markerBase), 1, 1, 1, 0.5f, "base");
    // Half of the 10 frames have passed, so f = 0.5 and halo k stands at 1 + (k + 1) x 0.5 x f:
    // 1.25, 1.5 and 1.75 for the first three.
    for (int k = 0; k < Aura::kHalos; ++k)
        EXPECT_NEAR(Scale(N(aura->halos[k])), 1.0f + static_cast<float>(k + 1) * 0.25f, 1e-5f) << k;

    aura->ShowMarker(0, 4);
    Run(1);
    for (std::int32_t id : aura->markers) {
        // One update of four gives f = 0.25. The scale follows a quarter sine, sin(22.5 degrees),
        // about 0.383, while the alpha is at 0.6 from the start.
        EXPECT_NEAR(Scale(N(id)), std::sin(0.25f * kPi / 2.0f), 1e-5f);
        ExpectColour(N(id), 0, 0, 0, 0.6f, "all markers");
    }
    ExpectColour(N(aura->markerBase), 0, 0, 0, 0, "base");
    // Choosing all markers also puts back what the single marker had changed: the halos return to
    // 1 and the base turns clear again.
    EXPECT_EQ(Scale(N(aura->halos[2])), 1.0f);
    Run(10);
    EXPECT_NEAR(Scale(N(aura->markers[0])), 1.0f, 1e-6f);

    // An index past the markers names none; 0 frames shows at once.
    aura->ShowMarker(5, 10);
    // The wrong index is ignored as a whole, so the earlier choice of 0 stays in force instead of
    // falling back to none.
    EXPECT_EQ(aura->markerIndex, 0);
    aura->ShowMarker(3, 0);
    Run(1);
    ExpectColour(N(aura->markers[2]), 0, 0, 0, 0, "at once");
}

TEST_F(AuraTest, TheDialGrowsToItsCapTheAimFadeCountsAndSparksSlowToAStop) {
    aura->SetTarget(&target);
    aura->ShowDial(true);
    Run(10);
    // The dial grows by 1.5 an update, so ten make 15. After 410 it would be 615, and the cap
    // holds it at 500.
    EXPECT_FLOAT_EQ(aura->dialSize, 15.0f);
    Run(400);
    EXPECT_EQ(aura->dialSize, 500.0f);
    // Showing a dial that is already shown starts it again from 0; it does not carry on from its
    // size.
    aura->ShowDial(true);
    EXPECT_EQ(aura->dialSize, 0.0f);

    aura->SetAimLine(0.25f, 30, 60);
    Run(3);
    EXPECT_EQ(aura->aimFade, 0);
    aura->FadeAimLine();
    Run(3);
    // FadeAimLine sets the count to 1 itself, and three updates bring it to 4. A count of 0 means
    // no fade is running, so updates leave it alone until then, and a new line puts it back to 0.
    EXPECT_EQ(aura->aimFade, 4);
    aura->SetAimLine(0.25f, 31, 60);
    EXPECT_EQ(aura->aimFade, 0);

    // Sparks of each kind: kinds 0-2 one colour each, kind 3 any of four; others none.
    const std::int32_t colours[3] = {2, 3, 0};
    for (std::int32_t kind = 0; kind < 3; ++kind) {
        aura->sparks.clear();
        aura->EmitSparks(4, kind);
        ASSERT_EQ(aura->sparks.size(), 4u);
        for (const Aura::Spark& s : aura->sparks) {
            EXPECT_EQ(s.colour, colours[kind]);
            EXPECT_NEAR(std::hypot(s.direction.x, s.direction.y, s.direction.z), 1.0f, 1e-5f);
            // |(1 + [-s, s)) s| with s = 0.04 x 2.
            EXPECT_GE(s.speed, 0.08f * 0.92f - 1e-6f);
            EXPECT_LE(s.speed, 0.08f * 1.08f + 1e-6f);
            EXPECT_EQ(s.speed, s.initialSpeed);
        }
    }
    aura->sparks.clear();
    aura->EmitSparks(50, 3);
    for (const Aura::Spark& s : aura->sparks) {
        EXPECT_GE(s.colour, 0);
        EXPECT_LE(s.colour, 3);
    }
    // One below and one above the valid kinds 0 to 3.
    for (std::int32_t bad : {-1, 4}) {
        aura->sparks.clear();
        aura->EmitSparks(5, bad);
        EXPECT_TRUE(aura->sparks.empty()) << bad;
    }
    aura->sparks.clear();
    aura->EmitSparks(1, 0);
    const float speed = aura->sparks[0].speed;
    aura->Update();
    // The spark moves by its old speed before it is slowed, so after one update the distance
    // equals the full starting speed.
    EXPECT_FLOAT_EQ(aura->sparks[0].distance, speed);
    EXPECT_FLOAT_EQ(aura->sparks[0].speed, speed - 0.012f);
    // Enough updates to use up what speed is left. At 0.08 the quotient is 6.67, so 7 more run;
    // with the first one that takes off 8 x 0.012 = 0.096, more than the spark had, and it must be
    // gone.
    Run(static_cast<int>(speed / 0.012f) + 1);
    EXPECT_TRUE(aura->sparks.empty());
}

TEST_F(AuraTest, SparksDrawOnlyFromTheEffectGenerator) {
    gGameRandom.Seed(5);
    aura->EmitSparks(20, 3);
    aura->EmitSparks(20, 1);
    // A fresh generator on the same seed gives the same first number only if the sparks took none
    // from the game's generator. Kind 3 is included because it also picks its colours at random.
    // Otherwise a visual effect would shift the random numbers the game draws.
    RandomGenerator fresh;
    fresh.Seed(5);
    EXPECT_EQ(gGameRandom.NextUnit(), fresh.NextUnit());
}

TEST_F(AuraTest, TheCommandsNeedFourTokensAndTheBaseKeywordsComeFirst) {
    struct Case {
        std::vector<std::string> words;
        bool handled;
        std::int32_t mode;
        std::int32_t marker;
    };
    const std::string mode = Txt(txt::SetAuraMode);
    const std::string marker = Txt(txt::ShowAuraMarker);
    const Case cases[] = {
        {{mode, "11", "650"}, true, 11, -1},
        {{marker, "3", "45"}, true, 0, 3},
        {{mode, "11"}, false, 0, -1},
        {{marker, "3"}, false, 0, -1},
        {{"spin", "1", "2"}, false, 0, -1},
        {{}, false, 0, -1},
    };
    for (const Case& c : cases) {
        // Puts mode back to 0 and the marker to -1, the values that the unhandled rows expect to
        // find untouched.
        aura->Reset();
        std::vector<std::string> line = c.words;
        // The first token is the visual's own name, so a full command has four: name, keyword and
        // two numbers. The rows with a keyword and one number make three and must be refused
        // without changing anything.
        line.insert(line.begin(), "aura");
        EXPECT_EQ(aura->Command(line), c.handled) << line.size();
        EXPECT_EQ(aura->mode, c.mode) << line.size();
        EXPECT_EQ(aura->markerIndex, c.marker) << line.size();
    }
    aura->Reset();
    ASSERT_TRUE(aura->Command({"aura", mode, "9", "120"}));
    EXPECT_EQ(aura->modeFrames, 120);
    // Only two tokens, yet it is handled: the base class's keywords are not bound by the
    // four-token rule.
    EXPECT_TRUE(aura->Command({"aura", "activate"}));
    EXPECT_TRUE(aura->active);
}

TEST(AuraReadOuts, TheHitPointsReadOutInThirteenBitsLeastSignificantFirst) {
    struct Case {
        std::int32_t hitPoints;
        std::vector<std::int32_t> ones;
    };
    // 5 is 101 in binary, so bits 0 and 2 are set. 40000 less 4 x 8192 leaves 7232 = 4096 + 2048 +
    // 1024 + 64, which is bits 12, 11, 10 and 6.
    const Case cases[] = {
        {5, {0, 2}}, {0, {}}, {8191, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        // Bits past the thirteenth are not shown.
        {8192 + 2, {1}}, {40000, {6, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        const std::array<std::int32_t, Aura::kBits> images = Aura::HitPointImages(c.hitPoints);
        for (int k = 0; k < Aura::kBits; ++k) {
            const bool one = std::find(c.ones.begin(), c.ones.end(), k) != c.ones.end();
            // The read-out gives a picture number for each bit, 232 for a set one and 222 for a
            // clear one, so zero bits are drawn too and the row keeps its length.
            EXPECT_EQ(images[static_cast<std::size_t>(k)], one ? 232 : 222) << c.hitPoints << " bit " << k;
        }
    }
    EXPECT_EQ(Aura::BitPlace(0).x, 0.0f);
    EXPECT_EQ(Aura::BitPlace(1).y, -1.0f);
    EXPECT_EQ(Aura::BitPlace(12).x, -2.0f);
    // One past the last bit: the place falls back to x = 0.
    EXPECT_EQ(Aura::BitPlace(13).x, 0.0f);
}

TEST(AuraReadOuts, DimmingRingValuesAndFractions) {
    struct Dim {
        std::int32_t mode, fade;
        float a, b;
    };
    // In mode 2 the first value falls as 1 - fade / 10000, so 2500 gives 0.75, and the second
    // stays 1. In mode 3 the first is 0 and the second falls instead. A fade above 10000 stops at
    // 0, and the other modes listed dim nothing.
    for (const Dim& d : {Dim{2, 10000, 0.0f, 1.0f}, Dim{2, 2500, 0.75f, 1.0f}, Dim{2, 20000, 0.0f, 1.0f},
                         Dim{3, 5000, 0.0f, 0.5f}, Dim{3, 12000, 0.0f, 0.0f}, Dim{0, 5000, 1.0f, 1.0f},
                         Dim{4, 5000, 1.0f, 1.0f}}) {
        const Aura::Dimming got = Aura::DimFor(d.mode, d.fade);
        EXPECT_FLOAT_EQ(got.a, d.a) << d.mode << " " << d.fade;
        EXPECT_FLOAT_EQ(got.b, d.b) << d.mode << " " << d.fade;
    }
    // The threshold is the mode in which a ring fades. Below it alpha and level are 1; at it alpha
    // is the mode value; past it alpha is 0 and the ring level applies. Mode 9 brings the alpha
    // back by the mode value, and modes 10 and 11 have it at 1.
    struct Ring {
        std::int32_t mode, threshold;
        float alpha, level;
    };
    // Mode value 0.3, ring level 0.7.
    for (const Ring& r : {Ring{1, 2, 1.0f, 1.0f}, Ring{2, 2, 0.3f, 1.0f}, Ring{3, 2, 0.0f, 0.7f},
                          Ring{9, 7, 0.3f, 0.7f}, Ring{10, 5, 1.0f, 0.7f}, Ring{11, 7, 1.0f, 0.7f},
                          Ring{8, 7, 0.0f, 0.7f}, Ring{5, 5, 0.3f, 1.0f}}) {
        const Aura::RingValues got = Aura::RingFor(r.mode, r.threshold, 0.3f, 0.7f);
        EXPECT_FLOAT_EQ(got.alpha, r.alpha) << r.mode << " " << r.threshold;
        EXPECT_FLOAT_EQ(got.level, r.level) << r.mode << " " << r.threshold;
    }
    // With no frames, or a negative number, the way is done at once: the result is 1 and nothing
    // is divided by 0.
    EXPECT_EQ(Aura::Fraction(1, 0), 1.0f);
    EXPECT_EQ(Aura::Fraction(1, -5), 1.0f);
    EXPECT_EQ(Aura::Fraction(30, 120), 0.25f);
    EXPECT_EQ(Aura::Fraction(500, 120), 1.0f);
}

TEST(AuraReadOuts, HandChordsSkipTheOnesOutsideTheCircle) {
    // Chords lie at whole multiples of the spacing. With radius 120 the offsets -100 to 100 fit
    // and 150 does not, which leaves the indices -2 to 2.
    const std::vector<Aura::Chord> chords = Aura::HandChords(120.0f, 50.0f);
    ASSERT_EQ(chords.size(), 5u);
    EXPECT_EQ(chords.front().index, -2);
    EXPECT_EQ(chords.back().index, 2);
    EXPECT_FLOAT_EQ(chords[1].offset, -50.0f);
    // Half the chord by Pythagoras: the root of 14400 - 2500, about 109.1.
    EXPECT_FLOAT_EQ(chords[1].halfLength, std::sqrt(120.0f * 120.0f - 2500.0f));
    EXPECT_FLOAT_EQ(chords[2].halfLength, 120.0f);
    // A dial of no size keeps only its centre chord; no spacing stacks all forty on it.
    ASSERT_EQ(Aura::HandChords(0.0f, 50.0f).size(), 1u);
    const std::vector<Aura::Chord> stacked = Aura::HandChords(10.0f, 0.0f);
    ASSERT_EQ(stacked.size(), 40u);
    EXPECT_EQ(stacked.front().index, -20);
    EXPECT_EQ(stacked.back().index, 19);
    for (const Aura::Chord& c : stacked)
        EXPECT_EQ(c.halfLength, 10.0f);
    // Wide spacing past the radius: the centre chord only.
    EXPECT_EQ(Aura::HandChords(40.0f, 50.0f).size(), 1u);
}

TEST(AuraReadOuts, TheAimingLineNarrowsItsConeTurnsWhiteAtTheEndAndFades) {
    struct Case {
        std::int32_t elapsed, total, fade;
        float q, halfAngle;
        std::uint32_t colour;
    };
    // The half-angle a quarter of the way through: the cosine's argument runs from 0 to half pi
    // over the line's time, so at 10 of 40 it is pi / 8.
    const float quarter = 0.4f * std::cos(kPi / 8.0f);
    // q is elapsed over total, times 1 - fade / 30: at 10 of 40 with fade 15 it is 0.25 x 0.5 =
    // 0.125, and from 30 on it is 0. Between 37 and 38 of 40 the line turns white and q jumps to
    // 1, but the half-angle still goes by the true fraction, 0.95. The fade does not touch the
    // angle.
    const Case cases[] = {
        {10, 40, 0, 0.25f, quarter, 0xFFC04040u},
        {37, 40, 0, 0.925f, 0.4f * std::cos(kPi / 2.0f * 0.925f), 0xFFC04040u},
        {38, 40, 0, 1.0f, 0.4f * std::cos(kPi / 2.0f * 0.95f), 0xFFFFFFFFu},
        {10, 40, 15, 0.125f, quarter, 0xFFC04040u},
        {10, 40, 30, 0.0f, quarter, 0xFFC04040u},
        {10, 40, 31, 0.0f, quarter, 0xFFC04040u},
        // A line of no length has run out: no division by zero.
        {5, 0, 0, 1.0f, 0.0f, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        const Aura::AimLook got = Aura::AimFor(c.elapsed, c.total, c.fade);
        EXPECT_NEAR(got.q, c.q, 1e-5f) << c.elapsed << "/" << c.total << " fade " << c.fade;
        EXPECT_NEAR(got.halfAngle, c.halfAngle, 1e-5f) << c.elapsed << "/" << c.total;
        EXPECT_EQ(got.colour, c.colour) << c.elapsed << "/" << c.total;
        EXPECT_NEAR(got.alpha, 0.4f * c.q, 1e-5f);
    }
    // Direction 0 points left, a half-turn on right, a quarter down the field.
    EXPECT_NEAR(Aura::Polar(0.0f, 10.0f).x, -10.0f, 1e-5f);
    EXPECT_NEAR(Aura::Polar(1.0f, 10.0f).x, 10.0f, 1e-5f);
    // Directions count in half-turns from the left. The angle (1.5 + 1) x pi has cosine 0 and sine
    // 1, so y is +10, and y grows downwards on the field.
    EXPECT_NEAR(Aura::Polar(1.5f, 10.0f).y, 10.0f, 1e-5f);
}

// The aura on the shipped model, effect and dial pictures, drawn on the test window round a boss
// node under a stand-in stage camera.
class ShippedAuraTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
        ASSERT_NO_FATAL_FAILURE(StartTestDevice(640, 480));
        // Carries the world visual's name, by which the aura finds the stage camera whose view it
        // draws through. Its camera is kept as a pointer because the visual itself moves into the
        // manager.
        auto world = std::make_unique<Visual>();
        world->name = Txt(txt::VisualNameWorld);
        world->cameraIndex = gGraphicsDevice.CreateCamera();
        worldCamera = gGraphicsDevice.GetCamera(world->cameraIndex);
        ASSERT_TRUE(gVisualManager.Add(std::move(world)));
        aura = std::make_unique<Aura>(VisualScriptLine{Txt(txt::VisualTypeTargetAura), "a"});
        boss = NewNamedNode("Boss", worldCamera);
        target.node = boss->GetId();
    }
    // GoogleTest runs TearDown after a skipped or failed SetUp as well, so every step has to cope
    // with things that were never made.
    void TearDown() override {
        aura.reset();
        gVisualManager.Remove(Txt(txt::VisualNameWorld));
        gGraphicsDevice.Shutdown();
    }
    // The boss at (x, y) on the field, at the game's depth, at a scale.
    void PlaceBoss(float x, float y, float scale) {
        target.x = x;
        target.y = y;
        boss->SetUniformScale(scale);
        boss->SetScreenPositionAtDepth(x, y, 2.5f, false);
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            aura->Update();
    }
    // Draws one aura alone on opaque black and returns the pixels; without an argument it takes
    // the fixture's. Draw's own result is left in drew, for tests that check it apart from the
    // picture.
    std::vector<std::uint32_t> DrawFrame(Aura* which = nullptr) {
        plat::GlDevice* dev = gGraphicsDevice.GetDevice();
        dev->BeginScene();
        dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF000000u, 1.0f, 0);
        drew = (which != nullptr ? which : aura.get())->Draw();
        std::vector<std::uint32_t> px;
        dev->ReadBackBuffer(&px);
        dev->EndScene();
        return px;
    }
    // Counts the pixels that are not black in a rectangle whose right and bottom edges are left
    // out, cut to the 640 x 480 window. The alpha byte is masked off because the clear colour has
    // it set everywhere.
    static int Lit(const std::vector<std::uint32_t>& px, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(480, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(640, x1); ++x)
                if ((px[static_cast<std::size_t>(y * 640 + x)] & 0xFFFFFFu) != 0)
                    ++n;
        return n;
    }

    FakeGameView game;
    ScopedGameView installed{&game};
    std::unique_ptr<Aura> aura;
    CameraNode* worldCamera = nullptr;
    SceneNode* boss = nullptr;
    StandInTarget target;
    bool drew = false;
};

TEST_F(ShippedAuraTest, TheShippedModelHoldsEveryGroupAndTheEffectEveryTechnique) {
    ASSERT_NE(aura->modelNode, -1);
    for (int i = 0; i < Aura::kRings; ++i)
        for (std::int32_t id : {aura->ringA[i], aura->ringB[i], aura->ringC[i], aura->glows[i]})
            EXPECT_NE(gGraphicsDevice.GetNode(id), nullptr) << i;
    for (std::int32_t id : aura->markers)
        EXPECT_NE(gGraphicsDevice.GetNode(id), nullptr);
    for (std::int32_t id : aura->halos)
        EXPECT_NE(gGraphicsDevice.GetNode(id), nullptr);
    for (std::int32_t id : {aura->hub, aura->markerBase, aura->core})
        EXPECT_NE(gGraphicsDevice.GetNode(id), nullptr);
    RefPtr<Effect> effect = gGraphicsDevice.GetEffect(Txt(txt::AuraEffect));
    ASSERT_TRUE(effect);
    for (TextId t : {txt::WorldTechnique1, txt::WorldTechnique2, txt::AuraGlowTechnique})
        EXPECT_TRUE(effect->HasTechnique(Txt(t))) << Txt(t);
    EXPECT_FALSE(gGraphicsDevice.GetTexture(aura->dialEnds).IsEmpty());
    EXPECT_FALSE(gGraphicsDevice.GetTexture(aura->dialStrip).IsEmpty());
}

TEST_F(ShippedAuraTest, TheRingsDrawRoundTheBossThroughTheStageCamerasViewAndNothingWithoutATarget) {
    PlaceBoss(420.0f, 180.0f, 0.35f);
    EXPECT_EQ(Lit(DrawFrame(), 0, 0, 640, 480), 0);
    EXPECT_TRUE(drew);
    aura->SetTarget(&target);
    aura->SetMode(1, 10);
    // Twice the mode's 10 frames, so the rings are at full scale when the picture is taken.
    Run(20);
    std::vector<std::uint32_t> px = DrawFrame();
    // The box reaches 100 pixels to each side of the boss at (420, 180).
    EXPECT_GT(Lit(px, 320, 80, 520, 280), 200);
    EXPECT_EQ(Lit(px, 0, 300, 200, 480), 0);
    // The stage camera's view carries the aura with it.
    worldCamera->SetViewMatrix(plat::mat_translation(-1.2f, 0.0f, 0.0f));
    px = DrawFrame();
    // Only the stage camera has moved, not the boss. The old place must be empty and the left half
    // lit, or the aura would be drawing through its own camera's view alone.
    EXPECT_EQ(Lit(px, 330, 130, 510, 230), 0);
    EXPECT_GT(Lit(px, 0, 80, 320, 280), 200);
}

TEST_F(ShippedAuraTest, TheDiscShowsOnlyWhileTheStageDimsAndShrinksAwayAsModeElevenRunsOut) {
    // A boss too small for its rings to show: what lights is the overlay.
    PlaceBoss(200.0f, 300.0f, 0.001f);
    aura->SetTarget(&target);
    Run(30);
    EXPECT_EQ(Lit(DrawFrame(), 150, 250, 250, 350), 0);
    // DimFor gives a second value of 0.5 for mode 3 at 5000: the stage is half dimmed, and the
    // disc appears without another update because Draw reads the counters.
    game.counters[Txt(txt::StageVisualMode)] = 3;
    game.counters[Txt(txt::StageVisualFade)] = 5000;
    std::vector<std::uint32_t> px = DrawFrame();
    EXPECT_GT(Lit(px, 170, 270, 230, 330), 1000);
    EXPECT_EQ(Lit(px, 260, 0, 640, 480), 0);
    EXPECT_EQ(Lit(px, 0, 360, 640, 480), 0);
    // Fully dimmed level: the overlay at full strength; mode 2 dims the rings, not the overlay.
    game.counters[Txt(txt::StageVisualMode)] = 2;
    game.counters[Txt(txt::StageVisualFade)] = 10000;
    EXPECT_EQ(Lit(DrawFrame(), 150, 250, 250, 350), 0);
    game.counters[Txt(txt::StageVisualMode)] = 3;
    aura->SetMode(11, 20);
    // Exactly the mode's 20 frames, so f = 1 and the disc has no size left, although the stage
    // counters still ask for dimming.
    Run(20);
    EXPECT_EQ(Lit(DrawFrame(), 150, 250, 250, 350), 0);
}

TEST_F(ShippedAuraTest, TheAimingLineReachesAlongItsDirectionAndTheDialHatchesRoundTheBoss) {
    PlaceBoss(320.0f, 240.0f, 0.001f);
    aura->SetTarget(&target);
    // Direction 0 points left.
    // Set but not yet updated, the model already stands at the boss, not over the whole view.
    EXPECT_EQ(Lit(DrawFrame(), 0, 0, 640, 480), 0);
    // Halfway through its time: AimFor gives a half-angle of 0.4 x cos(45 degrees), about 0.283,
    // and an alpha of 0.2. The line shows without an update.
    aura->SetAimLine(0.0f, 20, 40);
    std::vector<std::uint32_t> px = DrawFrame();
    // The box is 280 x 8 = 2240 pixels along the line to the left of the boss, and the line must
    // light nearly half of them.
    EXPECT_GT(Lit(px, 20, 236, 300, 244), 1000);
    EXPECT_EQ(Lit(px, 340, 200, 640, 280), 0);
    // Faded out: nothing.
    aura->FadeAimLine();
    // The fade count starts at 1, so 31 updates are enough to reach the 30 at which q, and the
    // alpha with it, is 0.
    Run(31);
    EXPECT_EQ(Lit(DrawFrame(), 0, 0, 640, 480), 0);

    // A dial of radius 90: the chords of the fixed hand stand upright 50 apart and stop at the rim.
    aura->SetAimLine(0.0f, 0, 0);
    aura->ShowDial(true);
    Run(20);
    px = DrawFrame();
    // The chords 50 to either side of x = 320 stand at 270 and 370. At radius 90 they reach the
    // root of 8100 - 2500, about 75, above and below y = 240, so the rows 180 to 300 lie well
    // within them.
    EXPECT_GT(Lit(px, 268, 180, 272, 300), 0);
    EXPECT_GT(Lit(px, 368, 180, 372, 300), 0);
    EXPECT_EQ(Lit(px, 0, 0, 640, 120), 0);
    EXPECT_EQ(Lit(px, 0, 360, 640, 480), 0);
}

// The stage-7 setup lines as the session hands them to the visual manager: the backdrop scene, then
// the aura under the name the boss finds it by, over the stage camera's layer.
TEST_F(ShippedAuraTest, TheSetupLinesMakeTheBackdropAndTheAuraTheBossFinds) {
    const std::vector<std::vector<std::string>> create = {
        {"scene", "stage7back", "data\\scene\\stage7.lws", "data\\scene"},
        {Txt(txt::VisualTypeTargetAura), Txt(txt::ThreeFormsAura)},
    };
    const std::string auraName = Txt(txt::ThreeFormsAura);
    // The first token picks the visual and the rest is its command. Both visuals are reset before
    // they are activated, and the checks below want the aura active at the end.
    const std::vector<std::vector<std::string>> commands = {
        {"stage7back", "order", "100"},      {auraName, "order", "2060"}, {"stage7back", "reset"},
        {"stage7back", "play", "0", "10000", "0.016667"}, {"stage7back", "activate"}, {auraName, "reset"},
        {auraName, "activate"},
    };
    for (const std::vector<std::string>& line : create)
        ASSERT_TRUE(gVisualManager.CreateFromScript(line)) << line[1];
    for (const std::vector<std::string>& line : commands)
        EXPECT_TRUE(gVisualManager.RouteCommand(line)) << line[0] << " " << line[1];
    Visual* made = gVisualManager.Find(auraName);
    // The boss knows the aura only through this control interface, so what the manager finds under
    // the name must convert to it.
    auto* control = dynamic_cast<TargetAuraControl*>(made);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(made->active);
    EXPECT_GT(made->order, 2000);
    EXPECT_TRUE(gVisualManager.RouteCommand({auraName, Txt(txt::SetAuraMode), "3", "100"}));
    EXPECT_EQ(dynamic_cast<Aura*>(made)->mode, 3);

    // The backdrop: the green of the veil, brighter than the darkness's floor, on every part of the
    // screen, with nothing but the picture over the field.
    Visual* back = gVisualManager.Find("stage7back");
    ASSERT_NE(back, nullptr);
    // The backdrop gets one update after its play command before it is drawn.
    back->Update();
    plat::GlDevice* dev = gGraphicsDevice.GetDevice();
    dev->BeginScene();
    dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF000000u, 1.0f, 0);
    back->Draw();
    std::vector<std::uint32_t> px;
    dev->ReadBackBuffer(&px);
    dev->EndScene();
    double r = 0, g = 0, b = 0, peak = 0;
    for (std::uint32_t p : px) {
        r += (p >> 16) & 0xFF;
        g += (p >> 8) & 0xFF;
        b += p & 0xFF;
        peak = std::max<double>(peak, (p >> 8) & 0xFF);
    }
    const double n = static_cast<double>(px.size());
    // Means over the whole screen on a scale of 0 to 255: green must beat red by half again, beat
    // blue, and lie above 12. The peak shows that somewhere the picture is bright, which a dull
    // even tint would not pass.
    EXPECT_GT(g / n, r / n * 1.5);
    EXPECT_GT(g / n, b / n);
    EXPECT_GT(g / n, 12.0);
    EXPECT_GT(peak, 160.0);
    // TearDown removes only the world visual, so what this test created goes here, while the
    // device is still open.
    gVisualManager.Remove(auraName);
    gVisualManager.Remove("stage7back");
}

// Without its model (or with groups missing) and without its effect every operation and the
// drawing run and skip what needs them; the sanitizers watch.
TEST_F(ShippedAuraTest, MissingModelGroupsOrEffectSkipWhatNeedsThem) {
    PlaceBoss(320.0f, 240.0f, 0.35f);
    // Runs every operation in each mode and draws after it. The remainders vary the choices: mode
    // 5 gives marker 0, which is all of them, and modes 1, 2 and 3 give three spark kinds.
    const auto exercise = [&](Aura& a) {
        a.SetTarget(&target);
        game.counters[Txt(txt::StageVisualMode)] = 3;
        game.counters[Txt(txt::StageVisualFade)] = 2000;
        for (std::int32_t mode : {1, 2, 3, 5, 7, 9, 11}) {
            a.SetMode(mode, 10);
            a.ShowMarker(mode % 5, 10);
            a.StartPulse();
            a.EmitSparks(10, mode % 4);
            a.ShowDial(true);
            a.SetAimLine(0.3f, 5, 20);
            // Longer than the 10 frames of the mode and marker, so both the run-in and the time
            // after it are covered.
            for (int i = 0; i < 50; ++i)
                a.Update();
            DrawFrame(&a);
            EXPECT_TRUE(drew);
        }
        // Leads to a reset, so the reset too has to manage with groups that are gone.
        a.SetTarget(nullptr);
    };
    // The groups are destroyed after the aura has stored their ids, so the ids now name nothing.
    // Each use has to look its node up and check it; a kept pointer would dangle. C1 takes its
    // glow with it.
    for (TextId gone : {txt::AuraRingB2, txt::AuraRingC1, txt::AuraHub, txt::AuraMarker3, txt::AuraMarkerBase,
                        txt::AuraCore})
        gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(aura->modelNode)->FindByName(Txt(gone)));
    exercise(*aura);
    aura.reset();

    // An aura with no model: the group ids stay at -1 from the start, instead of going stale as
    // above.
    Aura bare(-1);
    EXPECT_EQ(bare.modelNode, -1);
    EXPECT_EQ(bare.ringA[0], -1);
    exercise(bare);
}

// A stage's aura goes with its camera, its model and its two dial pictures, so that stage after
// stage leaves nothing behind.
TEST_F(ShippedAuraTest, ItsEndFreesItsCameraModelAndPictures) {
    // Ids and slots are copied out first, as they cannot be read from the aura once it is gone.
    const std::int32_t camera = aura->cameraIndex;
    const std::int32_t model = aura->modelNode;
    const std::int32_t ring = aura->ringC[1];
    const TextureSlot ends = aura->dialEnds;
    const TextureSlot strip = aura->dialStrip;
    ASSERT_NE(gGraphicsDevice.GetCamera(camera), nullptr);
    ASSERT_NE(gGraphicsDevice.GetNode(model), nullptr);
    aura.reset();
    EXPECT_EQ(gGraphicsDevice.GetCamera(camera), nullptr);
    EXPECT_EQ(gGraphicsDevice.GetNode(model), nullptr);
    EXPECT_EQ(gGraphicsDevice.GetNode(ring), nullptr);
    EXPECT_TRUE(gGraphicsDevice.GetTexture(ends).IsEmpty());
    EXPECT_TRUE(gGraphicsDevice.GetTexture(strip).IsEmpty());
    // A model that never hung under a camera goes too.
    const std::int32_t loose = gGraphicsDevice.LoadModel(Txt(txt::AuraModel), Txt(txt::AuraModelPath));
    ASSERT_NE(gGraphicsDevice.GetNode(loose), nullptr);
    {
        Aura held(loose);
        // Taken out from under the aura's camera, the model is no longer freed along with the
        // camera's tree, so the aura's destructor has to free it by its own id.
        gGraphicsDevice.GetNode(loose)->SetParent(nullptr, false);
    }
    EXPECT_EQ(gGraphicsDevice.GetNode(loose), nullptr);
}

TEST_F(ShippedAuraTest, WithoutItsEffectTheOverlaysStillDraw) {
    // Points the effect's name at a path with no file, so that GetEffect gives nothing while the
    // model and the pictures stay loaded.
    gGraphicsDevice.RegisterEffect(Txt(txt::AuraEffect), "data\\text\\effect\\NoSuchAura.fx");
    EXPECT_FALSE(gGraphicsDevice.GetEffect(Txt(txt::AuraEffect)));
    PlaceBoss(320.0f, 240.0f, 0.35f);
    aura->SetTarget(&target);
    aura->SetAimLine(0.0f, 20, 40);
    Run(5);
    const std::vector<std::uint32_t> px = DrawFrame();
    EXPECT_TRUE(drew);
    // The box lies to the left of the boss on the line's path; direction 0 points that way.
    EXPECT_GT(Lit(px, 20, 236, 200, 244), 0);
}

} // namespace
