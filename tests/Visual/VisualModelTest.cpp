/*
 * Checks a visual that shows a 3D model in front of its own camera. Commands attach, fade, spin,
 * follow and detach; Update then advances the fade and either spins the centred model or turns the
 * own camera along with a followed scene camera. Most tests replace the loaded model with a small
 * square, so they do not depend on archive data. Nodes and cameras live in the global graphics
 * device, which the fixture opens and shuts down around each test. The title and ending variants
 * find their scene camera during construction, so that camera must exist first.
 */
#include "Visual/VisualModel.h"

#include "Data/PackArchiveSet.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/LwObjectNode.h"
#include "Graphics/MeshNode.h"
#include "Graphics/SceneCamera.h"
#include "LightWave/LwScene.h"
#include "Platform/GlDevice.h"
#include "Support/GlTestContext.h"
#include "Support/SceneTestDevice.h"
#include "Support/ShippedModels.h"
#include "Visual/VisualEndingModel.h"
#include "Visual/VisualTitleModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kW = 64, kH = 48;

// A camera-facing square, small enough in model units that at the visuals' scale of 25 and view
// depth 0.1 it covers the middle of the picture and leaves the corners.
int MakeSquareModel(int rgb) {
    const int id = gGraphicsDevice.CreateMeshNode();
    MeshNode* n = QueryMeshNode(gGraphicsDevice.GetNode(id));
    const int m = n->AddMaterialWithTexture(-1, Color(1, 1, 1, 1), true);
    // At scale 25 the half side becomes 0.025, which at depth 0.1 is a slope of 0.25 from the view
    // axis.
    const float half = 0.001f;
    const float c[4][2] = {{-half, -half}, {-half, half}, {half, half}, {half, -half}};
    int v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = n->AddVertexRecord(MeshVertex{c[i][0], c[i][1], 0.0f, 0.0f, 0.0f, -1.0f,
                                             ColorFromRgbAlpha(rgb, 1.0f).ToArgb(), 0, 0});
    // Both triangles share the diagonal from corner 0 to corner 2 and run round in the same
    // direction, so face culling treats them alike.
    n->AddTriangle(v[0], v[1], v[2], m);
    n->AddTriangle(v[0], v[2], v[3], m);
    return id;
}

// Gives a model visual the test square instead of whatever the data set offers.
template <class T> std::unique_ptr<T> WithSquare(std::unique_ptr<T> visual, int rgb = 0xFF0000) {
    // The loaded tree is destroyed while modelNode still refers to it; overwriting the index first
    // would leave it behind in the device.
    if (SceneNode* shipped = visual->GetModel())
        gGraphicsDevice.DestroyNodeTree(shipped);
    visual->modelNode = MakeSquareModel(rgb);
    // The new node has not been through the visual's start state yet. Reset gives it that,
    // including the scale of 25, which MakeSquareModel does not set.
    visual->Reset();
    return visual;
}

// A registered camera of the graphics device under a name, as a loaded scene's camera would be.
CameraNode* NamedCamera(const char* name) {
    // The device owns the camera, so callers never delete it themselves.
    CameraNode* camera = gGraphicsDevice.GetCamera(gGraphicsDevice.CreateCamera());
    camera->SetName(name);
    return camera;
}

// Compares element by element with a tolerance, since views composed from several rotations are
// not bit-exact.
void ExpectMatrixNear(const plat::Matrix& a, const plat::Matrix& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << "row " << r << " column " << c;
}

plat::Matrix ViewOf(const CameraNode& camera) {
    plat::Matrix m;
    camera.GetViewMatrix(&m);
    return m;
}

// Opens the global graphics device for each test and shuts it down afterwards. The visuals are
// locals of the test bodies, so they are destroyed first and can still free their nodes in it.
// There may be no drawing device, so tests that read pixels have to check for one.
class VisualModelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(kW, kH, &device)); }
    void TearDown() override { gGraphicsDevice.Shutdown(); }

    static float ModelAlpha(VisualModel& v) { return v.GetModel()->GetColor()->a; }
    static void Run(Visual& v, int updates) {
        for (int i = 0; i < updates; ++i)
            v.Update();
    }
    // The visual's picture on a black screen.
    static std::vector<uint32_t> DrawFrame(Visual& v) {
        plat::GlDevice* dev = gGraphicsDevice.GetDevice();
        dev->BeginScene();
        dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF000000u, 1.0f, 0);
        v.Draw();
        std::vector<uint32_t> px;
        // Read back before EndScene, while the picture just drawn is still in the back buffer.
        dev->ReadBackBuffer(&px);
        dev->EndScene();
        return px;
    }
    // Row 24, column 32 of the 64 x 48 picture, index 24 x 64 + 32 = 1568.
    static uint32_t Centre(const std::vector<uint32_t>& px) { return px[(kH / 2) * kW + kW / 2]; }

    SceneTestDevice device;
};

TEST_F(VisualModelTest, StartsAsAHiddenDetachedStageVisual) {
    auto v = WithSquare(std::make_unique<VisualModel>());
    EXPECT_EQ(v->groupMask, 16);
    ASSERT_NE(v->GetOwnCamera(), nullptr);
    EXPECT_FALSE(v->shown);
    EXPECT_EQ(v->GetModel()->GetParent(), nullptr);
    EXPECT_EQ(v->GetModel()->GetScale().x, 25.0f);
    Run(*v, 3);
    EXPECT_EQ(ModelAlpha(*v), 0.0f) << "a hidden model is not faded";
}

// show N fades in over N updates, fade-out N back to transparent; the model stays attached.
TEST_F(VisualModelTest, ShowAndFadeOutRunOverTheGivenFrames) {
    auto v = WithSquare(std::make_unique<VisualModel>());
    // The keyword is the second token and its arguments follow; the first, "m" throughout these
    // tests, stands in the place of the visual's name.
    ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordShow), "30"}));
    EXPECT_EQ(v->GetModel()->GetParent(), v->GetOwnCamera());
    // The first update already counts: it gives 1 / 30 and not 0, so this one and the 29 after it
    // reach exactly 1.
    v->Update();
    EXPECT_FLOAT_EQ(ModelAlpha(*v), 1.0f / 30.0f);
    Run(*v, 29);
    EXPECT_FLOAT_EQ(ModelAlpha(*v), 1.0f);
    v->Update();
    EXPECT_FLOAT_EQ(ModelAlpha(*v), 1.0f) << "stays opaque";

    ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordFadeOut), "30"}));
    Run(*v, 15);
    EXPECT_FLOAT_EQ(ModelAlpha(*v), 0.5f);
    Run(*v, 15);
    EXPECT_FLOAT_EQ(ModelAlpha(*v), 0.0f);
    v->Update();
    EXPECT_FLOAT_EQ(ModelAlpha(*v), 0.0f);
    EXPECT_EQ(v->GetModel()->GetParent(), v->GetOwnCamera());
    // The alpha is put in as 0 here, so the comparison covers only red, green and blue.
    const plat::Vec4 colour{v->GetModel()->GetColor()->r, v->GetModel()->GetColor()->g,
                            v->GetModel()->GetColor()->b, 0.0f};
    EXPECT_EQ(colour, (plat::Vec4{0, 0, 0, 0})) << "only the opacity is faded";

    // Without a length the model keeps its last colour and is no longer updated.
    ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordShow), "4"}));
    // Two updates of four leave the opacity at 0.5. The fade-out without a length freezes it
    // there, which the five updates afterwards confirm.
    Run(*v, 2);
    ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordFadeOut)}));
    Run(*v, 5);
    EXPECT_FLOAT_EQ(ModelAlpha(*v), 0.5f);

    // Fading out leaves the model under the own camera, even when transparent; only this command
    // takes it off.
    ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordDetach)}));
    EXPECT_EQ(v->GetModel()->GetParent(), nullptr);
}

TEST_F(VisualModelTest, AFadeOfNoLengthCompletesInOneUpdate) {
    auto v = WithSquare(std::make_unique<VisualModel>());
    // A length of zero, a negative one and one that is not a number are all accepted and end the
    // fade in a single update. The comparisons are exact, so a division by such a length would
    // show up.
    for (const char* frames : {"0", "-5", "x"}) {
        v->Reset();
        ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordShow), frames}));
        v->Update();
        EXPECT_EQ(ModelAlpha(*v), 1.0f) << frames;
        ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordFadeOut), frames}));
        v->Update();
        EXPECT_EQ(ModelAlpha(*v), 0.0f) << frames;
    }
}

TEST_F(VisualModelTest, CommandsNeedTheirTokens) {
    auto v = WithSquare(std::make_unique<VisualModel>());
    struct Case {
        VisualCommand command;
        bool handled;
    };
    // The rows run in order on one visual, so the checks after the loop see their combined effect.
    // A show without a length and a spin with two of its three angles are refused, and so are an
    // unknown keyword and a missing one. Following a camera that does not exist still counts as
    // handled.
    const Case cases[] = {
        {{"m", Txt(txt::VisualModelKeywordShow)}, false},
        {{"m", Txt(txt::VisualModelKeywordSpin), "1", "2"}, false},
        {{"m", "nonsense"}, false},
        {{"m"}, false},
        {{"m", Txt(txt::VisualKeywordActivate)}, true},
        {{"m", Txt(txt::VisualModelKeywordResetTransform)}, true},
        {{"m", Txt(txt::VisualModelKeywordFollow3)}, true},
        {{"m", Txt(txt::VisualModelKeywordSpin), "0.5", "0", "0"}, true},
    };
    // The row with a single token has no command[1], hence the test before it is used in the
    // message.
    for (const Case& c : cases)
        EXPECT_EQ(v->Command(c.command), c.handled) << (c.command.size() > 1 ? c.command[1] : "");
    EXPECT_TRUE(v->active);
    EXPECT_FALSE(v->holdRotation);
    EXPECT_FLOAT_EQ(v->spinPitch, 0.5f);
    EXPECT_FALSE(v->shown) << "a refused show changes nothing";
}

// Unfollowed, the model sits at the screen centre and turns by the spin each update, or is held
// unturned.
TEST_F(VisualModelTest, SpinTurnsTheCentredModelAboutItsOwnAxes) {
    auto v = WithSquare(std::make_unique<VisualModel>());
    ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordShow), "1"}));
    ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordSpin), "0.01", "0", "0"}));
    // Ten updates of 0.01 radians about x add up to the 0.1 expected below; the tolerance takes
    // the accumulated rounding.
    Run(*v, 10);
    const plat::Quat q = v->GetModel()->GetRotation();
    const plat::Quat expected = plat::quat_rotation_axis({1.0f, 0.0f, 0.0f}, 0.1f);
    EXPECT_NEAR(q.x, expected.x, 1e-5f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    EXPECT_NEAR(q.w, expected.w, 1e-5f);
    float x = 0, y = 0, depth = 0;
    ASSERT_TRUE(v->GetModel()->GetScreenPositionAndDepth(&x, &y, &depth));
    // Screen positions are in 640 x 480 coordinates, although the picture is only 64 x 48.
    EXPECT_NEAR(x, 320.0f, 1e-3f);
    EXPECT_NEAR(y, 240.0f, 1e-3f);
    EXPECT_NEAR(depth, 0.1f, 1e-6f);

    // Spin about y then z applies y first: the same order a yaw, then a roll would give.
    ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordResetTransform)}));
    // The transform was reset first, so this single update starts from an unturned model and not
    // from the 0.1 left over from above.
    ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordSpin), "0", "0.3", "0.2"}));
    v->Update();
    // A bare node turned by yaw, then roll, serves as the reference. In the opposite order the
    // result would differ only in the sign of x, whose size is sin 0.15 x sin 0.1, about 0.015 and
    // far above the tolerance.
    SceneNode reference;
    reference.RotateYaw(0.3f);
    reference.RotateRoll(0.2f);
    const plat::Quat r = reference.GetRotation(), got = v->GetModel()->GetRotation();
    EXPECT_NEAR(got.x, r.x, 1e-6f);
    EXPECT_NEAR(got.y, r.y, 1e-6f);
    EXPECT_NEAR(got.z, r.z, 1e-6f);
    EXPECT_NEAR(got.w, r.w, 1e-6f);

    // A reset holds it unturned again.
    v->Reset();
    // No spin command follows the reset, so the earlier angles must not turn the model in this
    // update.
    ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordShow), "1"}));
    v->Update();
    const plat::Quat held = v->GetModel()->GetRotation();
    EXPECT_EQ(held.x, 0.0f);
    EXPECT_EQ(held.y, 0.0f);
    EXPECT_EQ(held.z, 0.0f);
}

// Following a scene camera, the own view turns by that camera's rotation since the follow; the
// model is neither moved nor spun.
TEST_F(VisualModelTest, AFollowedCameraTurnsTheViewAndLeavesTheModel) {
    CameraNode* scene = NamedCamera(Txt(txt::VisualModelFollowCamera1));
    // The starting view has both a rotation and a translation, so the checks can show that neither
    // leaks into the own view.
    scene->SetViewMatrix(plat::mat_multiply(plat::mat_rotation_y(0.5f), plat::mat_translation(3, 4, 5)));
    auto v = WithSquare(std::make_unique<VisualModel>());
    ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordShow), "1"}));
    ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordSpin), "0.01", "0.02", "0"}));
    // An off-centre position and a spin are both set before the follow, so the checks at the end
    // can tell that following leaves them unapplied.
    v->GetModel()->SetPosition({1.0f, 2.0f, 3.0f});
    ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordFollow1)}));
    ASSERT_EQ(v->GetFollowCamera(), scene);

    // The scene camera has not turned since the follow, so the own view is the identity despite
    // the camera's rotation of 0.5.
    v->Update();
    ExpectMatrixNear(ViewOf(*v->GetOwnCamera()), plat::mat_identity());
    // The turn since the follow is 0.7 - 0.5 = 0.2. The translation changes too and must not
    // appear in the own view.
    scene->SetViewMatrix(plat::mat_multiply(plat::mat_rotation_y(0.7f), plat::mat_translation(-8, 0, 1)));
    v->Update();
    ExpectMatrixNear(ViewOf(*v->GetOwnCamera()), plat::mat_rotation_y(0.2f));
    // A further update with the camera at rest must give 0.2 again: the turn is measured from the
    // view kept at the follow and does not build up.
    v->Update();
    ExpectMatrixNear(ViewOf(*v->GetOwnCamera()), plat::mat_rotation_y(0.2f));

    const plat::Vec3 p = v->GetModel()->GetLocalPosition();
    EXPECT_EQ(p, (plat::Vec3{1.0f, 2.0f, 3.0f}));
    const plat::Quat q = v->GetModel()->GetRotation();
    EXPECT_EQ(q, plat::Quat{});
    EXPECT_EQ(ModelAlpha(*v), 1.0f) << "the fade still runs";

    // reset-transform lets go of the camera and puts both views back.
    ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordResetTransform)}));
    EXPECT_EQ(v->followCamera, nullptr);
    ExpectMatrixNear(ViewOf(*v->GetOwnCamera()), plat::mat_identity());
}

TEST_F(VisualModelTest, FollowingACameraThatDoesNotExistFollowsNothing) {
    NamedCamera(Txt(txt::VisualModelFollowCamera1));
    auto v = WithSquare(std::make_unique<VisualModel>());
    ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordFollow1)}));
    ASSERT_NE(v->followCamera, nullptr);
    // A follow that finds no camera drops the old one but leaves the stored anchor view as it was.
    const plat::Matrix anchor = v->anchorView;
    ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordFollow2)}));
    EXPECT_EQ(v->followCamera, nullptr);
    ExpectMatrixNear(v->anchorView, anchor);
}

// The device may drop a followed scene camera (its scene unloaded): the model then stands alone.
TEST_F(VisualModelTest, AFollowedCameraThatIsDestroyedIsLetGo) {
    CameraNode* scene = NamedCamera(Txt(txt::VisualModelFollowCamera4));
    auto v = WithSquare(std::make_unique<VisualModel>());
    ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordShow), "1"}));
    ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordFollow4)}));
    // The camera goes away while it is still followed. After the next update the visual must have
    // dropped it, with the model centred as if nothing had been followed.
    gGraphicsDevice.DestroyNodeTree(scene);
    v->Update();
    EXPECT_EQ(v->followCamera, nullptr);
    float x = 0, y = 0, depth = 0;
    ASSERT_TRUE(v->GetModel()->GetScreenPositionAndDepth(&x, &y, &depth));
    EXPECT_NEAR(x, 320.0f, 1e-3f);
}

TEST_F(VisualModelTest, DestructionFreesTheModelAndTheCamera) {
    auto v = WithSquare(std::make_unique<VisualModel>());
    ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordShow), "1"}));
    // The indices are copied out because the visual is gone when they are looked up. The model has
    // been shown, so it hangs under the camera at the moment both are freed.
    const int camera = v->cameraIndex, model = v->modelNode;
    v.reset();
    EXPECT_EQ(gGraphicsDevice.GetCamera(camera), nullptr);
    EXPECT_EQ(gGraphicsDevice.GetNode(model), nullptr);
}

TEST_F(VisualModelTest, AModelThatDoesNotLoadLeavesAnEmptyVisual) {
    auto v = std::make_unique<VisualModel>();
    if (SceneNode* shipped = v->GetModel())
        gGraphicsDevice.DestroyNodeTree(shipped);
    // Stands for a failed load. Commands are still accepted because their tokens are complete, and
    // the update and both resets must cope without a node.
    v->modelNode = -1;
    EXPECT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordShow), "10"}));
    EXPECT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordSpin), "1", "1", "1"}));
    EXPECT_TRUE(v->Update());
    EXPECT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordDetach)}));
    v->Reset();
    v->ResetTransform();
}

TEST_F(VisualModelTest, DrawsTheModelAtItsOpacityAndClearsDepthAfterwards) {
    if (!device.hasDevice)
        GTEST_SKIP() << "no drawing device";
    auto v = WithSquare(std::make_unique<VisualModel>());
    // The model has not been attached to the own camera yet, so Draw has nothing to show.
    EXPECT_EQ(Centre(DrawFrame(*v)), 0xFF000000u) << "detached: nothing";
    ASSERT_TRUE(v->Command({"m", Txt(txt::VisualModelKeywordShow), "2"}));
    v->Update();
    std::vector<uint32_t> px = DrawFrame(*v);
    // One update of two gives opacity 0.5, so red over black comes out near 128.
    EXPECT_NEAR(static_cast<int>((Centre(px) >> 16) & 0xFF), 128, 3) << std::hex << Centre(px);
    EXPECT_EQ(Centre(px) & 0xFFFF, 0u);
    v->Update();
    px = DrawFrame(*v);
    EXPECT_EQ(Centre(px), 0xFFFF0000u);
    EXPECT_EQ(px[0], 0xFF000000u) << "the corners stay clear";

    // Anything drawn after the model is drawn over it, however near the model was: here the
    // same picture ten times farther away.
    auto behind = WithSquare(std::make_unique<VisualModel>(), 0x00FF00);
    ASSERT_TRUE(behind->Command({"m", Txt(txt::VisualModelKeywordShow), "1"}));
    behind->Update();
    // Ten times the distance and ten times the scale, 250 / 1 against 25 / 0.1, cover the same
    // pixels. Both are set after the last update, so nothing moves the model before the draw.
    behind->GetModel()->SetPosition({0.0f, 0.0f, 1.0f});
    behind->GetModel()->SetUniformScale(250.0f);
    plat::GlDevice* dev = gGraphicsDevice.GetDevice();
    dev->BeginScene();
    dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF000000u, 1.0f, 0);
    // Both models share one depth clear. If the first Draw left its depth of 0.1 behind, the green
    // square at depth 1 would fail the depth test and the centre would stay red.
    v->Draw();
    behind->Draw();
    dev->ReadBackBuffer(&px);
    dev->EndScene();
    EXPECT_EQ(Centre(px), 0xFF00FF00u);
}

TEST_F(VisualModelTest, TheTitleModelFollowsTheTitleCameraAndIsOpaqueAfterOneUpdate) {
    CameraNode* title = NamedCamera(Txt(txt::VisualModelTitleCamera));
    title->SetViewMatrix(plat::mat_rotation_y(0.3f));
    auto v = WithSquare(std::make_unique<VisualTitleModel>());
    EXPECT_EQ(v->groupMask, 0);
    EXPECT_EQ(v->followCamera, title);
    v->Reset();
    EXPECT_EQ(v->GetModel()->GetParent(), v->GetOwnCamera());
    EXPECT_TRUE(v->shown);
    v->Update();
    EXPECT_EQ(ModelAlpha(*v), 1.0f);
    // Here the own view takes the camera's whole rotation, not the turn since the follow: 0.3
    // gives 0.3, where the follow command would give the identity, and 0.5 below gives 0.5 and not
    // 0.2.
    ExpectMatrixNear(ViewOf(*v->GetOwnCamera()), plat::mat_rotation_y(0.3f));
    title->SetViewMatrix(plat::mat_rotation_y(0.5f));
    v->Update();
    ExpectMatrixNear(ViewOf(*v->GetOwnCamera()), plat::mat_rotation_y(0.5f));
}

TEST_F(VisualModelTest, TheEndingModelIsAttachedHiddenUntilTheEndingFadesItIn) {
    CameraNode* ending = NamedCamera(Txt(txt::VisualModelEndingCamera));
    auto v = WithSquare(std::make_unique<VisualEndingModel>());
    EXPECT_EQ(v->groupMask, 0);
    EXPECT_EQ(v->followCamera, ending);
    v->Reset();
    EXPECT_EQ(v->GetModel()->GetParent(), v->GetOwnCamera());
    // The model is attached, yet plain updates leave it transparent. Only StartFade sets the
    // opacity going, and 150 of its 300 frames give 0.5.
    Run(*v, 5);
    EXPECT_EQ(ModelAlpha(*v), 0.0f);
    v->StartFade(true, 300);
    Run(*v, 150);
    EXPECT_FLOAT_EQ(ModelAlpha(*v), 0.5f);
}

// The shipped title scene and model, from the archives beside the tests.
TEST_F(VisualModelTest, TheShippedTitleSceneHasTheTitleCameraAndTheModelSurroundsIt) {
    const std::vector<std::string> paths = ShippedModelPaths(".");
    const char* const scenePath = "data\\scene\\Earth_title.lws";
    if (std::find(paths.begin(), paths.end(), scenePath) == paths.end())
        GTEST_SKIP() << "default archives with the title scene not built here";
    // The archive set is global and may already be open from an earlier test, so it is initialised
    // only if it is not.
    ASSERT_TRUE(gPackArchiveSet.IsInitialised() || gPackArchiveSet.Init(4));
    // Everything from the archives this time, effects and pictures included.
    gGraphicsDevice.Shutdown();
    if (GlTestContext::Window() != nullptr) {
        ASSERT_NO_FATAL_FAILURE(StartTestDevice(kW, kH));
        // As in the game, the two pass targets take the first texture slots.
        ASSERT_EQ(gGraphicsDevice.CreateRenderTexture(0), 0);
        // Both targets are made before LoadScene, whose textures could otherwise take these slots.
        ASSERT_EQ(gGraphicsDevice.CreateRenderTexture(1), 1);
    } else
        ASSERT_TRUE(gGraphicsDevice.Init(640, 480));

    const int index = gGraphicsDevice.LoadScene(scenePath, "");
    ASSERT_GE(index, 0);
    // The index LoadScene returns is a camera index: the scene is itself a camera, found again by
    // the title camera's name.
    auto* scene = static_cast<SceneCamera*>(gGraphicsDevice.GetCamera(index));
    EXPECT_EQ(gGraphicsDevice.FindCamera(Txt(txt::VisualModelTitleCamera)), scene);
    auto* item = QueryLwObjectNode(scene->GetCameraItem());
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->GetItem(), nullptr);
    EXPECT_STREQ(item->GetItem()->name, Txt(txt::VisualModelTitleCamera));
    size_t items = 0;
    // Walks the whole tree with an explicit stack: each node taken off puts its children on. The
    // root is left out of the count.
    for (std::vector<SceneNode*> open{scene}; !open.empty();) {
        SceneNode* n = open.back();
        open.pop_back();
        items += n != scene;
        open.insert(open.end(), n->GetChildren().begin(), n->GetChildren().end());
    }
    EXPECT_GE(items, 8u) << "planet, ring, three moons, their pivots, a light, the camera";
    // The camera moves over the span the title plays.
    scene->SetTime(4.0f);
    const plat::Matrix early = ViewOf(*scene);
    scene->SetTime(25.0f);
    const plat::Matrix late = ViewOf(*scene);
    // Adds the change in the view's x translation to the change in its first rotation element, so
    // either a shift or a turn is enough.
    EXPECT_GT(std::fabs(early.m[3][0] - late.m[3][0]) + std::fabs(early.m[0][0] - late.m[0][0]), 0.1f);

    // Built after the scene is loaded, because the constructor looks for the title camera.
    auto model = std::make_unique<VisualTitleModel>();
    ASSERT_GE(model->modelNode, 0) << Txt(txt::VisualModelFile);
    EXPECT_EQ(model->followCamera, scene);
    model->Reset();
    model->Update();
    if (GlTestContext::Window() != nullptr) {
        // The planet and its ring fill the middle of the title picture, the planet in its
        // picture's ocean blue.
        size_t drawn = 0, ocean = 0;
        // Ocean pixels are those whose blue exceeds red by more than 40. The 40 is added to red
        // because an unsigned blue - red would wrap round where red is larger. Of 3072 pixels,
        // more than 384 must be drawn and more than 61 must be blue.
        for (uint32_t p : RenderTestFrame(*scene)) {
            drawn += p != 0xFF000000u;
            ocean += (p & 0xFF) > ((p >> 16) & 0xFF) + 40;
        }
        EXPECT_GT(drawn, kW * kH / 8);
        EXPECT_GT(ocean, kW * kH / 50);
        // The sky is all round the camera: it covers the picture whichever way the camera looks.
        for (float yaw : {0.0f, 1.5f, 3.0f, 4.5f}) {
            // The scene camera is turned and the update carries the turn over to the model's own
            // view. The four yaws are about a quarter turn apart, so together they look all the
            // way round.
            scene->SetViewMatrix(plat::mat_rotation_y(yaw));
            model->Update();
            const std::vector<uint32_t> px = DrawFrame(*model);
            const size_t lit =
                std::count_if(px.begin(), px.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; });
            EXPECT_GT(lit, px.size() / 2) << "yaw " << yaw;
        }
    }
    model.reset();
}

} // namespace
