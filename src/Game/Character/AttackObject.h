#pragma once
// Base of every projectile and attack object. Enemy-side objects report a touch of the player from
// Step; player attack objects are removed when off screen; every class ends gracefully on Vanish.
#include "Game/Character/Character.h"

class AttackObject : public Character {
public:
    virtual bool IsOffScreen() { return Character::IsOffScreen(); }
    void Vanish() override = 0;
    // Direction in which the object struck (half-turn units).
    virtual float GetAngle() { return 0.0f; }
    // Shot kind of a player attack object: 0 plain shot, 1 charged shot; other objects say -1.
    virtual std::int32_t GetShotKind() const { return -1; }
    // Attack power of a player attack object.
    virtual std::int32_t GetPower() const { return 0; }
    // Sets the dead flag; the owner list deletes the object at its next pass.
    void Kill() { SetDead(); }
};
