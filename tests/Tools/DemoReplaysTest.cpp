// The demonstration replays shipped in the built archives, played as the title's attract mode plays
// them: each in turn after the idle wait, to its end and back to the title, with the replayed score
// matching the recorded one. And the autopilot that records them: it dodges, it aims, and it brings
// the last stage's rival ship down with the charged shot.
#include "Autopilot.h"
#include "DemoRecorder.h"
#include "HeadlessGame.h"

#include "App/GameMain.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/HitArea.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Platform/KeyboardVk.h"
#include "Platform/Log.h"
#include "Support/GlTestContext.h"
#include "Support/ShippedArchiveFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kFramesPerSecond = 60;
// The title's idle wait, its fade and a margin.
constexpr int kTitleTicksLimit = 2400;
// After the last frame the run fades out before the title returns.
constexpr int kLeaveTicksLimit = 600;

class IdleKeyboard : public plat::Keyboard {
public:
    bool Query(int) override { return false; }
};

std::string& LogText() {
    static std::string text;
    return text;
}

void CaptureLog(const char* piece) {
    LogText() += piece;
}

struct ShippedDemo {
    const char* name;
    int difficulty;
};

// In the order the attract mode plays them: Normal, then Hard.
constexpr ShippedDemo kShippedDemos[] = {{"demo1", 1}, {"demo2", 2}};

TEST(ShippedDemos, AttractModePlaysEachInTurnToItsEndWithTheRecordedScore) {
    ShippedArchiveFolder folder;
    if (!folder.Available())
        GTEST_SKIP() << "default archives not built";
    // The tests' shared drawing context outlives the game's own, so Mesa keeps its tables reachable.
    ASSERT_NE(GlTestContext::FreshDevice(), nullptr);
    IdleKeyboard keys;
    HeadlessGame game;
    ASSERT_EQ(game.Open(&keys), "");
    ASSERT_EQ(game.Scene(), GameMain::kSceneTitle);
    const LogSink previousSink = log_set_sink(CaptureLog);

    for (const ShippedDemo& demo : kShippedDemos) {
        SCOPED_TRACE(demo.name);
        for (int tick = 0; tick < kTitleTicksLimit && game.Scene() == GameMain::kSceneTitle; ++tick)
            ASSERT_TRUE(game.Tick());
        ASSERT_EQ(game.Scene(), GameMain::kSceneGame) << LogText();
        // The demonstration's file loads on a thread of its own; the frames go on meanwhile.
        for (int tick = 0; tick < 5000 && game.Game().StartPending(); ++tick) {
            ASSERT_TRUE(game.Tick());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(game.Game().StartPending());
        GameSession& session = game.Session();
        ASSERT_EQ(session.mode, GameMode::Demo);
        const Replay& replay = session.fileReplay;
        EXPECT_NE(replay.name.find(demo.name), std::string::npos) << replay.name;
        ASSERT_EQ(replay.SectionCount(), 1);
        const ReplaySection& section = *replay.sections[0];
        EXPECT_EQ(section.stage, 0);
        EXPECT_EQ(replay.header->difficulty, demo.difficulty);
        EXPECT_EQ(session.difficulty, demo.difficulty);
        EXPECT_GE(section.inputs.size(), static_cast<std::size_t>(30 * kFramesPerSecond));
        EXPECT_LE(section.inputs.size(), static_cast<std::size_t>(90 * kFramesPerSecond));

        LogText().clear();
        const int limit = static_cast<int>(section.inputs.size()) * 2 + kLeaveTicksLimit;
        for (int tick = 0; tick < limit && game.Scene() == GameMain::kSceneGame; ++tick)
            ASSERT_TRUE(game.Tick());
        EXPECT_EQ(game.Scene(), GameMain::kSceneTitle);
        EXPECT_EQ(section.position, section.inputs.size()) << "every recorded frame was played";
        const std::string matches =
            "replay section 1: score " + std::to_string(section.endScore) + " matches";
        EXPECT_NE(LogText().find(matches), std::string::npos) << LogText();
        EXPECT_EQ(LogText().find("differs"), std::string::npos) << LogText();
        EXPECT_GT(section.endScore, 0) << "the ship shot enemies";
    }
    log_set_sink(previousSink);
}

// A shot or a body as a circle at (x, y) that last moved by (dx, dy).
struct Threat {
    float x, y, dx, dy, radius;
};
using Threats = std::vector<Threat>;

struct ChoiceCase {
    const char* label;
    float x, y, aimX, aimY;
    Threats threats;
    // Every good answer, as (x, y) stick directions.
    std::vector<std::pair<int, int>> good;
};

class AutopilotChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(AutopilotChoice, PicksTheSafestDirectionThatServesTheAim) {
    const ChoiceCase& c = GetParam();
    std::vector<HitArea> circles(c.threats.size());
    std::vector<Autopilot::Area> areas;
    for (std::size_t i = 0; i < c.threats.size(); ++i) {
        const Threat& t = c.threats[i];
        circles[i].AddShape(0, kHitCircle, 0.0f, 0.0f, t.radius);
        circles[i].UpdateWorld(t.x, t.y);
        areas.push_back({&circles[i], t.dx, t.dy});
    }
    const Autopilot::Direction d = Autopilot::Choose(c.x, c.y, c.aimX, c.aimY, areas);
    EXPECT_NE(std::find(c.good.begin(), c.good.end(), std::make_pair(d.x, d.y)), c.good.end())
        << "chose (" << d.x << ", " << d.y << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Autopilot, AutopilotChoice,
    ::testing::Values(
        ChoiceCase{"stays_when_aimed_and_clear", 110, 240, 110, 240, {}, {{0, 0}}},
        ChoiceCase{"climbs_to_an_enemy_above", 110, 240, 110, 100, {}, {{0, -1}}},
        ChoiceCase{"drops_to_an_enemy_below", 110, 240, 110, 400, {}, {{0, 1}}},
        ChoiceCase{"returns_left_to_its_place", 300, 240, 110, 240, {}, {{-1, 0}}},
        // A shot coming straight along the ship's line: out of the line or back from it, never
        // waiting for it or meeting it.
        ChoiceCase{"leaves_the_line_of_a_shot", 110, 240, 110, 240, {{160, 240, -5, 0, 8}},
                   {{0, -1}, {0, 1}, {-1, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}}},
        // The enemy is below, but a shot rises from there: the ship gives up the aim for now.
        ChoiceCase{"dodges_before_it_aims", 110, 240, 110, 300, {{110, 275, 0, -3, 8}},
                   {{-1, 0}, {1, 0}, {0, -1}, {-1, -1}, {1, -1}}},
        // Against the bottom edge it cannot go down: it slips aside.
        ChoiceCase{"at_the_edge_slips_aside", 110, 465, 110, 465, {{110, 445, 0, 1, 8}},
                   {{-1, 0}, {1, 0}, {-1, 1}, {1, 1}}},
        // Shots closing in from above and below leave the ship one way out, straight ahead: it
        // takes it at once rather than wait in the gap.
        ChoiceCase{"takes_the_one_way_out", 110, 240, 110, 240,
                   {{110, 215, 0, 2, 8}, {110, 265, 0, -2, 8}, {60, 240, 3, 0, 8}},
                   {{1, 0}, {1, -1}, {1, 1}}}),
    [](const auto& info) { return std::string(info.param.label); });

// A beam across the field, fired from a source at its right end: a point threat at the source
// would leave the ship sitting in it.
HitArea Beam(float sourceX, float y, float width) {
    HitArea beam;
    beam.AddShape(0, kHitSegment, 0.0f, 0.0f, -sourceX, 0.0f, width);
    beam.UpdateWorld(sourceX, y);
    return beam;
}

TEST(AutopilotAreas, LeavesABeamAndKeepsOutOfIt) {
    const HitArea across = Beam(600.0f, 240.0f, 10.0f);
    const Autopilot::Direction out = Autopilot::Choose(110, 240, 110, 240, {{&across}});
    EXPECT_NE(out.y, 0) << "the ship stays in the beam's line";

    // Just below the beam, aimed at an enemy above it: the aim does not draw the ship into it.
    const HitArea above = Beam(600.0f, 200.0f, 10.0f);
    const Autopilot::Direction held = Autopilot::Choose(110, 240, 110, 100, {{&above}});
    EXPECT_GE(held.y, 0) << "the ship climbs into the beam";
}

// A line between two scene nodes turning about its far end, its owner standing still: only the
// shape's own movement over the last frames tells that it sweeps onto the ship.
TEST(AutopilotAreas, FollowsAShapeThatMovesWithoutItsOwner) {
    const auto line = [](float nearY) {
        HitArea area;
        area.AddShape(0, kHitSegment, 0.0f, nearY, 600.0f, 100.0f, 10.0f);
        area.UpdateWorld(0.0f, 0.0f);
        return area;
    };
    const HitArea now = line(200.0f);
    const HitArea before = line(190.0f);
    const HitArea earlier = line(180.0f);
    const std::vector<HitShape> last(before.Shapes().begin(), before.Shapes().end());
    const std::vector<HitShape> first(earlier.Shapes().begin(), earlier.Shapes().end());

    // The ship sits some 45 pixels below the line, aimed where it is.
    const Autopilot::Direction still = Autopilot::Choose(40, 240, 40, 240, {{&now}});
    EXPECT_EQ(still.y, 0) << "a line that stands still is far enough";
    const Autopilot::Direction swept = Autopilot::Choose(40, 240, 40, 240, {{&now, 0.0f, 0.0f, &last, &first}});
    EXPECT_EQ(swept.y, 1) << "the ship waits for the line that comes down on it";
}

// A long needle of a shot whose owner point sits at one end: the ship keeps clear of the whole
// needle, not of a point.
TEST(AutopilotAreas, KeepsClearOfAShotsWholeLength) {
    HitArea needle;
    needle.AddShape(0, kHitSegment, 0.0f, 0.0f, -60.0f, 0.0f, 4.0f);
    needle.UpdateWorld(130.0f, 240.0f);
    // The needle slides left onto a ship 40 pixels beyond its tail, with no room behind it.
    const Autopilot::Direction d = Autopilot::Choose(30, 240, 30, 240, {{&needle, -8.0f, 0.0f}});
    EXPECT_NE(d.y, 0) << "the ship stays in the needle's line";
}

// The charged shot's way: the ship's movement since the charge began, against it with the
// reversed weapon; it must pass the mark closely and ahead.
struct LaunchCase {
    const char* label;
    float x, y, markX, markY;
    bool reversed;
    bool meets;
};

class AutopilotLaunch : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(AutopilotLaunch, LetsGoOnlyWhenTheShotsLineMeetsTheMark) {
    const LaunchCase& c = GetParam();
    // The charge began at (500, 300).
    EXPECT_EQ(Autopilot::LaunchMeets(500, 300, c.x, c.y, c.markX, c.markY, 10.0f, c.reversed), c.meets);
}

INSTANTIATE_TEST_SUITE_P(
    Autopilot, AutopilotLaunch,
    ::testing::Values(LaunchCase{"straight_at_it", 512, 300, 560, 300, false, true},
                      LaunchCase{"down_the_slope_to_it", 510, 295, 560, 270, false, true},
                      LaunchCase{"passing_above_it", 512, 296, 560, 300, false, false},
                      LaunchCase{"away_from_it", 488, 300, 560, 300, false, false},
                      LaunchCase{"reversed_moving_away", 488, 300, 560, 300, true, true},
                      LaunchCase{"reversed_moving_toward", 512, 300, 560, 300, true, false},
                      LaunchCase{"not_moved", 500, 300, 560, 300, false, false}),
    [](const auto& info) { return std::string(info.param.label); });

// The frames the charged shot takes to get somewhere, on its way of 120 pixels a second at first
// and 1200 out after a second, then 20 a frame.
TEST(AutopilotLaunch, KnowsHowLongTheChargedShotTakes) {
    const std::pair<float, float> cases[] = {{0.0f, 0.0f}, {465.0f, 30.0f}, {1200.0f, 60.0f}, {1500.0f, 75.0f}};
    for (const auto& [distance, frames] : cases)
        EXPECT_NEAR(Autopilot::ChargedFlightFrames(distance), frames, 0.05f) << distance;
    EXPECT_LT(Autopilot::ChargedFlightFrames(50.0f), 10.0f) << "close by, the shot is there at once";
}

// The rival ship of the last stage screens itself with drones that soak the volleys and slips out
// of the line of a charged shot from afar: the ship that cannot be hurt brings it down on every
// life it has (one on easy, four on normal), so that its last fall, not its retreat, hands the
// stage's clock on, and the run ends with the stage. Told to go in close on hard too, as the
// census's second runs do, it brings it down four times: into its last life, which sends the aimed
// and ring dashers.
struct RivalCase {
    const char* label;
    int difficulty;
    int falls;
    bool close = false;
};

class AutopilotRival : public ::testing::TestWithParam<RivalCase> {};

TEST_P(AutopilotRival, ShootsTheRivalDownOnEveryLife) {
    const RivalCase& c = GetParam();
    ShippedArchiveFolder folder;
    if (!folder.Available())
        GTEST_SKIP() << "default archives not built";
    ASSERT_NE(GlTestContext::FreshDevice(), nullptr);
    Autopilot pilot;
    pilot.GoCloseOnEveryDifficulty(c.close);
    HeadlessGame game;
    ASSERT_EQ(game.Open(&pilot), "");
    DemoRequest request;
    request.difficulty = c.difficulty;
    request.wholeRun = true;
    request.startStage = 7;
    request.lastStage = 7;
    request.untouchable = true;
    const DemoResult result = RecordDemo(game, pilot, request);
    ASSERT_EQ(result.error, "");
    ASSERT_EQ(result.stages.size(), 1u);
    EXPECT_TRUE(result.stages[0].cleared) << StageLine(result.stages[0]);
    // The stage's events name the rival "middleplayer": its falls count under that name.
    EXPECT_EQ(game.Session().counters.Get("middleplayer"), c.falls);
}

INSTANTIATE_TEST_SUITE_P(Autopilot, AutopilotRival,
                         ::testing::Values(RivalCase{"Easy", 0, 1}, RivalCase{"Normal", 1, 4},
                                           RivalCase{"HardGoingInClose", 2, 4, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// An orb swelling towards a ship that stands where it aims: only the growth of its radius over the
// last frames tells that it will take the ship in.
TEST(AutopilotAreas, LeavesAnOrbThatSwells) {
    const auto orb = [](float radius) {
        HitArea area;
        area.AddShape(0, kHitCircle, 0.0f, 0.0f, radius);
        area.UpdateWorld(400.0f, 240.0f);
        return area;
    };
    // The rim stands 40 pixels from the ship and grows 4 pixels a frame.
    const HitArea now = orb(60.0f);
    const HitArea before = orb(56.0f);
    const HitArea earlier = orb(52.0f);
    const std::vector<HitShape> last(before.Shapes().begin(), before.Shapes().end());
    const std::vector<HitShape> first(earlier.Shapes().begin(), earlier.Shapes().end());
    const Autopilot::Direction still = Autopilot::Choose(300, 240, 300, 240, {{&now}});
    EXPECT_EQ(still.x, 0) << "an orb that keeps its size is far enough";
    const Autopilot::Direction away = Autopilot::Choose(300, 240, 300, 240, {{&now, 0.0f, 0.0f, &last, &first}});
    EXPECT_EQ(away.x, -1) << "the ship waits for the orb to reach it";
}

struct PaceCase {
    const char* label;
    float aimY;
    Autopilot::Pace pace;
    bool slow;
};

class AutopilotPace : public ::testing::TestWithParam<PaceCase> {};

// With nothing near, the charge button stays as it is unless full speed reaches the aim sooner.
TEST_P(AutopilotPace, KeepsTheChargeUnlessTheAimNeedsSpeed) {
    const PaceCase& c = GetParam();
    const Autopilot::Direction d = Autopilot::Choose(110, 240, 110, c.aimY, {}, c.pace);
    EXPECT_EQ(d.slow, c.slow);
}

INSTANTIATE_TEST_SUITE_P(
    Autopilot, AutopilotPace,
    ::testing::Values(PaceCase{"charging_and_aimed_holds", 240, {5.0f, 0, 1, true}, true},
                      PaceCase{"idle_and_aimed_stays_idle", 240, {5.0f, 1, 0, false}, false},
                      PaceCase{"charging_with_a_far_aim_lets_go", 400, {5.0f, 0, 1, true}, false},
                      // Cooling down, a press does nothing for a while: no reason to hold it.
                      PaceCase{"cooling_stays_idle", 240, {5.0f, 20, 0, false}, false}),
    [](const auto& info) { return std::string(info.param.label); });

// A foe on a clock, standing in a 24-pixel box.
class TimedFoe : public Enemy {
public:
    TimedFoe(float x, float y) {
        SetXY(x, y);
        AddHitShape(0, kHitBox, -12.0f, -12.0f, 12.0f, 12.0f);
        UpdateHitArea();
        hitPoints = 500;
        countdown = 3000;
    }
};

// A timed foe that the volleys leave whole is taken with the charged shot once watched long enough;
// a new foe made where the old one was (an address the heap hands out again) is a stranger and is
// watched from the start, however the heap reuses its blocks.
TEST(AutopilotMark, AFoeMadeWhereTheLastOneWasIsWatchedAfresh) {
    GameSession session;
    GameSession* const previous = gGameSession;
    gGameSession = &session;
    session.player = new Player();
    session.player->Reset();
    session.player->SetXY(110.0f, 240.0f);
    session.mode = GameMode::Play;
    session.difficulty = 0;
    auto* foe = new TimedFoe(400.0f, 240.0f);
    session.enemies.push_back(foe);
    Autopilot pilot;
    pilot.Decide(session);
    EXPECT_FALSE(pilot.Query(plat::kVkRight)) << "the ship waits where it aims until the volleys are judged";
    for (int frame = 0; frame < 200; ++frame)
        pilot.Decide(session);
    EXPECT_TRUE(pilot.Query(plat::kVkRight)) << "the ship goes in close to charge at an unharmed foe";

    foe->~TimedFoe();
    auto* stranger = ::new (static_cast<void*>(foe)) TimedFoe(400.0f, 240.0f);
    pilot.Decide(session);
    EXPECT_FALSE(pilot.Query(plat::kVkRight)) << "the new foe was taken for the old one";

    session.enemies.clear();
    delete stranger;
    delete session.player;
    session.player = nullptr;
    gGameSession = previous;
}

} // namespace
