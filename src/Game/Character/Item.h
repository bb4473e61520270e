#pragma once
// Base of the pick-ups that the score-item list holds.
#include "Game/Character/Character.h"
#include "Graphics/Sprite.h"

#include <cstdint>

class Item : public Character {
public:
    bool Update() override = 0;
    // Fills the sprite record of a sprite-drawn item (true); model items answer false and queue
    // their value text and marker instead.
    virtual bool Draw(std::uint32_t scoreColour, std::uint32_t energyColour, float spriteWeight, float markerWeight,
                      Sprite* out) = 0;
    virtual std::int32_t GetValue() const = 0;
    virtual bool IsScore() const = 0;
    virtual void SetKind(float rate, bool scoreKind) = 0;
    virtual void Attract() = 0;
};
