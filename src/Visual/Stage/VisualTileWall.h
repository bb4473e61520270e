#pragma once
// Two parallel walls of picture tiles seen through a camera that follows a named scene camera.
// Most tiles show cells of a picture sheet; one cell shows the last screen capture, so the walls
// carry small copies of the game picture. Told to loop, the camera drifts on with its last motion.
// Each time the motion passes three tiles the walls jump five ahead (the pattern repeats every
// five) and a command line tells the other visuals.
#include "Graphics/TextureRef.h"
#include "Platform/GfxMath.h"
#include "Visual/OwnedCamera.h"
#include "Visual/Visual.h"
#include "Visual/VisualCaptureTarget.h"
#include "Visual/VisualScriptLine.h"

#include <array>
#include <cstdint>

class VisualTileWall : public Visual, public VisualCaptureTarget {
public:
    static constexpr int kTiles = 15;
    static constexpr float kTileStepX = 4.5f;
    static constexpr float kTileStepY = 3.5f;
    static constexpr float kJumpX = 22.5f;
    static constexpr float kJumpY = 17.5f;
    static constexpr float kJumpAfterX = 13.5f;
    static constexpr float kJumpAfterY = 10.5f;
    static constexpr std::int32_t kCaptureWidth = 512;
    static constexpr std::int32_t kCaptureHeight = 384;

    // The corners' texture coordinates of a cell (in corner order) and its material: 0 the
    // capture picture, 1 the sheet.
    struct CellMapping {
        std::array<plat::Vec2, 4> uv;
        int material = 1;
    };
    static CellMapping MapCell(int cell);
    // The cell that tile (i, j) shows.
    static int TileCell(int i, int j);

    // The tokens are not read.
    explicit VisualTileWall(const VisualScriptLine& tokens);
    ~VisualTileWall() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;
    // After the base keywords: loop (drift), loop sideways (drift, horizontal jumps only).
    bool Command(const VisualCommand& command) override;

    TextureRef GetCaptureSurface() override;
    void GetCaptureSize(std::int32_t* width, std::int32_t* height) override;

    // The own camera; null when it is gone.
    CameraNode* GetOwnCamera() const { return camera_.Get(); }
    std::int32_t GetGroupNode() const { return groupId; }
    std::int32_t GetWallMesh() const { return meshId; }

    float movedX = 0.0f;
    float movedY = 0.0f;
    // 0 follow the scene camera, 1 drift, 2 drift with horizontal jumps only.
    std::int32_t mode = 0;
    plat::Vec3 lastPosition{};
    plat::Vec3 velocity{};

private:
    void BuildWall();
    void ResetState();

    OwnedCamera camera_;
    std::int32_t meshId = -1;
    std::int32_t groupId = -1;
    TextureSlot sheetTexture = -1;
    TextureSlot captureTexture = -1;
};
