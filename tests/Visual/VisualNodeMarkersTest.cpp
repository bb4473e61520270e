// The node markers: the fade in and out over 290 frames, one marker per node with a new phase from
// the effects generator on every add, the stage's and the player model's light set on every update,
// and markers drawn at their nodes on the real device only while faded in.
#include "Visual/VisualNodeMarkers.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Platform/GlDevice.h"
#include "Support/GraphicsTestFiles.h"
#include "Support/SceneTestDevice.h"
#include "Support/WorldDrawTest.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualWorld.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

void Updates(VisualNodeMarkers& markers, int frames) {
    for (int i = 0; i < frames; ++i)
        markers.Update();
}

TEST(NodeMarkers, FadeInReachesOneAtFrame290AndFadeOutFromOffStartsAtOne) {
    VisualNodeMarkers markers;
    // Without a fade command, updates leave the markers invisible.
    Updates(markers, 3);
    EXPECT_EQ(markers.fade, 0.0f);
    ASSERT_TRUE(markers.Command({"m", Txt(txt::MarkerKeywordFadeIn)}));
    // An update applies the current step before moving on, so the first gives 0 and the 290th
    // gives 289 / 290. The 291st reaches 1 and switches to state 2.
    Updates(markers, 290);
    EXPECT_EQ(markers.fadeState, 1);
    EXPECT_NEAR(markers.fade, 289.0f / 290.0f, 1e-6f);
    Updates(markers, 1);
    EXPECT_EQ(markers.fade, 1.0f);
    EXPECT_EQ(markers.fadeState, 2);
    markers.Reset();
    // After the reset the fade is off, yet the fade-out starts from 1 and not from the current 0.
    // The 145 updates after the first take it to 1 - 145 / 290 = 0.5, and the 400 after them run
    // past the end, where it stays at 0.
    ASSERT_TRUE(markers.Command({"m", Txt(txt::MarkerKeywordFadeOut)}));
    Updates(markers, 1);
    EXPECT_EQ(markers.fade, 1.0f);
    Updates(markers, 145);
    EXPECT_NEAR(markers.fade, 0.5f, 1e-6f);
    Updates(markers, 400);
    EXPECT_EQ(markers.fade, 0.0f);
    EXPECT_EQ(markers.fadeState, 3);
    EXPECT_FALSE(markers.Command({"m"}));
    EXPECT_FALSE(markers.Command({"m", "other"}));
}

TEST(NodeMarkers, ANodeKeepsOneMarkerAndEveryAddDrawsOnePhase) {
    VisualNodeMarkers markers;
    const plat::Matrix first = plat::mat_scaling(2.0f, 2.0f, 2.0f);
    const plat::Matrix second = plat::mat_translation(0.0f, 1.0f, 0.0f);
    gEffectRandom.Seed(7);
    markers.AddMarker(5, &first, 0.8f);
    markers.AddMarker(5, &second, 0.7f);
    // Replays the generator from the same seed. The first number belongs to the first add and is
    // thrown away; the second must be the stored phase, so replacing a marker draws one number
    // just as a new one does.
    gEffectRandom.Seed(7);
    gEffectRandom.NextFloat(0.0f, 35.0f);
    const float phase = gEffectRandom.NextFloat(0.0f, 35.0f);
    ASSERT_EQ(markers.markers.size(), 1u);
    EXPECT_EQ(markers.markers[5].value, 0.7f);
    EXPECT_EQ(markers.markers[5].phase, phase);
    // A y translation of 1 comes from the second matrix; the scaling given first has 0 there.
    EXPECT_EQ(markers.markers[5].placement.m[3][1], 1.0f);
    // Removing a node that has no marker changes nothing.
    markers.RemoveMarker(9);
    EXPECT_EQ(markers.markers.size(), 1u);
    markers.Update();
    EXPECT_EQ(markers.markers[5].phase, phase + 1.0f);
    markers.RemoveMarker(5);
    EXPECT_TRUE(markers.markers.empty());
}

class NodeMarkersDrawTest : public WorldDrawTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenWorld("marked"));
        if (IsSkipped())
            return;
        // The effect and the mesh are handed to the file opener here, before the test calls
        // OnDeviceReset.
        device.opener->AddData(Txt(txt::MarkerEffectFile), ShippedEffectSource("NodeMarker.fx"));
        device.opener->AddData("data\\visual\\marker\\NodeMarker.x",
                               ShippedEffectSource("../../visual/marker/NodeMarker.x"));
        marked = node;
    }
    std::int32_t marked = -1;
};

TEST_F(NodeMarkersDrawTest, MarkersShowAtTheirNodesOnlyWhileFadedInAndTheLightDimsToRed) {
    VisualNodeMarkers markers;
    ASSERT_TRUE(markers.OnDeviceReset());
    const plat::Matrix placement = plat::mat_scaling(0.5f, 0.5f, 0.5f);
    markers.AddMarker(marked, &placement, 1.0f);
    // A node that went without removing its marker is passed over.
    markers.AddMarker(9999, &placement, 1.0f);
    // The light is set even while the markers are faded out; this is its undimmed state.
    markers.Update();
    DirectionalLight light;
    camera->GetLight(&light);
    EXPECT_FLOAT_EQ(light.ambient.r, 0.3f);
    EXPECT_FLOAT_EQ(light.direction.y, 1.0f);
    EXPECT_EQ(Draw(markers, 200, 240), 0u);
    markers.Command({"m", Txt(txt::MarkerKeywordFadeIn)});
    // One more than the 291 updates a full fade-in takes, so the light has reached its final red.
    Updates(markers, 292);
    camera->GetLight(&light);
    EXPECT_FLOAT_EQ(light.ambient.r, 0.5f);
    EXPECT_FLOAT_EQ(light.ambient.g, 0.0f);
    EXPECT_NE(Draw(markers, 200, 240), 0u);
    // A point away from the node stays empty although the markers are fully faded in.
    EXPECT_EQ(Draw(markers, 450, 240), 0u);
    markers.RemoveMarker(marked);
    EXPECT_EQ(Draw(markers, 200, 240), 0u);
}

} // namespace
