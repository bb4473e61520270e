#pragma once
// The charged shot: the ball the weapon holds while charging, and after launch a fast, strong,
// piercing player attack object (shot kind 1) that follows its fitted flight path.
#include "Game/Character/CurveKey.h"
#include "Game/Character/PlayerShot.h"

#include <cstdint>
#include <deque>
#include <utility>

class ChargeShot : public PlayerShot {
public:
    ChargeShot();
    ~ChargeShot() override;

    bool Update() override;
    void Draw2D() override;
    bool IsOffScreen() override;
    void Vanish() override;
    float GetAngle() override { return 0.0f; }
    float GetCharge() const override { return level; }

    // Unit launch direction.
    void Launch(float dx, float dy);
    void SetPower(std::int32_t value) { power = value; }

    std::int32_t state = 0;
    std::int32_t age = 0;
    std::int32_t sparkTexture = -1;
    std::int32_t glowTexture = -1;
    float originX = 0.0f;
    float originY = 0.0f;
    float level = 0.0f;
    std::uint8_t launched = 0;
    float spin = 0.0f;
    // Flight path relative to the origin, keyed by seconds; x and y fitted separately.
    CurveMap pathX;
    CurveMap pathY;
    // Newest first, at most 10.
    std::deque<std::pair<float, float>> trail;
};
