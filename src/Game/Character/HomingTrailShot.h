#pragma once
// A glowing shot launched from a model node: its speed follows a time-keyed track, it turns toward
// the player during a window of frames, and it drags a ribbon through its last twenty positions.
#include "Game/Character/AttackObject.h"
#include "Graphics/MotionTrack.h"
#include "Graphics/TextureRef.h"

#include <cstdint>

struct HomingTrailShotParams {
    std::int32_t sourceNode = -1;
    // ARGB tint of the glow, the ribbon and the launch burst.
    std::uint32_t colour = 0xFFFFFFFFu;
    float startAngle = 0.0f;
    // Homing runs for frame counters in [homingStart, homingEnd).
    std::int32_t homingStart = 0;
    std::int32_t homingEnd = 100;
    // Speed by age: the x of the track at the shot's frame counter.
    MotionTrack speedTrack;
};

class HomingTrailShot : public AttackObject {
public:
    enum State : std::int32_t { kFlying = 0, kEnding = 1, kFinished = 2 };
    static constexpr int kTrail = 20;

    struct TrailPoint {
        float x = 0.0f;
        float y = 0.0f;
        // Unit vector toward the previous point, and that turned a quarter.
        float directionX = -1.0f;
        float directionY = 0.0f;
        float normalX = 0.0f;
        float normalY = 1.0f;
        bool degenerate = false;
    };

    static HomingTrailShot* Create(const HomingTrailShotParams& params);
    // Both pictures into the device's cache, so that the first shot of a run does not decode them
    // in its frame.
    static void PreloadTextures();
    explicit HomingTrailShot(const HomingTrailShotParams& params);
    ~HomingTrailShot() override;

    bool Update() override;
    void Draw2D() override;
    void Vanish() override { End(); }
    float GetAngle() override { return heading_; }

    virtual void SetParams(const HomingTrailShotParams& params);
    virtual void End();
    virtual std::int32_t GetState() const { return state_; }

    float GetHeading() const { return heading_; }
    float GetAlpha() const { return alpha_; }
    const TrailPoint& GetTrailPoint(int i) const { return trail_[i]; }

private:
    HomingTrailShotParams params_;
    std::int32_t state_ = kFlying;
    std::int32_t frames_ = 0;
    TextureSlot glowTexture_ = -1;
    TextureSlot ribbonTexture_ = -1;
    float heading_ = 0.0f;
    float alpha_ = 1.0f;
    TrailPoint trail_[kTrail];
};
