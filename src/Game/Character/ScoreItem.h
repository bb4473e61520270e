#pragma once
// A score or energy item of one of seven tiers: sprites for the small ones, chained model
// instances for the large ones. It flies out, drifts left, and after 40 frames homes in on the
// player (or on the charging ball).
#include "Game/Character/Item.h"

#include <cstddef>
#include <cstdint>
#include <new>

// Final: every item is one pool block.
class ScoreItem final : public Item {
public:
    // Items come in bursts (every enemy bullet on the field turns into one when a boss falls), so
    // their memory comes from a pool kept for reuse.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;
    // Gives the block back when the constructor of a nothrow `new` throws.
    static void operator delete(void* block, const std::nothrow_t&) noexcept;
    // At least `count` items can be made without the pool growing.
    static void ReservePool(std::size_t count);
    static std::size_t PoolCapacity();

    ScoreItem(float x, float y, std::int32_t value, float launchSpeed, float margin, float vx, float vy,
              bool scoreKind, bool attracted, bool straight);
    ~ScoreItem() override;

    bool Update() override;
    bool Draw(std::uint32_t scoreColour, std::uint32_t energyColour, float spriteWeight, float markerWeight,
              Sprite* out) override;
    std::int32_t GetValue() const override { return value; }
    bool IsScore() const override { return scoreKind != 0; }
    void SetKind(float rate, bool scoreKind) override;
    void Attract() override { attracted = 1; }
    bool IsOutside() const;
    std::int32_t GetTier() const { return tier; }
    // Homes in a straight line: mode 2, or any mode that is neither spiral.
    bool IsStraight() const;

    std::int32_t tier = 0;
    float margin = 0.0f;
    float phase = 0.0f;
    float spin = 0.0f;
    float drift = 0.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float size = 0.0f;
    std::int32_t radius = 0;
    std::uint8_t homingThisFrame = 0;
    std::int32_t homingFrames = 0;
    float alphaFactor = 0.4f;
    std::int32_t value = 0;
    float nearDistance = 40.0f;
    float farDistance = 80.0f;
    std::int32_t homingMode = 0;
    std::uint8_t scoreKind = 1;
    std::uint8_t attracted = 0;
    std::int32_t chainA = -1;
    std::int32_t chainB = -1;
    std::int32_t frameIndex = 0;

private:
    // The item node with the two chains of the item layer's models, `levels` deep.
    void BuildModel(std::int32_t levels);
};

ScoreItem* CreateScoreItem(float x, float y, std::int32_t value, float launchSpeed, float margin, float vx, float vy,
                           bool scoreKind, bool attracted, bool straight);
// The top byte of a packed colour replaced by the alpha (0..1, rounded, clamped).
std::uint32_t PackAlpha(float alpha, std::uint32_t colour);
