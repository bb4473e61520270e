// The scene with a scrolling object field, without its scene: the acceleration's ramp, the fade's
// length, the commands, and that a scroller whose scene or models are missing runs and draws
// nothing without breaking. The field itself is checked on the shipped scene.
#include "Visual/Stage/VisualSceneScroller.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The script line names a scene path that does not load, so the tests run against a scroller with
// no camera. It is made after the device starts and released before it shuts down, because its
// group node lives in the device.
class SceneScrollerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gGraphicsDevice.Init(640, 480));
        scroller = std::make_unique<VisualSceneScroller>(
            VisualScriptLine{"scenescroller", "s", "data\\scene\\nosuch.lws", "data\\scene"});
    }
    void TearDown() override {
        scroller.reset();
        gGraphicsDevice.Shutdown();
    }
    // The first token is the visual's own name and the second is the keyword, the shortest command
    // that can be accepted.
    bool Send(const std::string& keyword) { return scroller->Command({"s", keyword}); }
    std::unique_ptr<VisualSceneScroller> scroller;
};

TEST(VisualSceneScroller, TheAccelerationRampsUpOverAHundredTwentyFramesThenHolds) {
    struct Case {
        int frames;
        float acceleration;
    };
    // The ramp is 0.00015 x frames / 120, capped at 120 frames: frame 60 gives 0.000075, and
    // frames 121 and 5000 both give the full 0.00015.
    const Case cases[] = {{0, 0.0f},           {1, 0.00015f / 120.0f}, {60, 0.000075f},
                          {120, 0.00015f},     {121, 0.00015f},        {5000, 0.00015f}};
    for (const Case& c : cases)
        EXPECT_NEAR(VisualSceneScroller::Acceleration(c.frames), c.acceleration, 1e-9f) << c.frames;
}

TEST_F(SceneScrollerTest, WithoutItsSceneItKeepsItsStateRunsAndDrawsNothing) {
    EXPECT_EQ(scroller->groupMask, kVisualGroupStage);
    EXPECT_EQ(scroller->SceneNodeNamed(Txt(txt::ScrollerGroupNode)), nullptr);
    SceneNode* group = gGraphicsDevice.GetNode(scroller->GroupNode());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetParent(), nullptr) << "the field hangs nowhere";
    scroller->Reset();
    EXPECT_TRUE(scroller->recycling);
    EXPECT_EQ(scroller->fadeAlpha, 1.0f);
    ASSERT_TRUE(Send(Txt(txt::StartScroll)));
    ASSERT_TRUE(Send(Txt(txt::StopRecycle)));
    ASSERT_TRUE(Send(Txt(txt::FadeOutObjects)));
    EXPECT_FALSE(Send("nosuchkeyword"));
    // A command that holds the name and no keyword is refused.
    EXPECT_FALSE(scroller->Command({"s"}));
    for (int f = 0; f < 10; ++f)
        EXPECT_TRUE(scroller->Update());
    EXPECT_EQ(scroller->frame, 10) << "the effect time runs";
    EXPECT_EQ(scroller->scrollFrames, 0) << "without a camera nothing scrolls";
    EXPECT_FALSE(scroller->recycling);
    EXPECT_FALSE(scroller->Draw());
}

TEST_F(SceneScrollerTest, TheObjectsFadeToNothingWithinFourHundredFiftyFramesAndStayThere) {
    ASSERT_TRUE(Send(Txt(txt::FadeOutObjects)));
    int frames = 0;
    // The limit of 1000 turns a fade that does not end into a failed check instead of a hang.
    while (scroller->fading && frames < 1000) {
        scroller->Update();
        ++frames;
    }
    // One frame of slack on either side allows for rounding while 450 small steps are summed up.
    EXPECT_LE(frames, 451);
    EXPECT_GE(frames, 449);
    EXPECT_EQ(scroller->fadeAlpha, 0.0f);
    // Again after the end: from 0, over at once.
    ASSERT_TRUE(Send(Txt(txt::FadeOutObjects)));
    scroller->Update();
    EXPECT_FALSE(scroller->fading);
    EXPECT_EQ(scroller->fadeAlpha, 0.0f);
}

} // namespace
