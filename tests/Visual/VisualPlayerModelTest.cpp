/*
 * Checks the player's ship model: where it stands, how it turns and which effects it shows.
 * SetScreenPosition derives the view angles, and SetAttitude turns the ship by them, the bank and
 * an extra rotation. SetEffectMode starts an aura effect that Update carries on frame by frame,
 * while Draw goes by the route value and the stage look to show a glow or a marker. The fixture's
 * tests swap plain squares in for ship and aura; the last test draws the shipped models and counts
 * draw calls.
 */
#include "Visual/VisualPlayerModel.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Platform/GlDevice.h"
#include "Support/FakeGameView.h"
#include "Support/LayerTestDevice.h"
#include "Support/SceneTestDevice.h"
#include "Support/ShippedData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

// Stands test squares in for the models the test data set does not have.
void GiveTestModels(VisualPlayerModel& v) {
    // Goes through the addresses of the ids, so that the model's own fields name the squares
    // afterwards. A loaded node is destroyed before its id is overwritten, since the id is what
    // leads to it.
    for (std::int32_t* id : {&v.shipNode, &v.auraNode}) {
        if (SceneNode* loaded = gGraphicsDevice.GetNode(*id))
            gGraphicsDevice.DestroyNodeTree(loaded);
        *id = MakeRegisteredSquare(40.0f, 0xFFFFFF);
        gGraphicsDevice.GetNode(*id)->SetParent(gGraphicsDevice.GetNode(v.rootNode), false);
    }
    // Reset comes last so that the new nodes get the starting state, such as the aura's scale of
    // 0.
    v.Reset();
}

// Looks the node up by its current id. A pointer taken before GiveTestModels would name a
// destroyed node.
SceneNode* Aura(const VisualPlayerModel& v) {
    return gGraphicsDevice.GetNode(v.auraNode);
}

void Step(Visual& v, int updates) {
    for (int i = 0; i < updates; ++i)
        v.Update();
}

class VisualPlayerModelTest : public LayerTestDevice {
protected:
    std::unique_ptr<VisualPlayerModel> Make() {
        auto v = std::make_unique<VisualPlayerModel>();
        GiveTestModels(*v);
        return v;
    }
};

TEST_F(VisualPlayerModelTest, StartsAsAVisibleInGameLayerAtTheLeftEdge) {
    auto v = Make();
    EXPECT_EQ(v->groupMask, kVisualGroupInGame);
    EXPECT_FALSE(v->active);
    EXPECT_TRUE(v->visible);
    EXPECT_EQ(v->screenX, 40.0f);
    EXPECT_EQ(v->screenY, 240.0f);
    EXPECT_EQ(v->effectMode, 0);
    EXPECT_EQ(Aura(*v)->GetScale().x, 0.0f) << "the aura is hidden";
    EXPECT_EQ(gGraphicsDevice.GetNode(v->rootNode)->GetScale().x, 0.0001f);
    EXPECT_EQ(gGraphicsDevice.GetNode(v->rootNode)->GetParent(), v->GetOwnCamera());
    // The model node is the ship itself, and the hit box test below asks it for its screen
    // position.
    EXPECT_EQ(v->GetModelNode(), v->shipNode);
}

TEST_F(VisualPlayerModelTest, ViewAnglesAreThoseOfTheRayThroughTheScreenPosition) {
    auto v = Make();
    const float eighth = kPi / 8.0f;
    struct Case {
        float x, y;
        float yaw, pitch;
    };
    // A point 240 pixels from the centre (320, 240) is seen at pi / 8, or 22.5 degrees, on either
    // axis, with right and down positive. The tilt is the product of both sines: 0 while either
    // angle is 0, and about 0.383 * 0.383 = 0.146 at (560, 480).
    const Case cases[] = {
        {320, 240, 0, 0},      {560, 240, eighth, 0},      {80, 240, -eighth, 0},
        {320, 480, 0, eighth}, {560, 480, eighth, eighth},
    };
    for (const Case& c : cases) {
        v->SetScreenPosition(c.x, c.y);
        EXPECT_NEAR(v->viewYaw, c.yaw, 1e-6f) << c.x << "," << c.y;
        EXPECT_NEAR(v->viewPitch, c.pitch, 1e-6f) << c.x << "," << c.y;
        EXPECT_NEAR(v->viewTilt, std::sin(c.yaw) * std::sin(c.pitch), 1e-6f) << c.x << "," << c.y;
        EXPECT_EQ(v->screenX, c.x);
        EXPECT_EQ(v->screenY, c.y);
        EXPECT_EQ(v->screenZ, 0.0f);
    }
}

// The player's hit box is placed at the ship node's screen position: it must be the logical
// position the player asked for, at every window size.
TEST_F(VisualPlayerModelTest, TheShipNodeSitsAtTheLogicalPositionWhateverTheBackBuffer) {
    std::vector<plat::Vec3> seen;
    // The sizes are below, above and equal to the logical 640 x 480. The model is made after
    // Reopen and goes at the end of each pass, so none lives on into the next device.
    for (const auto& size : {std::pair<std::uint32_t, std::uint32_t>{64, 48}, {1600, 1200}, {640, 480}}) {
        ASSERT_NO_FATAL_FAILURE(Reopen(size.first, size.second));
        auto v = Make();
        v->SetScreenPosition(100.0f, 380.0f);
        // The bank of 5 turns the node and must leave its position alone.
        v->SetAttitude(5, nullptr, 0.0f);
        float x = 0, y = 0, depth = 0;
        ASSERT_TRUE(gGraphicsDevice.GetNode(v->GetModelNode())->GetScreenPosition(&x, &y, &depth));
        seen.push_back({x, y, depth});
    }
    for (const plat::Vec3& p : seen) {
        EXPECT_NEAR(p.x, 100.0f, 1e-3f);
        EXPECT_NEAR(p.y, 380.0f, 1e-3f);
        // No depth is known beforehand, so the sizes are held against the first one.
        EXPECT_NEAR(p.z, seen[0].z, 1e-6f);
    }
}

TEST_F(VisualPlayerModelTest, AttitudeTurnsTheShipByViewBankAndExtraRotation) {
    auto v = Make();
    SceneNode* ship = gGraphicsDevice.GetNode(v->shipNode);
    // The screen centre makes the view angles 0, which leaves only facing, bank and extra turn in
    // the expected rotations.
    v->SetScreenPosition(320.0f, 240.0f);
    const auto expectRotation = [ship](const plat::Quat& q) {
        const plat::Quat r = ship->GetRotation();
        // q and -q are the same turn.
        const float sign = plat::quat_dot(r, q) < 0.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(r.x, sign * q.x, 1e-5f);
        EXPECT_NEAR(r.y, sign * q.y, 1e-5f);
        EXPECT_NEAR(r.z, sign * q.z, 1e-5f);
        EXPECT_NEAR(r.w, sign * q.w, 1e-5f);
    };
    const plat::Quat facing = plat::quat_rotation_yaw_pitch_roll(-kPi / 2.0f, 0.0f, 0.0f);
    v->SetAttitude(0, nullptr, 0.25f);
    expectRotation(facing);
    // The third argument has no part in the rotation; it is kept for drawing the marker.
    EXPECT_EQ(v->markerFade, 0.25f);
    // Ten bank units of 3 degrees about the ship's own z axis.
    const plat::Quat banked =
        plat::quat_multiply(plat::quat_rotation_yaw_pitch_roll(0.0f, 0.0f, kPi / 6.0f), facing);
    v->SetAttitude(10, nullptr, 0.0f);
    expectRotation(banked);
    const plat::Quat extra = plat::quat_rotation_axis({1.0f, 0.0f, 0.0f}, 0.3f);
    v->SetAttitude(10, &extra, 0.0f);
    // Quaternion products depend on their order: the extra turn stands before the bank, and the
    // bank before the facing.
    expectRotation(plat::quat_multiply(extra, banked));
}

TEST_F(VisualPlayerModelTest, EffectModesRunTheirFramesAndTheFlashIsNotRestartedWhileOneRuns) {
    auto v = Make();
    SceneNode* aura = Aura(*v);

    // Mode 1 is the flash. It has its full scale of 125 at once, before any Update, and ends on
    // the 45th. After 44 it still runs, so asking again must not send effectFrame back to 0.
    v->SetEffectMode(1);
    EXPECT_EQ(aura->GetScale().x, 125.0f);
    Step(*v, 44);
    EXPECT_EQ(v->effectMode, 1);
    v->SetEffectMode(1);
    EXPECT_EQ(v->effectFrame, 44) << "a flash while one runs is ignored";
    v->Update();
    EXPECT_EQ(v->effectMode, 0) << "the flash lasts 45 frames";
    EXPECT_EQ(aura->GetScale().x, 0.0f);

    // Mode 2 grows the aura from 0 by 125 / 10 = 12.5 a frame, so 9 frames give 112.5. The tenth
    // reaches 125 and passes over to mode 3, which does not run out by itself in the 100 Updates
    // below.
    v->SetEffectMode(2);
    EXPECT_EQ(aura->GetScale().x, 0.0f);
    Step(*v, 9);
    EXPECT_EQ(v->effectMode, 2);
    EXPECT_FLOAT_EQ(aura->GetScale().x, 112.5f);
    v->SetEffectMode(1);
    EXPECT_EQ(v->effectMode, 2) << "ignored while growing";
    v->Update();
    EXPECT_EQ(v->effectMode, 3) << "grown after 10 frames, then held";
    EXPECT_FLOAT_EQ(aura->GetScale().x, 125.0f);
    Step(*v, 100);
    EXPECT_EQ(v->effectMode, 3);

    // Mode 4 breaks the aura up. Half way through its 20 frames the alpha is 1 - 10 / 20 = 0.5.
    // auraScale grows by 5 percent a frame, to 125 * 1.05^10 or about 203.6, while the node itself
    // keeps its 125.
    v->SetEffectMode(4);
    Step(*v, 10);
    EXPECT_FLOAT_EQ(aura->GetBreakFactor(), 0.75f);
    EXPECT_FLOAT_EQ(aura->GetColor()->a, 0.5f);
    EXPECT_FLOAT_EQ(aura->GetScale().x, 125.0f) << "only the fan grows while the model breaks up";
    EXPECT_NEAR(v->auraScale, 125.0f * std::pow(1.05f, 10.0f), 1e-2f);
    Step(*v, 9);
    EXPECT_EQ(v->effectMode, 4);
    v->Update();
    EXPECT_EQ(v->effectMode, 0) << "the break-up lasts 20 frames";

    // Three frames of growth give a scale of 37.5, so there is something to hide. Unlike mode 1,
    // mode 0 takes effect while the aura grows.
    v->SetEffectMode(2);
    Step(*v, 3);
    v->SetEffectMode(0);
    EXPECT_EQ(v->effectMode, 0);
    EXPECT_EQ(aura->GetScale().x, 0.0f) << "mode 0 always stops and hides the aura";
}

TEST_F(VisualPlayerModelTest, TheAuraTakesThePaletteColourDimmedByTheStageFade) {
    auto v = Make();
    SceneNode* aura = Aura(*v);
    struct Case {
        std::int32_t index;
        std::int32_t look;
        std::int32_t blend;
        Color expected;
    };
    // One Update into the 45-frame flash leaves 44 / 45, about 0.978. That is added to each colour
    // channel and is also the alpha.
    const float flash = 1.0f - 1.0f / 45.0f;
    // Index 2 is yellow, so red and green come to 1.978 and blue to 0.978. In look 3 a blend of
    // 5000 halves the alpha to 0.489 and a blend of 0 leaves it, while look 0 leaves it even at
    // 5000. Index -3 gives the same red as 0, and 9 gives green.
    const Case cases[] = {
        {2, 0, 5000, {1 + flash, 1 + flash, flash, flash}},
        {2, 3, 5000, {1 + flash, 1 + flash, flash, flash * 0.5f}},
        {0, 3, 0, {1 + flash, flash, flash, flash}},
        {9, 0, 0, {flash, 1 + flash, flash, flash}},
        {-3, 0, 0, {1 + flash, flash, flash, flash}},
    };
    for (const Case& c : cases) {
        SetStageLook(c.look, c.blend);
        // Ends the flash of the case before. While it ran, the SetEffectMode(1) below would be
        // ignored and the frame count would go on instead of starting from 0.
        v->SetEffectMode(0);
        v->SetEffectColor(c.index);
        v->SetEffectMode(1);
        v->Update();
        const Color& got = *aura->GetColor();
        EXPECT_NEAR(got.r, c.expected.r, 1e-5f) << c.index;
        EXPECT_NEAR(got.g, c.expected.g, 1e-5f) << c.index;
        EXPECT_NEAR(got.b, c.expected.b, 1e-5f) << c.index;
        EXPECT_NEAR(got.a, c.expected.a, 1e-5f) << c.index;
    }
}

TEST_F(VisualPlayerModelTest, GlowFadesInTenthsWithinZeroAndOne) {
    auto v = Make();
    for (int i = 0; i < 10; ++i)
        v->FadeGlow(true);
    // Ten additions of 0.1 need not make exactly 1 in float, hence the tolerance. One more step
    // passes 1 and is held there exactly, and twelve steps down stop at exactly 0 in the same way.
    EXPECT_NEAR(v->glowLevel, 1.0f, 1e-5f);
    v->FadeGlow(true);
    EXPECT_EQ(v->glowLevel, 1.0f);
    for (int i = 0; i < 12; ++i)
        v->FadeGlow(false);
    EXPECT_EQ(v->glowLevel, 0.0f);
}

TEST_F(VisualPlayerModelTest, CommandsShowHideAndLight) {
    auto v = Make();
    // The keyword is the second word and its argument, if it has one, the third. Command returns
    // true for a keyword it knows, camera and activation words among them, and false when the word
    // is unknown or absent.
    EXPECT_TRUE(v->Command({"p", Txt(txt::VisualPlayerModelKeywordHide)}));
    EXPECT_FALSE(v->visible);
    EXPECT_TRUE(v->Command({"p", Txt(txt::VisualPlayerModelKeywordShow)}));
    EXPECT_TRUE(v->visible);
    EXPECT_TRUE(v->Command({"p", Txt(txt::VisualPlayerModelKeywordDefaultLight)}));
    EXPECT_TRUE(v->Command({"p", Txt(txt::VisualCameraKeywordFollowVisual), Txt(txt::VisualCameraNone)}));
    EXPECT_TRUE(v->Command({"p", Txt(txt::VisualKeywordActivate)}));
    EXPECT_TRUE(v->active);
    EXPECT_FALSE(v->Command({"p", "nonsense"}));
    EXPECT_FALSE(v->Command({"p"}));
}

// The glow shows with a route value of 1 or more, except in the targeting look (visual mode 3),
// which draws the marker instead; the marker's centre goes once the marker fades past 0.1.
TEST_F(VisualPlayerModelTest, TheTargetingLookDrawsTheMarkerInsteadOfTheGlow) {
    // The glow picture goes in before the model is made, so it is there from the model's first
    // look-up on.
    AddTexture(Txt(txt::VisualPlayerModelGlowFile), 256, 256, 0xFFFFFFFFu);
    auto v = Make();
    // The test squares stay out of the picture.
    Aura(*v)->SetVisible(false);
    gGraphicsDevice.GetNode(v->shipNode)->SetVisible(false);
    v->SetScreenPosition(320.0f, 240.0f);
    // Both points lie on the row through the centre. x 290 is in the glow but outside the marker;
    // x 335 is in both, and beside the marker's white centre square.
    const int glowOnly = 320 - 30;
    const int insideMarker = 320 + 15;
    struct Case {
        const char* what;
        std::int32_t route;
        std::int32_t look;
        float markerFade;
        bool glow;
        bool marker;
        bool centre;
    };
    // Route 2 shows the glow in full, while route 1 follows glowLevel, which stays at 0 here
    // because FadeGlow is not called. Look 3 replaces the glow although the route is still 2.
    const Case cases[] = {
        {"no route: nothing", 0, 0, 0.0f, false, false, false},
        {"route 2: full glow", 2, 0, 0.0f, true, false, false},
        {"route 1 at glow level 0", 1, 0, 0.0f, false, false, false},
        {"targeting look", 2, 3, 0.0f, false, true, true},
        {"faded marker", 2, 3, 0.5f, false, true, false},
    };
    for (const Case& c : cases) {
        view.modelOption = c.route;
        SetStageLook(c.look, 10000);
        v->SetAttitude(0, nullptr, c.markerFade);
        ASSERT_NO_FATAL_FAILURE(Frame([&] { v->Draw(); }));
        EXPECT_EQ(Pixel(glowOnly, 240) != 0xFF000000u, c.glow)
            << c.what << std::hex << " " << Pixel(glowOnly, 240);
        EXPECT_EQ(Pixel(insideMarker, 240) != 0xFF000000u, c.glow || c.marker) << c.what;
        if (c.marker) {
            const std::uint32_t p = Pixel(insideMarker, 240);
            // Cyan has less red than blue; in a white or grey pixel the two would be equal.
            EXPECT_LT((p >> 16) & 0xFFu, p & 0xFFu) << c.what << ": the marker is cyan " << std::hex << p;
        }
        if (c.marker) {
            // The white centre square is drawn at 0.7 over the marker.
            const std::uint32_t red = (Pixel(320, 240) >> 16) & 0xFFu;
            // White at 0.7 brings at least 0.7 * 255 = 178 of red, which is above the limit of
            // 150. Without the square the cyan marker stays below it.
            EXPECT_EQ(red > 150u, c.centre) << c.what << " " << red;
        }
    }
    // The same route and look gave the full glow above, so a black pixel here is the work of Hide.
    v->Hide();
    view.modelOption = 2;
    SetStageLook(0, 0);
    ASSERT_NO_FATAL_FAILURE(Frame([&] { v->Draw(); }));
    EXPECT_EQ(Pixel(glowOnly, 240), 0xFF000000u) << "a hidden model draws nothing";
}

// The shipped ship and aura, drawn as in play (the test squares are not lit meshes, which the aura's
// technique draws).
TEST(VisualPlayerModelShipped, AnAuraScaledToNothingIsNotSentButStaysVisible) {
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(640, 480));
    FakeGameView view;
    ScopedGameView installed(&view);
    {
        // The inner block ends the model's life before Shutdown takes the device down.
        VisualPlayerModel v;
        SceneNode* aura = gGraphicsDevice.GetNode(v.auraNode);
        ASSERT_NE(aura, nullptr);
        v.SetScreenPosition(320.0f, 240.0f);
        const auto drawsOfAFrame = [&v] {
            plat::GlDevice* dev = gGraphicsDevice.GetDevice();
            gGraphicsDevice.BeginScene();
            // The counter is read inside the scene on both sides of v.Draw, so calls made by
            // BeginScene and EndScene stay out of the difference.
            const std::uint32_t before = dev->DrawCallCount();
            v.Draw();
            const std::uint32_t draws = dev->DrawCallCount() - before;
            gGraphicsDevice.EndScene();
            return draws;
        };
        // A new model's aura has scale 0, so this count is the baseline without the aura for both
        // compares below.
        const std::uint32_t hidden = drawsOfAFrame();
        EXPECT_GT(hidden, 0u) << "the ship is drawn";
        EXPECT_TRUE(aura->IsVisible()) << "scripted scenes find the aura as a drawn frame left it";
        // The flash sets its full scale at once, so the next frame shows it without an Update.
        v.SetEffectMode(1);
        EXPECT_GT(drawsOfAFrame(), hidden) << "a flashing aura is drawn";
        v.SetEffectMode(0);
        EXPECT_EQ(drawsOfAFrame(), hidden);
        EXPECT_TRUE(aura->IsVisible());
    }
    gGraphicsDevice.Shutdown();
}

} // namespace
