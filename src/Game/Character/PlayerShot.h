#pragma once
// The player's plain shot: six types fired in volleys, each one thick hit segment, created hitting.
#include "Game/Character/AttackObject.h"

#include <cstdint>

class Player;

class PlayerShot : public AttackObject {
public:
    static constexpr float kSpeed = 30.0f;
    static constexpr std::int32_t kTypes = 6;

    // Placed and given its hit area at once, so it can hit in its creation frame. A type outside
    // 0..5 makes a harmless shot that is dead at once.
    PlayerShot(const Player* player, std::int32_t type, std::int32_t frameCounter);
    ~PlayerShot() override;

    bool Update() override;
    void Draw2D() override;
    void Vanish() override;
    std::int32_t GetShotKind() const override { return shotKind; }
    std::int32_t GetPower() const override { return power; }
    virtual void SetPower(std::int32_t value) { power = value; }
    virtual float GetCharge() const { return 1.0f; }
    float GetHeading() const { return heading; }
    std::int32_t GetSpriteCell() const { return spriteCell; }

protected:
    // For the charge shot, which sets itself up.
    PlayerShot();

    float heading = 0.0f;
    float speed = kSpeed;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    std::int32_t power = 0;
    float displayDirection = 0.0f;
    std::int32_t spriteCell = 0;
    std::int32_t shotKind = 0;
};
