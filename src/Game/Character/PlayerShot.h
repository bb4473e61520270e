#pragma once
// The player's plain shot: six types fired in volleys, each one thick hit segment, created hitting.
#include "Game/Character/AttackObject.h"

#include <cstdint>

class Player;

class PlayerShot : public AttackObject {
public:
    // Placed and given its hit area at once, so it can hit in its creation frame.
    PlayerShot(const Player* player, std::int32_t type, std::int32_t frameCounter);
    ~PlayerShot() override;

    bool Update() override;
    void Draw2D() override;
    void Vanish() override;
    float GetAngle() override { return heading; }
    std::int32_t GetShotKind() const override { return shotKind; }
    std::int32_t GetPower() const override { return power; }
    virtual float GetCharge() const { return 1.0f; }
    float GetHeading() const { return heading; }

protected:
    // For the charge shot, which sets itself up.
    PlayerShot();

    float heading = 0.0f;
    float speed = 30.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    std::int32_t power = 0;
    float displayDirection = 0.0f;
    std::int32_t spriteCell = 0;
    std::int32_t shotKind = 0;
};
