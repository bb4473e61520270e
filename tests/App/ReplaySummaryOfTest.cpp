/*
 * Builds a recording of two sections, runs it through FillReplaySummary and checks that stage and
 * end score arrive in the same order.
 */
#include "App/ReplaySummaryOf.h"

#include "Game/Replay.h"
#include "Visual/ReplaySummary.h"

#include <gtest/gtest.h>

// The results and replay screens show each stage's score from the recording's sections.
TEST(ReplaySummaryOf, SectionsCarryTheirStageAndEndScore) {
    Replay replay;
    replay.Reset();
    const std::int64_t ends[] = {41800, 1234599};
    for (int i = 0; i < 2; ++i) {
        // A failed add or select ends the test here, before CurrentSection is dereferenced.
        ASSERT_TRUE(replay.SelectSection(replay.AddSection()));
        replay.CurrentSection()->stage = i;
        replay.CurrentSection()->endScore = ends[i];
    }
    ReplaySummary summary;
    FillReplaySummary(replay, summary);
    ASSERT_EQ(summary.sections.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(summary.sections[i].stage, i);
        EXPECT_EQ(summary.sections[i].endScore, ends[i]);
    }
}
