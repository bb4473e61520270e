#pragma once
// The slow trap: a ripple of rings that only a charged shot breaks. It drifts in a box (mode 0) or
// sits on the player (mode 1), where it halves the player's movement through its presence counter.
// Broken, it leaves two score items and comes back 60 frames later, unless the traps are cleared.
#include "Game/Character/Enemy.h"

#include <cstdint>

class EnemySlowTrap : public Enemy {
public:
    explicit EnemySlowTrap(const SpawnParameters& params);
    ~EnemySlowTrap() override;
    static Character* Create(const SpawnParameters& params);
    // The trap's picture into the device's cache, so that the first trap of a run does not decode
    // it in its frame.
    static void PreloadTextures();

    bool Update() override;
    void Draw2D() override;
    bool OnKilled() override;
    void OnShot(Character* shot) override;

    std::int32_t GetMode() const { return mode; }
    float GetDirection() const { return direction; }
    // The drift direction in half-turns; the next set-up draws a new one.
    void SetDirection(float halfTurns) { direction = halfTurns; }
    std::int32_t GetTrailHandle() const { return trailHandle; }
    // The rings' overall size and, for ring k, scale and alpha at the current frame.
    float RingSize() const;
    void Ring(std::int32_t k, float* scale, float* alpha) const;

    static constexpr std::int32_t kReturnFrames = 60;
    static constexpr std::int32_t kRings = 6;
    static constexpr float kMinX = 30.0f;
    static constexpr float kMaxX = 610.0f;
    static constexpr float kMinY = 30.0f;
    static constexpr float kMaxY = 450.0f;

private:
    void Setup();
    void Return();
    void RemoveTrail();

    // 0 drifting, 1 on the player; any other value neither moves nor places it.
    std::int32_t mode = 0;
    float direction = 0.0f;
    std::int32_t trailHandle = -1;
    std::int32_t textureSlot = -1;
};
