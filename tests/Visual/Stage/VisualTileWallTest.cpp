// The picture-tile wall: the cell layout and texture coordinates, the mesh and its two walls, the
// capture surface, following a named camera (and doing without one), the drift modes and the
// jumps with the command lines they send.
#include "Visual/Stage/VisualTileWall.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Graphics/SceneNode.h"
#include "Support/FakeGameView.h"
#include "Support/SceneTestDevice.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Takes the commands sent to the name the wall's jump lines address.
class CommandSink : public Visual {
public:
    // Keeps the two words after the addressed name. A shorter command is stored as an empty
    // string, so it still counts when the lists are compared.
    bool Command(const VisualCommand& command) override {
        received.push_back(command.size() > 2 ? command[1] + " " + command[2] : std::string());
        return true;
    }
    std::vector<std::string> received;
};

// The name is the first word of the sideways jump line. The drift test expects the vertical line
// at the same sink, so both lines must begin with the same name.
std::string SinkName() {
    const std::string line = Txt(txt::TileWallShiftXCommand);
    return line.substr(0, line.find(' '));
}

class VisualTileWallTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(640, 480, &device));
        auto made = std::make_unique<CommandSink>();
        made->name = SinkName();
        // The manager takes ownership two lines below, so the plain pointer is saved first; it is
        // valid until TearDown removes the sink.
        sink = made.get();
        ASSERT_TRUE(gVisualManager.Add(std::move(made)));
        wall = std::make_unique<VisualTileWall>(VisualScriptLine{Txt(txt::VisualTypeTileWall), "wall"});
    }
    void TearDown() override {
        // The wall goes first, while the graphics device that holds its nodes is still up, and the
        // device is shut down last.
        wall.reset();
        gVisualManager.Remove(SinkName());
        gGraphicsDevice.Shutdown();
    }
    SceneNode* Group() const { return gGraphicsDevice.GetNode(wall->GetGroupNode()); }
    bool Send(const std::string& keyword) { return wall->Command({"wall", keyword}); }

    SceneTestDevice device;
    FakeGameView game;
    // Declared after the game view it points to and before the wall, so destruction in reverse
    // order ends the wall first and the view last.
    ScopedGameView installed{&game};
    std::unique_ptr<VisualTileWall> wall;
    CommandSink* sink = nullptr;
};

TEST(VisualTileWallCells, EveryFiveByFiveBlockCentresTheCaptureWithCellsOneToFourBesideIt) {
    struct Case {
        int i, j, cell;
    };
    // Indices repeat every five tiles: (7, 7) and (12, 12) both reduce to (2, 2). (14, 13) reduces
    // to (4, 3); numbering the cells outside the centre cross from 5 with i running fastest puts
    // five at j = 0, four at j = 1, two at j = 2 and four at j = 3, the last being 19.
    const Case cases[] = {{2, 2, 0}, {2, 1, 1}, {1, 2, 2}, {3, 2, 3}, {2, 3, 4},
                          {7, 7, 0}, {12, 12, 0}, {0, 0, 5}, {4, 4, 24}, {14, 13, 19}};
    for (const Case& c : cases)
        EXPECT_EQ(VisualTileWall::TileCell(c.i, c.j), c.cell) << c.i << "," << c.j;
}

TEST(VisualTileWallCells, CellsMapToTheCapturePictureOrTheSheetGrid) {
    struct Case {
        int cell, material;
        float left, top, right, bottom;
    };
    // The sheet has four columns of 128 by 102 texels, and cell n takes place (n - 1) % 20. Cell 6
    // is place 5, so column 1 and row 1; cell 20 is place 19, so column 3 and row 4, ending at
    // 510. Cell 0 uses the other material down to 384 / 512 = 0.75.
    const Case cases[] = {
        {0, 0, 0.0f, 0.0f, 1.0f, 0.75f},
        {1, 1, 0.0f, 0.0f, 128 / 512.0f, 102 / 512.0f},
        {6, 1, 128 / 512.0f, 102 / 512.0f, 256 / 512.0f, 204 / 512.0f},
        {20, 1, 384 / 512.0f, 408 / 512.0f, 1.0f, 510 / 512.0f},
        // 21 to 24 use the sheet cells of 1 to 4.
        {21, 1, 0.0f, 0.0f, 128 / 512.0f, 102 / 512.0f},
        {24, 1, 384 / 512.0f, 0.0f, 1.0f, 102 / 512.0f},
    };
    for (const Case& c : cases) {
        const VisualTileWall::CellMapping m = VisualTileWall::MapCell(c.cell);
        EXPECT_EQ(m.material, c.material) << c.cell;
        EXPECT_FLOAT_EQ(m.uv[0].x, c.left) << c.cell;
        EXPECT_FLOAT_EQ(m.uv[0].y, c.top) << c.cell;
        // The corners run top left, top right, bottom right, bottom left, so corners 0 and 2 fix
        // the rectangle and the two checks after them fix the direction.
        EXPECT_FLOAT_EQ(m.uv[2].x, c.right) << c.cell;
        EXPECT_FLOAT_EQ(m.uv[2].y, c.bottom) << c.cell;
        EXPECT_FLOAT_EQ(m.uv[1].x, c.right) << c.cell;
        EXPECT_FLOAT_EQ(m.uv[3].y, c.bottom) << c.cell;
    }
}

TEST_F(VisualTileWallTest, TheMeshHoldsTheTilesAndTwoWallsHangUnderTheOwnCamera) {
    auto* mesh = dynamic_cast<MeshNode*>(gGraphicsDevice.GetNode(wall->GetWallMesh()));
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->Vertices().size(), 15u * 15u * 4u);
    // Tile (0, 0) is the first: centre (31.5, 24.5), corners clockwise from the top left.
    const MeshVertex& v0 = mesh->Vertices()[0];
    // The centre is seven steps of 4.5 by 3.5 from the origin, which places the middle tile of the
    // fifteen, (7, 7), at zero. A tile is 4.176 wide, narrower than its step, so a gap stays
    // between neighbours.
    EXPECT_FLOAT_EQ(v0.x, 31.5f - 2.088f);
    EXPECT_FLOAT_EQ(v0.y, 24.5f + 1.572f);
    const MeshVertex& v2 = mesh->Vertices()[2];
    EXPECT_FLOAT_EQ(v2.x, 31.5f + 2.088f);
    EXPECT_FLOAT_EQ(v2.y, 24.5f - 1.572f);
    // Tile (2, 2) (tiles made i outer, j inner) shows the capture.
    const MeshVertex& capture = mesh->Vertices()[(2 * 15 + 2) * 4 + 2];
    EXPECT_FLOAT_EQ(capture.u, 1.0f);
    EXPECT_FLOAT_EQ(capture.v, 0.75f);

    SceneNode* group = Group();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetParent(), wall->GetOwnCamera());
    ASSERT_EQ(group->GetChildren().size(), 2u);
    EXPECT_FLOAT_EQ(group->GetChildren()[0]->GetLocalPosition().z, -1.215f);
    EXPECT_FLOAT_EQ(group->GetChildren()[1]->GetLocalPosition().z, -4.8324f);

    std::int32_t width = 0;
    std::int32_t height = 0;
    wall->GetCaptureSize(&width, &height);
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 384);
    // The capture surface and the drawing are checked only when a real device was opened; the
    // layout checks above run without one.
    if (device.hasDevice) {
        const TextureRef surface = wall->GetCaptureSurface();
        ASSERT_FALSE(surface.IsEmpty());
        EXPECT_TRUE(gGraphicsDevice.CopyTargetToTexture(surface, width, height));
        EXPECT_TRUE(wall->Draw());
    }
}

TEST_F(VisualTileWallTest, ItCopiesTheNamedCamerasViewHidesItAndDoesWithoutIt) {
    // Without the camera nothing moves: the velocity stays 0.
    for (int f = 0; f < 3; ++f)
        EXPECT_TRUE(wall->Update());
    EXPECT_FLOAT_EQ(wall->movedX, 0.0f);

    // This camera is made after the wall was built in SetUp, so the wall can take it up only at
    // the Reset below, once the name is set.
    const std::int32_t index = gGraphicsDevice.CreateCamera();
    CameraNode* followed = gGraphicsDevice.GetCamera(index);
    ASSERT_NE(followed, nullptr);
    followed->SetName(Txt(txt::TileWallSceneCamera));
    // A view that is not the identity, so an own camera left at a default view could not pass the
    // comparison.
    const plat::Matrix view = plat::mat_translation(1.0f, 2.0f, 3.0f);
    followed->SetViewMatrix(view);
    wall->Reset();
    EXPECT_FALSE(followed->IsVisible());
    wall->Update();
    plat::Matrix copied;
    wall->GetOwnCamera()->GetViewMatrix(&copied);
    EXPECT_EQ(copied, view);
    gGraphicsDevice.DestroyNodeTree(followed);
}

TEST_F(VisualTileWallTest, DriftingJumpsFiveTilesOnlyPastThreeAtMostOncePerAxisAndFrame) {
    struct Case {
        const char* keyword;
        plat::Vec3 velocity;
        int frames;
        std::vector<std::string> sent;
        float groupX, groupY;
    };
    const std::string x = Txt(txt::TileWallShiftXCommand);
    const std::string y = Txt(txt::TileWallShiftYCommand);
    // Drops the addressed name from a command line, leaving the form in which the sink records it.
    const auto tail = [](const std::string& line) { return line.substr(line.find(' ') + 1); };
    // The limits are three tiles, 3 * 4.5 = 13.5 and 3 * 3.5 = 10.5, and a jump is five tiles,
    // 22.5 or 17.5. In the sideways row eight frames of 5 travel 40 on both axes, yet only x
    // jumps, twice, to 45.
    const Case cases[] = {
        // 4.5 a frame reaches exactly 13.5 on the third frame (no jump), passes it on the fourth.
        {"loop", {4.5f, 0.0f, 0.0f}, 3, {}, 0.0f, 0.0f},
        {"loop", {4.5f, 0.0f, 0.0f}, 4, {tail(x)}, 22.5f, 0.0f},
        // 3.5 a frame: 10.5 on the third frame, past it on the fourth.
        {"loop", {0.0f, 3.5f, 0.0f}, 4, {tail(y)}, 0.0f, 17.5f},
        // A huge step still jumps once per frame and axis.
        {"loop", {40.0f, 40.0f, 0.0f}, 1, {tail(x), tail(y)}, 22.5f, 17.5f},
        // Sideways: no vertical jumps.
        {"loopsideways", {5.0f, 5.0f, 0.0f}, 8, {tail(x), tail(x)}, 45.0f, 0.0f},
        // Backwards never jumps.
        {"loop", {-5.0f, -5.0f, 0.0f}, 10, {}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // One wall serves all the cases, so the reset has to bring the group and the distance
        // moved back to zero before the next row.
        wall->Reset();
        sink->received.clear();
        // The table's keyword is only a label for choosing the real one. It is compared as a
        // std::string because comparing two char pointers would compare addresses.
        ASSERT_TRUE(Send(c.keyword == std::string("loop") ? Txt(txt::TileWallKeyLoop) : Txt(txt::LoopSideways)));
        // Written after the reset and the command, so neither of them can replace it before the
        // frames run.
        wall->velocity = c.velocity;
        for (int f = 0; f < c.frames; ++f)
            wall->Update();
        EXPECT_EQ(sink->received, c.sent) << c.keyword << " " << c.velocity.x << " " << c.frames;
        EXPECT_FLOAT_EQ(Group()->GetLocalPosition().x, c.groupX) << c.velocity.x;
        EXPECT_FLOAT_EQ(Group()->GetLocalPosition().y, c.groupY) << c.velocity.y;
    }
    // The drifting view moves by the velocity each frame.
    wall->Reset();
    Send(Txt(txt::TileWallKeyLoop));
    wall->velocity = {1.0f, 0.0f, 0.0f};
    plat::Matrix before;
    wall->GetOwnCamera()->GetViewMatrix(&before);
    wall->Update();
    plat::Matrix after;
    wall->GetOwnCamera()->GetViewMatrix(&after);
    // A camera moving by +1 in x sees the world shift by -1, and that shift is applied ahead of
    // the old view.
    EXPECT_EQ(after, plat::mat_multiply(plat::mat_translation(-1.0f, 0.0f, 0.0f), before));
}

TEST_F(VisualTileWallTest, CommandsNeedAKeywordItKnows) {
    EXPECT_FALSE(wall->Command({"wall"}));
    EXPECT_FALSE(wall->Command({"wall", "sideways"}));
    EXPECT_TRUE(Send(Txt(txt::LoopSideways)));
    // The sideways loop is mode 2, and a reset returns to mode 0.
    EXPECT_EQ(wall->mode, 2);
    wall->Reset();
    EXPECT_EQ(wall->mode, 0);
}

} // namespace
