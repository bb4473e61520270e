/*
 * Checks how the profiler turns Begin and End calls into durations per named section, on a fake
 * clock moved by hand so that the expected values are exact.
 */
#include "App/FrameProfiler.h"
#include "Support/FakeClock.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameProfiler, EndWithoutBeginAddsTheSectionAndMeasuresFromZero) {
    FakeClock clock;
    FrameProfiler profiler(clock);
    clock.now = 5000;

    // With no start stamped, the duration is 5000 - 0; it lands in slot 0 and ringIndex moves on
    // to 1.
    EXPECT_TRUE(profiler.End("draw"));

    const ProfileSection* section = profiler.FindSection("draw");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->durations[0], 5000);
    EXPECT_EQ(section->ringIndex, 1);
    EXPECT_EQ(profiler.Sections().size(), 1u);
}

TEST(FrameProfiler, SectionsAreIndexedInOrderOfFirstUse) {
    FakeClock clock;
    FrameProfiler profiler(clock);
    profiler.Begin("frame");
    profiler.End("scene");
    // Beginning a known name again reuses its entry, so "visual" gets index 2, not 3.
    profiler.Begin("frame");
    EXPECT_EQ(profiler.AddSection("visual"), 2);
    ASSERT_EQ(profiler.Sections().size(), 3u);
    EXPECT_EQ(profiler.Sections()[0].name, "frame");
    EXPECT_EQ(profiler.Sections()[1].name, "scene");
    EXPECT_EQ(profiler.FindSection("missing"), nullptr);
}

TEST(FrameProfiler, SixtyFirstEndOverwritesTheOldestDuration) {
    FakeClock clock;
    FrameProfiler profiler(clock);
    // Duration n goes to slot (n - 1) % 60: 60 fills slot 59, then 61 wraps round and replaces the
    // 1 in slot 0.
    for (int n = 1; n <= 61; ++n) {
        profiler.Begin("frame");
        clock.Advance(n);
        profiler.End("frame");
    }
    const ProfileSection* section = profiler.FindSection("frame");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->durations[0], 61);
    EXPECT_EQ(section->durations[1], 2);
    EXPECT_EQ(section->durations[59], 60);
    EXPECT_EQ(section->ringIndex, 1);
}

TEST(FrameProfiler, SectionsKeepTheirOwnStartTimes) {
    FakeClock clock;
    FrameProfiler profiler(clock);
    profiler.Begin("frame");
    clock.Advance(100);
    // Opening an inner section must not restart the outer one: "frame" still measures 100 + 30 +
    // 20 = 150.
    profiler.Begin("scene");
    clock.Advance(30);
    profiler.End("scene");
    clock.Advance(20);
    profiler.End("frame");
    EXPECT_EQ(profiler.FindSection("scene")->durations[0], 30);
    EXPECT_EQ(profiler.FindSection("frame")->durations[0], 150);
}

} // namespace
