/*
 * Checks that a camera visual takes over the view matrix of another visual found by name, and
 * falls back to the identity matrix when it follows nothing. The fixture puts a source visual with
 * a known view into the global manager, where the follow command looks the name up. A command only
 * selects the source; the matrix is copied in Update, so tests call Update before they compare
 * views.
 */
#include "Visual/VisualCamera.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Support/SceneTestDevice.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

plat::Matrix ViewOf(const CameraNode& camera) {
    plat::Matrix m;
    camera.GetViewMatrix(&m);
    return m;
}

class VisualCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(64, 48, &device));
        auto made = std::make_unique<VisualCamera>();
        made->name = "cameratest-source";
        source = made.get();
        // Ownership moves to the manager; source stays usable only until that visual is removed.
        ASSERT_TRUE(gVisualManager.Add(std::move(made)));
        // A rotation combined with a shift cannot be mistaken for the identity matrix of a camera
        // that follows nothing.
        sourceView = plat::mat_multiply(plat::mat_rotation_x(0.4f), plat::mat_translation(1, 2, 3));
        source->GetOwnCamera()->SetViewMatrix(sourceView);
    }
    void TearDown() override {
        // The source visual has a camera of its own, so it goes before the graphics device is shut
        // down.
        gVisualManager.Remove("cameratest-source");
        gGraphicsDevice.Shutdown();
    }

    SceneTestDevice device;
    VisualCamera* source = nullptr;
    plat::Matrix sourceView;
};

TEST_F(VisualCameraTest, CopiesTheFollowedVisualsView) {
    VisualCamera v;
    ASSERT_NE(v.GetOwnCamera(), nullptr);
    EXPECT_EQ(v.groupMask, 0);
    v.Update();
    EXPECT_EQ(ViewOf(*v.GetOwnCamera()), plat::mat_identity()) << "follows nothing at first";
    ASSERT_TRUE(v.Command({"v", Txt(txt::VisualCameraKeywordFollowVisual), "cameratest-source"}));
    EXPECT_EQ(v.followed, source);
    v.Update();
    EXPECT_EQ(ViewOf(*v.GetOwnCamera()), sourceView);
    v.Reset();
    EXPECT_EQ(v.followed, nullptr);
    EXPECT_EQ(ViewOf(*v.GetOwnCamera()), plat::mat_identity());
}

TEST_F(VisualCameraTest, TheNoneWordOrAnUnknownNameFollowsNothing) {
    VisualCamera v;
    for (const std::string& word : {std::string(Txt(txt::VisualCameraNone)), std::string("nobody")}) {
        // Following is set up anew for each word, so the null afterwards is the effect of that
        // word.
        ASSERT_TRUE(v.Command({"v", Txt(txt::VisualCameraKeywordFollowVisual), "cameratest-source"}));
        ASSERT_EQ(v.followed, source);
        EXPECT_TRUE(v.Command({"v", Txt(txt::VisualCameraKeywordFollowVisual), word}));
        EXPECT_EQ(v.followed, nullptr) << word;
    }
    // A missing name is refused, whereas an unknown name was accepted above and ended the
    // following.
    EXPECT_FALSE(v.Command({"v", Txt(txt::VisualCameraKeywordFollowVisual)}));
    EXPECT_FALSE(v.Command({"v", "nonsense", "x"}));
    EXPECT_TRUE(v.Command({"v", Txt(txt::VisualKeywordPass), "1"}));
    EXPECT_EQ(v.pass, 1);
}

// A followed visual that the stage script removes is no longer followed.
TEST_F(VisualCameraTest, AFollowedVisualThatIsRemovedIsLetGo) {
    VisualCamera v;
    ASSERT_TRUE(v.Command({"v", Txt(txt::VisualCameraKeywordFollowVisual), "cameratest-source"}));
    ASSERT_TRUE(gVisualManager.Remove("cameratest-source"));
    // The followed pointer does not own its target, so it must be null once this Update is done.
    v.Update();
    EXPECT_EQ(v.followed, nullptr);
    EXPECT_EQ(ViewOf(*v.GetOwnCamera()), plat::mat_identity());
}

TEST_F(VisualCameraTest, DestructionFreesTheCamera) {
    auto v = std::make_unique<VisualCamera>();
    // The index is read first because the object is gone by the time its slot is checked.
    const int index = v->cameraIndex;
    ASSERT_NE(gGraphicsDevice.GetCamera(index), nullptr);
    v.reset();
    EXPECT_EQ(gGraphicsDevice.GetCamera(index), nullptr);
}

} // namespace
