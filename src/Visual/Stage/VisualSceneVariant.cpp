/*
 * Adds one of four animations to what VisualScene already does, picking it in Reset from the scene
 * camera's name. Reset also resolves the numbered nodes to ids, so Update does not search for them
 * by name. Commands set the loop bounds, the release flag and the node offset. Update wraps the
 * time, lets VisualScene run, then applies the step of the current mode on top, an order the steps
 * depend on.
 */
#include "Visual/Stage/VisualSceneVariant.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/Stage/VisualTileWall.h"
#include "Visual/VisualManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kLookDepth = 10.0f;

} // namespace

VisualSceneVariant::VisualSceneVariant(const VisualScriptLine& tokens) : VisualScene(tokens) {
    // The scene effect's name now draws through this class's file.
    gGraphicsDevice.RegisterEffect(Txt(txt::VisualSceneEffectName), Txt(txt::VariantEffectFile));
    VisualSceneVariant::Reset();
}

// Names are compared whole. Mode 0 leaves Update with only the local loop and the base class's
// work.
std::int32_t VisualSceneVariant::ModeForCamera(const std::string& cameraName) {
    if (cameraName == Txt(txt::VariantSceneWall))
        return 4;
    if (cameraName == Txt(txt::ThreeFormsEntryCamera))
        return 1;
    if (cameraName == Txt(txt::VariantSceneSpread))
        return 2;
    if (cameraName == Txt(txt::VariantSceneSpiral))
        return 3;
    return 0;
}

// The roll counts half-turns: at 0 the cosine is -1, so a radius of 2 looks at p + (-2, 0, 10)
// with up (0, -10, 0). The target is always 10 ahead in z while up has no z part, so the two
// directions never line up and the look-at stays defined. At radius 0 the view looks straight
// ahead and just rolls.
plat::Matrix VisualSceneVariant::SpiralView(const plat::Vec3& p, float roll, float radius) {
    const float c = std::cos((roll + 1.0f) * kPi);
    const float s = std::sin((roll + 1.0f) * kPi);
    const plat::Vec3 target{p.x + c * radius, p.y + s * radius, p.z + kLookDepth};
    // The up vector takes the roll direction's components exchanged.
    const plat::Vec3 up{s * kLookDepth, c * kLookDepth, 0.0f};
    return plat::mat_look_at_lh(p, target, up);
}

void VisualSceneVariant::Reset() {
    variantLoopStart = 0.0f;
    variantLoopEnd = -1.0f;
    released = false;
    amount = 0.0f;
    // Cleared before the camera is looked up, so a scene without a camera runs in mode 0.
    // releaseFrame is not cleared here because the release command sets it to zero.
    mode = 0;
    CameraNode* camera = SceneCameraNode();
    if (camera != nullptr) {
        mode = ModeForCamera(camera->GetName());
        if (mode == 4) {
            nodeOffset = {};
        } else if (mode == 3) {
            amount = kSpiralRadius;
            rollAngle = 0.0f;
        }
    }
    for (int i = 0; i < kNodes; ++i) {
        char nodeName[64];
        std::snprintf(nodeName, sizeof nodeName, Txt(txt::VariantNodeFormat), i);
        SceneNode* node = camera != nullptr ? camera->FindByName(nodeName) : nullptr;
        // The entry is written even when the node is missing, so no id from an earlier lookup
        // survives a Reset.
        nodes[static_cast<std::size_t>(i)] = node != nullptr ? node->GetId() : -1;
    }
    VisualScene::Reset();
}

bool VisualSceneVariant::Command(const VisualCommand& command) {
    if (command.size() < 2)
        return false;
    if (VisualScene::Command(command))
        return true;
    const std::string& key = command[1];
    if (key == Txt(txt::VariantKeySceneLoop)) {
        if (command.size() < 4)
            return false;
        // Both bounds are needed. atof turns text that is not a number into 0, so two such words
        // give equal bounds and no loop.
        variantLoopStart = static_cast<float>(std::atof(command[2].c_str()));
        variantLoopEnd = static_cast<float>(std::atof(command[3].c_str()));
        return true;
    }
    if (key == Txt(txt::LoopSideways)) {
        variantLoopStart = 0.0f;
        variantLoopEnd = -1.0f;
        return true;
    }
    if (key == Txt(txt::VariantKeyRelease)) {
        // Counting from zero again means that a second release in mode 3 closes the circle once
        // more from its full radius.
        releaseFrame = 0;
        released = true;
        return true;
    }
    if (key == Txt(txt::VariantKeyShiftNode)) {
        if (command.size() < 3)
            return false;
        // A nonzero argument shifts by 17.5 in y, zero shifts by 22.5 in x. The shifts add up, so
        // two commands with 0 give 45, and they show only in mode 4.
        if (std::atoi(command[2].c_str()) != 0)
            nodeOffset.y += kShiftY;
        else
            nodeOffset.x += kShiftX;
        return true;
    }
    return false;
}

// Wrapping keeps the overshoot: with a loop from 2 to 5, a time of 5.1 becomes 2.1. It is done
// before the base update so that the scene advances from the wrapped time.
bool VisualSceneVariant::Update() {
    if (variantLoopStart < variantLoopEnd && time > variantLoopEnd)
        time = time - variantLoopEnd + variantLoopStart;
    VisualScene::Update();

    CameraNode* camera = SceneCameraNode();
    const auto node = [this](int i) { return gGraphicsDevice.GetNode(nodes[static_cast<std::size_t>(i)]); };
    switch (mode) {
    case 1:
        // The angle turned per frame itself grows, by 0.007 each time: the third update turns by
        // 0.021. The middle node turns against the other two.
        amount += kRollStep;
        for (int i = 0; i < 3; ++i) {
            if (SceneNode* n = node(i))
                n->RotateRoll(i == 1 ? -amount : amount);
        }
        break;
    case 2:
        if (!released)
            break;
        // Node 4 stays put while the rest move away from it in proportion to their distance in
        // number. The step grows too: node 8 moves by 0.12 on the first released frame and by 0.24
        // on the second.
        amount += kSpreadStep;
        for (int i = 0; i < kNodes; ++i) {
            if (SceneNode* n = node(i))
                n->MoveY(static_cast<float>(i - 4) * amount);
        }
        break;
    case 3: {
        rollAngle += kSpiralRoll;
        if (released) {
            releaseFrame += 1;
            // The radius shrinks evenly, to 1 after 75 frames and to 0 after 150; max keeps it
            // from going negative and opening the circle on the other side.
            amount = kSpiralRadius * std::max(0.0f, 1.0f - static_cast<float>(releaseFrame) * kCloseRate);
        }
        if (camera == nullptr)
            break;
        plat::Matrix view;
        camera->GetViewMatrix(&view);
        // Only this point is taken from the current view; the orientation is replaced entirely by
        // the one SpiralView builds.
        const plat::Vec3 p = plat::vec3_transform_coord({0.0f, 0.0f, 0.0f}, view);
        camera->SetViewMatrix(SpiralView(p, rollAngle, amount));
        break;
    }
    case 4: {
        // Without the wall or the node the step is skipped.
        auto* wall = dynamic_cast<VisualTileWall*>(gVisualManager.Find(Txt(txt::VisualNameCaptureTarget)));
        CameraNode* wallCamera = wall != nullptr ? wall->GetOwnCamera() : nullptr;
        if (camera == nullptr)
            break;
        if (wallCamera != nullptr) {
            plat::Matrix view;
            wallCamera->GetViewMatrix(&view);
            camera->SetViewMatrix(view);
        }
        if (SceneNode* offset = camera->FindByName(Txt(txt::VariantOffsetNode)))
            offset->SetPosition(nodeOffset);
        break;
    }
    default:
        break;
    }
    return true;
}
