// The pod releaser: its two entries, its states over the two attack cycles per difficulty (and a
// wait of 0 that never ends), what each cycle fires per difficulty, its dissolve, and the seeker
// pods a kill schedules up to script time 2400.
#include "Game/Character/Enemy/EnemyMiddlePodReleaser.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Game/Character/HomingTrailShot.h"
#include "Game/Character/Player.h"
#include "Game/Character/TrackLaser.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

#include <map>

namespace {

// Runs the pod releaser through its numbered states and checks positions, frames per state, fired
// objects and the script events its death adds. SetUp builds a stand of named nodes in place of
// the shipped model, Make creates a releaser at stage index 7, and Frame moves it together with
// what it has fired. State 0 is the wait, 1 to 7 form an attack cycle that runs twice, and the
// departure follows. The fired objects, recorded spawns and script are shared within a test, so
// loops over difficulties clear the ones they measure.
class PodReleaserTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        // Three limbs of six links from the core: up, ahead (-z, to the left on screen once turned)
        // and down; the launchers round the core, the axis pointing ahead.
        model = BuildModel({{txt::PodReleaserCorePart, {0, 0, 0}},
                            {txt::PodReleaserTrailPart, {0, 0, -60}},
                            {txt::PodReleaserAxisPartA, {0, 0, 1}},
                            {txt::PodReleaserAxisPartB, {0, 0, -1}}});
        SceneNode* root = gGraphicsDevice.GetNode(model);
        // Adds a named node under the model's root, for the numbered parts whose names come from
        // the class's own helpers. Using those helpers keeps the test's names equal to the ones
        // the releaser looks up.
        const auto add = [root](const std::string& name, plat::Vec3 at) {
            SceneNode* node = gGraphicsDevice.GetNode(gGraphicsDevice.CreateNode());
            node->SetName(name.c_str());
            node->SetPosition(at);
            node->SetParent(root, false);
        };
        // A link's second end lies where the previous link's first end does, so each limb is an
        // unbroken chain. Link 2 has i = 1 and runs from (0, 2, -2) to (0, 4, -4); link 7 starts
        // the middle limb back at the core with i = 0.
        for (std::int32_t k = 1; k <= EnemyMiddlePodReleaser::kLinks; ++k) {
            const float up = k <= 6 ? 1.0f : (k <= 12 ? 0.0f : -1.0f);
            const auto i = static_cast<float>((k - 1) % 6);
            add(EnemyMiddlePodReleaser::LinkSecondPart(k), {0, up * 2.0f * i, -2.0f * i});
            add(EnemyMiddlePodReleaser::LinkFirstPart(k), {0, up * 2.0f * (i + 1), -2.0f * (i + 1)});
        }
        add(EnemyMiddlePodReleaser::GunPart(1), {0, 1, -3});
        add(EnemyMiddlePodReleaser::GunPart(2), {0, -1, -3});
        // Odd launchers sit above the core and even ones below; 1 and 2 are behind it, 3 and 4
        // ahead.
        for (std::int32_t k = 1; k <= 4; ++k)
            add(EnemyMiddlePodReleaser::LauncherPart(k), {0, k % 2 == 0 ? -2.0f : 2.0f, k <= 2 ? 2.0f : -1.0f});
        rig->player->SetXY(120.0f, 300.0f);
    }
    std::unique_ptr<EnemyMiddlePodReleaser> Make(std::int32_t difficulty, const std::string& entry = "0",
                                                 const std::string& wait = "30") {
        SetGame(7, difficulty);
        return Take<EnemyMiddlePodReleaser>(CreateEnemyMiddlePodReleaser(
            Params(model, {Txt(txt::KindMiddlePodReleaser), "releaser", entry, wait})));
    }
    // Fired objects are stepped after the releaser, so a shot made in this frame also gets its
    // first move in it.
    void Frame(Enemy& enemy) {
        Step(enemy);
        StepFired();
    }
    // Counts by dynamic type among the objects still held in the fired list, so a ClearFired
    // before the call lowers the result.
    template <class T> std::size_t CountFired() const {
        std::size_t n = 0;
        for (const auto& object : fired)
            if (dynamic_cast<T*>(object.get()) != nullptr)
                ++n;
        return n;
    }
    std::int32_t model = -1;
};

TEST_F(PodReleaserTest, ItSlidesInFromEitherEntryAndComesToRest) {
    // Entry "0" starts nearer and at animation time 300. Entry "7" gives the same start as "1", so
    // an unlisted number falls to the second entry. All three end at the same resting place.
    struct Case {
        std::string entry;
        float x, time;
    } const cases[] = {{"0", 750.0f, 300.0f}, {"1", 850.0f, 960.0f}, {"7", 850.0f, 960.0f}};
    for (const Case& c : cases) {
        auto releaser = Make(1, c.entry);
        ASSERT_NE(releaser, nullptr);
        EXPECT_FLOAT_EQ(releaser->GetX(), c.x);
        EXPECT_FLOAT_EQ(releaser->GetAnimationTime(), c.time);
        // One shape for the body and one for each link.
        EXPECT_EQ(releaser->GetHitArea().Shapes().size(), 1u + EnemyMiddlePodReleaser::kLinks);
        for (int f = 0; f < 60; ++f)
            Frame(*releaser);
        EXPECT_NEAR(releaser->GetX(), 520.0f, 1e-3f);
        EXPECT_NEAR(releaser->GetY(), 280.0f, 1e-3f);
    }
}

// Frames spent in each state over the whole run: the wait, then twice 1 (one frame), 2 (180),
// 3 (one), 4 (120), 5 (30), 6 (four rounds of launches, one frame on difficulty 0), 7 (30); then
// the one-frame departure and the glide off to the lower left.
TEST_F(PodReleaserTest, ItRunsTwoAttackCyclesAndLeaves) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t homingFrames;
    } const cases[] = {{0, 1}, {1, 48}, {2, 40}, {3, 64}};
    for (const Case& c : cases) {
        ClearFired();
        auto releaser = Make(c.difficulty);
        std::map<std::int32_t, std::int32_t> frames;
        int f = 0;
        // The state is read after the step, so a frame that changes state counts for the new one;
        // that is why a wait of 30 shows as 29. The bound of 2000 leaves ample room: on difficulty
        // 3 the wait and both cycles take 881 frames before the departure.
        for (; f < 2000 && !releaser->IsDead(); ++f) {
            Frame(*releaser);
            ++frames[releaser->GetState()];
            // Keep only the weapons' count small: the objects it fired are not needed here.
            if (f % 50 == 0)
                ClearFired();
        }
        EXPECT_TRUE(releaser->IsDead()) << c.difficulty;
        EXPECT_EQ(releaser->GetCycles(), EnemyMiddlePodReleaser::kCycles);
        EXPECT_EQ(frames[0], 30 - 1) << c.difficulty;
        const std::map<std::int32_t, std::int32_t> perCycle = {{1, 0}, {2, 180}, {3, 0}, {4, 120},
                                                              {5, 30}, {6, c.homingFrames}, {7, 30}};
        // States 1 and 3 hand over within their frame; the next state has counted it.
        for (const auto& [state, n] : perCycle)
            if (state != 1 && state != 3 && state != 2 && state != 4) {
                EXPECT_EQ(frames[state], 2 * n) << c.difficulty << " state " << state;
            }
        // The one-frame states 1 and 3 are counted together with the state that follows, so the
        // sum holds wherever the handover frame lands: 1 + 180 = 181 per cycle, and 1 + 120 = 121
        // for the second pair.
        EXPECT_EQ(frames[2] + frames[1], 2 * 181) << c.difficulty;
        EXPECT_EQ(frames[4] + frames[3], 2 * 121) << c.difficulty;
        EXPECT_GT(frames[9], 0);
    }
}

TEST_F(PodReleaserTest, AWaitOfZeroNeverEnds) {
    auto releaser = Make(3, "0", "0");
    // A wait of 30 would be over twenty times in these 600 frames, and difficulty 3 would have
    // fired long before.
    for (int f = 0; f < 600; ++f)
        Frame(*releaser);
    EXPECT_EQ(releaser->GetState(), 0);
    EXPECT_TRUE(Bullets().empty());
}

TEST_F(PodReleaserTest, EachCycleFiresBurstsLasersABurstOfShotsAndHomingShotsByDifficulty) {
    struct Case {
        std::int32_t difficulty;
        std::size_t lasers, burst, homing;
    } const cases[] = {{0, 0, 0, 0}, {1, 5, 120, 4}, {2, 7, 160, 4}, {3, 9, 200, 8}};
    // Part of the burst may leave as script spawns of this kind and not as bullets, so they are
    // recorded and added to the burst total below.
    RecordSpawns(txt::KindSpriteShot);
    for (const Case& c : cases) {
        ClearFired();
        RecordedSpawns().clear();
        auto releaser = Make(c.difficulty);
        std::size_t volleyBullets = 0, burstBullets = 0;
        // Stops on the first frame of state 5, when the volleys, lasers and burst of the first
        // cycle are complete and no homing shot is due yet. The second cycle is not reached, so
        // the totals are for one cycle.
        while (releaser->GetState() != 5 || releaser->GetStateFrames() != 1) {
            // Bullets are credited to the state the releaser is in after the step, by comparing
            // the count before and after it.
            const std::size_t before = Bullets().size();
            Frame(*releaser);
            const std::size_t now = Bullets().size() - before;
            if (releaser->GetState() == 2)
                volleyBullets += now;
            if (releaser->GetState() == 4)
                burstBullets += now;
        }
        EXPECT_EQ(CountFired<TrackLaser>(), c.lasers) << c.difficulty;
        EXPECT_EQ(burstBullets + SpawnsOf(txt::KindSpriteShot).size(), c.burst) << c.difficulty;
        EXPECT_EQ(volleyBullets > 0, c.difficulty > 0) << c.difficulty;
        // Homing shots leave during state 6, so they are counted once state 7 begins. Difficulty 0
        // launches none and passes through state 6 in a single frame.
        while (releaser->GetState() != 7)
            Frame(*releaser);
        EXPECT_EQ(CountFired<HomingTrailShot>(), c.homing) << c.difficulty;
    }
}

TEST_F(PodReleaserTest, ShotDownItDissolvesForSixtyFrames) {
    auto releaser = Make(2);
    // A hundred frames put it past the wait and into its first volleys, so it dies in the middle
    // of an attack.
    for (int f = 0; f < 100; ++f)
        Frame(*releaser);
    releaser->Die();
    EXPECT_TRUE(releaser->GetHitArea().Shapes().empty());
    EXPECT_EQ(StepFor(*releaser, 200), EnemyMiddlePodReleaser::kDissolveFrames);
}

TEST_F(PodReleaserTest, AKillSchedulesSeekerPodsEveryStepUntilScriptTime2400) {
    // A pod is scheduled at 10 + step * i while that plus the script time stays below 2400. From
    // 2000 with a step of 15, i runs from 0 to 25, the last at 2385, which makes 26. From 2380
    // only the pod at 2390 fits, and from 2390 the first would land on 2400 itself, so there is
    // none.
    struct Case {
        std::int32_t difficulty;
        std::int32_t scriptTime;
        std::int32_t step;
        std::size_t pods;
    } const cases[] = {
        {3, 0, 10, 239},   {2, 0, 12, 200},  {1, 0, 15, 160}, {0, 0, 15, 160},
        {3, 2380, 10, 1},  {3, 2390, 10, 0}, {1, 2500, 15, 0}, {1, 2000, 15, 26},
    };
    for (const Case& c : cases) {
        auto releaser = Make(c.difficulty);
        // Removes the pods scheduled by the previous row; the script outlives each releaser.
        rig->session.script.RemoveInserted();
        rig->session.SetScriptTime(c.scriptTime);
        // Read after SetScriptTime and before Die, as the base from which the event delays are
        // measured.
        const std::int32_t now = rig->session.script.LastQueriedTime();
        releaser->Die();
        const auto& events = rig->session.script.Events();
        std::vector<std::int32_t> delays;
        for (const ScriptEvent& event : events) {
            ASSERT_EQ(event.arguments.size(), 2u);
            EXPECT_EQ(event.arguments[0], Txt(txt::KindSeekerPod));
            EXPECT_EQ(event.arguments[1], Txt(txt::SeekerPodTag));
            delays.push_back(event.time - now);
        }
        ASSERT_EQ(delays.size(), c.pods) << c.difficulty << " at " << c.scriptTime;
        for (std::size_t i = 0; i < delays.size(); ++i)
            EXPECT_EQ(delays[i], 10 + c.step * static_cast<std::int32_t>(i));
        if (!delays.empty()) {
            EXPECT_LT(c.scriptTime + delays.back(), EnemyMiddlePodReleaser::kPodsUntil);
        }
    }
}

} // namespace
