// The scene visuals made from the shipped data by the lines a stage script uses: the stage-8
// backdrop (gradient with rising light, the sky sphere's cloud layers, the scene whose camera the
// falling glints share, and the glints) drawn layer by layer, the model conveyor with its glow
// nodes, the scrolling field on its scene, and the dimmed scene's light.
#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Platform/GlDevice.h"
#include "Support/FakeGameView.h"
#include "Support/SceneTestDevice.h"
#include "Support/ShippedData.h"
#include "Visual/Stage/VisualParticles.h"
#include "Visual/Stage/VisualSceneDimmed.h"
#include "Visual/Stage/VisualSceneScroller.h"
#include "Visual/Stage/VisualSkySphere.h"
#include "Visual/Stage/VisualSpinningModels.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Stage 8's backdrop, as its setup script creates it and its events start it at time 0.
const char* const kStageEightSetup =
    "VisualCreate risingparticles s8sky\n"
    "VisualSetOrder s8sky 90\n"
    "VisualCreate skysphere s8clouds\n"
    "VisualSetOrder s8clouds 95\n"
    "VisualCreate scene s8view data\\scene\\ParticlesCamera.lws data\\scene\n"
    "VisualSetOrder s8view 100\n"
    "VisualCreate particles s8glints\n"
    "VisualSetOrder s8glints 105\n";
const char* const kStageEightStart =
    "VisualCommand s8sky reset\n"
    "VisualCommand s8sky gradientcolor 0 0 10 8 40\n"
    "VisualCommand s8sky gradientcolor 1 0 150 70 120\n"
    "VisualCommand s8sky fadeparticleopacity 0 1\n"
    "VisualCommand s8sky fadeparticlerate 0 6\n"
    "VisualCommand s8sky activate\n"
    "VisualCommand s8clouds show\n"
    "VisualCommand s8clouds fadelevel 0.7 0\n"
    "VisualCommand s8clouds fadespeed 0.0025 0\n"
    "VisualCommand s8clouds activate\n"
    "VisualCommand s8view reset\n"
    "VisualCommand s8view play 0 40 0.016667 loop\n"
    "VisualCommand s8view activate\n"
    "VisualCommand s8glints reset\n"
    "VisualCommand s8glints show\n"
    "VisualCommand s8glints activate\n";
// Listed by rising order value (90, 95, 100, 105), because Frame draws in the sequence of its list
// and does not read order.
const char* const kSceneNames[] = {"s8sky", "s8clouds", "s8view", "s8glints"};

// Splits at runs of whitespace. A blank line gives an empty vector, and Run takes front() of the
// result, so its scripts must not hold blank lines.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// Fixture that creates visuals in the global manager from script lines and records their names for
// removal. Nothing advances by itself: the tests call Update and Frame by hand, so each picture
// belongs to a known number of updates.
class StageBackdropData : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
        ASSERT_NO_FATAL_FAILURE(StartTestDevice(640, 480));
        auto world = std::make_unique<VisualWorld>();
        world->name = Txt(txt::VisualNameWorld);
        ASSERT_TRUE(gVisualManager.Add(std::move(world)));
        names.push_back(Txt(txt::VisualNameWorld));
        // A fixed seed makes the draws from gEffectRandom repeat from run to run, so the pixel
        // counts below do not vary with chance.
        gEffectRandom.Seed(8);
    }
    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp. A name is recorded only once its
        // visual exists, so the list then holds just what there is to remove. The device goes last
        // because the visuals refer to nodes in it.
        for (const std::string& name : names)
            gVisualManager.Remove(name);
        gGraphicsDevice.Shutdown();
    }
    // Runs script lines the way the stage script hands them to the visuals.
    void Run(const char* script) {
        // A failed ASSERT in here returns from Run alone, not from the test, which is why callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        std::istringstream lines(script);
        std::string line;
        while (std::getline(lines, line)) {
            std::vector<std::string> words = Words(line);
            // A copy, since the erase on the next line shifts the words and a reference to the
            // front would then read the first argument.
            const std::string command = words.front();
            words.erase(words.begin());
            if (command == "VisualCreate") {
                ASSERT_TRUE(gVisualManager.CreateFromScript(words)) << line;
                // With the command word gone, words[0] is the kind of visual and words[1] its
                // name.
                names.push_back(words[1]);
            } else if (command == "VisualSetOrder") {
                Visual* visual = gVisualManager.Find(words[0]);
                ASSERT_NE(visual, nullptr) << line;
                visual->order = std::stoi(words[1]);
            } else {
                ASSERT_EQ(command, "VisualCommand");
                // Commands are passed on unsplit from after the first space: "VisualCommand s8sky
                // reset" sends "s8sky reset".
                ASSERT_TRUE(gVisualManager.SendCommand(line.substr(line.find(' ') + 1))) << line;
            }
        }
    }
    template <class T> T* Find(const char* name) { return dynamic_cast<T*>(gVisualManager.Find(name)); }
    // One frame of the named visuals, active ones only, in their order over black.
    std::vector<std::uint32_t> Frame(const std::vector<const char*>& visuals) {
        plat::GlDevice* dev = gGraphicsDevice.GetDevice();
        dev->BeginScene();
        dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF000000u, 1.0f, 0);
        // A name that is not found is passed over like an inactive visual, so a misspelt one shows
        // as a missing layer and not as a failure here.
        for (const char* name : visuals)
            if (Visual* v = gVisualManager.Find(name); v != nullptr && v->active)
                v->Draw();
        std::vector<std::uint32_t> pixels;
        dev->ReadBackBuffer(&pixels);
        dev->EndScene();
        return pixels;
    }
    // Counts the pixels whose colour differs in rows top to bottom - 1, ignoring alpha. Both
    // pictures must be 640 pixels wide and reach down to bottom, because the index y * 640 + x is
    // not checked.
    static int Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int top,
                         int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 640; ++x)
                n += (a[static_cast<std::size_t>(y * 640 + x)] & 0xFFFFFFu) !=
                             (b[static_cast<std::size_t>(y * 640 + x)] & 0xFFFFFFu)
                         ? 1
                         : 0;
        return n;
    }

    // Declared before installed, which takes its address: members are built in this order and
    // destroyed in reverse, so the view outlives its installation.
    FakeGameView game;
    ScopedGameView installed{&game};
    std::vector<std::string> names;
};

TEST_F(StageBackdropData, StageEightsBackdropShowsEachOfItsLayers) {
    ASSERT_NO_FATAL_FAILURE(Run(kStageEightSetup));
    ASSERT_NO_FATAL_FAILURE(Run(kStageEightStart));
    auto* glints = Find<VisualParticles>("s8glints");
    ASSERT_NE(glints, nullptr);
    ASSERT_NE(glints->Mesh(), nullptr) << "the scene carries the glints' camera and anchor";
    auto* clouds = Find<VisualSkySphere>("s8clouds");
    ASSERT_NE(clouds, nullptr);
    EXPECT_TRUE(clouds->HasDeviceMesh());
    // The four visuals advance in step, one update each per round. Find is not checked for null
    // because Run has already asserted that each was created.
    for (int f = 0; f < 240; ++f)
        for (const char* name : kSceneNames)
            gVisualManager.Find(name)->Update();
    EXPECT_GT(glints->particles.size(), 100u);

    const std::vector<const char*> all(std::begin(kSceneNames), std::end(kSceneNames));
    const std::vector<std::uint32_t> full = Frame(all);
    // The gradient alone: indigo at the top, rose at the bottom.
    const std::vector<std::uint32_t> sky = Frame({"s8sky"});
    // Rows 2 and 477 lie just inside the edges, near the pure end colours. The upper one is 10 8
    // 40, so blue exceeds red; the lower one is 150 70 120, so red passes 0x80, which is 128.
    const std::uint32_t top = sky[2 * 640 + 320];
    const std::uint32_t bottom = sky[477 * 640 + 320];
    EXPECT_GT(top & 0xFFu, (top >> 16) & 0xFFu) << std::hex << top;
    EXPECT_GT((bottom >> 16) & 0xFFu, 0x80u) << std::hex << bottom;
    // Each further layer changes the picture: the clouds above and below, the glints in the column.
    const std::vector<std::uint32_t> withClouds = Frame({"s8sky", "s8clouds"});
    // No Update runs between the frames, so the difference comes from the added layer and not from
    // movement. Each band must change by the equivalent of 40 full rows; the 80 rows in the middle
    // are left out.
    EXPECT_GT(Differing(sky, withClouds, 0, 200), 640 * 40);
    EXPECT_GT(Differing(sky, withClouds, 280, 480), 640 * 40);
    EXPECT_GT(Differing(withClouds, full, 0, 480), 2000);
}

TEST_F(StageBackdropData, TheConveyorFindsItsGlowsAndDrawsItsModels) {
    ASSERT_NO_FATAL_FAILURE(Run("VisualCreate spinningmodels conveyor\n"
                                "VisualCommand conveyor fadelevel 1 0\n"
                                "VisualCommand conveyor activate\n"));
    auto* conveyor = Find<VisualSpinningModels>("conveyor");
    ASSERT_NE(conveyor, nullptr);
    // An id of -1 stands for a node that was not found.
    for (int i = 0; i < VisualSpinningModels::kGlowNodes; ++i)
        EXPECT_NE(conveyor->GlowNode(i), -1) << i;
    for (int g = 0; g < 3; ++g)
        EXPECT_FALSE(gGraphicsDevice.GetNode(conveyor->GroupNode(g))->GetChildren().empty()) << g;
    for (int f = 0; f < 75; ++f)
        conveyor->Update();
    const std::vector<std::uint32_t> lit = Frame({"conveyor"});
    // No Update follows the command, so the new level has to take effect in the very next Draw.
    ASSERT_TRUE(gVisualManager.SendCommand("conveyor fadelevel 0 0"));
    const std::vector<std::uint32_t> dark = Frame({"conveyor"});
    // The comparison picture is the clear colour alone, so this counts the pixels the conveyor
    // covers.
    EXPECT_GT(Differing(lit, std::vector<std::uint32_t>(lit.size(), 0xFF000000u), 0, 480), 640 * 20)
        << "the decks show";
    EXPECT_GT(Differing(lit, dark, 0, 480), 50) << "the glows show only with the level";
}

TEST_F(StageBackdropData, TheFieldScattersRecyclesAndDrawsOnItsScene) {
    ASSERT_NO_FATAL_FAILURE(Run("VisualCreate scenescroller field data\\scene\\drift.lws data\\scene\n"
                                "VisualCommand field reset\n"
                                "VisualCommand field play 0 10000 0.016667\n"
                                "VisualCommand field activate\n"));
    auto* field = Find<VisualSceneScroller>("field");
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->Objects().size(), 16u);
    SceneNode* group = gGraphicsDevice.GetNode(field->GroupNode());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetParent(), field->SceneNodeNamed(Txt(txt::ScrollerGroupNode)));
    EXPECT_FLOAT_EQ(group->GetLocalPosition().z, 0.15f);
    for (std::int32_t id : field->Objects()) {
        const plat::Vec3 p = gGraphicsDevice.GetNode(id)->GetLocalPosition();
        EXPECT_TRUE(p.x >= -0.2f && p.x < 0.2f && p.y >= -0.4f && p.y < -0.05f && p.z >= 0.0f && p.z < 0.3f);
    }
    field->Update();
    const std::vector<std::uint32_t> still = Frame({"field"});
    EXPECT_GT(Differing(still, std::vector<std::uint32_t>(still.size(), 0xFF000000u), 0, 480), 640 * 20);

    // Above the line an object stays; past it, it comes back below the screen, keeping x and depth.
    SceneNode* kept = gGraphicsDevice.GetNode(field->Objects()[0]);
    // The two starting heights lie on either side of the recycling line: from -249.5 the first
    // object must still be above the screen after the update, while the second, from -251, must
    // reappear at 730, below the 480 rows.
    SceneNode* moved = gGraphicsDevice.GetNode(field->Objects()[1]);
    ASSERT_TRUE(kept->MoveTo(200.0f, -249.5f, 0.6f, SceneSpace::Screen));
    ASSERT_TRUE(moved->MoveTo(400.0f, -251.0f, 0.6f, SceneSpace::Screen));
    ASSERT_TRUE(gVisualManager.SendCommand("field startscroll"));
    field->Update();
    EXPECT_LT(kept->GetPositionVec(SceneSpace::Screen).y, -249.0f);
    const plat::Vec3 back = moved->GetPositionVec(SceneSpace::Screen);
    EXPECT_NEAR(back.y, 730.0f, 0.01f);
    EXPECT_NEAR(back.x, 400.0f, 0.01f);
    EXPECT_NEAR(back.z, 0.6f, 1e-4f);
    // Without recycling it leaves for good.
    ASSERT_TRUE(gVisualManager.SendCommand("field stoprecycle"));
    // The object was just brought back to 730, so it has to be put past the line again. Recycling
    // would return it to 730; staying under -259 shows that it did not.
    ASSERT_TRUE(moved->MoveTo(400.0f, -260.0f, 0.6f, SceneSpace::Screen));
    field->Update();
    EXPECT_LT(moved->GetPositionVec(SceneSpace::Screen).y, -259.0f);
}

TEST_F(StageBackdropData, TheDimmedScenesLightFollowsItsTime) {
    ASSERT_NO_FATAL_FAILURE(Run("VisualCreate scenedimmed dimmed data\\scene\\drift.lws data\\scene\n"
                                "VisualCommand dimmed play 107.5 200 0\n"
                                "VisualCommand dimmed activate\n"));
    auto* dimmed = Find<VisualSceneDimmed>("dimmed");
    ASSERT_NE(dimmed, nullptr);
    // The last number of the play command is 0 and no Update is called, so the scene stands at
    // 107.5 while it is drawn. The light is read only after the frame.
    const std::vector<std::uint32_t> half = Frame({"dimmed"});
    CameraNode* camera = gGraphicsDevice.GetCamera(dimmed->cameraIndex);
    DirectionalLight light;
    camera->GetLight(&light);
    EXPECT_NEAR(light.diffuse.r, 0.35f, 1e-5f);
    EXPECT_NEAR(light.ambient.b, 0.15f, 1e-5f);
    ASSERT_TRUE(gVisualManager.SendCommand("dimmed play 115 200 0"));
    const std::vector<std::uint32_t> out = Frame({"dimmed"});
    // Read again after the second frame, since light still holds the values for 107.5. At 115 the
    // diffuse part must be exactly zero, so it is compared without a tolerance.
    camera->GetLight(&light);
    EXPECT_EQ(light.diffuse.r, 0.0f);
    EXPECT_GT(Differing(half, out, 0, 480), 100) << "the lit scene darkens";
}

} // namespace
