// The timeline background: its command, its states over time and their timers, the spin track,
// the camera of each state, the player trails, the echo list, the fade counter and the break-up;
// then, on the shipped scenes, the nodes it reads, the drawing with real GL and what it does when
// scenes or nodes are missing.
#include "Visual/Stage/VisualStageTimeline.h"

#include "Data/RandomGenerator.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Platform/GfxMath.h"
#include "Platform/GlDevice.h"
#include "Support/FakeGameView.h"
#include "Support/SceneTestDevice.h"
#include "Support/ShippedData.h"
#include "Visual/StageTimelineState.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Timeline = VisualStageTimeline;
constexpr float kPi = 3.14159265f;

// Compares each component with a tolerance of 1e-5; the label tells in a failure which state and
// which vector was wrong.
void ExpectVec(const plat::Vec3& got, const plat::Vec3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// A timeline on the test device, with a game whose difficulty, player and counters a test sets.
// Whether the shipped scenes load here does not matter to these tests.
class TimelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in the helper must also end SetUp, or the timeline would be built
        // without a device.
        ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(640, 480, &device));
        timeline = std::make_unique<Timeline>(VisualScriptLine{Txt(txt::VisualTypeStageTimeline), "t"});
    }
    void TearDown() override {
        timeline.reset();
        gGraphicsDevice.Shutdown();
    }
    // One update moves the timeline's time on by 1, so frames, updates and time units are the same
    // number in these tests.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            timeline->Update();
    }
    // Puts the visual's name in front; an empty list becomes a command of the name alone.
    bool Send(std::vector<std::string> words) {
        words.insert(words.begin(), "t");
        return timeline->Command(words);
    }

    SceneTestDevice device;
    FakeGameView game;
    // Must be declared after the game it installs, so that it is destroyed first.
    ScopedGameView installed{&game};
    std::unique_ptr<Timeline> timeline;
};

TEST_F(TimelineTest, TheStateCommandNamesFiveStatesTakesAnOptionalLengthAndRefusesTheRest) {
    struct Case {
        std::vector<std::string> words;
        bool handled;
        std::int32_t state;
        std::int32_t duration;
    };
    const std::string key = Txt(txt::TimelineKeySetState);
    // A missing length is stored as -1. An unknown word still counts as handled and falls back to
    // state 0, but a missing word or a foreign keyword is refused.
    const Case cases[] = {
        {{key, Txt(txt::TimelineWordTrack)}, true, 1, -1},
        {{key, Txt(txt::TimelineWordTrack), "40"}, true, 1, 40},
        {{key, Txt(txt::TimelineWordApproach), "60"}, true, 2, 60},
        {{key, Txt(txt::TimelineWordHold)}, true, 3, -1},
        {{key, Txt(txt::TimelineWordTopView)}, true, 6, -1},
        {{key, Txt(txt::TimelineWordShow)}, true, 0, -1},
        {{key, "sideways"}, true, 0, -1},
        {{key}, false, 9, 9},
        {{"spin", Txt(txt::TimelineWordTrack)}, false, 9, 9},
        {{}, false, 9, 9},
    };
    for (const Case& c : cases) {
        // State and length are set to 9 before each case, so a refused command can be seen to have
        // changed neither, and no case leans on the one before.
        timeline->SetStateFor(9, 9);
        EXPECT_EQ(Send(c.words), c.handled) << c.words.size();
        // The label guards against the cases that have no second word.
        EXPECT_EQ(timeline->GetState(), c.state) << (c.words.size() > 1 ? c.words[1] : "");
        EXPECT_EQ(timeline->stateDuration, c.duration);
    }
    // The base keywords come first; an unknown state word shows, then tracks from the next update.
    EXPECT_TRUE(Send({"activate"}));
    EXPECT_TRUE(timeline->active);
    ASSERT_TRUE(Send({key, "sideways"}));
    // State 0 lasts until the next update, which turns it into tracking, state 1.
    Run(1);
    EXPECT_EQ(timeline->GetState(), 1);
}

TEST_F(TimelineTest, TimedStatesLeaveAtTheFirstUpdatePastTheirLength) {
    struct Case {
        std::int32_t state;
        std::int32_t duration;
        std::int32_t next;
    };
    // Each timed state leads to the next number, except the break-up, -1, which ends in 15. The
    // last case enters state 2 without a length.
    const Case cases[] = {{2, 60, 3}, {5, 1500, 6}, {8, 1500, 9}, {13, 100, 14}, {-1, 600, 15}, {2, -1, 3}};
    for (const Case& c : cases) {
        timeline->Reset();
        // Ten updates move the time away from 0, so a length measured from the start of time and
        // not from the state's entry would fail.
        Run(10);
        timeline->SetStateFor(c.state, c.duration);
        const float start = timeline->time;
        int updates = 0;
        // The longest case needs 1501 updates; the limit ends the loop if a state does not leave.
        while (timeline->GetState() == c.state && updates < 2000) {
            timeline->Update();
            ++updates;
        }
        EXPECT_EQ(timeline->GetState(), c.next) << c.state;
        // Entered without a length it goes at its first update.
        EXPECT_EQ(timeline->time, start + static_cast<float>(c.duration > 0 ? c.duration + 1 : 1)) << c.state;
    }
    // States that only the boss moves stay.
    for (std::int32_t held : {1, 3, 6, 9, 12, 14, 15}) {
        // 300 updates without a change show that these states have no timer of their own.
        timeline->SetState(held);
        Run(300);
        EXPECT_EQ(timeline->GetState(), held);
    }
}

TEST_F(TimelineTest, StateFourteenRemembersItsStartAndTheRampGrowsOnlyInStateTwelve) {
    Run(5);
    // A length of 100 ends on the 101st update, the first one past it.
    timeline->SetStateFor(13, 100);
    Run(101);
    ASSERT_EQ(timeline->GetState(), 14);
    // The start is the time of the very update that entered the state, so the two are equal
    // without a tolerance.
    EXPECT_EQ(timeline->state14Start, timeline->time);
    timeline->SetState(12);
    Run(10);
    // Ten updates bring the ramp to 0.2. The next state neither adds to it nor clears it.
    EXPECT_NEAR(timeline->ramp, 0.2f, 1e-5f);
    timeline->SetState(9);
    Run(10);
    EXPECT_NEAR(timeline->ramp, 0.2f, 1e-5f);
}

TEST_F(TimelineTest, TheSpinEasesToItsTargetJumpsWithNoFramesAndTheAngleGrowsByIt) {
    for (std::int32_t d : {0, 1, 2, 3}) {
        // The difficulty has to be set before the reset, which takes the home speed from it:
        // -0.006 for 0 and 1, -0.009 for 2 and 3.
        game.difficulty = d;
        timeline->Reset();
        const float home = d >= 2 ? -0.009f : -0.006f;
        EXPECT_EQ(timeline->spinHome, home) << d;
        EXPECT_EQ(timeline->spinSpeed, home) << d;
        // Halfway through the 100 frames the speed must lie strictly between home and target,
        // which rules out a jump; after the full 100 it has arrived.
        timeline->SetSpinTarget(0.02f, 100.0f);
        Run(50);
        EXPECT_GT(timeline->spinSpeed, home);
        EXPECT_LT(timeline->spinSpeed, 0.02f);
        Run(50);
        EXPECT_NEAR(timeline->spinSpeed, 0.02f, 1e-6f);
        const float before = timeline->angle;
        // The angle grows by the speed on each update: 30 x 0.02 = 0.6.
        Run(30);
        EXPECT_NEAR(timeline->angle - before, 0.6f, 1e-4f);
        // With 0 frames the speed takes the target exactly at the next update, with no easing.
        timeline->SetSpinTarget(-0.5f, 0.0f);
        Run(1);
        EXPECT_EQ(timeline->spinSpeed, -0.5f);
        // Reversing works on the target, not on the current speed. No update runs between these
        // calls, so they build on one another: -0.5 to 0.5, back to -0.5, then 0.25 added gives
        // -0.25.
        timeline->ReverseSpin(0.0f);
        EXPECT_EQ(timeline->spinTarget, 0.5f);
        timeline->ReverseSpin(0.0f);
        EXPECT_EQ(timeline->spinTarget, -0.5f);
        timeline->AddSpinTarget(0.25f, 0.0f);
        EXPECT_EQ(timeline->spinTarget, -0.25f);
        // Returns to the home speed of this difficulty, whatever the changes before it; the 11th
        // update is one past the end of the easing.
        timeline->RestoreSpin(10.0f);
        Run(11);
        EXPECT_NEAR(timeline->spinSpeed, home, 1e-6f) << d;
    }
}

TEST(TimelineCamera, EachStateHasItsEyeLookAtAndUp) {
    // An angle that is no multiple of a quarter turn, so swapped or negated sines and cosines show
    // up as wrong numbers.
    const float a = 0.7f;
    const float ca = std::cos(a);
    const float sa = std::sin(a);
    // The camera is computed by a static function from these inputs alone, so this test needs no
    // device and no timeline. The same struct is reused, and values set for one state stay set for
    // the next.
    Timeline::CameraInputs in;
    in.angle = a;

    // Tracking with an empty trail: the sums are 0 and the divisor 1.
    in.state = 1;
    Timeline::CameraPose pose = Timeline::CameraFor(in);
    // With a mean of 0 the player counts as 320 left of the centre: pi + 320 x pi / 1600 = 1.2 pi.
    // In the same way the eye's height is 240 x 0.00125 = 0.3.
    const float r = std::fmod(kPi + 320.0f * kPi / 1600.0f, 2.0f * kPi);
    EXPECT_NEAR(pose.lookYaw, 1.2f * kPi, 1e-5f);
    ExpectVec(pose.eye, {2.0f * ca, 0.3f, 2.0f * sa}, "1 eye");
    ExpectVec(pose.at, {std::cos(a + r), 0.15f, std::sin(a + r)}, "1 at");
    ExpectVec(pose.up, {0.0f, 1.0f, 0.0f}, "1 up");
    ExpectVec(pose.values, {r, 2.0f, 0.3f}, "1 values");
    // A player held at the centre looks straight back at the rig.
    in.trailSumX = 320.0f * 60.0f;
    in.trailSumY = 240.0f * 60.0f;
    // The sums are divided by the count, so 60 entries at (320, 240) give the centre; both
    // differences become 0, leaving a yaw of pi and a height of 0.
    in.trailCount = 60;
    pose = Timeline::CameraFor(in);
    EXPECT_NEAR(pose.lookYaw, kPi, 1e-5f);
    EXPECT_NEAR(pose.eye.y, 0.0f, 1e-6f);

    in.state = 3;
    pose = Timeline::CameraFor(in);
    // The look-at point lies at half the eye's distance and is turned back by this angle. The up
    // vector leans outwards, along the eye's own direction, by the same angle.
    const float f = 0.6283185f;
    ExpectVec(pose.eye, {0.9f * ca, 0.5f, 0.9f * sa}, "3 eye");
    ExpectVec(pose.at, {0.45f * std::cos(a - f), 0.5f, 0.45f * std::sin(a - f)}, "3 at");
    ExpectVec(pose.up, {ca * std::sin(f), std::cos(f), sa * std::sin(f)}, "3 up");
    ExpectVec(pose.values, {-f, 0.9f, 0.5f}, "3 values");

    in.state = 6;
    pose = Timeline::CameraFor(in);
    // The eye looks straight down, so the usual up vector would be parallel to the view. A level
    // vector that turns with the angle is used in its place.
    ExpectVec(pose.eye, {0.0f, 0.32f, 0.0f}, "6 eye");
    ExpectVec(pose.at, {0.0f, -1.0f, 0.0f}, "6 at");
    ExpectVec(pose.up, {-sa, 0.0f, ca}, "6 up");
    // This state leaves the look yaw unset and says so through the flag, where the states above
    // compute one.
    EXPECT_FALSE(pose.setsLookYaw);

    const float s = 0.4398230f;
    // These six states share one pose. The roll leans the up vector sideways, along the direction
    // of the orbit, and not outwards as in state 3.
    for (std::int32_t state : {9, 11, 12, 13, 14, -1}) {
        in.state = state;
        in.roll = 0.3f;
        pose = Timeline::CameraFor(in);
        ExpectVec(pose.eye, {0.9f * ca, 0.0f, 0.9f * sa}, "side eye");
        ExpectVec(pose.at, {0.45f * std::cos(a - s), 0.0f, 0.45f * std::sin(a - s)}, "side at");
        ExpectVec(pose.up, {-sa * std::sin(0.3f), std::cos(0.3f), ca * std::sin(0.3f)}, "side up");
        EXPECT_NEAR(pose.lookYaw, -s, 1e-6f);
    }

    in.p = {0.2f, 1.4f, 0.1f};
    in.q = {0.5f, 0.6f, 0.3f};
    in.state = 2;
    pose = Timeline::CameraFor(in);
    ExpectVec(pose.eye, {1.4f * ca, 0.1f, 1.4f * sa}, "2 eye");
    // The look-at height is a product here, 0.1 x 0.6 = 0.06, but a sum in state 5, 0.1 + 0.6 =
    // 0.7.
    ExpectVec(pose.at, {0.7f * std::cos(a + 0.2f), 0.1f * 0.6f, 0.7f * std::sin(a + 0.2f)}, "2 at");
    ExpectVec(pose.up, {ca * std::sin(0.3f), std::cos(0.3f), sa * std::sin(0.3f)}, "2 up");
    in.state = 5;
    pose = Timeline::CameraFor(in);
    ExpectVec(pose.at, {0.7f * std::cos(a + 0.2f), 0.1f + 0.6f, 0.7f * std::sin(a + 0.2f)}, "5 at");
    // State 5 leans the up vector in a direction 0.5 ahead of the eye's angle, while state 2 leans
    // it along the eye's angle itself.
    ExpectVec(pose.up, {std::cos(a + 0.5f) * std::sin(0.3f), std::cos(0.3f), std::sin(a + 0.5f) * std::sin(0.3f)},
              "5 up");
    in.state = 8;
    pose = Timeline::CameraFor(in);
    // State 8 leans sideways along the orbit, as the side states do.
    ExpectVec(pose.up, {-sa * std::sin(0.3f), std::cos(0.3f), ca * std::sin(0.3f)}, "8 up");

    // States without a pose of their own, 15 among them, share this fallback: a level eye at
    // distance 2 that looks at a point at distance 1 on the same line.
    for (std::int32_t state : {0, 4, 7, 10, 15}) {
        in.state = state;
        pose = Timeline::CameraFor(in);
        ExpectVec(pose.eye, {2.0f * ca, 0.0f, 2.0f * sa}, "default eye");
        ExpectVec(pose.at, {ca, 0.0f, sa}, "default at");
        EXPECT_EQ(pose.lookYaw, 0.0f);
    }
}

TEST_F(TimelineTest, TheRollStepsInTheSideStatesAndEasesToAWholeNumberInTheBreakUp) {
    timeline->SetState(9);
    timeline->SetRollSpeed(0.01f);
    Run(20);
    // 20 updates at 0.01 give 0.2.
    EXPECT_NEAR(timeline->rollAngle, 0.2f, 1e-5f);
    // The side states' yaw from the camera function has arrived in the timeline's own field.
    EXPECT_NEAR(timeline->lookYaw, -0.4398230f, 1e-6f);
    timeline->SetRollSpeed(0.02f);
    // A new speed carries on from the angle reached: 0.2 + 100 x 0.02 = 2.2.
    Run(100);
    EXPECT_NEAR(timeline->rollAngle, 2.2f, 1e-4f);
    // From 2.2 at 0.02 a frame over 600 frames the roll comes to rest at trunc(2.2 + 6) = 8.
    timeline->SetStateFor(-1, 600);
    // A speed that falls evenly from 0.02 to 0 over 600 frames covers half of 0.02 x 600, that is
    // 6. Cutting 8.2 to a whole number makes it stop at 8. 600 updates stay just inside the state,
    // which ends on the 601st.
    Run(600);
    EXPECT_NEAR(timeline->rollAngle, 8.0f, 1e-4f);
    // The spin comes to rest over the same length as the roll.
    EXPECT_NEAR(timeline->spinSpeed, 0.0f, 1e-6f);
}

TEST_F(TimelineTest, TrackingDelaysThePlayerThroughTwoTrailsAndTheEdgesFeedOnlyOutwardMoves) {
    game.player.exists = true;
    game.player.x = 100.0f;
    game.player.y = 400.0f;
    // The first update takes the timeline from state 0 to tracking.
    Run(1);
    ASSERT_EQ(timeline->GetState(), 1);
    // A position waits in trail A before it moves on to trail B. 100 updates are more than the 5 +
    // 60 entries needed to fill both, so the sizes seen are their limits.
    Run(100);
    EXPECT_EQ(timeline->trailA.size(), 5u);
    EXPECT_EQ(timeline->trailB.size(), 60u);
    // Trail B now holds one position 60 times, so its mean is the player's own: (240 - 400) x
    // 0.00125 = -0.2.
    EXPECT_NEAR(timeline->cameraValues.z, (400.0f - 240.0f) * -0.00125f, 1e-6f);

    timeline->SetStateFor(2, 10);
    // Entering the state empties both trails at once, before an update runs.
    EXPECT_TRUE(timeline->trailA.empty());
    EXPECT_TRUE(timeline->trailB.empty());
    Run(11);
    ASSERT_EQ(timeline->GetState(), 3);
    struct Case {
        float y, dy;
        bool pushed;
    };
    // Moves are taken over when they head further out near an edge: up at 100 and down at 380. The
    // opposite moves, and a move in the middle at 240, count as none.
    const Case cases[] = {{100.0f, -2.0f, true},  {100.0f, 2.0f, false}, {380.0f, 3.0f, true},
                          {380.0f, -3.0f, false}, {240.0f, -2.0f, false}};
    for (const Case& c : cases) {
        game.player.y = c.y;
        game.player.dx = 1.5f;
        game.player.dy = c.dy;
        Run(1);
        // Trail A was emptied on the way here, so each value passes straight on to trail B.
        ASSERT_TRUE(timeline->trailA.empty());
        // The newest entry is at the front. A move that does not count goes in as zero in both
        // directions instead of being left out, so the trail keeps moving and earlier pushes run
        // out of it.
        EXPECT_EQ(timeline->trailB.front().y, c.pushed ? c.dy : 0.0f) << c.y << " " << c.dy;
        EXPECT_EQ(timeline->trailB.front().x, c.pushed ? 1.5f : 0.0f);
    }
    Run(100);
    // The same trail that held 60 entries while tracking is limited to 30 in this state.
    EXPECT_EQ(timeline->trailB.size(), 30u);
}

TEST_F(TimelineTest, TheEchoListHoldsTwoViewsUpToStateTwoAndThreeAfter) {
    // Five updates are more than the list can hold, so its size is the limit of three.
    timeline->SetState(9);
    Run(5);
    ASSERT_EQ(timeline->echoes.size(), 3u);
    // The newest view comes first with age 0, and the age goes up by one with each update.
    EXPECT_EQ(timeline->echoes[0].age, 0);
    EXPECT_EQ(timeline->echoes[2].age, 2);
    EXPECT_NEAR(timeline->echoes[0].alpha, 0.9f, 1e-6f);
    // The newest view has a strength of 0.9, and two updates later it has dropped to 0.576.
    EXPECT_NEAR(timeline->echoes[2].alpha, 0.9f * 0.64f, 1e-6f);
    timeline->SetState(1);
    Run(1);
    // The change of state shortens a list that is already longer: one update brings it from three
    // to two. The newest view now starts at 0.7.
    ASSERT_EQ(timeline->echoes.size(), 2u);
    EXPECT_NEAR(timeline->echoes[0].alpha, 0.7f, 1e-6f);
    const float t = timeline->time;
    // The phase is the fraction of time / 100 as a full turn, so it repeats every 100 updates; at
    // time 6 it is 0.06 x 2 pi, about 0.377.
    EXPECT_NEAR(timeline->echoes[0].phaseAngle, 2.0f * kPi * (t * 0.01f - std::floor(t * 0.01f)), 1e-4f);
}

TEST_F(TimelineTest, TheFadeCounterFadesOutInAHundredUpdatesBackInWithoutItAndTwoFreezes) {
    Run(10);
    // Without the counter the fade moves towards 1, where it already is, and must not go above it.
    EXPECT_EQ(timeline->fadeAlpha, 1.0f);
    game.counters[Txt(txt::TimelineFade)] = 1;
    // Each update takes off 0.01, so 50 updates reach 0.5.
    Run(50);
    EXPECT_NEAR(timeline->fadeAlpha, 0.5f, 1e-4f);
    // The value 2 holds the fade where it stands.
    game.counters[Txt(txt::TimelineFade)] = 2;
    Run(30);
    EXPECT_NEAR(timeline->fadeAlpha, 0.5f, 1e-4f);
    // Back at 1, the fade goes on from 0.5 and does not start over.
    game.counters[Txt(txt::TimelineFade)] = 1;
    Run(50);
    EXPECT_NEAR(timeline->fadeAlpha, 0.0f, 1e-4f);
    // The fade back in is asked for by removing the counter, not by another value.
    game.counters.erase(Txt(txt::TimelineFade));
    Run(100);
    EXPECT_NEAR(timeline->fadeAlpha, 1.0f, 1e-4f);
}

TEST_F(TimelineTest, WalkersStartInPairsFireAtOnceAndStopAfterTwentySteps) {
    timeline->SetStateFor(-1, 600);
    Run(1);
    // The first update creates the pair and also makes its first step, so both counts are already
    // 1. The size is asserted because the two entries are read by index below.
    ASSERT_EQ(timeline->walkers.size(), 2u);
    for (const Timeline::Walker& w : timeline->walkers)
        EXPECT_EQ(w.count, 1);
    EXPECT_EQ(timeline->walkers[0].direction, -1);
    EXPECT_EQ(timeline->walkers[1].direction, 1);
    // 150 updates have run by now and there is still one pair; the 151st brings the second.
    Run(149);
    EXPECT_EQ(timeline->walkers.size(), 2u);
    Run(1);
    EXPECT_EQ(timeline->walkers.size(), 4u);
    EXPECT_FALSE(timeline->finalBurstDone);
    // By update 351 the final burst has happened, and the walkers have stopped at their last step.
    Run(200);
    EXPECT_TRUE(timeline->finalBurstDone);
    // Walkers stay in the list after their last step and their count goes no further.
    for (const Timeline::Walker& w : timeline->walkers)
        EXPECT_EQ(w.count, Timeline::kWalkerSteps);
}

TEST_F(TimelineTest, ResetDrawsTheNoiseBackwardsThenTheAxisAndItsPrecessionFromTheEffectGenerator) {
    // The timeline draws from a shared generator, so it is seeded here, and a second generator
    // with the same seed repeats its numbers for the comparison.
    gEffectRandom.Seed(77);
    RandomGenerator copy;
    copy.Seed(77);
    const std::uint32_t before = gEffectRandom.GetDrawCount();
    timeline->Reset();
    // Four draws for the noise, two for the axis and four for its precession. The total is part of
    // the rule: one draw more or less would shift what later users of the generator get.
    EXPECT_EQ(gEffectRandom.GetDrawCount() - before, 4u + 2u + 4u);
    // Values in a braced list are evaluated from left to right, so n[0] is sure to be the first
    // draw.
    const float n[4] = {copy.NextFloat(0.0f, 1.0f), copy.NextFloat(0.0f, 1.0f), copy.NextFloat(0.0f, 1.0f),
                        copy.NextFloat(0.0f, 1.0f)};
    // The noise is filled from w back to x, so the first number drawn lands in the last component.
    EXPECT_EQ(timeline->noise.w, n[0]);
    EXPECT_EQ(timeline->noise.z, n[1]);
    EXPECT_EQ(timeline->noise.y, n[2]);
    EXPECT_EQ(timeline->noise.x, n[3]);
    const float first = copy.NextFloat(-1.0f, 1.0f);
    const float second = copy.NextFloat(-1.0f, 1.0f);
    // The axis is drawn in reverse too, z before x, and its y is fixed at 1 without a draw.
    EXPECT_EQ(timeline->spinAxis.x, second);
    EXPECT_EQ(timeline->spinAxis.y, 1.0f);
    EXPECT_EQ(timeline->spinAxis.z, first);
    EXPECT_EQ(timeline->GetState(), 0);
    // A reset also lets go of the bound node.
    EXPECT_EQ(timeline->boundNode, -1);
}

TEST(TimelinePhases, TheStatePicksTheLooksAndTheirCrossFades) {
    // One drawing pass: a look, its strength and the bits of the parts it covers. Bits 3 and 4
    // together make 7.
    struct Expect {
        char look;
        float alpha;
        std::int32_t mask;
    };
    struct Case {
        std::int32_t state;
        float time;
        std::vector<Expect> phases;
    };
    // States 2, 5, 8 and 13 start at 1000 and last 100 frames.
    const Case cases[] = {
        {1, 750.0f, {{'A', 0.5f, 7}}},
        {1, 1500.0f, {{'A', 1.0f, 7}}},
        {0, 3000.0f, {{'A', 1.0f, 7}}},
        {2, 1025.0f, {{'A', 0.75f, 7}, {'B', 0.25f, 7}}},
        {4, 1000.0f, {{'B', 1.0f, 7}}},
        {5, 1010.0f, {{'A', 0.2222222f, 7}, {'B', 0.7777778f, 7}}},
        {5, 1045.0f, {{'A', 1.0f, 7}}},
        {5, 1055.0f, {{'A', 1.0f, 7}}},
        {5, 1060.0f, {{'A', 0.8888889f, 3}, {'C', 0.1111111f, 3}, {'A', 0.8888889f, 4}, {'C', 0.1111111f, 4}}},
        {7, 1000.0f, {{'C', 1.0f, 7}}},
        {8, 1010.0f, {{'A', 0.2222222f, 3}, {'C', 0.7777778f, 3}, {'A', 0.2222222f, 4}, {'C', 0.7777778f, 4}}},
        {8, 1090.0f, {{'A', 0.2222222f, 7}, {'D', 0.7777778f, 7}}},
        {12, 1000.0f, {{'D', 1.0f, 7}}},
        {13, 1040.0f, {{'D', 0.6f, 7}, {'E', 0.4f, 7}}},
        {-1, 1000.0f, {{'E', 1.0f, 7}}},
        {15, 1000.0f, {}},
    };
    for (const Case& c : cases) {
        // The start is 1000 and the length 100. In state 5 look A takes over from B during the
        // first 45 frames, so 10 frames in it has 10 / 45 = 0.222. It stands alone until frame 55,
        // then C comes in over the last 45: at frame 60 it has 5 / 45 = 0.111. State 8 has the
        // same shape, with A between C and D.
        const std::vector<Timeline::PhaseDraw> got = Timeline::PhasesFor(c.state, c.time, 1000.0f, 100);
        // The sizes must agree before the loop reads the expected passes by the index of the
        // actual ones.
        ASSERT_EQ(got.size(), c.phases.size()) << c.state << " at " << c.time;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].look, c.phases[i].look) << c.state << " at " << c.time << " #" << i;
            EXPECT_NEAR(got[i].alpha, c.phases[i].alpha, 1e-5f) << c.state << " at " << c.time << " #" << i;
            EXPECT_EQ(got[i].mask, c.phases[i].mask) << c.state << " at " << c.time << " #" << i;
        }
    }
    // A cross-fading state entered without a length shows its end look rather than dividing by 0.
    for (std::int32_t duration : {0, -1}) {
        const std::vector<Timeline::PhaseDraw> got = Timeline::PhasesFor(13, 1000.0f, 1000.0f, duration);
        // Both looks of the cross-fade are still listed, the old one with a strength of exactly 0.
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].alpha, 0.0f);
        EXPECT_EQ(got[1].alpha, 1.0f);
    }
}

TEST_F(TimelineTest, StateThirteenWithoutALengthRunsTheOpeningToItsEndAndLeaves) {
    // Without a length the state is over at its first update, so this single update has to handle
    // both the opening and the move to state 14.
    timeline->SetState(13);
    Run(1);
    EXPECT_EQ(timeline->GetState(), 14);
    // A division by the missing length would show up here as an infinite or undefined time.
    EXPECT_TRUE(std::isfinite(timeline->time));
}

// The stage-script setup lines of the last normal stage, as the session hands them to the visual
// manager: the backdrop scene, then over it the timeline under the name the game reads it by.
TEST_F(TimelineTest, TheSetupLinesMakeTheTimelineTheGameReadsOverTheBackdrop) {
    // These lines create visuals: the type, the name and then the type's own arguments. The
    // command lines below start with the name instead.
    const std::vector<std::vector<std::string>> create = {
        {"scene", "stage6back", "data\\scene\\stage6.lws", "data\\scene"},
        {"stagetimeline", "stagetimeline"},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"stage6back", "order", "100"},   {"stagetimeline", "order", "110"},
        {"stage6back", "reset"},          {"stage6back", "play", "0", "10000", "0.016667"},
        {"stage6back", "activate"},       {"stagetimeline", "reset"},
        {"stagetimeline", "activate"},
    };
    // Stops the test if a visual was not created, since the commands are routed by these names.
    for (const std::vector<std::string>& line : create)
        ASSERT_TRUE(gVisualManager.CreateFromScript(line)) << line[1];
    for (const std::vector<std::string>& line : commands)
        EXPECT_TRUE(gVisualManager.RouteCommand(line)) << line[0] << " " << line[1];
    Visual* made = gVisualManager.Find(Txt(txt::StageTimelineVisualName));
    // The cast goes from the general visual to the small interface with the state, the view of the
    // timeline that the rest of the game works with.
    auto* state = dynamic_cast<StageTimelineState*>(made);
    ASSERT_NE(state, nullptr);
    EXPECT_NE(dynamic_cast<Timeline*>(made), nullptr);
    EXPECT_TRUE(made->active);
    EXPECT_EQ(made->order, 110);
    // The backdrop's lower order puts it beneath the timeline.
    EXPECT_LT(gVisualManager.Find("stage6back")->order, made->order);
    EXPECT_EQ(state->GetState(), 0);
    // The reset among the setup lines left state 0; as elsewhere, the first update starts the
    // tracking.
    made->Update();
    EXPECT_EQ(state->GetState(), 1);
    EXPECT_TRUE(gVisualManager.RouteCommand({"stagetimeline", Txt(txt::TimelineKeySetState),
                                             Txt(txt::TimelineWordTopView)}));
    // The routed command takes effect at once and is seen through the interface without an update.
    EXPECT_EQ(state->GetState(), 6);
    // The visual manager is global and outlives the test, so both visuals are removed before
    // TearDown shuts down the device.
    gVisualManager.Remove("stagetimeline");
    gVisualManager.Remove("stage6back");
}

// The timeline on the shipped scenes and effect, drawn on the test window.
class ShippedTimelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
        ASSERT_NO_FATAL_FAILURE(StartTestDevice(640, 480));
        // As the game starts: its two pass targets fill slots 0 and 1 before any model loads, as a
        // texture in slot 0 draws as untextured.
        ASSERT_EQ(gGraphicsDevice.CreateRenderTexture(-1), 0);
        ASSERT_EQ(gGraphicsDevice.CreateRenderTexture(-1), 1);
        timeline = std::make_unique<Timeline>(VisualScriptLine{Txt(txt::VisualTypeStageTimeline), "t"});
        // The tests use both scenes' cameras without further checks, so a scene that did not load
        // has to stop them here.
        ASSERT_NE(timeline->cameraIndex, -1);
        ASSERT_NE(timeline->sceneBCamera, -1);
    }
    // Also runs after a skipped SetUp, when the timeline pointer is still null.
    void TearDown() override {
        timeline.reset();
        gGraphicsDevice.Shutdown();
    }
    // Looks a node up by name below the main scene's camera; the result is null if there is none.
    SceneNode* InA(const std::string& name) const {
        return gGraphicsDevice.GetCamera(timeline->cameraIndex)->FindByName(name.c_str());
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            timeline->Update();
    }
    // Draws one frame on opaque black and returns its pixels, with Draw's own answer kept in drew.
    // The picture is read back before the scene is ended.
    std::vector<std::uint32_t> DrawFrame() {
        plat::GlDevice* dev = gGraphicsDevice.GetDevice();
        dev->BeginScene();
        dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF000000u, 1.0f, 0);
        drew = timeline->Draw();
        std::vector<std::uint32_t> px;
        dev->ReadBackBuffer(&px);
        dev->EndScene();
        return px;
    }
    // Counts the pixels in the rectangle that are not black; the right and bottom edges are left
    // out. Alpha is masked off because the clear colour sets it. The row length of 640 is the
    // width of the test window.
    static int Lit(const std::vector<std::uint32_t>& px, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if ((px[static_cast<std::size_t>(y * 640 + x)] & 0xFFFFFFu) != 0)
                    ++n;
        return n;
    }

    FakeGameView game;
    ScopedGameView installed{&game};
    std::unique_ptr<Timeline> timeline;
    bool drew = false;
};

TEST_F(ShippedTimelineTest, SceneAHoldsEveryNodeTheTimelineAndTheBossLookUpAndTheAnchorHangsOnItsCamera) {
    std::vector<std::string> names = {Txt(txt::TimelineFadeNode1),  Txt(txt::TimelineFadeNode2),
                                      Txt(txt::TimelineSpinNode),   Txt(txt::TimelineMaskNode),
                                      Txt(txt::TimelineLoopNode),   Txt(txt::TimelineUnitCore1),
                                      Txt(txt::TimelineUnitCore2),  Txt(txt::TimelineBlastStart),
                                      Txt(txt::TimelineBlastEnd),   "HubNode"};
    // The numbers in the names start at 1, for the units as well as for the nodes within a group.
    for (int u = 1; u <= 2; ++u) {
        for (int j = 1; j <= Timeline::kGroupA; ++j)
            names.push_back(FormatString(Txt(txt::TimelineGroupAFormat), u, j));
        for (int j = 1; j <= Timeline::kGroupB; ++j)
            names.push_back(FormatString(Txt(txt::TimelineGroupBFormat), u, j));
    }
    for (const std::string& name : names)
        EXPECT_NE(InA(name), nullptr) << name;
    for (int i = 0; i < Timeline::kParts; ++i) {
        SceneNode* part = gGraphicsDevice.GetNode(timeline->parts[i].node);
        ASSERT_NE(part, nullptr) << i;
        EXPECT_NE(gGraphicsDevice.GetNode(timeline->parts[i].homeParent), nullptr) << i;
        // The parts come in two sorts with different needs: kind 1 must have a tip, and the others
        // a ring centre and two axes.
        if (timeline->parts[i].kind == 1) {
            EXPECT_NE(part->FindByName(Txt(txt::TimelinePartTip)), nullptr) << i;
        } else {
            for (TextId n : {txt::TimelineRingCentre, txt::TimelineRingAxisA, txt::TimelineRingAxisB})
                EXPECT_NE(part->FindByName(Txt(n)), nullptr) << i << " " << Txt(n);
        }
    }
    SceneNode* anchor = gGraphicsDevice.GetNode(timeline->GetAnchorNodeId());
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->GetName(), Txt(txt::TimelineAnchor));
    EXPECT_EQ(anchor->GetParent(), gGraphicsDevice.GetCamera(timeline->cameraIndex));
    // The unit groups show and hide by unit.
    timeline->ShowUnitParts(true, false);
    // After (true, false) the nodes of unit 1 are hidden in both groups, while unit 2 keeps its
    // own.
    EXPECT_FALSE(InA(FormatString(Txt(txt::TimelineGroupAFormat), 1, 2))->IsVisible());
    EXPECT_FALSE(InA(FormatString(Txt(txt::TimelineGroupBFormat), 1, 6))->IsVisible());
    EXPECT_TRUE(InA(FormatString(Txt(txt::TimelineGroupBFormat), 2, 6))->IsVisible());
}

TEST_F(ShippedTimelineTest, TheBreakUpFliesEveryPartOffBurstsItOnceAndAResetPutsTheRigBack) {
    // Gives the rig time to run normally before the states are changed by hand.
    Run(10);
    timeline->SetState(3);
    Run(2);
    // State 3 already hides this group node before the break-up, so the last line of the test
    // checks that the reset undoes that too.
    EXPECT_FALSE(InA(FormatString(Txt(txt::TimelineGroupAFormat), 1, 1))->IsVisible());
    timeline->SetStateFor(-1, 600);
    // Nothing has come loose after 99 updates.
    Run(99);
    for (const Timeline::Part& part : timeline->parts)
        EXPECT_EQ(part.phase, 0);
    // 210 updates into the break-up the last part has left and the first has not yet burst, so the
    // whole rig is in flight at this moment.
    Run(111);
    for (const Timeline::Part& part : timeline->parts)
        EXPECT_EQ(part.phase, 1);
    // After 380 updates the parts have burst. They are hidden and hang directly on the camera, no
    // longer on the node they came from.
    Run(170);
    for (const Timeline::Part& part : timeline->parts) {
        EXPECT_EQ(part.phase, 2);
        EXPECT_FALSE(gGraphicsDevice.GetNode(part.node)->IsVisible());
        EXPECT_EQ(gGraphicsDevice.GetNode(part.node)->GetParent(), gGraphicsDevice.GetCamera(timeline->cameraIndex));
    }
    EXPECT_FALSE(InA(Txt(txt::TimelineUnitCore1))->IsVisible());
    // The reset must make the parts visible and also hang them back on their remembered parents;
    // otherwise they would no longer follow the rig.
    timeline->Reset();
    for (const Timeline::Part& part : timeline->parts) {
        SceneNode* node = gGraphicsDevice.GetNode(part.node);
        EXPECT_TRUE(node->IsVisible());
        EXPECT_EQ(node->GetParent(), gGraphicsDevice.GetNode(part.homeParent));
    }
    EXPECT_TRUE(InA(Txt(txt::TimelineUnitCore1))->IsVisible());
    EXPECT_TRUE(InA(FormatString(Txt(txt::TimelineGroupAFormat), 1, 1))->IsVisible());
}

// The boss's second group rides the second unit's mounts, drawn at their depth and scale, while
// the camera looks straight down from close above the centre and turns with the orbit: all the
// way round, every mount stays on the field, a unit one across on it stays a unit's size on the
// screen, and neither a mount nor a halo's rim comes near the eye.
TEST_F(ShippedTimelineTest, FromTheTopViewTheSecondUnitsMountsStayOnTheFieldAtAUnitsSizeAndTheRigClearOfTheEye) {
    constexpr float kNearest = 0.2f;
    constexpr float kLargestUnit = 160.0f;
    constexpr float kEdge = 16.0f;
    // Pixels per unit of slope: half the screen's 480 rows over the tangent of 0.3927, about 579.
    // Something of size 0.05 at depth 0.2 then covers 0.25 x 579 = 145 pixels, under the limit of
    // 160.
    const float pixelsPerSlope = 240.0f / std::tan(0.39269908f);
    timeline->SetState(6);
    for (int step = 0; step < 24; ++step) {
        // 24 steps of 15 degrees go once round the orbit. The angle is set before the update,
        // which works out the camera from it after adding its own small spin.
        timeline->angle = 6.2831853f * static_cast<float>(step) / 24.0f;
        Run(1);
        ASSERT_EQ(timeline->GetState(), 6);
        for (int j = 1; j <= Timeline::kGroupA + Timeline::kGroupB; ++j) {
            // One counter runs through both groups, so the second group's number is what remains
            // after taking off the first group's size.
            const std::string name = j <= Timeline::kGroupA
                                         ? FormatString(Txt(txt::TimelineGroupAFormat), 2, j)
                                         : FormatString(Txt(txt::TimelineGroupBFormat), 2, j - Timeline::kGroupA);
            SceneNode* mount = InA(name);
            ASSERT_NE(mount, nullptr) << name;
            float x = 0.0f, y = 0.0f, depth = 0.0f;
            ASSERT_TRUE(mount->GetScreenPositionAndDepth(&x, &y, &depth)) << name;
            // At the edge a mount may pass a few pixels out while the unit's body still shows.
            EXPECT_TRUE(x >= -kEdge && x <= 640.0f + kEdge && y >= -kEdge && y <= 480.0f + kEdge)
                << name << " at step " << step << ": " << x << ", " << y;
            // The depth in view space is the distance along the line of sight, so one lower limit
            // also catches mounts that have come behind the eye.
            const float z = mount->GetPositionVec(SceneSpace::View).z;
            EXPECT_GT(z, kNearest) << name << " at step " << step;
            float sx = 0.0f, sy = 0.0f, sz = 0.0f;
            ASSERT_TRUE(mount->GetWorldScale(&sx, &sy, &sz));
            EXPECT_LT(sx / z * pixelsPerSlope, kLargestUnit) << name << " at step " << step;
        }
        // A halo's rim reaches as far from its node as the halo's radius, scaled as the node is.
        for (TextId fade : {txt::TimelineFadeNode1, txt::TimelineFadeNode2}) {
            SceneNode* node = InA(Txt(fade));
            ASSERT_NE(node, nullptr);
            SceneNode* camera = gGraphicsDevice.GetCamera(timeline->cameraIndex);
            // Multiplies the node's matrix by those of its parents up to the camera, which is left
            // out. The result is in the scene's own space, where the eye of the top view stands at
            // height 0.32.
            plat::Matrix world = node->GetLocalMatrix();
            for (SceneNode* up = node->GetParent(); up != nullptr && up != camera; up = up->GetParent())
                world = plat::mat_multiply(world, up->GetLocalMatrix());
            for (int k = 0; k < 32; ++k) {
                const float t = 6.2831853f * static_cast<float>(k) / 32.0f;
                // 32 points on a circle of radius 0.5 around the node, carried into the scene's
                // space.
                const plat::Vec3 rim =
                    plat::vec3_transform_coord({0.5f * std::cos(t), 0.5f * std::sin(t), 0.0f}, world);
                // The eye is at 0.32 and must have 0.2 of free space below it, so the rim has to
                // stay under 0.12.
                EXPECT_LT(rim.y, 0.32f - kNearest) << Txt(fade) << " " << k;
            }
        }
    }
}

TEST_F(ShippedTimelineTest, EveryLookDrawsTheRigInTheMiddleOverTheBackdropAndTheLastStateNothing) {
    RefPtr<Effect> effect = gGraphicsDevice.GetEffect(Txt(txt::TimelineEffect));
    ASSERT_TRUE(effect);
    // Asks for the techniques by name first, so a missing one is reported as such and not as a
    // dark picture later on.
    for (TextId t : {txt::TimelineTechABack, txt::TimelineTechAEcho, txt::TimelineTechAFront, txt::TimelineTechASpin,
                     txt::TimelineTechBBack, txt::TimelineTechBFlash, txt::TimelineTechBFront, txt::TimelineTechSpin,
                     txt::TimelineTechCBack, txt::TimelineTechCEcho, txt::TimelineTechCFront, txt::TimelineTechDBack,
                     txt::TimelineTechDEcho, txt::TimelineTechDFront, txt::TimelineTechEBack, txt::TimelineTechEFront,
                     txt::TimelineTechEFrontDot3})
        EXPECT_TRUE(effect->HasTechnique(Txt(t))) << Txt(t);

    // Draw returns false while the timeline is inactive, as the end of this test shows.
    timeline->Activate();
    // Late enough that look A is at full strength: at time 750 it is still at one half.
    timeline->time = 2000.0f;
    game.player.x = 320.0f;
    game.player.y = 240.0f;
    struct Case {
        std::int32_t state;
        std::int32_t duration;
    };
    for (const Case& c : {Case{1, -1}, Case{3, -1}, Case{6, -1}, Case{9, -1}, Case{14, -1}, Case{5, 100}}) {
        timeline->SetStateFor(c.state, c.duration);
        timeline->SetFlash(1.0f);
        // State 5 has a length of 100, and 60 updates bring it into its second cross-fade, so two
        // looks are drawn on top of each other. The untimed states need just a few updates to
        // settle.
        Run(c.duration > 0 ? 60 : 3);
        const std::vector<std::uint32_t> px = DrawFrame();
        EXPECT_TRUE(drew);
        // The rig at the centre, the backdrop out to the corners.
        EXPECT_GT(Lit(px, 300, 220, 340, 260), 0) << c.state;
        // Two opposite corners are added up, so one dark corner is allowed.
        EXPECT_GT(Lit(px, 0, 0, 60, 60) + Lit(px, 580, 420, 640, 480), 0) << c.state;
    }
    timeline->SetStateFor(-1, 1);
    // A length of 1 is over on the second update, which enters state 15.
    Run(2);
    ASSERT_EQ(timeline->GetState(), 15);
    EXPECT_EQ(Lit(DrawFrame(), 0, 0, 640, 480), 0);
    // The last state has no looks to draw, yet Draw still returns true; false is kept for an
    // inactive timeline.
    EXPECT_TRUE(drew);
    timeline->Deactivate();
    DrawFrame();
    EXPECT_FALSE(drew);
}

// The rig is plated machinery that the boss's shots must stand out on: its pictures show through
// the light in every look, and the glow that covers it while the beam charges warms the plating
// rather than washing the rig out to white.
TEST_F(ShippedTimelineTest, TheRigWearsItsPlatingAndStaysDarkWhileTheBeamCharges) {
    timeline->Activate();
    timeline->time = 2000.0f;
    game.player.x = 320.0f;
    game.player.y = 240.0f;
    for (std::int32_t state : {1, 3, 6, 9, 14}) {
        // The effect level is tried at both ends, without the glow and with it at full.
        for (float level : {0.0f, 1.0f}) {
            timeline->SetStateFor(state, -1);
            timeline->SetEffectLevel(level);
            Run(3);
            const std::vector<std::uint32_t> px = DrawFrame();
            int rig = 0;
            int white = 0;
            for (std::uint32_t p : px) {
                if ((p & 0xFFFFFFu) == 0)
                    continue;
                ++rig;
                // A pixel counts as white if red, green and blue are all at least 0xE0, so a
                // strong warm tint with little blue does not count.
                if (((p >> 16) & 0xFFu) >= 0xE0u && ((p >> 8) & 0xFFu) >= 0xE0u && (p & 0xFFu) >= 0xE0u)
                    ++white;
            }
            // A black frame would pass the white limit easily, so the rig must be seen to be there
            // first.
            ASSERT_GT(Lit(px, 300, 220, 340, 260), 0) << state;
            // The limit is 1536 pixels, half a percent of the screen.
            EXPECT_LT(white, 640 * 480 / 200) << "state " << state << " level " << level << " of " << rig;
        }
    }
}

TEST_F(ShippedTimelineTest, LookDTintsByTheBoundNodeOnlyWhileThatNodeExists) {
    RefPtr<Effect> effect = gGraphicsDevice.GetEffect(Txt(txt::TimelineEffect));
    ASSERT_TRUE(effect);
    timeline->Activate();
    timeline->SetState(9);
    Run(2);
    // The node has no parent: the timeline finds it by its id and not through the rig.
    SceneNode* bound = NewNamedNode("Bound", nullptr);
    // The alpha of 0.1 must not reach the tint, whose last component is expected to be 1.
    bound->SetColorRGBA(0.25f, 0.5f, 0.75f, 0.1f, false);
    const std::int32_t id = bound->GetId();
    // Binding by id and not by pointer lets the timeline notice that the node has gone.
    timeline->SetBoundNode(id);
    DrawFrame();
    plat::Vec4 tint;
    ASSERT_TRUE(effect->GetVector(Txt(txt::TimelineParamTint), &tint));
    EXPECT_EQ(tint.x, 0.25f);
    EXPECT_EQ(tint.y, 0.5f);
    EXPECT_EQ(tint.z, 0.75f);
    EXPECT_EQ(tint.w, 1.0f);
    // Destroyed while still bound, so the timeline holds an id that no longer leads to a node.
    gGraphicsDevice.DestroyNodeTree(bound);
    // A marker value that the drawing would not write itself: if it is still there after the
    // frame, the tint was left alone.
    effect->SetVector(Txt(txt::TimelineParamTint), {0.9f, 0.9f, 0.9f, 0.9f});
    DrawFrame();
    ASSERT_TRUE(effect->GetVector(Txt(txt::TimelineParamTint), &tint));
    EXPECT_EQ(tint.x, 0.9f);
    // No bound node gives the same result as one that has been destroyed.
    timeline->SetBoundNode(-1);
    DrawFrame();
    ASSERT_TRUE(effect->GetVector(Txt(txt::TimelineParamTint), &tint));
    EXPECT_EQ(tint.w, 0.9f);
}

// Every state, the break-up and every look run with nodes of the rig gone, then with no scenes at
// all; the sanitizers watch.
TEST_F(ShippedTimelineTest, MissingNodesAndMissingScenesSkipWhatNeedsThemAndNothingElse) {
    // These nodes are looked up by name, so the timeline has to cope with finding none.
    for (TextId gone : {txt::TimelineBlastStart, txt::TimelineSpinNode, txt::TimelineFadeNode1, txt::TimelineUnitCore2,
                        txt::TimelineMaskNode, txt::TimelineLoopNode})
        gGraphicsDevice.DestroyNodeTree(InA(Txt(gone)));
    // Part 4 loses its tip and part 0 one of its ring's axes, so both sorts of part go through the
    // break-up incomplete.
    gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(timeline->parts[4].node)->FindByName(
        Txt(txt::TimelinePartTip)));
    gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(timeline->parts[0].node)->FindByName(
        Txt(txt::TimelineRingAxisA)));
    timeline->Activate();
    // Runs the timeline through its states, the break-up and a reset, and is used twice: with
    // nodes missing and with nothing loaded. Its checks ask that Draw still answers true and that
    // the break-up still ends.
    const auto runAll = [&] {
        for (std::int32_t state : {1, 2, 3, 5, 6, 8, 9, 12, 13, 14}) {
            timeline->SetStateFor(state, 40);
            // 45 updates are more than the length of 40, so the timed states are drawn after they
            // have moved on, and the others as they are.
            Run(45);
            DrawFrame();
            EXPECT_TRUE(drew) << state;
        }
        timeline->SetStateFor(-1, 400);
        Run(401);
        EXPECT_EQ(timeline->GetState(), 15);
        DrawFrame();
        // Puts the timeline back, so the second run does not start from the end of the first.
        timeline->Reset();
    };
    runAll();
    // The phases are expected to outlive the reset that ends the run. They show that the parts
    // with missing nodes burst as well and did not stay behind in flight.
    for (const Timeline::Part& part : timeline->parts)
        EXPECT_EQ(part.phase, 2);

    // As a construction whose scenes did not load leaves it.
    for (std::int32_t* index : {&timeline->cameraIndex, &timeline->sceneBCamera}) {
        // Destroying the camera's tree takes its scene along, and the index is set to -1 so the
        // timeline does not look for it again.
        gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetCamera(*index));
        *index = -1;
    }
    timeline->anchorNode = -1;
    // The parts' nodes went with the scene, so their ids are cleared too; -1 is how a node that
    // was not found is marked.
    for (Timeline::Part& part : timeline->parts)
        part.node = part.homeParent = -1;
    runAll();
    // The reset inside the run must not make a new anchor when there is no camera to hang it on.
    EXPECT_EQ(timeline->GetAnchorNodeId(), -1);
}

} // namespace
