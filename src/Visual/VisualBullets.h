#pragma once
// The in-game layer that draws the enemy-side objects: their 3-D parts through its own camera,
// then the shared bullet layers they queue into, in three blending passes.
#include "Visual/OwnedCamera.h"
#include "Visual/Visual.h"

class CameraNode;

class VisualBullets : public Visual {
public:
    // Sprite and polygon layers the attack objects queue into: 14 sprites with the depth test,
    // 17 polygons and 15 sprites over everything, 18 polygons and 16 sprites added on; layer 1
    // triangles last.
    static constexpr int kSpritesDepthTested = 14;
    static constexpr int kSpritesNormal = 15;
    static constexpr int kSpritesAdded = 16;
    static constexpr int kPolygonsNormal = 17;
    static constexpr int kPolygonsAdded = 18;
    static constexpr int kTriangles = 1;

    VisualBullets();

    bool Draw() override;

    // The layer's camera, or null when it is gone.
    CameraNode* GetOwnCamera() const;

private:
    OwnedCamera camera_;
};
