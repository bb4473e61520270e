// The slow trap: its two modes (drift with bounces per difficulty, following the player with the
// presence counter), the charged shot as the only kill, its items, its return 60 frames later
// unless the traps are cleared, its node and ribbon across returns, its rings, and short commands.
#include "Game/Character/Enemy/EnemySlowTrap.h"

#include "Game/Character/Enemy/EnemyKindRig.h"
#include "Game/Character/PlayerTestSupport.h"

#include "Data/TextIds.h"
#include "Game/Character/AttackObject.h"
#include "Game/Character/Item.h"
#include "Game/GameSession.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/VisualBullets.h"
#include "Visual/VisualTrails.h"

#include <cmath>

namespace {

// A player shot of a chosen kind (1 the charged shot) with a small box at a place.
class TestShot : public AttackObject {
public:
    // The box is set around the shot's own place, so UpdateHitArea comes last, once both the shape
    // and the position are known.
    TestShot(std::int32_t kind, float x, float y) : kind_(kind) {
        AddHitShape(0, kHitBox, -3.0f, -3.0f, 3.0f, 3.0f);
        SetXY(x, y);
        UpdateHitArea();
    }
    // The test owns the shot on its stack, so being stopped must not delete it.
    void Vanish() override {}
    std::int32_t GetShotKind() const override { return kind_; }

private:
    std::int32_t kind_;
};

// A trap is made from a mode and a place, then stepped or shot at directly, without the session's
// own loop. Death is not the end of it: Die leaves it killed but not dead, and later steps either
// bring it back or finish it. The tests follow what it holds across that cycle, namely its node,
// its ribbon, its hit shape and, in mode 1, the presence counter in the session. The player, the
// counters and the difficulty are therefore set up first.
class SlowTrapTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        // Both layers must be in place before a trap is made: its ribbon lives in the trails and
        // its node hangs under the camera of the bullets layer.
        trails = rig->AddVisual<VisualTrails>(Txt(txt::VisualNameTrails));
        bullets = rig->AddVisual<VisualBullets>(Txt(txt::VisualNameBullets));
    }
    // The numbers are mode, x and y as text, after two tokens that both hold the kind. A shorter
    // list makes an incomplete command. No model is passed, hence -1.
    static SpawnParameters Trap(std::vector<std::string> numbers) {
        const std::string kind = Txt(txt::KindSlowTrap);
        std::vector<std::string> tokens = {kind, Txt(txt::KindSlowTrap)};
        tokens.insert(tokens.end(), numbers.begin(), numbers.end());
        return Params(-1, tokens);
    }
    std::unique_ptr<EnemySlowTrap> Make(std::vector<std::string> numbers) {
        return Take<EnemySlowTrap>(EnemySlowTrap::Create(Trap(std::move(numbers))));
    }
    // The shot test as the session runs it; true when the shot was stopped.
    static bool Shoot(EnemySlowTrap& trap, std::int32_t kind) {
        // The shot is put on the trap's own position, so a miss cannot explain a result.
        TestShot shot(kind, trap.GetX(), trap.GetY());
        Enemy* damaged = nullptr;
        std::int32_t result = 0;
        return trap.HitTest(true, &shot, &damaged, &result);
    }
    std::size_t Items() const { return rig->session.scoreItems.size(); }

    VisualTrails* trails = nullptr;
    VisualBullets* bullets = nullptr;
};

TEST_F(SlowTrapTest, ADriftingTrapMovesByDifficultyAndBouncesAtTheBox) {
    struct Case {
        std::int32_t difficulty;
        float speed;
    };
    for (const Case& c : {Case{0, 0.0f}, Case{1, 0.1f}, Case{2, 0.15f}, Case{3, 0.2f}}) {
        SetGame(6, c.difficulty);
        auto trap = Make({"0", "300", "200"});
        ASSERT_NE(trap, nullptr);
        EXPECT_EQ(trap->GetMode(), 0);
        const float d = trap->GetDirection();
        EXPECT_GE(d, 0.0f);
        EXPECT_LE(d, 2.0f);
        Step(*trap);
        // The direction is random, so the length of the step is compared rather than its parts.
        EXPECT_NEAR(std::hypot(trap->GetX() - 300.0f, trap->GetY() - 200.0f), c.speed, 1e-4f) << c.difficulty;
    }

    // Just inside each edge, heading out: put back on the edge with the mirrored direction.
    SetGame(6, 3);
    struct Edge {
        const char* x;
        const char* y;
        float heading, x1, y1, after;
    };
    // The box runs from 30 to 610 across and from 30 to 450 down. Directions are in half-turns, so
    // -1.5 is the same way as 0.5: a trap that went down through the bottom now goes up.
    const Edge edges[] = {
        {"610", "200", 1.0f, 610.0f, 200.0f, 0.0f},   // right: 1 - d
        {"30", "200", 0.0f, 30.0f, 200.0f, 1.0f},     // left: 1 - d
        {"300", "450", 1.5f, 300.0f, 450.0f, -1.5f},  // bottom: -d
        {"300", "30", 0.5f, 300.0f, 30.0f, -0.5f},    // top: -d
    };
    for (const Edge& e : edges) {
        auto trap = Make({"0", e.x, e.y});
        // This replaces the random direction, so that the first step is sure to cross the edge.
        trap->SetDirection(e.heading);
        Step(*trap);
        EXPECT_FLOAT_EQ(trap->GetX(), e.x1) << e.x << "," << e.y;
        EXPECT_FLOAT_EQ(trap->GetY(), e.y1) << e.x << "," << e.y;
        EXPECT_NEAR(trap->GetDirection(), e.after, 1e-6f) << e.x << "," << e.y;
    }
}

TEST_F(SlowTrapTest, OnlyAChargedShotBreaksItAndNothingStopsAtIt) {
    CueLog cues({txt::SlowTrapCue, txt::SlowTrapBreakCue});
    auto trap = Make({"0", "300", "200"});
    ASSERT_NE(trap, nullptr);
    ASSERT_EQ(trap->GetHitArea().Shapes().size(), 1u);
    EXPECT_EQ(trap->GetHitArea().Shapes()[0].id, kShapeHarmless | kShapePassShots);
    const std::int32_t ribbon = trap->GetTrailHandle();
    ASSERT_NE(ribbon, -1);
    const std::size_t items = Items();
    // The return value tells whether the shot was stopped. It is false for both kinds of shot, so
    // the state of the trap has to show which one worked.
    EXPECT_FALSE(Shoot(*trap, 0));
    EXPECT_FALSE(trap->IsKilled());
    EXPECT_EQ(trap->GetHitPoints(), 1);
    // The player touches it without harm.
    rig->PlacePlayer(300.0f, 200.0f);
    Enemy* damaged = nullptr;
    std::int32_t result = 0;
    trap->HitTest(false, rig->player, &damaged, &result);
    EXPECT_EQ(rig->player->hitFlag, 0);

    EXPECT_FALSE(Shoot(*trap, 1));
    EXPECT_TRUE(trap->IsKilled());
    // It has to stay alive while killed: a dead enemy could not come back after its wait.
    EXPECT_FALSE(trap->IsDead());
    EXPECT_EQ(trap->GetState(), -1);
    EXPECT_EQ(Items(), items + 2);
    EXPECT_TRUE(trap->GetHitArea().Shapes().empty());
    // The log was open before the trap was made, so a single entry also shows that creation plays
    // no SlowTrapCue; that one belongs to the return.
    EXPECT_EQ(cues.Take(), std::vector<std::string>{Txt(txt::SlowTrapBreakCue)});
    // The ribbon fades out under the same handle.
    const VisualTrails::Element* element = trails->GetElement(ribbon);
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->ending);
    EXPECT_EQ(trap->GetTrailHandle(), ribbon);
}

TEST_F(SlowTrapTest, ItReturnsSixtyFramesAfterDeathUnlessTheTrapsAreCleared) {
    CueLog cues({txt::SlowTrapCue, txt::SlowTrapBreakCue});
    for (const std::int32_t cleared : {0, 1}) {
        SetCounter(Txt(txt::TrapsCleared), cleared);
        // An x of 600 lies outside the 30 to 500 range checked after the return, so a trap that
        // came back in its old place would fail.
        auto trap = Make({"0", "600", "40"});
        ASSERT_NE(trap, nullptr);
        // Ids may be used again. Should the new node get the same id, the check below asks for -1
        // instead, since looking up the old id would find the new node.
        const std::int32_t firstNode = trap->GetNodeId();
        trap->Die();
        // This drops the break cue, so that the next Take shows just what the return plays.
        cues.Take();
        for (int f = 0; f < 59; ++f)
            Step(*trap);
        EXPECT_TRUE(trap->IsKilled());
        EXPECT_FALSE(trap->IsDead());
        // While it waits the rings shrink from 3 to 0 over 60 frames: after 59 they are at 0.05.
        EXPECT_NEAR(trap->RingSize(), 3.0f * (1.0f - 59.0f / 60.0f), 1e-5f);
        // The sixtieth step decides: with the traps cleared it dies without a cue, otherwise it
        // returns with a full reset.
        Step(*trap);
        if (cleared == 1) {
            EXPECT_TRUE(trap->IsDead());
            EXPECT_TRUE(cues.Take().empty());
            continue;
        }
        EXPECT_FALSE(trap->IsDead());
        EXPECT_FALSE(trap->IsKilled());
        EXPECT_EQ(trap->GetState(), 0);
        EXPECT_EQ(trap->GetHitPoints(), 1);
        EXPECT_EQ(trap->GetHitArea().Shapes().size(), 1u);
        EXPECT_GE(trap->GetX(), 30.0f);
        EXPECT_LE(trap->GetX(), 500.0f);
        EXPECT_GE(trap->GetY(), 30.0f);
        EXPECT_LE(trap->GetY(), 450.0f);
        EXPECT_EQ(cues.Take(), std::vector<std::string>{Txt(txt::SlowTrapCue)});
        // A fresh node under the bullets layer's camera replaced the old one, which is gone.
        EXPECT_EQ(gGraphicsDevice.GetNode(firstNode == trap->GetNodeId() ? -1 : firstNode), nullptr);
        SceneNode* node = gGraphicsDevice.GetNode(trap->GetNodeId());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetParent(), bullets->GetOwnCamera());
        // One live ribbon, anchored at the new node.
        const VisualTrails::Element* ribbon = trails->GetElement(trap->GetTrailHandle());
        ASSERT_NE(ribbon, nullptr);
        EXPECT_FALSE(ribbon->ending);
        EXPECT_EQ(ribbon->params.nodeA, trap->GetNodeId());
        EXPECT_EQ(ribbon->params.colour, 0xFF080880u);
    }
}

TEST_F(SlowTrapTest, OnThePlayerItHoldsThePresenceCounterThroughDeathsUntilDeleted) {
    rig->PlacePlayer(200.0f, 300.0f);
    SetCounter(Txt(txt::TrapsCleared), 0);
    // In mode 1 the place in the command is not used: the trap starts at the player, at 200 and
    // not at 0.
    auto trap = Make({"1", "0", "0"});
    ASSERT_NE(trap, nullptr);
    EXPECT_EQ(rig->session.counters.Get(Txt(txt::KindSlowTrap)), 1);
    EXPECT_FLOAT_EQ(trap->GetX(), 200.0f);
    rig->PlacePlayer(250.0f, 100.0f);
    Step(*trap);
    EXPECT_FLOAT_EQ(trap->GetX(), 250.0f);
    EXPECT_FLOAT_EQ(trap->GetY(), 100.0f);
    trap->Die();
    // Sixty steps bring it back; one more shows that the counter also holds in normal flight after
    // the return.
    for (int f = 0; f < 61; ++f)
        Step(*trap);
    EXPECT_FALSE(trap->IsKilled());
    EXPECT_EQ(rig->session.counters.Get(Txt(txt::KindSlowTrap)), 1);
    // The player's movement is halved while the counter holds.
    rig->PlacePlayer(320.0f, 240.0f);
    rig->player->Move(10.0f, 0.0f, true);
    // The slowed distance must be measured before the trap is deleted, because deletion releases
    // the counter and with it the player's full speed.
    const float slowed = rig->player->GetX() - 320.0f;
    trap.reset();
    EXPECT_EQ(rig->session.counters.Get(Txt(txt::KindSlowTrap)), 0);
    rig->PlacePlayer(320.0f, 240.0f);
    rig->player->Move(10.0f, 0.0f, true);
    EXPECT_FLOAT_EQ(slowed * 2.0f, rig->player->GetX() - 320.0f);

    // A drifting trap never touches the counter.
    auto drifting = Make({"0", "300", "200"});
    drifting.reset();
    EXPECT_EQ(rig->session.counters.Get(Txt(txt::KindSlowTrap)), 0);
}

TEST_F(SlowTrapTest, TheRingsGrowInShrinkInwardAndCrossFadeAtTheCycleEnds) {
    auto trap = Make({"0", "300", "200"});
    ASSERT_NE(trap, nullptr);
    // Grown in over 90 frames.
    EXPECT_FLOAT_EQ(trap->RingSize(), 0.0f);
    for (int f = 0; f < 45; ++f)
        Step(*trap);
    // Growth is linear: 45 of 90 frames give half of the full size 3. After 105 frames it is held
    // at 3.
    EXPECT_NEAR(trap->RingSize(), 1.5f, 1e-5f);
    for (int f = 0; f < 60; ++f)
        Step(*trap);
    EXPECT_FLOAT_EQ(trap->RingSize(), 3.0f);
    struct Case {
        int frame;
        std::int32_t ring;
        float scale, alpha;
    };
    // Frame 105 of a 60-frame cycle: f = 0.75.
    const float f = 105.0f / 60.0f - 1.0f;
    // With f = 0.75, ring 0 has scale 2.625 and alpha 0.225, ring 3 has 1.125 and 0.3, ring 5 has
    // 0.125 and 0.075. At the end of a cycle a ring reaches the scale where the next one began, so
    // fading the outermost in and the innermost out hides the restart.
    const Case cases[] = {
        {105, 0, (1.0f - f * 0.1666667f) * 3.0f, 0.3f * f},
        {105, 3, (1.0f - (3.0f + f) * 0.1666667f) * 3.0f, 0.3f},
        {105, 5, (1.0f - (5.0f + f) * 0.1666667f) * 3.0f, 0.3f * (1.0f - f)},
    };
    // The expected values hold for this frame alone, so a different count stops the test here.
    ASSERT_EQ(trap->GetFrame(), 105);
    for (const Case& c : cases) {
        float scale = 0.0f;
        float alpha = 0.0f;
        trap->Ring(c.ring, &scale, &alpha);
        EXPECT_NEAR(scale, c.scale, 1e-5f) << c.ring;
        EXPECT_NEAR(alpha, c.alpha, 1e-5f) << c.ring;
    }
    trap->Draw2D();
}

TEST_F(SlowTrapTest, CommandsWithoutModeAndPlaceAreDeclinedAndOtherModesStayPut) {
    for (const std::vector<std::string>& numbers :
         {std::vector<std::string>{}, {"0"}, {"0", "300"}})
        EXPECT_EQ(EnemySlowTrap::Create(Trap(numbers)), nullptr) << numbers.size();
    SetGame(6, 3);
    // Mode 2 is accepted but neither drifts nor follows. Difficulty 3 is set because a drifting
    // trap would move 0.2 per step there, so standing still is due to the mode.
    auto odd = Make({"2", "300", "200"});
    ASSERT_NE(odd, nullptr);
    const float x = odd->GetX();
    const float y = odd->GetY();
    Step(*odd);
    EXPECT_FLOAT_EQ(odd->GetX(), x);
    EXPECT_FLOAT_EQ(odd->GetY(), y);
    EXPECT_EQ(rig->session.counters.Get(Txt(txt::KindSlowTrap)), 0);
}

} // namespace
