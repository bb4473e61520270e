/*
 * Builds one mesh of 15 by 15 textured tiles, hangs two instances of it under a group node on its
 * own camera and renders them with black fog. While mode is 0, Update copies the followed camera's
 * view and records how far its item moved; in the other modes it keeps applying the last recorded
 * motion. Either way the motion is summed in movedX and movedY, and a sum that passes its
 * threshold makes the group jump by one pattern period. Which picture a tile shows is fixed at
 * build time through TileCell and MapCell.
 */
#include "Visual/Stage/VisualTileWall.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Graphics/RenderPassSettings.h"
#include "Graphics/SceneCamera.h"
#include "Platform/GlTypes.h"
#include "Platform/Log.h"
#include "Visual/VisualManager.h"

#include <numbers>

namespace {

// One 5 by 5 period of the wall, with each number from 0 to 24 occurring once. The 0 sits at index
// 12, so the capture picture shows where i % 5 and j % 5 are both 2.
constexpr int kCellTable[25] = {5, 6, 7, 8, 9, 10, 11, 1, 12, 13, 14, 2, 0, 3, 15, 16, 17, 4, 18, 19, 20, 21, 22, 23, 24};
// The half sizes leave gaps between tiles: 4.176 wide at a step of 4.5, and 3.144 high at a step
// of 3.5.
constexpr float kHalfWidth = 2.088f;
constexpr float kHalfHeight = 1.572f;
constexpr float kSheetSize = 512.0f;
constexpr float kCellWidth = 128.0f;
constexpr float kCellHeight = 102.0f;
constexpr float kFrontDepth = -1.215f;
constexpr float kBackDepth = -4.8324f;
constexpr int kWhite = 0xFFFFFF;

CameraNode* SceneCameraToFollow() {
    return gGraphicsDevice.FindCamera(Txt(txt::TileWallSceneCamera));
}

// The capture texture must take copies of the screen, so it is made a render target; without its
// picture file it starts blank.
TextureSlot MakeCaptureTexture() {
    const plat::GlFormat format = gGraphicsDevice.GetTextureFormat(TextureFormatKind::Opaque, false);
    TextureSlot slot = gGraphicsDevice.LoadTextureEx(Txt(txt::CaptureTexture), format, plat::kGlUsageRenderTarget,
                                                     plat::GlPool::Default, -1, -1, 1);
    if (slot == -1)
        slot = gGraphicsDevice.LoadTextureEx(std::string(), format, plat::kGlUsageRenderTarget,
                                             plat::GlPool::Default, 512, 512, 1);
    return slot;
}

} // namespace

int VisualTileWall::TileCell(int i, int j) {
    return kCellTable[(i % 5) + 5 * (j % 5)];
}

VisualTileWall::CellMapping VisualTileWall::MapCell(int cell) {
    CellMapping m;
    if (cell == 0) {
        // The capture is 512 by 384, and 384 of 512 rows gives 0.75 as the lower edge.
        m.uv = {plat::Vec2{0.0f, 0.0f}, plat::Vec2{1.0f, 0.0f}, plat::Vec2{1.0f, 0.75f}, plat::Vec2{0.0f, 0.75f}};
        m.material = 0;
        return m;
    }
    // Cells 21 to 24 wrap round to the pictures of cells 1 to 4. Cell 7 gives k = 6, column 2 of
    // row 1, so left is 256/512 = 0.5 and top is 102/512, about 0.199.
    const int k = (cell - 1) % 20;
    const float left = kCellWidth * static_cast<float>(k % 4) / kSheetSize;
    const float top = kCellHeight * static_cast<float>(k / 4) / kSheetSize;
    const float right = left + kCellWidth / kSheetSize;
    const float bottom = top + kCellHeight / kSheetSize;
    m.uv = {plat::Vec2{left, top}, plat::Vec2{right, top}, plat::Vec2{right, bottom}, plat::Vec2{left, bottom}};
    m.material = 1;
    return m;
}

VisualTileWall::VisualTileWall(const VisualScriptLine& /*tokens*/) {
    groupMask = kVisualGroupStage;
    cameraIndex = camera_.Create();
    meshId = gGraphicsDevice.CreateMeshNode();
    captureTexture = MakeCaptureTexture();
    sheetTexture = gGraphicsDevice.LoadTextureOpaque(Txt(txt::TileSheetTexture), true);
    // Needs both texture slots loaded by now, because it puts them into the mesh's materials.
    BuildWall();
    groupId = gGraphicsDevice.CreateMeshNode();
    SceneNode* group = gGraphicsDevice.GetNode(groupId);
    SceneNode* mesh = gGraphicsDevice.GetNode(meshId);
    if (group != nullptr && camera_.Get() != nullptr)
        group->SetParent(camera_.Get(), false);
    if (group != nullptr && mesh != nullptr) {
        if (SceneNode* front = gGraphicsDevice.GetNode(gGraphicsDevice.InstantiateNodeTree(mesh))) {
            front->SetPosition({0.0f, 0.0f, kFrontDepth});
            front->SetParent(group, false);
        }
        if (SceneNode* back = gGraphicsDevice.GetNode(gGraphicsDevice.InstantiateNodeTree(mesh))) {
            back->RotateYaw(std::numbers::pi_v<float>);
            back->SetPosition({0.0f, 0.0f, kBackDepth});
            back->SetParent(group, false);
        }
    } else {
        log_warning("tile wall: no wall mesh");
    }
    ResetState();
}

VisualTileWall::~VisualTileWall() {
    // The materials keep the slot numbers only: the slots are released here.
    gGraphicsDevice.ReleaseTexture(sheetTexture);
    gGraphicsDevice.ReleaseTexture(captureTexture);
    // The source mesh was never given a parent, so no other tree takes it along.
    if (SceneNode* mesh = gGraphicsDevice.GetNode(meshId))
        gGraphicsDevice.DestroyNodeTree(mesh);
    // The group and both walls go with the own camera's tree.
}

void VisualTileWall::BuildWall() {
    auto* mesh = dynamic_cast<MeshNode*>(gGraphicsDevice.GetNode(meshId));
    if (mesh == nullptr)
        return;
    const Color white(1.0f, 1.0f, 1.0f, 1.0f);
    // The order of these two calls matters: CellMapping uses material 0 for the capture and 1 for
    // the sheet.
    mesh->AddMaterialWithTexture(captureTexture, white, false);
    mesh->AddMaterialWithTexture(sheetTexture, white, false);
    for (int i = 0; i < kTiles; ++i) {
        for (int j = 0; j < kTiles; ++j) {
            // Tile 7 is the middle of 15, so the wall is centred on its origin: i = 0 lies at x =
            // 31.5 and i = 14 at -31.5.
            const float x = kTileStepX * static_cast<float>(7 - i);
            const float y = kTileStepY * static_cast<float>(7 - j);
            const CellMapping cell = MapCell(TileCell(i, j));
            // The corners run top left, top right, bottom right, bottom left, the order MapCell
            // uses for its coordinates.
            const float cx[4] = {x - kHalfWidth, x + kHalfWidth, x + kHalfWidth, x - kHalfWidth};
            const float cy[4] = {y + kHalfHeight, y + kHalfHeight, y - kHalfHeight, y - kHalfHeight};
            int first = -1;
            for (int c = 0; c < 4; ++c) {
                const int v = mesh->AddVertex(cx[c], cy[c], 0.0f, kWhite, 1.0f, cell.uv[static_cast<std::size_t>(c)].x,
                                              cell.uv[static_cast<std::size_t>(c)].y);
                if (c == 0)
                    first = v;
            }
            mesh->AddTriangle(first, first + 1, first + 2, cell.material);
            mesh->AddTriangle(first + 2, first + 3, first, cell.material);
        }
    }
}

void VisualTileWall::ResetState() {
    // The last position, the sums and the group's place must go back to zero together. The next
    // recorded velocity is then the item's whole position, so while mode is 0 and the item is
    // found at every update, movedX equals its x less the jumps made: an item at x = 14 leaves
    // -8.5 after the first update.
    lastPosition = {};
    velocity = {};
    movedX = 0.0f;
    movedY = 0.0f;
    mode = 0;
    // This visual shows the followed camera's view in place of its own scene.
    if (CameraNode* followed = SceneCameraToFollow())
        followed->SetVisible(false);
    if (SceneNode* group = gGraphicsDevice.GetNode(groupId))
        group->SetPosition({0.0f, 0.0f, 0.0f});
}

void VisualTileWall::Reset() {
    ResetState();
}

bool VisualTileWall::Command(const VisualCommand& command) {
    if (command.size() < 2)
        return false;
    if (Visual::Command(command))
        return true;
    if (command[1] == Txt(txt::TileWallKeyLoop)) {
        // From here on Update leaves velocity alone, so the last recorded motion repeats until
        // ResetState puts the mode back to 0.
        mode = 1;
        return true;
    }
    if (command[1] == Txt(txt::LoopSideways)) {
        mode = 2;
        return true;
    }
    return false;
}

bool VisualTileWall::Update() {
    CameraNode* own = camera_.Get();
    if (mode == 0) {
        if (CameraNode* followed = SceneCameraToFollow()) {
            plat::Matrix view;
            followed->GetViewMatrix(&view);
            if (own != nullptr)
                own->SetViewMatrix(view);
            // Only a scene's camera has an item whose motion can be recorded.
            const auto* scene = dynamic_cast<SceneCamera*>(followed);
            if (SceneNode* item = scene != nullptr ? scene->GetCameraItem() : nullptr) {
                const plat::Vec3 p = item->GetLocalPosition();
                velocity = p - lastPosition;
                lastPosition = p;
            }
        }
    } else if (own != nullptr) {
        plat::Matrix view;
        own->GetViewMatrix(&view);
        // Shifting the world by minus velocity ahead of the view has the same effect as moving the
        // camera by velocity.
        own->SetViewMatrix(plat::mat_multiply(plat::mat_translation(-velocity.x, -velocity.y, -velocity.z), view));
    }
    movedX += velocity.x;
    movedY += velocity.y;
    SceneNode* group = gGraphicsDevice.GetNode(groupId);
    if (movedX > kJumpAfterX) {
        // Subtracting the jump keeps the overshoot: 13.6 becomes -8.9, and more than 22.4 of
        // further motion is needed for the next jump.
        movedX -= kJumpX;
        if (group != nullptr)
            group->MoveX(kJumpX);
        gVisualManager.SendCommand(Txt(txt::TileWallShiftXCommand));
    }
    if (mode != 2 && movedY > kJumpAfterY) {
        movedY -= kJumpY;
        if (group != nullptr)
            group->MoveY(kJumpY);
        gVisualManager.SendCommand(Txt(txt::TileWallShiftYCommand));
    }
    return true;
}

bool VisualTileWall::Draw() {
    CameraNode* own = camera_.Get();
    if (own == nullptr)
        return false;
    RenderPassSettings settings;
    settings.fog = true;
    settings.fogStart = 8.0f;
    settings.fogEnd = 15.0f;
    settings.fogColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    own->RenderScene(&settings);
    return true;
}

TextureRef VisualTileWall::GetCaptureSurface() {
    // This slot is also the walls' first material, so a picture copied into it appears on the
    // tiles that show cell 0.
    return gGraphicsDevice.GetTexture(captureTexture);
}

void VisualTileWall::GetCaptureSize(std::int32_t* width, std::int32_t* height) {
    *width = kCaptureWidth;
    *height = kCaptureHeight;
}
