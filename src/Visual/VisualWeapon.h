#pragma once
// The in-game layer that draws the player's charge weapon (its actor) and the sparks where charged
// shots hit.
#include "Graphics/Color.h"
#include "Graphics/TextureRef.h"
#include "Visual/Visual.h"
#include "Visual/VisualActor.h"

#include <cstdint>
#include <vector>

// One spark: a streak sprite that flies on and fades by its decay each frame.
struct WeaponSpark {
    // 0 drawn additively, 1 with normal blending.
    std::int32_t kind = 0;
    float age = 0.0f;
    // Sprite angle in units of pi.
    float angle = 0.0f;
    float decay = 1.0f;
    // Its alpha is the spark's opacity.
    Color colour;
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    float sizeX = 0.0f;
    float sizeY = 0.0f;
};

class VisualWeapon : public Visual {
public:
    VisualWeapon();
    ~VisualWeapon() override;

    // Moves and fades the sparks, dropping the spent ones.
    bool Update() override;
    // The actor, then the sparks; nothing (false) without an actor or while hidden.
    bool Draw() override;
    // Shown, no sparks.
    void Reset() override;

    // The actor unregisters itself (null) before it is deleted.
    void SetActor(VisualActor* actor);
    void Show();
    void Hide();
    // Impact sparks at the target; the shot's charge level and its last movement give their size
    // and direction.
    void EmitSparks(float charge, float shotDeltaX, float shotDeltaY, float targetX, float targetY);
    // A spray of sparks at the shot; `warm` picks the warm colour.
    void EmitTrailSparks(float charge, float shotX, float shotY, float shotDeltaX, float shotDeltaY,
                         bool warm);

    // Not owned.
    VisualActor* actor = nullptr;
    std::uint8_t shown = 1;
    // In emission order, which is the drawing order.
    std::vector<WeaponSpark> sparks;
    TextureSlot sparkTexture = -1;
};
