#pragma once
// A string of bullets flowing along a curved path: a head time advances every frame and bullet
// sprites sit on the path at fixed time spacing from the head back to the tail time, inside a
// window of the track, over a thin ribbon along the path. Every bullet on screen is a small hit
// box; while it runs the chain sheds small items at its bullets, and when cancelled full ones.
#include "Game/Character/AttackObject.h"
#include "Game/Character/TrackRibbon.h"
#include "Graphics/Color.h"
#include "Graphics/MotionTrack.h"

#include <cstdint>
#include <vector>

struct BulletChainParams {
    // The owner's node; once it is gone a finished chain dies. -1 none.
    std::int32_t anchor = -1;
    // Position by track time.
    MotionTrack path;
    // The window of the track the bullets and the ribbon keep to.
    float tailTime = 0.0f;
    float windowEnd = 1.0f;
    // While the head time is below tail time + this, the ribbon's head cap is not drawn.
    float ribbonLead = 1.0f;
    // Track time between two bullets; not positive: no bullets.
    float spacing = 1.0f;
    // Added to the head time every frame (callers set their own).
    float headSpeed = 1.0f;
    std::int32_t ribbonSamples = 8;
    Color ribbonColour{0.9f, 0.9f, 1.0f, 1.0f};
    float ribbonWidth = 8.0f;
    // Enemy-bullet type code of the sprites.
    std::int32_t bulletType = 21;
    // Added to every sampled position.
    plat::Vec3 offset;
    // Value of the items per bullet.
    std::int32_t worth = 47;
    float spriteScale = 1.0f;
    float spriteAlpha = 1.0f;
    // Half side of each bullet's hit box; below 1 the bullets do not hurt.
    std::int32_t hitHalfSize = 3;
};

class BulletChain : public AttackObject {
public:
    enum State : std::int32_t { kRunning = 0, kRetracting = 1, kFinished = 2 };

    static BulletChain* Create(const BulletChainParams& params);
    explicit BulletChain(const BulletChainParams& params);

    bool Update() override;
    void Draw2D() override;
    // While running: full items at every bullet on screen, then it retracts.
    void Vanish() override;

    virtual void SetHeadTime(std::int32_t value) { headTime = static_cast<float>(value); }
    virtual std::int32_t GetHeadTime() const { return static_cast<std::int32_t>(headTime); }
    virtual void SetParams(const BulletChainParams& params);
    virtual std::int32_t GetState() const { return state; }

    // Items at every bullet strictly inside the screen: the full worth or a tenth of it.
    std::int32_t DropItems(bool full);
    void SamplePoints();

    const std::vector<plat::Vec3>& GetBullets() const { return bullets; }
    const std::vector<TrackSample>& GetRibbon() const { return ribbon; }
    float GetHeadTimeExact() const { return headTime; }

    // More bullets than this are not placed, however fine the spacing.
    static constexpr std::int32_t kMaxBullets = 1024;

protected:
    void UpdateHitShapes();

    BulletChainParams params;
    std::vector<TrackSample> ribbon;
    float headTime = 0.0f;
    std::int32_t state = kRunning;
    std::int32_t stateFrames = 0;
    std::vector<plat::Vec3> bullets;
    std::vector<TexturedVertex> strip;
};
