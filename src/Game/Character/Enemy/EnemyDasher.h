#pragma once
// The dasher: a glowing orb a summoner places. It is born without substance and grows while it
// charges; the summoner's counters release it into a dash across the field (then it can be shot
// and hurts on contact) or cancel it. Every charging dasher publishes its charge.
//
// Spawn tokens: kind key, instance name, x, y; the ring member also k (its index) and n (the ring's
// size). The last token picks the class: the core tag, the spawned-by-enemy tag (riding on the
// anchor), the ring tag, else the basic orb.
#include "Game/Character/Enemy.h"
#include "Data/TextTable.h"
#include "Graphics/TextureRef.h"
#include "Platform/GlTypes.h"

#include <cstdint>
#include <deque>
#include <utility>

// The device steps of a dasher's draw, in the order it takes them. The game's go to the graphics
// device; a test's record them.
class DasherDrawDevice {
public:
    // Sprites draw all at once, sprite groups one call per texture run.
    enum class Batch { Sprites, SpriteGroups, Polygons, Triangles };

    virtual ~DasherDrawDevice() = default;
    virtual void SetRenderState(plat::GlRenderState state, std::uint32_t value);
    virtual void Draw(Batch batch, int layer);
    virtual void Clear(Batch batch, int layer);
};

class EnemyDasher : public Enemy {
public:
    static constexpr std::size_t kTrailLength = 10;
    static constexpr float kChargeCounterScale = 450.0f;

    static Character* Create(const SpawnParameters& params);
    // The pictures of the dasher and of its core into the device's cache, so that the first of
    // a run does not decode them in its frame.
    static void PreloadTextures();
    explicit EnemyDasher(const SpawnParameters& params);
    ~EnemyDasher() override;

    bool Update() override;
    void Draw2D() override;
    bool OnKilled() override;

    virtual float GetRadius() const;
    virtual void FollowAnchor() {}
    virtual void AimDash();
    // The whole draw through the given device steps.
    virtual void DrawWith(DasherDrawDevice& device);

    float GetCharge() const { return charge; }
    bool IsDashing() const { return dashing; }
    float GetDirection() const { return direction; }
    float GetSpeed() const { return speed; }
    std::int32_t GetType() const { return type; }
    std::int32_t GetChargeFrames() const { return chargeFrames; }
    const std::deque<std::pair<float, float>>& GetTrail() const { return trail; }

protected:
    // The common setup without textures, class type and charge time.
    struct Bare {};
    EnemyDasher(const SpawnParameters& params, Bare);
    void LoadTextures(TextId first, TextId second);

    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float direction = 0.0f;
    float speed = 0.0f;
    std::int32_t frames = 0;
    float charge = 0.0f;
    std::int32_t chargeFrames = 120;
    bool dashing = false;
    // 1 basic, 2 aimed, 3 ring, 0 core.
    std::int32_t type = 0;
    // Newest first.
    std::deque<std::pair<float, float>> trail;
    TextureSlot firstTexture = -1;
    TextureSlot secondTexture = -1;

private:
    void Charge();
    void Dash();
};

// Rides on the anchor while it charges and dashes at the player.
class EnemyDasherAimed : public EnemyDasher {
public:
    explicit EnemyDasherAimed(const SpawnParameters& params);
    void FollowAnchor() override;
    void AimDash() override;
};

// One of a ring about the anchor that widens with the charge; dashes at the player, a little off.
class EnemyDasherRing : public EnemyDasher {
public:
    static constexpr float kRingRadius = 56.25f;

    explicit EnemyDasherRing(const SpawnParameters& params);
    float GetRadius() const override;
    void FollowAnchor() override;
    void AimDash() override;

    std::int32_t GetRingOffset() const { return ringOffset; }

private:
    // In steps of 3 degrees.
    std::int32_t ringOffset = 0;
};
