#pragma once
// The sprite burst: a drifting sprite of the three-form boss in three sizes; shot, it splits into
// three bullets that keep its momentum.
#include "Game/Character/Enemy.h"

#include <array>
#include <cstdint>

class EnemySpriteBurst : public Enemy {
public:
    explicit EnemySpriteBurst(const SpawnParameters& params);
    static Character* Create(const SpawnParameters& params);

    // The bullet types of a size class; a class outside 0..2 reads as class 0.
    static std::array<std::int32_t, 3> BulletTypes(std::int32_t sizeClass);

    bool Update() override;
    void Draw2D() override;
    bool OnKilled() override;

    std::int32_t GetSizeClass() const { return sizeClass; }
    float GetScale() const { return scale; }

private:
    float direction = 0.0f;
    float speed = 0.0f;
    std::int32_t spriteCell = 420;
    // Kept in 0..2.
    std::int32_t sizeClass = 0;
    float scale = 1.0f;
};
