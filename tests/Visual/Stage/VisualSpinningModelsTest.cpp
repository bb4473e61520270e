// The model conveyor and the dimmed scene: the groups' slides and jumps at the default rate, the
// pulse's cycle, advancing at once, the fades and their arguments, the light by level, the
// stop and reset of the loop; and the dimmed scene's light by time.
#include "Visual/Stage/VisualSceneDimmed.h"
#include "Visual/Stage/VisualSpinningModels.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The models are made after the device starts and released before it shuts down, as their nodes
// and camera live in it. The tests do not rely on the model files having loaded.
class SpinningModelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gGraphicsDevice.Init(640, 480));
        models = std::make_unique<VisualSpinningModels>(VisualScriptLine{"spinningmodels", "m"});
    }
    void TearDown() override {
        models.reset();
        gGraphicsDevice.Shutdown();
    }
    bool Send(std::vector<std::string> args) {
        VisualCommand c{"m"};
        c.insert(c.end(), args.begin(), args.end());
        return models->Command(c);
    }
    // Reads the scene node and not the offset, so a test sees whether the offset really reached
    // the scene.
    float GroupX(int g) const { return gGraphicsDevice.GetNode(models->GroupNode(g))->GetLocalPosition().x; }

    std::unique_ptr<VisualSpinningModels> models;
};

TEST_F(SpinningModelsTest, TheGroupsHangInTheAssemblyUnderTheOwnCamera) {
    EXPECT_EQ(models->groupMask, kVisualGroupStage);
    SceneNode* assembly = gGraphicsDevice.GetNode(models->AssemblyNode());
    ASSERT_NE(assembly, nullptr);
    // The chain is camera, assembly, groups, so the assembly's scale of 1.8 and its turn apply to
    // the three groups together.
    EXPECT_EQ(assembly->GetParent(), models->OwnCamera());
    EXPECT_FLOAT_EQ(assembly->GetScale().x, 1.8f);
    for (int g = 0; g < 3; ++g) {
        SceneNode* group = gGraphicsDevice.GetNode(models->GroupNode(g));
        ASSERT_NE(group, nullptr) << g;
        EXPECT_EQ(group->GetParent(), assembly) << g;
    }
    EXPECT_TRUE(models->looping);
    EXPECT_FLOAT_EQ(models->scrollRate.value, 0.005f);
}

TEST_F(SpinningModelsTest, AtTheDefaultRateEachGroupJumpsOnItsOwnFrameAndPeriod) {
    // Group C first on update 101, then every 48; A on 201, every 252; B on 301, every 360.
    std::array<std::vector<int>, 3> jumps;
    std::array<float, 3> last{};
    // At 0.005 an update the groups pass 0.5, 1.0 and 1.5 on updates 101, 201 and 301. The periods
    // of 48, 252 and 360 updates then match jumps back by 0.24, 1.26 and 1.8. 1000 updates are
    // enough for the second jump of B, on update 661.
    for (int f = 1; f <= 1000; ++f) {
        models->Update();
        for (std::size_t g = 0; g < 3; ++g) {
            // The offsets grow while the groups slide, so a smaller value than last time marks a
            // jump.
            if (models->offsets[g] < last[g])
                jumps[g].push_back(f);
            last[g] = models->offsets[g];
        }
    }
    EXPECT_EQ(jumps[2][0], 101);
    EXPECT_EQ(jumps[2][1] - jumps[2][0], 48);
    EXPECT_EQ(jumps[2][2] - jumps[2][1], 48);
    EXPECT_EQ(jumps[0][0], 201);
    EXPECT_EQ(jumps[0][1] - jumps[0][0], 252);
    EXPECT_EQ(jumps[1][0], 301);
    EXPECT_EQ(jumps[1][1] - jumps[1][0], 360);
    // The group nodes follow their offsets.
    for (int g = 0; g < 3; ++g)
        EXPECT_NEAR(GroupX(g), -models->offsets[static_cast<std::size_t>(g)], 1e-4f) << g;

    // Stopped, the groups slide on past their thresholds; a reset brings them back.
    ASSERT_TRUE(Send({Txt(txt::StopModelLoop)}));
    // 400 updates add 2.0 to what group C already had, which takes it far past its threshold of
    // 0.5.
    for (int f = 0; f < 400; ++f)
        models->Update();
    EXPECT_GT(models->offsets[2], 2.0f);
    models->Reset();
    EXPECT_TRUE(models->looping);
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(GroupX(g), 0.0f) << g;
}

TEST_F(SpinningModelsTest, ThePulseRisesHoldsAndFallsOverEachHundredFiftyFrames) {
    // The cycle is 150 frames long, so frame 150 is frame 0 again.
    EXPECT_EQ(VisualSpinningModels::Pulse(0), 0.0f);
    EXPECT_EQ(VisualSpinningModels::Pulse(150), 0.0f);
    for (int f = 1; f < 45; ++f)
        EXPECT_GT(VisualSpinningModels::Pulse(f), VisualSpinningModels::Pulse(f - 1)) << f;
    // The ends of the plateau, 45 and 105, get a small tolerance for rounding; between them the
    // value must be exactly 1.
    for (int f = 45; f <= 105; ++f)
        EXPECT_NEAR(VisualSpinningModels::Pulse(f), 1.0f, 1e-6f) << f;
    for (int f = 46; f <= 104; ++f)
        EXPECT_EQ(VisualSpinningModels::Pulse(f), 1.0f) << f;
    // Starts at 107, so the first comparison is with frame 106, the first one past the plateau.
    for (int f = 107; f < 150; ++f)
        EXPECT_LT(VisualSpinningModels::Pulse(f), VisualSpinningModels::Pulse(f - 1)) << f;
    // The fall mirrors the rise: frame 149 has the value of frame 1.
    EXPECT_NEAR(VisualSpinningModels::Pulse(149), std::sin(5.2359877f / 150.0f), 1e-5f);
    // 75 + 150 x 7 = 1125 lies in the middle of the eighth cycle, which checks the repeat far from
    // the start.
    EXPECT_EQ(VisualSpinningModels::Pulse(75 + 150 * 7), 1.0f);
}

TEST_F(SpinningModelsTest, AdvancingSlidesEachGroupByTheRemainderOfItsRepeatWithoutJumping) {
    // 300 frames at 0.005 are a slide of 1.5, and each group keeps the remainder by its own
    // repeat: 1.5 - 6 x 0.24 = 0.06 for C, 1.5 - 1.26 = 0.24 for A, and the whole 1.5 for B, whose
    // repeat is 1.8.
    ASSERT_TRUE(Send({Txt(txt::AdvanceModels), "300"}));
    EXPECT_NEAR(models->offsets[2], 0.06f, 1e-5f);
    EXPECT_NEAR(models->offsets[0], 0.24f, 1e-5f);
    EXPECT_NEAR(models->offsets[1], 1.5f, 1e-5f);
    // The nodes are moved by the command itself, without waiting for an update, and against the
    // sign of the offset.
    EXPECT_NEAR(GroupX(2), -0.06f, 1e-5f);
    EXPECT_FALSE(Send({Txt(txt::AdvanceModels)})) << "the frame count is needed";

    // The turn is advanced by frames x rate and kept by a reset.
    ASSERT_TRUE(Send({Txt(txt::FadeAngle), "0.01", "0"}));
    ASSERT_TRUE(Send({Txt(txt::AdvanceModels), "10"}));
    SceneNode* assembly = gGraphicsDevice.GetNode(models->AssemblyNode());
    const plat::Quat turned = assembly->GetRotation();
    // 10 frames at 0.01 turn by 0.1, and a quaternion holds the sine of half the angle, sin(0.05).
    // The absolute value leaves the sense of the turn open.
    EXPECT_NEAR(std::abs(turned.x), std::sin(0.05f), 1e-5f) << "a tenth of a radian, as a quaternion";
    models->Reset();
    EXPECT_EQ(assembly->GetRotation(), turned);
}

TEST_F(SpinningModelsTest, FadesNeedTheirArgumentsAndTheLevelWarmsTheLight) {
    EXPECT_FALSE(Send({Txt(txt::FadeAngle), "0.1"}));
    EXPECT_FALSE(Send({Txt(txt::FadeSpeed)}));
    EXPECT_FALSE(Send({Txt(txt::FadeLevel), "1"})) << "a level fade without its frames is refused";
    // The refused fade above had a target, so this shows that it was not taken over.
    EXPECT_FLOAT_EQ(models->pitchRate.value, 0.0f);
    // The name and the keyword count too: five numbers make seven tokens, six make eight.
    EXPECT_FALSE(Send({Txt(txt::RestartModels), "1", "2", "3", "4", "5"})) << "restart wants eight tokens";
    EXPECT_TRUE(Send({Txt(txt::RestartModels), "1", "2", "3", "4", "5", "6"}));
    EXPECT_FALSE(models->Command({"m"}));
    EXPECT_FALSE(Send({"nosuchkeyword"}));

    // The rate goes from its default of 0.005 to 0.015 in ten updates.
    ASSERT_TRUE(Send({Txt(txt::FadeSpeed), "0.015", "10"}));
    for (int f = 0; f < 10; ++f)
        models->Update();
    EXPECT_NEAR(models->scrollRate.value, 0.015f, 1e-6f);

    struct Case {
        float level;
        float diffuseR, diffuseG, ambientR;
    };
    // The level adds red alone: diffuse red is 0.4 + 0.1 x level and ambient red 0.1 + 0.05 x
    // level, while green stays at 0.4. Level 0.5 gives 0.45 and 0.125.
    const Case cases[] = {{0.0f, 0.4f, 0.4f, 0.1f}, {0.5f, 0.45f, 0.4f, 0.125f}, {1.0f, 0.5f, 0.4f, 0.15f}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Send({Txt(txt::FadeLevel), std::to_string(c.level), "0"}));
        // The light is read after Draw, and no update is needed since the level fade has 0 frames.
        EXPECT_TRUE(models->Draw());
        DirectionalLight light;
        models->OwnCamera()->GetLight(&light);
        EXPECT_NEAR(light.diffuse.r, c.diffuseR, 1e-6f) << c.level;
        EXPECT_NEAR(light.diffuse.g, c.diffuseG, 1e-6f) << c.level;
        EXPECT_NEAR(light.ambient.r, c.ambientR, 1e-6f) << c.level;
        // Glows are queued only with a level (and the first model's glow nodes).
        EXPECT_EQ(models->OwnCamera()->BillboardGroups().empty(), c.level == 0.0f || models->GlowNode(0) == -1)
            << c.level;
    }
}

TEST(VisualSceneDimmed, TheLightDimsLinearlyFromTimeHundredToHundredFifteen) {
    struct Case {
        float time, level;
    };
    // Between the two times the level is 1 - (time - 100) / 15: 101.5 gives 0.9, 107.5 gives 0.5
    // and 114 gives 1/15. Outside them it is held at 1 and 0.
    const Case cases[] = {{0.0f, 1.0f},     {100.0f, 1.0f}, {101.5f, 0.9f}, {107.5f, 0.5f},
                          {114.0f, 0.0667f}, {115.0f, 0.0f}, {400.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(VisualSceneDimmed::LightLevel(c.time), c.level, 1e-4f) << c.time;
    EXPECT_EQ(VisualSceneDimmed::LightLevel(115.0f), 0.0f) << "not a hair below";
}

TEST(VisualSceneDimmed, WithoutItsSceneItDrawsAndPlaysNothing) {
    ASSERT_TRUE(gGraphicsDevice.Init(640, 480));
    // The script line has a type and a name but no scene file, so Draw and Update both report that
    // there was nothing to do.
    VisualSceneDimmed empty(VisualScriptLine{"scenedimmed", "d"});
    EXPECT_FALSE(empty.Draw());
    EXPECT_FALSE(empty.Update());
    gGraphicsDevice.Shutdown();
}

} // namespace
