// The three-form boss: its hit shapes, the command lines its scene switch sends, the forms' entry
// values, thresholds, time-outs and hand-backs of the script clock, the removal after the last
// death, and, per form, the traps' places, the moving formation's clock and progress, the move
// targets, the pattern kinds, the glyphs, the final phase's progress and its answers to shots.
#include "Game/Character/Enemy/ThreeForms/EnemyBossThreeForms.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Game/Character/AttackObject.h"
#include "Game/Character/PatternBullet.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/Stage/TargetAuraControl.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualScene.h"

#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Boss = EnemyBossThreeForms;

// Every command line the test's visuals receive and every aura call, in order.
std::vector<std::string>& Log() {
    // A function-local static is built at the first call and then lives as long as the process, so
    // lines from one test would still be there in the next; SetUp empties it.
    static std::vector<std::string> lines;
    return lines;
}

// Joins the tokens with single spaces, adding one only once the line has text, so {"speed",
// "0.12", "90"} becomes "speed 0.12 90" with no leading space.
std::string Join(const VisualCommand& command) {
    std::string line;
    for (const std::string& token : command)
        line += (line.empty() ? "" : " ") + token;
    return line;
}

// A real scene that also notes what it is told. It logs first and then forwards to the base class,
// because the tests read both the text of a command and its effect on active, playing and
// cycleMode.
class SceneLog : public VisualScene {
public:
    SceneLog() : VisualScene(VisualScriptLine{"scene", "scene"}) {}
    bool Command(const VisualCommand& command) override {
        Log().push_back(Join(command));
        return VisualScene::Command(command);
    }
};

// Stands in for the aura under its usual name and keeps what the boss asked of it in plain fields.
// It draws nothing, and the calls with empty bodies are ones that no test here checks.
class AuraLog : public Visual, public TargetAuraControl {
public:
    bool Command(const VisualCommand& command) override {
        Log().push_back(Join(command));
        return true;
    }
    void SetTarget(AuraTarget* t) override { target = t; }
    void StartPulse() override { ++pulses; }
    void ShowDial(bool shown) override { dial = shown; }
    void Freeze() override { frozen = true; }
    void Unfreeze() override { frozen = false; }
    void SetAimLine(float, std::int32_t, std::int32_t) override {}
    void FadeAimLine() override {}
    void ShowMarker(std::int32_t index, std::int32_t) override { markers.push_back(index); }
    void SetMode(std::int32_t m, std::int32_t) override { mode = m; }
    void SetRingLevel(float level) override { ringLevel = level; }
    void EmitSparks(std::int32_t, std::int32_t) override { ++sparks; }

    AuraTarget* target = nullptr;
    int pulses = 0;
    bool dial = false;
    bool frozen = false;
    std::vector<std::int32_t> markers;
    std::int32_t mode = 0;
    float ringLevel = -1.0f;
    int sparks = 0;
};

// A player shot with a fixed kind and a fixed angle. Vanish does nothing, so one object can be
// passed to OnShot again and again.
class FakeShot : public AttackObject {
public:
    FakeShot(std::int32_t kind, float x, float y) : kind_(kind) { SetXY(x, y); }
    std::int32_t GetShotKind() const override { return kind_; }
    float GetAngle() override { return 1.0f; }
    void Vanish() override {}

private:
    std::int32_t kind_;
};

// The order matters: the position in this list is the scene number the boss reports, with the
// start scene at 0. The tests index the scenes vector by that number, so a new entry in the middle
// would shift them all.
constexpr TextId kScenes[] = {txt::ThreeFormsStartScene, txt::FormScene1,       txt::PlayerSceneView1,
                              txt::PlayerSceneView2,     txt::FormScene4,       txt::PlayerSceneView4,
                              txt::FormScene6};

// Fixture for all tests below. MakeBoss gives a boss waiting in state 0; Begin starts the first
// form; ToLastSubPhase and ToFinalPhase go on from there by killing forms and lowering hit points,
// so a test can reach a late phase without fighting its way to it.
class ThreeFormsTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        Log().clear();
        // The model has a single part, the core at the origin, which is the part the hit circles
        // are anchored to and the glyphs are fired from.
        model = BuildModel({{txt::ThreeFormsCore, {0, 0, 0}}});
        RegisterModel(txt::KindBossThreeForms, model);
        // The scenes and the aura must exist before MakeBoss: the boss has already registered
        // itself as the aura's target when its creation returns.
        for (TextId name : kScenes)
            scenes.push_back(rig->AddVisual<SceneLog>(Txt(name)));
        aura = rig->AddVisual<AuraLog>(Txt(txt::ThreeFormsAura));
        // Spawns of these kinds are kept as token lists, which SpawnsOf returns for a kind.
        for (TextId kind : {txt::KindSlowTrap, txt::KindSpriteBurst, txt::KindStageSet, txt::KindPod, txt::KindLightOrb})
            RecordSpawns(kind);
        rig->PlacePlayer(100.0f, 240.0f);
    }
    std::unique_ptr<Boss> MakeBoss(std::int32_t difficulty = 2) {
        SetGame(6, difficulty);
        return Take<Boss>(CreateEnemyBossThreeForms(Params(model, {Txt(txt::KindBossThreeForms), "boss"})));
    }
    // Tests the state before each step, so a boss already in the wanted state is not stepped at
    // all. It gives up after limit frames or at the boss's death, and then the result is false
    // unless the state matches anyway.
    bool StepUntilState(Boss& boss, std::int32_t wanted, int limit = 3000) {
        for (int i = 0; i < limit && boss.GetState() != wanted && !boss.IsDead(); ++i)
            Step(boss);
        return boss.GetState() == wanted;
    }
    // Two counters open the fight one after the other, each followed by a frame in which the boss
    // can read it. Afterwards the boss is in state 2, and the second step has already taken one
    // frame off the first form's countdown.
    void Begin(Boss& boss) {
        SetCounter(Txt(txt::ThreeFormsStart), 1);
        Step(boss);
        SetCounter(Txt(txt::ThreeFormsAttack), 1);
        Step(boss);
    }
    // Form 2's last sub-phase, by the hit-point limits of the ones before.
    void ToLastSubPhase(Boss& boss) {
        // Form 2 starts with 28000 hit points and its four sub-phases take 7000 each, hence the
        // limits 21000, 14000 and 7000. At each limit the boss passes through state 19 and returns
        // to 16, and counter A goes up by one, to 3 in the end.
        Begin(boss);
        boss.Die();
        // The ASSERT macros leave the function with a plain return, so helpers that use them have
        // to return void.
        ASSERT_TRUE(StepUntilState(boss, 16));
        for (std::int32_t limit : {21000, 14000, 7000}) {
            boss.SetHitPoints(limit);
            ASSERT_TRUE(StepUntilState(boss, 19));
            ASSERT_TRUE(StepUntilState(boss, 16));
        }
        ASSERT_EQ(boss.GetCounterA(), 3);
    }
    // The last form starts with 30000 hit points and drops a phase for every 8000 lost: 22000
    // leads to state 25, 14000 to 27 and 6000 to 29. The final phase is thus entered with 6000
    // left.
    void ToFinalPhase(Boss& boss) {
        Begin(boss);
        boss.Die();
        ASSERT_TRUE(StepUntilState(boss, 16));
        boss.Die();
        ASSERT_TRUE(StepUntilState(boss, 23));
        // Only the first entry spells out std::pair; that is enough to deduce the list's type, and
        // the others can be bare braces.
        for (auto [limit, next] : {std::pair{22000, 25}, {14000, 27}, {6000, 29}}) {
            boss.SetHitPoints(limit);
            ASSERT_TRUE(StepUntilState(boss, next)) << next;
        }
    }
    // Picks from the objects fired so far those that are pattern bullets of one type. The pointers
    // still belong to the fired list, so they must not be used after it is cleared.
    std::vector<PatternBullet*> PatternBullets(std::int32_t type) const {
        std::vector<PatternBullet*> out;
        for (const auto& object : fired)
            if (auto* b = dynamic_cast<PatternBullet*>(object.get()); b != nullptr && b->GetType() == type)
                out.push_back(b);
        return out;
    }
    std::int32_t model = -1;
    std::vector<SceneLog*> scenes;
    AuraLog* aura = nullptr;
};

TEST_F(ThreeFormsTest, ItEntersHiddenInsideItsAuraAndLeavesItWithoutATarget) {
    auto boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(aura->target, static_cast<AuraTarget*>(boss.get()));
    EXPECT_FALSE(gGraphicsDevice.GetNode(boss->GetNodeId())->IsVisible());
    // One life for each form.
    EXPECT_EQ(boss->GetLives(), 3);
    EXPECT_EQ(boss->GetState(), 0);
    EXPECT_EQ(boss->GetHitPoints(), 0);
    EXPECT_EQ(enemykind::Counter(Txt(txt::PatternCounterScale)), 100000);
    // Destroying the boss has to take it off the aura, which would otherwise keep a pointer to a
    // dead object.
    boss.reset();
    EXPECT_EQ(aura->target, nullptr);
    // Without its aura or scenes (a stage that lacks them) it is made, fights and goes all the same.
    gVisualManager.Remove(Txt(txt::ThreeFormsAura));
    for (TextId name : kScenes)
        gVisualManager.Remove(Txt(name));
    boss = MakeBoss();
    Begin(*boss);
    boss->Die();
    // Long enough for the change of form: the second form gets its hit points 420 frames after the
    // first one's death.
    StepFor(*boss, 600);
    EXPECT_EQ(boss->GetState(), 16);
    boss.reset();
}

TEST_F(ThreeFormsTest, EachHitShapeVariantIsOneCircleOnTheCore) {
    struct Row {
        std::int32_t variant, id, radius;
    };
    // Variants 5 and -1 give the same circle as variant 2, id 0 and radius 45, which covers
    // numbers outside the named shapes as well.
    const Row rows[] = {{0, 0, 100}, {1, 0, 80}, {2, 0, 45}, {3, 2, 80}, {4, 8, 45}, {5, 0, 45}, {-1, 0, 45}};
    auto boss = MakeBoss();
    for (const Row& row : rows) {
        // The same boss takes every variant in turn, so the size check also shows that a new shape
        // replaces the old one instead of being added to it.
        boss->SetHitShape(row.variant);
        const auto& shapes = boss->GetHitArea().Shapes();
        ASSERT_EQ(shapes.size(), 1u) << row.variant;
        EXPECT_EQ(shapes[0].type, kHitCircle);
        EXPECT_EQ(shapes[0].id, row.id) << row.variant;
        EXPECT_EQ(shapes[0].anchors[0], boss->FindPart(Txt(txt::ThreeFormsCore)));
        // For a circle the first anchor is the part it sits on and the second is its radius.
        EXPECT_EQ(shapes[0].anchors[1], row.radius) << row.variant;
    }
}

TEST_F(ThreeFormsTest, ASceneSwitchSendsItsLinesInOrderAndACycleModeAloneSendsOnlyTheCycleCommand) {
    const std::string play = "play";
    // Indexed by scene number minus one. The order inside each entry counts too, as the whole log
    // is compared.
    const std::vector<std::vector<std::string>> expected = {
        {"formscene1 play 0 400 0.05 loop", "formscene1 fadein 45 0.35 6 150"},
        {"sceneview1 play 0 300 0.08 loop", "sceneview1 speed 0.12 90", "sceneview1 seek 0 60",
         "sceneview1 fadein 45 0.5 1 6"},
        {"sceneview2 play 0 600 0.06 loop", "sceneview2 speed 0.1 120", "sceneview2 fadein 45 0.4 3 1000"},
        {"formscene4 play 0 400 0.1 loop", "formscene4 fadein 45 0.5 5 1000"},
        {"sceneview4 play 0 300 0.07 loop", "sceneview4 speed 0.05 60", "sceneview4 fadein 45 0.5 1 12"},
        {"formscene6 play 0 500 0.04 loop", "formscene6 fadein 45 0.6 5 110"},
    };
    // These two lines close every switch, whichever scene is chosen.
    const std::vector<std::string> fixed = {Txt(txt::SceneCommandA), Txt(txt::SceneCommandB)};
    auto boss = MakeBoss();
    // The scenes are taken in rising order so that scene - 1 is the one just left; for scene 1
    // that is the start scene at index 0. It must have been both deactivated and stopped.
    for (std::int32_t scene = 1; scene <= 6; ++scene) {
        Log().clear();
        boss->SelectScene(scene, 0);
        std::vector<std::string> lines = expected[static_cast<std::size_t>(scene - 1)];
        lines.insert(lines.end(), fixed.begin(), fixed.end());
        EXPECT_EQ(Log(), lines) << scene;
        EXPECT_EQ(boss->GetSceneNumber(), scene);
        SceneLog* now = scenes[static_cast<std::size_t>(scene)];
        SceneLog* before = scenes[static_cast<std::size_t>(scene - 1)];
        EXPECT_TRUE(now->active && now->playing);
        EXPECT_EQ(now->showDebug, scene >= 2 && scene <= 5);
        EXPECT_FALSE(before->active || before->playing) << scene;
    }
    // The same scene or -1: the cycle mode only, with the cycle command for mode 1 outside scene 6.
    const std::string cycle = "unnamed speed 0.03 0.03";
    // The loop above ended on scene 6, so -1 and 6 both mean staying there, where mode 1 sends
    // nothing. Scene 3 is then selected before the log is cleared, so its switching lines are not
    // counted and only the change of mode is measured.
    for (std::int32_t scene : {-1, 6, 3, 3}) {
        if (scene == 3)
            boss->SelectScene(3, 0);
        for (std::int32_t mode : {0, 1, 2}) {
            Log().clear();
            boss->SelectScene(scene, mode);
            // Asks the boss for its scene instead of using the loop value, which may be -1.
            const bool sends = mode == 1 && boss->GetSceneNumber() != 6;
            EXPECT_EQ(Log(), sends ? std::vector<std::string>{cycle} : std::vector<std::string>{}) << scene << mode;
            // The mode is stored on the current scene even when no command goes out.
            EXPECT_EQ(scenes[static_cast<std::size_t>(boss->GetSceneNumber())]->cycleMode, mode);
        }
    }
}

TEST_F(ThreeFormsTest, TheFormsBeginWithTheirValuesAndEachDeathHandsTheClockBack) {
    for (std::int32_t d = 0; d < 4; ++d) {
        // Both counters are put back to 0 for each difficulty, as the boss must first be seen
        // waiting for 30 frames in state 0 without hit shapes.
        SetCounter(Txt(txt::ThreeFormsStart), 0);
        SetCounter(Txt(txt::ThreeFormsAttack), 0);
        auto boss = MakeBoss(d);
        StepFor(*boss, 30);
        EXPECT_EQ(boss->GetState(), 0);
        EXPECT_TRUE(boss->GetHitArea().Shapes().empty());
        Begin(*boss);
        EXPECT_EQ(boss->GetState(), 2);
        EXPECT_EQ(boss->GetHitPoints(), 40000);
        // One frame of the 7800 has gone in the second step of Begin.
        EXPECT_EQ(boss->GetCountdown(), 7800 - 1);
        // The score value is held in hundredths, so 20000 points read as 2000000.
        EXPECT_EQ(boss->GetScoreValue(), 20000 * 100);
        EXPECT_EQ(boss->GetHitArea().Shapes().size(), 1u);

        boss->Die();
        EXPECT_EQ(boss->GetState(), 14);
        EXPECT_EQ(rig->session.scriptTime, Boss::kFormTwoTime);
        EXPECT_TRUE(boss->GetHitArea().Shapes().empty());
        // The new hit points arrive exactly on the 420th frame after the death: after 419 there
        // are still none, and the single step below brings them.
        StepFor(*boss, 419);
        EXPECT_EQ(boss->GetHitPoints(), 0);
        EXPECT_TRUE(aura->dial);
        Step(*boss);
        EXPECT_EQ(boss->GetHitPoints(), 28000);
        EXPECT_EQ(boss->GetScoreValue(), 30000 * 100);
        EXPECT_EQ(enemykind::Counter(Txt(txt::FormTwoActive)), 1);

        boss->Die();
        EXPECT_EQ(boss->GetState(), 20);
        EXPECT_EQ(rig->session.scriptTime, Boss::kFormThreeTime);
        StepFor(*boss, 300);
        EXPECT_EQ(boss->GetHitPoints(), 30000);
        EXPECT_EQ(boss->GetScoreValue(), 50000 * 100);
        EXPECT_EQ(boss->GetSceneNumber(), 6);

        boss->Die();
        EXPECT_EQ(boss->GetState(), -1);
        EXPECT_EQ(rig->session.scriptTime, Boss::kEndTime);
        EXPECT_EQ(aura->mode, 11);
        // 650 frames of sparks on the way home, 150 more, then the session deletes it.
        EXPECT_EQ(StepFor(*boss, 1000), 800) << d;
        EXPECT_TRUE(boss->IsDead());
        EXPECT_NEAR(boss->GetX(), Boss::kHomeX, 0.5f);
        // 325 is half of the 650 frames, so more than one call for sparks in every two frames is
        // expected.
        EXPECT_GT(aura->sparks, 325);
    }
}

TEST_F(ThreeFormsTest, ACountdownRunOutEndsTheFormAsIfShotDownButNotWhileThePlayerIsDead) {
    struct Row {
        std::int32_t kills;
        std::int32_t nextState;
        std::int32_t scriptTime;
    };
    // The kills made beforehand choose the form under test, and each row names the state and
    // script time its end must lead to.
    for (const Row row : {Row{0, 14, Boss::kFormTwoTime}, Row{1, 20, Boss::kFormThreeTime}, Row{2, -1, Boss::kEndTime}}) {
        auto boss = MakeBoss(1);
        Begin(*boss);
        for (std::int32_t k = 0; k < row.kills; ++k) {
            boss->Die();
            // Waits until the new form is really fighting before the countdown is overwritten;
            // state 16 belongs to the second form and 23 to the third.
            ASSERT_TRUE(StepUntilState(*boss, k == 0 ? 16 : 23));
        }
        boss->SetProperty(Txt(txt::EnemyPropertyCountdown), "3");
        // Five frames are more than the three left on the countdown, so it would have run out if
        // the player's death did not hold back the kill. Once the player lives again a single
        // frame is enough.
        rig->player->SetHitPoints(-1);
        StepFor(*boss, 5);
        EXPECT_EQ(boss->GetKillCount(), row.kills);
        rig->player->SetHitPoints(1);
        Step(*boss);
        EXPECT_EQ(boss->GetKillCount(), row.kills + 1);
        EXPECT_EQ(boss->GetState(), row.nextState);
        EXPECT_EQ(rig->session.scriptTime, row.scriptTime);
    }
}

TEST_F(ThreeFormsTest, FormOnePhasesEndAtTheirHitPointsAndTheFansOpenByLossOrByShots) {
    struct Level {
        std::int32_t shots, hitPoints, level;
    };
    // Shots and lost hit points each give a level and the higher one counts. By loss, the 10000
    // points from 40000 down to 30000 make four steps of 2500, so 37500 gives 1 and 32500 gives 3.
    // Nine shots give 1, and together with 32500 the result is still 3, not 4.
    const Level levels[] = {{0, 40000, 0}, {9, 40000, 1}, {17, 40000, 2}, {25, 40000, 3},
                            {1, 37500, 1}, {1, 35000, 2}, {1, 32500, 3}, {9, 32500, 3}, {1, 30000, 4}};
    for (const Level& l : levels)
        EXPECT_EQ(Boss::FanLevel(l.shots, l.hitPoints, 40000), l.level) << l.shots << " " << l.hitPoints;
    // A maximum at the threshold itself divides by nothing.
    EXPECT_EQ(Boss::FanLevel(1, 30000, 30000), 4);

    auto boss = MakeBoss(3);
    Begin(*boss);
    // Each limit is inclusive: one point above it the phase must not change, at the limit itself
    // it must.
    for (auto [limit, state] : {std::pair{30000, 3}, {21000, 6}, {10000, 9}}) {
        boss->SetHitPoints(limit + 1);
        Step(*boss);
        EXPECT_NE(boss->GetState(), state);
        boss->SetHitPoints(limit);
        ASSERT_TRUE(StepUntilState(*boss, state, 2000));
        // No marker is shown up to state 3; reaching state 6 shows marker 2 and reaching state 9
        // shows marker 3.
        EXPECT_EQ(aura->markers.empty() ? -1 : aura->markers.back(), state == 3 ? -1 : (state == 6 ? 2 : 3));
        // Lets the phase's entry finish before the next limit is set: 3 leads to 5, 6 to 8 and 9
        // to 12.
        ASSERT_TRUE(StepUntilState(*boss, state == 9 ? 12 : state + 2, 400));
    }
    EXPECT_EQ(enemykind::Counter(Txt(txt::TrapsCleared)), 1);
}

TEST_F(ThreeFormsTest, SlowTrapsNeverSpawnWithinEightyOfTheBoss) {
    for (std::int32_t d = 1; d <= 3; ++d) {
        // The record is shared by all rounds of the loop, so traps of the previous difficulty
        // would spoil the count.
        RecordedSpawns().clear();
        auto boss = MakeBoss(d);
        Begin(*boss);
        // The phases are passed in order, first to state 5 and then to 7, where the traps are laid
        // on the next frame.
        boss->SetHitPoints(30000);
        ASSERT_TRUE(StepUntilState(*boss, 5));
        boss->SetHitPoints(21000);
        ASSERT_TRUE(StepUntilState(*boss, 7));
        Step(*boss);
        const auto traps = SpawnsOf(txt::KindSlowTrap);
        // 8, 12 and 16 traps on difficulties 1, 2 and 3.
        ASSERT_EQ(traps.size(), static_cast<std::size_t>(4 + 4 * d));
        for (const auto& tokens : traps) {
            // Kind, instance name, a zero, x and y.
            ASSERT_EQ(tokens.size(), 5u);
            EXPECT_EQ(tokens[1], Txt(txt::MinionInstance));
            EXPECT_EQ(tokens[2], "0");
            const float x = std::stof(tokens[3]);
            const float y = std::stof(tokens[4]);
            EXPECT_TRUE(x >= 30 && x <= 610 && y >= 30 && y <= 450);
            EXPECT_GE(std::hypot(x - boss->GetX(), y - boss->GetY()), 80.0f);
        }
    }
}

TEST_F(ThreeFormsTest, FormTwoClocksAlternateInSignAndAJumpBurstsOrPausesTheStream) {
    auto boss = MakeBoss(2);
    ToLastSubPhase(*boss);
    // The first move has no earlier move to compare with, so its clock is measured against the
    // home position's z.
    float previous = boss->GetHomeZ();
    std::vector<float> clocks;
    for (int move = 0; move < 5; ++move) {
        // The objects fired in the frame of the move: the stream gives two or three a frame.
        std::size_t fresh = 0;
        for (int i = 0; i < 400 && boss->GetState() != 17; ++i) {
            const std::size_t before = fired.size();
            Step(*boss);
            // Overwritten every frame, so when the loop ends it holds only what was fired in the
            // frame that entered state 17.
            fresh = fired.size() - before;
        }
        ASSERT_EQ(boss->GetState(), 17);
        // The move's clock is the track's end key.
        const float clock = boss->GetTrack().PositionKeys().rbegin()->second.position.z;
        // A forward jump is made up for at once with one object for each 0.35 of clock. A jump of
        // 3.6 gives 10 after truncation, and 9 to 14 are accepted: one less for rounding, up to
        // four more for the stream's own objects in that frame.
        if (clock > previous) {
            const auto burst = static_cast<std::size_t>((clock - previous) / 0.35f);
            EXPECT_TRUE(fresh + 1 >= burst && fresh <= burst + 4) << move << ": " << fresh << " for " << burst;
            EXPECT_EQ(boss->GetEmittedProgress(), boss->GetProgress());
        } else {
            // A backward jump brings no burst, only the usual stream. The progress is now behind
            // what was already emitted, and nothing more is fired until it has caught up.
            EXPECT_LE(fresh, 3u) << move;
            EXPECT_LT(boss->GetProgress(), boss->GetEmittedProgress());
            ASSERT_TRUE(StepUntilState(*boss, 16, 200));
            // The stream waits while the progress catches up.
            const std::size_t stream = fired.size();
            Step(*boss);
            EXPECT_EQ(fired.size(), stream) << move;
        }
        clocks.push_back(clock);
        previous = clock;
        ASSERT_TRUE(StepUntilState(*boss, 16, 200));
    }
    // The first clock is positive, and a negative product of two neighbours means that their signs
    // differ.
    ASSERT_GT(clocks[0], 0.0f);
    for (std::size_t i = 1; i < clocks.size(); ++i)
        EXPECT_LT(clocks[i] * clocks[i - 1], 0.0f) << i;
}

TEST_F(ThreeFormsTest, MoveTargetsStayInTheBoxAwayFromThePlayerAndTheRetryIsBounded) {
    // A fixed seed makes the 800 draws below the same in every run.
    gGameRandom.Seed(7);
    for (float radius : {40.0f, 95.0f, 150.0f, 205.0f})
        for (auto [px, py] : {std::pair{100.0f, 100.0f}, {520.0f, 160.0f}, {600.0f, 400.0f}, {300.0f, 240.0f}})
            for (int i = 0; i < 50; ++i) {
                const plat::Vec3 t = Boss::DrawMoveTarget(radius, px, py);
                EXPECT_TRUE(t.x > 40 && t.x < 600 && t.y > 40 && t.y < 440) << t.x << " " << t.y;
                EXPECT_GT(std::hypot(t.x - px, t.y - py), 100.0f);
                // The small margin allows for rounding in the polar conversion.
                EXPECT_LE(std::hypot(t.x - Boss::kHomeX, t.y - Boss::kHomeY), radius + 0.01f);
            }
    // On home itself no draw can succeed: a bounded number of draws, then straight away from it.
    for (auto [px, py] : {std::pair{Boss::kHomeX, Boss::kHomeY}, {Boss::kHomeX - 20.0f, Boss::kHomeY + 10.0f}}) {
        // Each try takes two random draws, so the counter tells how many tries were made. Radius
        // 40 cannot satisfy the distance of 100 here: the second player position is about 22.4
        // from home, so no target is farther than 62.4 from it.
        const std::uint32_t before = gGameRandom.GetDrawCount();
        const plat::Vec3 t = Boss::DrawMoveTarget(40.0f, px, py);
        EXPECT_EQ(gGameRandom.GetDrawCount() - before, 2u * Boss::kMoveTargetTries);
        EXPECT_TRUE(t.x > 40 && t.x < 600 && t.y > 40 && t.y < 440);
        // The fallback need not be 100 away from the player, but it must be farther away than home
        // is.
        EXPECT_GT(std::hypot(t.x - px, t.y - py), std::hypot(Boss::kHomeX - px, Boss::kHomeY - py));
    }
}

TEST_F(ThreeFormsTest, TrailPatternKindsFollowTheDrawAndTheSubPhase) {
    struct Row {
        std::int32_t r;
        std::int32_t kinds[4];
    };
    // The rows sit on both sides of each threshold of the draw, such as 20 and 21 or 80 and 81,
    // with the four sub-phases as columns. Within a row the kind never falls from one sub-phase to
    // the next, and neither does it within a column as the draw rises.
    const Row rows[] = {{0, {0, 0, 0, 0}},   {20, {0, 0, 0, 0}},  {21, {0, 0, 0, 1}},  {25, {0, 0, 0, 1}},
                        {26, {0, 0, 1, 1}},  {33, {0, 0, 1, 1}},  {34, {0, 1, 1, 1}},  {40, {0, 1, 1, 1}},
                        {41, {0, 1, 1, 2}},  {50, {0, 1, 1, 2}},  {51, {1, 1, 2, 2}},  {60, {1, 1, 2, 2}},
                        {61, {1, 1, 2, 3}},  {66, {1, 1, 2, 3}},  {67, {1, 2, 2, 3}},  {75, {1, 2, 2, 3}},
                        {76, {1, 2, 3, 3}},  {80, {1, 2, 3, 3}},  {81, {1, 2, 3, 4}},  {100, {1, 2, 3, 4}}};
    for (const Row& row : rows)
        for (std::int32_t s = 0; s < 4; ++s)
            EXPECT_EQ(Boss::TrailPatternKind(228, s, row.r), row.kinds[s]) << row.r << " " << s;
    // This type splits the draw into thirds, and its kinds come in the order 3, 1, 2.
    for (auto [r, kind] : {std::pair{0, 3}, {33, 3}, {34, 1}, {66, 1}, {67, 2}, {100, 2}})
        EXPECT_EQ(Boss::TrailPatternKind(227, 1, r), kind) << r;
    // A type without such a choice gives -1.
    EXPECT_EQ(Boss::TrailPatternKind(1030, 1, 50), -1);

    // Aim 0 still aims; only state 16 re-draws the kind.
    auto boss = MakeBoss();
    rig->PlacePlayer(100.0f, 100.0f);
    PatternBullet* b = boss->FirePatternBullet({300, 300, 0}, 228, 0, 0.0f, 0.25f, 2.0f, 0, 0, 100, 14, 0);
    EXPECT_NEAR(b->GetHeading(), DirectionTo(300, 300, 100, 100) + 0.25f, 1e-5f);
    EXPECT_EQ(b->GetKind(), 14);
    // With a negative aim the angle is the heading itself; with aim 0 above it was added to the
    // direction of the player.
    b = boss->FirePatternBullet({300, 300, 0}, 228, 0, -1.0f, 0.25f, 2.0f, 0, 0, 100, 14, 0);
    EXPECT_NEAR(b->GetHeading(), 0.25f, 1e-5f);
    Step(*boss);
}

TEST_F(ThreeFormsTest, GlyphsHoldTheirSetBitsAndReadUprightAtDirectionZero) {
    // At direction 0 with length 10, neighbouring cells of a glyph are 10 apart, which the picture
    // below divides out again.
    const plat::Vec3 u = PolarToVec3(0.0f, 10.0f);
    for (std::int32_t g = 0; g < Boss::kGlyphCount; ++g) {
        int bits = 0;
        for (std::uint8_t row : Boss::Glyph(g))
            bits += std::popcount(static_cast<unsigned>(row));
        EXPECT_EQ(Boss::GlyphOffsets(g, u).size(), static_cast<std::size_t>(bits)) << g;
    }
    // Drawn upright: '.' blank, '#' a bullet, top row first.
    const auto picture = [&](std::int32_t g) {
        std::vector<std::string> rows(7, std::string(7, '.'));
        for (const plat::Vec3& o : Boss::GlyphOffsets(g, u)) {
            // Offsets run from -3 to 3 cells around the middle, so adding 3 gives a column from 0
            // to 6: x = -20 lands in column 1. Rounding to the nearest cell removes the noise of
            // the rotation.
            const int col = static_cast<int>(std::lround(o.x / 10.0f)) + 3;
            const int row = static_cast<int>(std::lround(o.y / 10.0f)) + 3;
            rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = '#';
        }
        return rows;
    };
    // A 1, an L and a Z all look different when mirrored, so a swapped or flipped axis cannot go
    // unnoticed.
    EXPECT_EQ(picture(1), (std::vector<std::string>{"..##...", "...#...", "...#...", "...#...", "...#...", "...#...",
                                                      "...#..."}));
    EXPECT_EQ(picture(21), (std::vector<std::string>{"#......", "#......", "#......", "#......", "#......", "#......",
                                                       "#######"}));
    EXPECT_EQ(picture(35), (std::vector<std::string>{"#######", ".....#.", "....#..", "...#...", "..#....", ".#.....",
                                                       "#######"}));

    // A fired rigid glyph: one bullet per set bit at the core plus its offset, all with the step as
    // velocity.
    auto boss = MakeBoss(2);
    float px = 0.0f;
    float py = 0.0f;
    ASSERT_TRUE(boss->GetPartXY(Txt(txt::ThreeFormsCore), &px, &py));
    // The boss picks the glyph itself and does not report which, so the test accepts any glyph
    // whose offsets fit all the bullets.
    boss->FireGlyph(0.0f, true);
    const std::vector<EnemyBullet*> bullets = [&] {
        Step(*boss);
        return Bullets();
    }();
    const plat::Vec3 step = PolarToVec3(0.0f, 10.0f);
    bool matched = false;
    for (std::int32_t g = 0; g < Boss::kGlyphCount && !matched; ++g) {
        const auto offsets = Boss::GlyphOffsets(g, step);
        // The count must agree first; the loop below indexes both lists together and relies on the
        // bullets being in the order of the offsets.
        if (offsets.size() != bullets.size())
            continue;
        matched = true;
        for (std::size_t i = 0; i < offsets.size(); ++i)
            matched = matched && bullets[i]->GetType() == 1053 &&
                      std::fabs(bullets[i]->GetX() - (px + offsets[i].x)) < 0.01f &&
                      std::fabs(bullets[i]->GetY() - (py + offsets[i].y)) < 0.01f &&
                      bullets[i]->GetVelocityX() == step.x && bullets[i]->GetVelocityY() == step.y;
    }
    EXPECT_TRUE(matched);
}

TEST_F(ThreeFormsTest, FinalProgressIsTheLowerOfHitPointsAndTimeAndNeverNegative) {
    struct Row {
        std::int32_t hp, mark, countdown;
        float p, q;
    };
    // p uses a span of 3600 hit points and a time share of 0.6, q uses 4200 and 0.7. With 4200 of
    // 6000 points left, 1800 are lost, so p is 1 - 1800 / 3600 = 0.5; a fifth of the time is gone,
    // which alone would give 0.67, and the lower value wins. The last row has a zero mark and must
    // yield 0.
    const Row rows[] = {{6000, 5000, 5000, 1.0f, 1.0f},    {2400, 5000, 5000, 0.0f, 1.0f - 3600.0f / 4200.0f},
                        {0, 5000, 5000, 0.0f, 0.0f},       {6000, 5000, 2000, 0.0f, 1.0f - 0.6f / 0.7f},
                        {6000, 5000, 0, 0.0f, 0.0f},       {4200, 5000, 4000, 0.5f, 1.0f - 1800.0f / 4200.0f},
                        {6000, 0, 0, 0.0f, 0.0f}};
    for (const Row& row : rows) {
        EXPECT_NEAR(Boss::FinalProgress(row.hp, row.mark, row.countdown, 3600.0f, 0.6f), row.p, 1e-5f) << row.hp;
        EXPECT_NEAR(Boss::FinalProgress(row.hp, row.mark, row.countdown, 4200.0f, 0.7f), row.q, 1e-5f) << row.hp;
    }
}

TEST_F(ThreeFormsTest, InTheFinalPhaseChargedShotsAlwaysBurstAndPlainShotsSparkOnEveryNth) {
    for (std::int32_t d : {0, 3}) {
        auto boss = MakeBoss(d);
        ToFinalPhase(*boss);
        StepFor(*boss, 5);
        const auto& shapes = boss->GetHitArea().Shapes();
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_EQ(shapes[0].id, kShapeStopsCharged);
        // Taken before the charged shots, which must leave the hit points as they were.
        const std::int32_t hp = boss->GetHitPoints();
        ClearFired();
        FakeShot charged(1, 500.0f, 240.0f);
        for (int i = 0; i < 3; ++i) {
            const std::size_t before = fired.size();
            boss->OnShot(&charged);
            Step(*boss);
            // Either of the two types counts as a burst; the list is not cleared between the three
            // charged shots, so this total adds up over them.
            const std::size_t bursts = PatternBullets(1045).size() + PatternBullets(1033).size();
            EXPECT_GT(fired.size(), before);
            EXPECT_GT(bursts, 0u);
        }
        EXPECT_EQ(boss->GetHitPoints(), hp);
        const std::int32_t every = d == 3 ? 4 : 10;
        FakeShot plain(0, 500.0f, 240.0f);
        // Two full rounds show that the count starts over: sparks at shots 4 and 8 on difficulty
        // 3, at 10 and 20 on difficulty 0. The three charged shots before must not have advanced
        // it, or the first spark would come early.
        for (std::int32_t n = 1; n <= 2 * every; ++n) {
            // Cleared for every shot, so that only sparks answering this one are counted.
            ClearFired();
            boss->OnShot(&plain);
            Step(*boss);
            const std::size_t sparks = PatternBullets(1031).size() + PatternBullets(1041).size();
            EXPECT_EQ(sparks, n % every == 0 ? 1u : 0u) << n;
        }
    }
}

TEST_F(ThreeFormsTest, TheWholeFightRunsOnEveryDifficultyWithItsLatticeAndLeaves) {
    for (std::int32_t d = 0; d < 4; ++d) {
        auto boss = MakeBoss(d);
        ToFinalPhase(*boss);
        // One aimed chain on difficulties 0 and 1, then two and three. With the lattice's own
        // chains that makes 17, 17, 23 and 39 in all.
        const std::size_t aimed = static_cast<std::size_t>(d == 0 ? 1 : d);
        EXPECT_EQ(boss->Chains().size(), aimed + (d == 3 ? 36u : (d == 2 ? 21u : 16u)));
        StepFor(*boss, 400);
        // Also runs the objects fired during those 400 frames, which stepping the boss alone
        // leaves to the test.
        StepFired();
        boss->Die();
        EXPECT_EQ(StepFor(*boss, 1000), 800);
    }
}

} // namespace
