#pragma once
// The in-game layer that draws the player's charge weapon (its actor) and the sparks where charged
// shots hit.
#include "Visual/Visual.h"
#include "Visual/VisualActor.h"

class VisualWeapon : public Visual {
public:
    VisualWeapon();
    ~VisualWeapon() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;

    // The actor unregisters itself (null) before it is deleted.
    void SetActor(VisualActor* actor);
    void Show();
    void Hide();
    // Impact sparks at the target; the shot's charge level and its last movement give their size
    // and direction.
    void EmitSparks(float charge, float shotDeltaX, float shotDeltaY, float targetX, float targetY);
    // A spray of sparks at the shot; `warm` picks the warm colour.
    void EmitTrailSparks(float charge, float shotX, float shotY, float shotDeltaX, float shotDeltaY, bool warm);
};
