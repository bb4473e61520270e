// The tracked floor: its grid after a reset, the three tracks and what each step does with the
// root, the tiles and the extra model, the commands, and the shipped models it loads.
#include "Visual/Stage/VisualTrackedFloor.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Support/SceneTestDevice.h"
#include "Support/ShippedData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using Floor = VisualTrackedFloor;

class VisualTrackedFloorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(640, 480, &device));
        // Four source models and model E, each a named node, so that copies can be told apart.
        std::array<std::int32_t, Floor::kModels> sources{};
        // Names the sources A to D by index, which is what TileModel later reads back from the
        // copies.
        for (int i = 0; i < Floor::kModels; ++i)
            sources[static_cast<std::size_t>(i)] = NewNamedNode(std::string(1, static_cast<char>('A' + i)).c_str(), nullptr)->GetId();
        extra = NewNamedNode("E", nullptr)->GetId();
        floor = std::make_unique<Floor>(sources, extra);
    }
    void TearDown() override {
        // The floor is destroyed before the device that holds its nodes.
        floor.reset();
        gGraphicsDevice.Shutdown();
    }

    SceneNode* Node(std::int32_t id) const { return gGraphicsDevice.GetNode(id); }
    // The position is relative to the parent: a tile's value does not include the root's slide and
    // changes only when the tile itself is moved.
    plat::Vec3 At(std::int32_t id) const { return Node(id)->GetLocalPosition(); }
    // The name of the model copy a tile holds; empty when it holds none.
    std::string TileModel(int i) const {
        const auto& children = Node(floor->GetTile(i))->GetChildren();
        return children.empty() ? std::string() : children.front()->GetName();
    }
    // Puts the addressed name in front, so an empty list still sends a command of one word.
    bool Send(std::vector<std::string> args) {
        VisualCommand command{"floor"};
        command.insert(command.end(), args.begin(), args.end());
        return floor->Command(command);
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            floor->Update();
    }

    SceneTestDevice device;
    std::int32_t extra = -1;
    std::unique_ptr<Floor> floor;
};

TEST_F(VisualTrackedFloorTest, AResetLaysTheThreeByThreeGridUnderTheRootAtItsStartDepth) {
    SceneNode* root = Node(floor->GetMainNode());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetParent(), static_cast<SceneNode*>(gGraphicsDevice.GetCamera(floor->cameraIndex)));
    EXPECT_FLOAT_EQ(At(floor->GetMainNode()).z, 5.25f);
    // Tiles count through a column first: i / 3 is the column along x and i % 3 the row along y.
    // Tile 2 is thus column 0, row 2, at (0, 4.5), and holds A.
    const char* expected[] = {"C", "C", "A", "C", "C", "A", "B", "B", "C"};
    for (int i = 0; i < Floor::kTiles; ++i) {
        SceneNode* tile = Node(floor->GetTile(i));
        ASSERT_NE(tile, nullptr) << i;
        EXPECT_EQ(tile->GetParent(), root) << i;
        const plat::Vec3 at = At(floor->GetTile(i));
        EXPECT_FLOAT_EQ(at.x, 2.0f * static_cast<float>(i / 3)) << i;
        EXPECT_FLOAT_EQ(at.y, 2.0f * static_cast<float>(i % 3) + 0.5f) << i;
        EXPECT_FLOAT_EQ(tile->GetScale().x, 2.0f) << i;
        EXPECT_EQ(TileModel(i), expected[i]) << i;
    }
    EXPECT_EQ(Node(extra)->GetParent(), root);
    EXPECT_FLOAT_EQ(floor->GetTrackDepth(), 5.25f);
    // The ride depth is the track depth less 0.3.
    EXPECT_FLOAT_EQ(floor->GetRideDepth(), 4.95f);
}

TEST_F(VisualTrackedFloorTest, EachFrameTheRootSlidesSidewaysAndForwardAndThePhasesFollow) {
    Run(10);
    const plat::Vec3 at = At(floor->GetMainNode());
    // The root moves against the travel: 0.006 sideways and 0.0015 forward a frame give -0.06 and
    // -0.015 after ten frames, while the phases count the same distances upwards.
    EXPECT_NEAR(at.x, -0.06f, 1e-5f);
    EXPECT_NEAR(at.y, -0.015f, 1e-5f);
    EXPECT_NEAR(floor->GetPhase(), 0.06f, 1e-5f);
    EXPECT_NEAR(floor->GetPhaseY(), 0.015f, 1e-5f);
    EXPECT_EQ(floor->GetFrame(), 10);
    EXPECT_FLOAT_EQ(floor->EffectTime(), 10.0f * 0.008333334f);
    EXPECT_FLOAT_EQ(floor->EffectStrength(), 0.01f);
}

TEST_F(VisualTrackedFloorTest, OnlyOneColumnLeapsPerFrameEvenFarPastTheThreshold) {
    // A speed of 5 a frame carries the phase far past 3 at once.
    ASSERT_TRUE(Send({Txt(txt::TrackedKeySpeedTo), "0", "5"}));
    const float before = At(floor->GetTile(0)).x;
    // A leap takes 2, one column's width, off the phase: 0 + 5 - 2 = 3, then 3 + 5 - 2 = 6, then
    // 9. The phase keeps growing because a single leap a frame cannot catch up.
    const float phases[] = {3.0f, 6.0f, 9.0f};
    for (int f = 0; f < 3; ++f) {
        floor->Update();
        EXPECT_EQ(floor->GetColumnMoves(), f + 1);
        EXPECT_NEAR(floor->GetPhase(), phases[f], 1e-4f) << f;
    }
    // Column 0 (tiles 0-2) leapt first, then columns 1 and 2, each by 6.
    for (int i = 0; i < Floor::kTiles; ++i)
        EXPECT_FLOAT_EQ(At(floor->GetTile(i)).x, before + 2.0f * static_cast<float>(i / 3) + 6.0f) << i;
    // With tiles kept the moved columns hold what they held.
    EXPECT_EQ(TileModel(2), "A");
}

TEST_F(VisualTrackedFloorTest, AfterReplaceTilesEveryMovedColumnHoldsModelDAndModelEStopsHoppingSideways) {
    // 400 frames at 0.006 bring the phase to 2.4, still below 3: no column has leapt, but model E
    // has already hopped sideways.
    Run(400);
    EXPECT_GT(At(extra).x, 0.0f);
    const float extraX = At(extra).x;
    ASSERT_TRUE(Send({Txt(txt::TrackedKeyReplaceTiles)}));
    EXPECT_FALSE(floor->KeepsTiles());
    ASSERT_TRUE(Send({Txt(txt::TrackedKeySpeedTo), "0", "2.5"}));
    // The phase goes 2.4 + 2.5 = 4.9, leap to 2.9, then 5.4, leap to 3.4. Columns 0 and 1, tiles 0
    // to 5, have moved and column 2 keeps its first models.
    Run(2);
    EXPECT_EQ(floor->GetColumnMoves(), 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(TileModel(i), "D") << i;
    EXPECT_EQ(TileModel(6), "B");
    // The floor travelled another 5 units in those two frames, so an unchanged x shows that the
    // sideways hops have ended.
    EXPECT_FLOAT_EQ(At(extra).x, extraX);
}

TEST_F(VisualTrackedFloorTest, RowsLeapByRowAndModelEHopsForwardByWholeUnits) {
    // The forward drift is 0.0015 a frame: model E hops at the 334th frame, row 0 leaps past 3.
    Run(334);
    // 333 frames drift 0.4995 and 334 drift 0.501, so the hop of one whole unit comes as the drift
    // passes one half.
    EXPECT_FLOAT_EQ(At(extra).y, 1.0f);
    // Brings the total to 2001 frames, a drift of 3.0015, just past the limit of 3. Only the tiles
    // with i % 3 == 0 then move, by three rows of 2.
    Run(2001 - 334);
    EXPECT_EQ(floor->GetRowMoves(), 1);
    for (int i = 0; i < Floor::kTiles; ++i)
        EXPECT_FLOAT_EQ(At(floor->GetTile(i)).y, 2.0f * static_cast<float>(i % 3) + 0.5f + (i % 3 == 0 ? 6.0f : 0.0f))
            << i;
}

TEST_F(VisualTrackedFloorTest, DepthToEasesTheDepthFromWhereItIsAndTheRideDepthStaysBelowIt) {
    Run(10);
    ASSERT_TRUE(Send({Txt(txt::TrackedKeyDepthTo), "60", "2"}));
    Run(30);
    // Halfway through the 60 frames the depth is midway between 5.25 and 2, (5.25 + 2) / 2 =
    // 3.625.
    EXPECT_NEAR(floor->GetTrackDepth(), 3.625f, 1e-3f);
    Run(30);
    EXPECT_FLOAT_EQ(floor->GetTrackDepth(), 2.0f);
    EXPECT_FLOAT_EQ(At(floor->GetMainNode()).z, 2.0f);
    EXPECT_FLOAT_EQ(floor->GetRideDepth(), floor->GetTrackDepth() - 0.3f);
}

TEST_F(VisualTrackedFloorTest, AlignRowEasesTheForwardTravelToTheNextWholeUnitAndHoldsThere) {
    Run(100);
    // A leap takes 2 off the phase, so adding 2 for each one restores the whole distance
    // travelled. Here it is 100 * 0.0015 = 0.15.
    const float travelled = 2.0f * static_cast<float>(floor->GetRowMoves()) + floor->GetPhaseY();
    ASSERT_TRUE(Send({Txt(txt::TrackedKeyAlignRow), "40"}));
    EXPECT_TRUE(floor->DriftsAbsolute());
    Run(60);
    // The goal is floor(0.15 + 1) = 1. The easing lasts 40 frames and 60 are run, so the last 20
    // show that the row stays there.
    EXPECT_NEAR(2.0f * static_cast<float>(floor->GetRowMoves()) + floor->GetPhaseY(), std::floor(travelled + 1.0f),
                1e-4f);
    EXPECT_NEAR(At(floor->GetMainNode()).y, -std::floor(travelled + 1.0f), 1e-4f);
}

TEST_F(VisualTrackedFloorTest, CommandsShortOfTheirNumbersAreRefusedAndUnknownOnesAccepted) {
    struct Case {
        std::vector<std::string> args;
        bool accepted;
    };
    // A known keyword without all its numbers is refused, as is a command with no keyword; an
    // unknown keyword still counts as accepted.
    const Case cases[] = {
        {{Txt(txt::TrackedKeyDepthTo), "60"}, false},
        {{Txt(txt::TrackedKeySpeedTo), "60"}, false},
        {{Txt(txt::TrackedKeyAlignRow)}, false},
        {{"nosuchkeyword"}, true},
        {{Txt(txt::TrackedKeyPlainObjects)}, true},
        {{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Send(c.args), c.accepted) << (c.args.empty() ? "(none)" : c.args.front());
    // The plain command sent in the loop has taken effect and set the strength to 0, while the
    // refused align command left the drift as it was.
    EXPECT_TRUE(floor->IsPlain());
    EXPECT_FLOAT_EQ(floor->EffectStrength(), 0.0f);
    EXPECT_FALSE(floor->DriftsAbsolute());
}

TEST_F(VisualTrackedFloorTest, AResetPutsBackTheTracksTheGridAndTheFlags) {
    ASSERT_TRUE(Send({Txt(txt::TrackedKeyReplaceTiles)}));
    // With a speed of 4 the limit of 3 is passed on the first frame, so there are moved columns
    // and replaced tiles for the reset to undo.
    ASSERT_TRUE(Send({Txt(txt::TrackedKeySpeedTo), "0", "4"}));
    Run(3);
    ASSERT_TRUE(Send({Txt(txt::VisualKeywordReset)}));
    EXPECT_TRUE(floor->KeepsTiles());
    EXPECT_EQ(floor->GetColumnMoves(), 0);
    EXPECT_EQ(TileModel(0), "C");
    floor->Update();
    // One frame at the starting speed gives 0.006, so both the phase and the speed track were put
    // back.
    EXPECT_NEAR(floor->GetPhase(), 0.006f, 1e-6f);
}

TEST(VisualTrackedFloorData, TheShippedFloorModelsLoad) {
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(64, 48));
    {
        // This constructor takes a script line and loads the models itself, unlike the fixture's,
        // which is handed finished nodes. The inner scope destroys the floor before the device
        // shuts down.
        Floor floor(VisualScriptLine{"trackedmodels", "trackedmodels"});
        for (int i = 0; i < Floor::kModels; ++i)
            EXPECT_NE(gGraphicsDevice.GetNode(floor.GetSourceModel(i)), nullptr) << i;
        EXPECT_NE(gGraphicsDevice.GetNode(floor.GetExtraModel()), nullptr);
        EXPECT_FALSE(gGraphicsDevice.GetNode(floor.GetTile(0))->GetChildren().empty());
    }
    gGraphicsDevice.Shutdown();
}

} // namespace
