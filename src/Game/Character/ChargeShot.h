#pragma once
// The charged shot: the ball the weapon holds while charging, and after launch a fast, strong,
// piercing player attack object (shot kind 1) that follows its fitted flight path.
#include "Game/Character/CurveKey.h"
#include "Game/Character/PlayerShot.h"
#include "Graphics/TextureRef.h"

#include <cstdint>
#include <deque>
#include <utility>

class ChargeShot : public PlayerShot {
public:
    // Charge states of the held shot.
    static constexpr std::int32_t kIdle = 0;
    static constexpr std::int32_t kStart = 1;
    static constexpr std::int32_t kCharging = 2;
    static constexpr std::int32_t kRelease = 3;
    static constexpr std::int32_t kCooldown = 5;
    // Radius of a full ball; the power of a full shot.
    static constexpr float kRadius = 45.0f;
    static constexpr float kFullPower = 1000.0f;
    // A launched shot is removed after this many steps.
    static constexpr std::int32_t kLifeSteps = 60;
    static constexpr std::size_t kTrailLength = 10;

    ChargeShot();
    ~ChargeShot() override;

    bool Update() override;
    void Draw2D() override;
    bool IsOffScreen() override;
    void Vanish() override;
    float GetCharge() const override { return level; }

    // Both pictures into the device's cache, so that the first charge of a run does not decode
    // them in its frame.
    static void PreloadTextures();
    // Unit launch direction.
    void Launch(float dx, float dy);
    // The hexagon drawn around a sprite while the scene fades the sprites out.
    static void DrawOutline(float x, float y, float radius, float angle);
    // Depth test off and additive blending for the glowing parts, and back.
    static void SetDepthTest(bool on);
    static void SetAdditive(bool on);

    std::int32_t state = kIdle;
    std::int32_t age = 0;
    TextureSlot sparkTexture = -1;
    TextureSlot glowTexture = -1;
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
