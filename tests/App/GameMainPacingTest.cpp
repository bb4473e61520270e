#include "App/GameMainFakes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct PacingCase {
    const char* label;
    std::int64_t now; // with the last tick scheduled at 0, so the next one is due at 16,666
    int sleeps;
    bool spins;
    int frameCounter;
    bool drawn;
    int lateCount;
    std::int64_t nextFrameTime;
};

class PacingTable : public ::testing::TestWithParam<PacingCase> {};

TEST_P(PacingTable, PositionRelativeToDueTimeDecidesTheTick) {
    const PacingCase& c = GetParam();
    GameMainRig rig;
    rig.clock.now = c.now;

    EXPECT_TRUE(rig.game.Frame());

    EXPECT_EQ(rig.clock.sleeps, c.sleeps);
    EXPECT_EQ(rig.clock.pauses > 0, c.spins);
    EXPECT_EQ(rig.game.FrameCounter(), c.frameCounter);
    EXPECT_EQ(rig.game.LateCount(), c.lateCount);
    EXPECT_EQ(rig.game.NextFrameTime(), c.nextFrameTime);
    if (c.frameCounter == 0) {
        EXPECT_TRUE(rig.visuals.draws.empty());
        EXPECT_EQ(rig.input.polls, 0);
        EXPECT_EQ(rig.title->updates, 0);
    } else {
        ASSERT_EQ(rig.visuals.draws.size(), 1u);
        EXPECT_EQ(rig.visuals.draws[0].draw, c.drawn);
        EXPECT_EQ(rig.input.polls, 1);
        EXPECT_EQ(rig.title->updates, 1) << "a late tick still runs its updates";
    }
}

INSTANTIATE_TEST_SUITE_P(
    GameMain, PacingTable,
    ::testing::Values(PacingCase{"far_early_sleeps", 0, 1, false, 0, false, 0, 0},
                      PacingCase{"exactly_1000_early_sleeps", 15666, 1, false, 0, false, 0, 0},
                      PacingCase{"just_under_1000_early_spins", 15667, 0, true, 1, true, 0, 16666},
                      PacingCase{"due_ticks", 16666, 0, false, 1, true, 0, 16666},
                      PacingCase{"one_period_late_still_normal", 33332, 0, false, 1, true, 0, 16666},
                      PacingCase{"more_than_one_period_late_skips", 33333, 0, false, 1, false, 1, 16666}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(GameMainPacing, SpinEndsExactlyAtTheDueTime) {
    GameMainRig rig;
    rig.clock.now = 16000;
    rig.game.Frame();
    EXPECT_EQ(rig.clock.now, 16666);
    EXPECT_EQ(rig.clock.pauses, 666);
}

TEST(GameMainPacing, SixtyTicksSpan999960Microseconds) {
    GameMainRig rig;
    std::vector<std::int64_t> tickTimes;
    // Driven like the main loop: call Frame again and again; the fake clock moves by the sleeps
    // and spins alone.
    for (int pass = 0; pass < 100000 && rig.game.FrameCounter() < 60; ++pass) {
        const int before = rig.game.FrameCounter();
        rig.game.Frame();
        if (rig.game.FrameCounter() != before) {
            tickTimes.push_back(rig.clock.now);
        }
    }
    ASSERT_EQ(tickTimes.size(), 60u);
    EXPECT_EQ(tickTimes.front(), 16666);
    EXPECT_EQ(tickTimes.back(), 999960);
    EXPECT_EQ(rig.game.NextFrameTime(), 999960);
    EXPECT_EQ(rig.game.LateCount(), 0);
    for (const auto& draw : rig.visuals.draws) {
        EXPECT_TRUE(draw.draw);
    }
}

TEST(GameMainPacing, ThreeLateTicksSkipSkipThenDrawAndResynchronise) {
    GameMainRig rig;
    VisualStatus& status = *rig.visuals.status;

    rig.clock.now = 40000; // due 16,666, more than a period late
    rig.game.Frame();
    rig.clock.now = 60000; // due 33,332
    rig.game.Frame();
    rig.clock.now = 80000; // due 49,998
    rig.game.Frame();

    ASSERT_EQ(rig.visuals.draws.size(), 3u);
    EXPECT_FALSE(rig.visuals.draws[0].draw);
    EXPECT_FALSE(rig.visuals.draws[1].draw);
    EXPECT_TRUE(rig.visuals.draws[2].draw);
    EXPECT_EQ(rig.game.NextFrameTime(), 80000);
    EXPECT_EQ(rig.game.LateCount(), 0);
    EXPECT_EQ(status.fpsState, 2);
    EXPECT_EQ(rig.title->updates, 3);

    for (int tick = 1; tick <= 12; ++tick) {
        rig.TickOnTime();
        EXPECT_EQ(status.fpsState, 2) << "tick " << tick << " after the resynchronisation";
        EXPECT_TRUE(rig.visuals.draws.back().draw);
    }
    rig.TickOnTime();
    EXPECT_EQ(status.fpsState, 0);
}

TEST(GameMainPacing, LateTickFollowedByTimelyOneShowsYellowOnce) {
    GameMainRig rig;
    VisualStatus& status = *rig.visuals.status;
    rig.clock.now = 40000;
    rig.game.Frame();
    EXPECT_EQ(status.fpsState, 1);
    rig.clock.now = 40000; // the next tick is due at 33,332: on time again
    rig.game.Frame();
    EXPECT_EQ(status.fpsState, 1) << "the skip is still counted when this tick starts";
    EXPECT_TRUE(rig.visuals.draws.back().draw);
    EXPECT_EQ(rig.game.LateCount(), 0);
}

TEST(GameMainPacing, FirstTicksAfterLoadingNeverReportMoreThanSixty) {
    GameMainRig rig;
    // Loading took five seconds after the frame clock was set.
    rig.clock.now = 5000000;
    for (int tick = 0; tick < 3; ++tick) {
        rig.game.Frame();
        rig.clock.Advance(10);
    }
    for (int tick = 0; tick < 60; ++tick) {
        rig.TickOnTime();
        const float fps = rig.visuals.status->fps;
        ASSERT_FALSE(std::isnan(fps)) << "tick " << tick;
        ASSERT_LE(fps, 60.0f) << "tick " << tick;
        ASSERT_GT(fps, 0.0f) << "tick " << tick;
    }
    EXPECT_FLOAT_EQ(rig.visuals.status->fps, 60.0f);
}

TEST(GameMainPacing, SteadyTicksFromAFreshRingReportSixty) {
    GameMainRig rig;
    for (int tick = 0; tick < 60; ++tick) {
        rig.TickOnTime();
        ASSERT_FLOAT_EQ(rig.visuals.status->fps, 60.0f) << "tick " << tick;
        ASSERT_EQ(rig.visuals.status->fpsState, 0);
    }
}

TEST(GameMainPacing, FrameRateMergesSkippedIntervalsIntoTheOlderOne) {
    GameMainRig rig;
    for (int tick = 0; tick < 60; ++tick) {
        rig.TickOnTime();
    }
    const std::int64_t lastOnTimeStart = rig.clock.now;
    // One tick 10,000 us beyond the skip limit, then two that are not late; the first of those still
    // carries the late state because the skip had not drawn yet, but it draws: a frame of its own.
    const std::int64_t lateStart = rig.game.NextFrameTime() + 2 * GameMain::kFramePeriod + 10000;
    rig.clock.now = lateStart;
    rig.game.Frame();
    ASSERT_FALSE(rig.visuals.draws.back().draw);
    const std::int64_t drawnAfterSkip = lateStart + 1000;
    rig.clock.now = drawnAfterSkip;
    rig.game.Frame();
    ASSERT_TRUE(rig.visuals.draws.back().draw);
    rig.clock.now = drawnAfterSkip + GameMain::kFramePeriod;
    rig.game.Frame();

    // The skipped tick's interval and the one before it form one sample, the drawn tick after it
    // one of its own; the 57 older ones are one period each.
    const double merged = 1000000.0 / static_cast<double>(drawnAfterSkip - lastOnTimeStart);
    const double after = 1000000.0 / static_cast<double>(rig.clock.now - drawnAfterSkip);
    const double expected = (merged + after + 57 * (1000000.0 / GameMain::kFramePeriod)) / 59.0;
    EXPECT_NEAR(rig.visuals.status->fps, expected, 1e-3);
    EXPECT_EQ(rig.visuals.status->fpsState, 1);
}

// Drawing that takes two periods and a bit makes every other tick late: it skips its drawing and
// the next one, on time again, draws. The rate shown is that of the drawn frames, about 29, not a
// fraction of it (the drawn ticks after a skip carry the late state too).
TEST(GameMainPacing, EveryOtherTickSkippedShowsTheRateOfTheDrawnFrames) {
    GameMainRig rig;
    constexpr std::int64_t kDrawing = 2 * GameMain::kFramePeriod + 1000;
    int skipped = 0;
    // Driven like the main loop; the fake clock moves by the sleeps and spins, and by the drawing.
    for (int pass = 0; pass < 1000000 && rig.game.FrameCounter() < 600; ++pass) {
        const int before = rig.game.FrameCounter();
        rig.game.Frame();
        if (rig.game.FrameCounter() == before) {
            continue;
        }
        if (rig.visuals.draws.back().draw) {
            rig.clock.Advance(kDrawing);
        } else {
            ++skipped;
        }
    }
    ASSERT_EQ(rig.game.FrameCounter(), 600);
    EXPECT_GT(skipped, 250) << "every other tick skips";
    EXPECT_GE(rig.visuals.status->fpsState, 1);
    EXPECT_NEAR(rig.visuals.status->fps, 1000000.0 / static_cast<double>(kDrawing), 1.0);
}

} // namespace
