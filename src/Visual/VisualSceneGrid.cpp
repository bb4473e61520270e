/*
 * Draws a scene view over a fill of its fog colour and lets commands unhook a node, hide the ship
 * or turn the fog off, all of which Reset undoes. Nodes are found by name at construction, along
 * with the detachable node's first parent, which Reset needs to hang it back. The object also owns
 * a grid mesh and an extra model placed in another camera's tree, so the destructor has to work
 * out which nodes are still its own to destroy.
 */
#include "Visual/VisualSceneGrid.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Graphics/SceneCamera.h"
#include "Graphics/SceneNode.h"
#include "Platform/GlDevice.h"

namespace {

constexpr int kGridLayers = 3;
constexpr int kGridSide = 16;
constexpr float kGridHeights[kGridLayers] = {2.0f, 1.8f, 1.9f};
constexpr float kGridStep = 4.0f;
constexpr float kGridOrigin = -30.0f;
// Sixteen points at 4 units span -30 to 30, and over the same 15 steps the texture coordinate runs
// from 0 to 10.
constexpr float kGridUv = 2.0f / 3.0f;
constexpr float kGridAlpha = 0.3f;
constexpr int kWhite = 0xFFFFFF;

// Built once and kept with the visual; no camera draws it.
std::int32_t BuildGridMesh() {
    const std::int32_t id = gGraphicsDevice.CreateMeshNode();
    MeshNode* mesh = QueryMeshNode(gGraphicsDevice.GetNode(id));
    if (mesh == nullptr)
        return id;
    mesh->AddMaterial(Txt(txt::GridTexture), kColorWhite, true);
    for (int k = 0; k < kGridLayers; ++k)
        for (int r = 0; r < kGridSide; ++r)
            for (int c = 0; c < kGridSide; ++c)
                mesh->AddVertex(kGridStep * static_cast<float>(c) + kGridOrigin, kGridHeights[k],
                                kGridStep * static_cast<float>(r) + kGridOrigin, kWhite, kGridAlpha,
                                static_cast<float>(c) * kGridUv, static_cast<float>(r) * kGridUv);
    for (int k = 0; k < kGridLayers; ++k)
        for (int r = 0; r + 1 < kGridSide; ++r)
            for (int c = 0; c + 1 < kGridSide; ++c) {
                // Layers of 256 points follow one another, row by row. For k = 1, r = 2, c = 3
                // this gives a = 256 + 32 + 3 = 291, b = 292, cc = 307 and d = 308.
                const int a = kGridSide * kGridSide * k + kGridSide * r + c;
                const int b = a + 1;
                const int cc = a + kGridSide;
                const int d = cc + 1;
                mesh->AddTriangle(b, a, cc, 0);
                mesh->AddTriangle(d, b, cc, 0);
                // The same two triangles with the opposite winding, so the cell has a face on both
                // sides even when back faces are culled.
                mesh->AddTriangle(a, b, cc, 0);
                mesh->AddTriangle(b, d, cc, 0);
            }
    return id;
}

void DestroyTree(SceneNode* node) {
    if (node != nullptr)
        gGraphicsDevice.DestroyNodeTree(node);
}

} // namespace

VisualSceneGrid::VisualSceneGrid(const VisualScriptLine& tokens) : VisualSceneCamera(tokens) {
    if (CameraNode* camera = SceneCameraNode()) {
        detachable = camera->FindByName(Txt(txt::GridDetachableNode));
        homeParent = detachable != nullptr ? detachable->GetParent() : nullptr;
        detachableId = detachable != nullptr ? detachable->GetId() : -1;
        entryNode = camera->FindByName(Txt(txt::StageOneBossNode));
        shipNode = camera->FindByName(Txt(txt::PlayerShipNode));
        // Stays null when the scene's camera is of another type; Draw then skips the fog fill.
        sceneCamera = dynamic_cast<SceneCamera*>(camera);
    }
    gridMesh = BuildGridMesh();
    CameraNode* stage = gGraphicsDevice.FindCamera(Txt(txt::StageOneCamera));
    SceneNode* bossNode = stage != nullptr ? stage->FindByName(Txt(txt::StageOneBossNode)) : nullptr;
    extraModel = gGraphicsDevice.LoadModel(Txt(txt::GridExtraModel), Txt(txt::GridExtraModelFolder));
    if (SceneNode* extra = gGraphicsDevice.GetNode(extraModel)) {
        // Without the stage camera or its node the parent is null and the model stands alone, a
        // case the destructor also accepts.
        extra->SetParent(bossNode, false);
        extra->SetVisible(false);
    }
}

VisualSceneGrid::~VisualSceneGrid() {
    // A detached node is no longer in the scene's tree; at home it goes with the scene.
    SceneNode* node = gGraphicsDevice.GetNode(detachableId);
    // The stored pointer is only compared, never followed, until the id lookup returns the same
    // node. This runs before the base destructor, so the scene camera can still be asked for.
    if (node != nullptr && node == detachable && node->GetRoot() != SceneCameraNode())
        DestroyTree(node);
    DestroyTree(gGraphicsDevice.GetNode(gridMesh));
    // The extra model went with the stage camera if that is gone, and its id may serve another
    // node by now: only a model still in the stage camera's tree (or in none) is ours.
    if (SceneNode* extra = gGraphicsDevice.GetNode(extraModel)) {
        // The stage camera is looked up by name again instead of being kept from construction, as
        // it may have gone in the meantime.
        SceneNode* root = extra->GetRoot();
        if (root == extra || root == gGraphicsDevice.FindCamera(Txt(txt::StageOneCamera)))
            DestroyTree(extra);
    }
}

void VisualSceneGrid::Reset() {
    VisualSceneCamera::Reset();
    // Also switches the fill in Draw back on, since that tests the same flag.
    passSettings.fog = true;
    passSettings.zWrite = true;
    if (detachable != nullptr && homeParent != nullptr)
        detachable->SetParent(homeParent, false);
    if (shipNode != nullptr)
        shipNode->SetVisible(true);
    if (entryNode != nullptr)
        entryNode->SetVisible(false);
}

bool VisualSceneGrid::Draw() {
    // Once the fog-off command has cleared the flag, neither the depth state nor the fill is
    // touched here.
    if (passSettings.fog && sceneCamera != nullptr) {
        // The fill leaves the depth test on, drawn or not.
        if (plat::GlDevice* device = gGraphicsDevice.GetDevice())
            device->SetRenderState(plat::GlRenderState::ZEnable, 1);
        // Under the scene's own opaque background it would never be seen.
        if (SceneCameraNode() != sceneCamera || !sceneCamera->BackgroundCoversTarget())
            gGraphicsDevice.FillScreen(sceneCamera->GetFogColor());
    }
    return VisualSceneCamera::Draw();
}

bool VisualSceneGrid::Command(const VisualCommand& command) {
    if (command.size() < 2)
        return false;
    if (VisualSceneCamera::Command(command))
        return true;
    const std::string& key = command[1];
    if (key == Txt(txt::SceneGridKeyDetach)) {
        // Takes the node and everything below it out of the scene's tree. Until Reset hangs it
        // back, destroying the scene no longer covers it and the destructor must.
        if (detachable != nullptr)
            detachable->SetParent(nullptr, false);
        return true;
    }
    if (key == Txt(txt::SceneGridKeyHideShip)) {
        if (shipNode != nullptr)
            shipNode->SetVisible(false);
        return true;
    }
    if (key == Txt(txt::SceneGridKeyFogOff)) {
        passSettings.fog = false;
        passSettings.zWrite = false;
        return true;
    }
    if (key == Txt(txt::SceneViewKeyContinue)) {
        playing = true;
        return true;
    }
    return false;
}
