/*
 * Drives a scene visual's clock, speed ramp, fades and cycle value through script commands, and
 * checks its loading, its camera's lifetime and the shipped effect. Send delivers a command, Run
 * makes updates, and the tests read the visual's fields and the camera's own time. Fields such as
 * time and frameCount are also set directly, to reach an edge without thousands of updates. A fade
 * over frames depends on the session's stage, which the whole program shares, so the tests that
 * run one set the stage themselves.
 */
#include "Visual/VisualScene.h"

#include "App/GameMain.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Support/GlTestContext.h"
#include "Support/SceneTestDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A scene visual on a plain camera of its own, so that the clock runs without a scene file; the
// session's stage is put back after each test.
class VisualSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedStage_ = gGameMain.Session().stage;
        ASSERT_TRUE(gGraphicsDevice.Init(640, 480));
        scene = std::make_unique<VisualScene>(VisualScriptLine{"scene", "s"});
        // The script line names no scene file, so the camera is supplied here; the visual frees it
        // when it is destroyed.
        scene->cameraIndex = gGraphicsDevice.CreateCamera();
        scene->active = true;
    }
    void TearDown() override {
        scene.reset();
        gGameMain.Session().stage = savedStage_;
        // The counters are cleared rather than put back, as SetUp saves just the stage.
        gGameMain.Session().counters.Clear();
    }

    bool Send(std::vector<std::string> args) {
        VisualCommand c{"s"};
        c.insert(c.end(), args.begin(), args.end());
        return scene->Command(c);
    }
    void Run(int updates) {
        for (int i = 0; i < updates; ++i)
            scene->Update();
    }
    // Reads the camera's own clock, so that a test can tell whether the visual's time has been
    // passed on to it.
    float CameraTime() const { return gGraphicsDevice.GetCamera(scene->cameraIndex)->GetTime(); }
    static void SetStage(int stage) { gGameMain.Session().stage = stage; }

    std::unique_ptr<VisualScene> scene;

private:
    int savedStage_ = 0;
};

// With no numbers, play starts at 0, ends at 10000 and adds 0.1 per update, so three updates give
// 0.3.
TEST_F(VisualSceneTest, PlayWithOnlyTheKeywordRunsUpToTheEndAndStaysThere) {
    ASSERT_TRUE(Send({Txt(txt::VisualSceneKeyPlay)}));
    EXPECT_TRUE(scene->playing);
    EXPECT_FALSE(scene->looping);
    EXPECT_FLOAT_EQ(scene->loopEnd, 10000.0f);
    Run(3);
    EXPECT_NEAR(scene->GetTime(), 0.3f, 1e-5f);
    EXPECT_FLOAT_EQ(CameraTime(), scene->GetTime());

    // The next step would reach 10000.05 and is cut to 10000; the second update shows that the
    // time then stays there.
    scene->time = 9999.95f;
    Run(2);
    EXPECT_FLOAT_EQ(scene->GetTime(), 10000.0f);
    EXPECT_FLOAT_EQ(CameraTime(), 10000.0f);
}

// Play takes start, end, speed and the loop word. From 9.95 a step of 0.1 reaches 10.05; looping
// carries the 0.05 past the end over to the start, giving 2.05, while without the word the time
// stops at 10.
TEST_F(VisualSceneTest, TheLoopWordWrapsByTheOvershootAndWithoutItTheTimeStops) {
    ASSERT_TRUE(Send({Txt(txt::VisualSceneKeyPlay), "2", "10", "0.1", Txt(txt::VisualSceneLoopWord)}));
    EXPECT_TRUE(scene->looping);
    EXPECT_FLOAT_EQ(scene->GetTime(), 2.0f);
    // No update has run yet, so play itself must have set the camera's time.
    EXPECT_FLOAT_EQ(CameraTime(), 2.0f);
    scene->time = 9.95f;
    Run(1);
    EXPECT_NEAR(scene->GetTime(), 2.05f, 1e-4f);

    // A new play without the loop word has to clear the looping left by the first one.
    ASSERT_TRUE(Send({Txt(txt::VisualSceneKeyPlay), "2", "10", "0.1"}));
    EXPECT_FALSE(scene->looping);
    scene->time = 9.95f;
    Run(1);
    EXPECT_FLOAT_EQ(scene->GetTime(), 10.0f);
}

// From play's speed of 0.1 to 0.5 in 10 updates is a step of (0.5 - 0.1) / 10 = 0.04, and the
// first update already takes one: 0.14.
TEST_F(VisualSceneTest, SpeedRampsOverItsFramesAndThenHolds) {
    ASSERT_TRUE(Send({Txt(txt::VisualSceneKeyPlay)}));
    ASSERT_TRUE(Send({Txt(txt::VisualSceneKeySpeed), "0.5", "10"}));
    EXPECT_EQ(scene->rampFrames, 10);
    for (int i = 1; i <= 10; ++i) {
        Run(1);
        EXPECT_NEAR(scene->speed, 0.1f + 0.04f * static_cast<float>(i), 1e-5f) << "after update " << i;
    }
    // More updates than the ramp has, to show that the speed does not run past its target.
    Run(5);
    EXPECT_NEAR(scene->speed, 0.5f, 1e-5f);
    EXPECT_EQ(scene->rampFrames, 0);
}

TEST_F(VisualSceneTest, SpeedWithoutAPositiveLengthSwitchesAtOnce) {
    ASSERT_TRUE(Send({Txt(txt::VisualSceneKeyPlay)}));
    struct Case {
        std::vector<std::string> args;
        float speed;
    };
    const Case cases[] = {
        {{"0.3"}, 0.3f},
        {{"0.7", "0"}, 0.7f},
        // A negative length would never reach its target.
        {{"0.2", "-5"}, 0.2f},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{Txt(txt::VisualSceneKeySpeed)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_TRUE(Send(args));
        EXPECT_FLOAT_EQ(scene->speed, c.speed);
        EXPECT_EQ(scene->rampFrames, 0);
    }
    // Without a value the command is refused, and the speed stays at the 0.2 set by the last case.
    EXPECT_FALSE(Send({Txt(txt::VisualSceneKeySpeed)}));
    EXPECT_FLOAT_EQ(scene->speed, 0.2f);
}

// An update adds the speed to the time, so 20 updates at 0.1 lead from 1 to 3. The 90 in the
// command thus counts thirtieths of a time unit: (90 / 30 - 1) / 20 = 0.1. Seek also starts the
// clock without a play.
TEST_F(VisualSceneTest, SeekChoosesTheSpeedThatReachesTheTimeInTheFrames) {
    scene->time = 1.0f;
    ASSERT_TRUE(Send({Txt(txt::VisualSceneKeySeek), "90", "20"}));
    EXPECT_TRUE(scene->playing);
    EXPECT_NEAR(scene->speed, 0.1f, 1e-6f);

    // Zero frames cannot be divided by: the speed stays.
    ASSERT_TRUE(Send({Txt(txt::VisualSceneKeySeek), "300", "0"}));
    EXPECT_NEAR(scene->speed, 0.1f, 1e-6f);
}

// The fade-in takes frames, target, levelA and levelB. The levels are set at once in either stage,
// but the fade value stays at 0 outside the effect stage.
TEST_F(VisualSceneTest, FadeInMovesOnlyInTheEffectStage) {
    SetStage(0);
    ASSERT_TRUE(Send({Txt(txt::VisualSceneKeyPlay)}));
    ASSERT_TRUE(Send({Txt(txt::VisualFaderKeywordUncover), "60", "1.0", "0.7", "0.2"}));
    EXPECT_FLOAT_EQ(scene->levelA, 0.7f);
    EXPECT_FLOAT_EQ(scene->levelB, 0.2f);
    Run(10);
    EXPECT_FLOAT_EQ(scene->fadeValue, 0.0f);

    SetStage(VisualScene::kEffectStage);
    // Sent again so that the count starts from a full 60: one update gives 1 / 60 and the other 59
    // reach 1.
    ASSERT_TRUE(Send({Txt(txt::VisualFaderKeywordUncover), "60", "1.0", "0.7", "0.2"}));
    Run(1);
    EXPECT_NEAR(scene->fadeValue, 1.0f / 60.0f, 1e-6f);
    Run(59);
    EXPECT_FLOAT_EQ(scene->fadeValue, 1.0f);
    EXPECT_EQ(scene->fadeTicks, 0);
    // Unlike a fade-out, a finished fade-in leaves the visual active.
    EXPECT_TRUE(scene->active);
}

TEST_F(VisualSceneTest, FadeInWithoutFramesSetsTheLevelAndTooFewTokensChangeNothing) {
    ASSERT_TRUE(Send({Txt(txt::VisualFaderKeywordUncover), "0", "0.8", "1", "0"}));
    EXPECT_FLOAT_EQ(scene->fadeValue, 0.8f);
    // One number short. The command must be refused before it stores anything, so the target stays
    // at 0.8 and no frames are counted.
    EXPECT_FALSE(Send({Txt(txt::VisualFaderKeywordUncover), "30", "0.2", "1"}));
    EXPECT_EQ(scene->fadeTicks, 0);
    EXPECT_FLOAT_EQ(scene->fadeTarget, 0.8f);
    EXPECT_FALSE(Send({Txt(txt::VisualFaderKeywordCover)}));
    EXPECT_TRUE(scene->fadingIn);
}

TEST_F(VisualSceneTest, FadeOutHidesTheVisualAtItsEnd) {
    // Zero frames hide the visual within the command, without an update.
    ASSERT_TRUE(Send({Txt(txt::VisualFaderKeywordCover), "0"}));
    EXPECT_FALSE(scene->active);

    // The fade-out above switched the visual off, so it is switched on again for the fade over
    // frames.
    scene->active = true;
    SetStage(VisualScene::kEffectStage);
    ASSERT_TRUE(Send({Txt(txt::VisualSceneKeyPlay)}));
    // A fade-in of zero frames puts the value at 1 at once. The fade-out then takes 1 / 30 per
    // update: 1 / 30 is left after 29, and the 30th reaches 0 and hides the visual.
    ASSERT_TRUE(Send({Txt(txt::VisualFaderKeywordUncover), "0", "1.0", "1", "0"}));
    ASSERT_TRUE(Send({Txt(txt::VisualFaderKeywordCover), "30"}));
    Run(29);
    EXPECT_TRUE(scene->active);
    EXPECT_NEAR(scene->fadeValue, 1.0f / 30.0f, 1e-5f);
    Run(1);
    EXPECT_FALSE(scene->active);
    EXPECT_FLOAT_EQ(scene->fadeValue, 0.0f);
}

TEST_F(VisualSceneTest, TheAcceptedWordStopAndUnknownKeywords) {
    ASSERT_TRUE(Send({Txt(txt::VisualSceneKeyPlay), "1", "20", "0.5"}));
    Run(2);
    const float time = scene->GetTime();
    // The word is accepted but changes neither the playing state nor the speed.
    EXPECT_TRUE(Send({Txt(txt::VisualSceneKeyReady)}));
    EXPECT_TRUE(scene->playing);
    EXPECT_FLOAT_EQ(scene->speed, 0.5f);
    EXPECT_FALSE(Send({"no-such-keyword"}));

    EXPECT_TRUE(Send({Txt(txt::VisualSceneKeyStop)}));
    EXPECT_FALSE(scene->Update());
    EXPECT_FLOAT_EQ(scene->GetTime(), time);
}

// In the starting mode the value runs from 0 up to 1 in 1200 frames and begins again: frame 600
// gives 0.5 and frame 1200 gives 0. Mode 2 leaves the value as it was set, and mode 1 keeps it
// from 0 up to but not including 1.
TEST_F(VisualSceneTest, CycleValueByMode) {
    ASSERT_TRUE(Send({Txt(txt::VisualSceneKeyPlay)}));
    // The update counts the frame before it works out the value, so 599 is set to test frame 600.
    scene->frameCount = 599;
    Run(1);
    EXPECT_FLOAT_EQ(scene->cycleValue, 0.5f);
    scene->frameCount = 1199;
    Run(1);
    EXPECT_FLOAT_EQ(scene->cycleValue, 0.0f);

    scene->SetCycleMode(2);
    scene->cycleValue = 0.25f;
    Run(3);
    EXPECT_FLOAT_EQ(scene->cycleValue, 0.25f);

    scene->SetCycleMode(1);
    for (int i = 0; i < 20; ++i) {
        Run(1);
        EXPECT_GE(scene->cycleValue, 0.0f);
        EXPECT_LT(scene->cycleValue, 1.0f);
    }
}

TEST_F(VisualSceneTest, ResetReturnsTheClockButKeepsTheRampStepAndSecondLevel) {
    ASSERT_TRUE(Send({Txt(txt::VisualSceneKeyPlay), "1", "5", "0.2", Txt(txt::VisualSceneLoopWord)}));
    ASSERT_TRUE(Send({Txt(txt::VisualSceneKeySpeed), "1", "4"}));
    ASSERT_TRUE(Send({Txt(txt::VisualFaderKeywordUncover), "0", "0.5", "0.3", "0.9"}));
    scene->SetCycleMode(3);
    scene->ShowDebugInfo();
    // Two of the ramp's four updates, so that Reset meets a ramp still under way.
    Run(2);
    // The step is (1 - 0.2) / 4 = 0.2. Reset leaves it and levelB alone while levelA goes back to
    // 1, so do not count on a reset to clear all fields.
    const float step = scene->speedStep;
    scene->Reset();
    EXPECT_FALSE(scene->playing);
    EXPECT_FALSE(scene->looping);
    EXPECT_FLOAT_EQ(scene->time, 0.0f);
    EXPECT_FLOAT_EQ(scene->speed, 0.0f);
    EXPECT_EQ(scene->rampFrames, 0);
    EXPECT_FLOAT_EQ(scene->fadeValue, 0.0f);
    EXPECT_TRUE(scene->fadingIn);
    EXPECT_FLOAT_EQ(scene->levelA, 1.0f);
    EXPECT_EQ(scene->frameCount, 0);
    EXPECT_EQ(scene->cycleMode, 0);
    EXPECT_FALSE(scene->showDebug);
    EXPECT_FLOAT_EQ(scene->speedStep, step);
    EXPECT_FLOAT_EQ(scene->levelB, 0.9f);
    EXPECT_NE(scene->cameraIndex, -1);
}

TEST(VisualSceneLoad, ASceneThatCannotBeLoadedUpdatesAndDrawsNothing) {
    ASSERT_TRUE(gGraphicsDevice.Init(640, 480));
    // This line stops one token short of the next one; neither gets a camera.
    VisualScene few(VisualScriptLine{"scene", "a", "data\\scene\\missing.lws"});
    EXPECT_EQ(few.cameraIndex, -1);
    VisualScene missing(VisualScriptLine{"scene", "b", "data\\scene\\missing.lws", ""});
    EXPECT_EQ(missing.cameraIndex, -1);
    EXPECT_EQ(missing.groupMask, kVisualGroupStage);
    VisualCommand play{"b", Txt(txt::VisualSceneKeyPlay)};
    // Play is accepted even without a camera, but the update and the draw return false and the
    // time stays at 0.
    EXPECT_TRUE(missing.Command(play));
    EXPECT_FALSE(missing.Update());
    EXPECT_FALSE(missing.Draw());
    EXPECT_FLOAT_EQ(missing.GetTime(), 0.0f);
}

TEST(VisualSceneLoad, DestroyingTheVisualFreesItsCamera) {
    ASSERT_TRUE(gGraphicsDevice.Init(640, 480));
    int index = -1;
    {
        VisualScene scene(VisualScriptLine{"scene", "s"});
        // The index is copied out because the visual is gone when the camera is looked up after
        // the block.
        scene.cameraIndex = index = gGraphicsDevice.CreateCamera();
        ASSERT_NE(gGraphicsDevice.GetCamera(index), nullptr);
    }
    EXPECT_EQ(gGraphicsDevice.GetCamera(index), nullptr);
}

TEST(VisualSceneEffect, TheShippedSceneEffectHasEveryTechniqueAndParameterTheVisualNames) {
    plat::GlDevice* device = GlTestContext::FreshDevice(64, 48);
    if (device == nullptr)
        GTEST_SKIP() << "no OpenGL 3.3 context";
    const std::string source = ShippedEffectSource("XELScene.fx");
    ASSERT_FALSE(source.empty());
    std::string errors;
    RefPtr<Effect> effect =
        RefPtr<Effect>::Adopt(Effect::Create(device, source.data(), source.size(), &errors));
    ASSERT_TRUE(effect) << errors;
    // A search and not a comparison, so the table's text may have a folder in front of the name.
    EXPECT_NE(std::string(Txt(txt::VisualSceneEffectFile)).find("XELScene.fx"), std::string::npos);

    // Each look replaces the lit pass of the scene camera, the fog variants the fogged one.
    struct Look {
        TextId technique;
        TextId replaces;
    };
    const Look looks[] = {
        {txt::VisualSceneTechCycle, txt::TechTransformLight},
        {txt::VisualSceneTechCycleFog, txt::TechTransformLightFog},
        {txt::VisualSceneTechFlicker, txt::TechTransformLight},
        {txt::VisualSceneTechFlickerFog, txt::TechTransformLightFog},
        {txt::VisualSceneTechFlat, txt::TechTransformLight},
        {txt::VisualSceneTechGlow, txt::TechTransformLight},
        {txt::VisualSceneTechGlowFog, txt::TechTransformLightFog},
    };
    for (const Look& look : looks) {
        ASSERT_TRUE(effect->HasTechnique(Txt(look.technique))) << Txt(look.technique);
        // The annotation names the standard technique that this one takes the place of; a wrong
        // name here would leave the look without its effect.
        const char* replaced = effect->GetAnnotation(Txt(look.technique), Txt(txt::AnnotationOverride));
        ASSERT_NE(replaced, nullptr) << Txt(look.technique);
        EXPECT_STREQ(replaced, Txt(look.replaces));
    }
    // Without a look the standard drawing runs.
    for (TextId t :
         {txt::TechTransform, txt::TechTransformFog, txt::TechTransformLight, txt::TechTransformLightFog})
        EXPECT_TRUE(effect->HasTechnique(Txt(t))) << Txt(t);
    // The result of SetFloat is the check here, and the value 0.5 has no meaning of its own.
    for (TextId p : {txt::VisualSceneParamCycle, txt::VisualSceneParamLevelA, txt::VisualSceneParamFade,
                     txt::VisualSceneParamLevelB})
        EXPECT_TRUE(effect->SetFloat(Txt(p), 0.5f)) << Txt(p);
}

} // namespace
