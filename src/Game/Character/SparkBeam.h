#pragma once
// A wide straight beam projected from a model node: a crackling spark at the muzzle until the
// owner fires it, then a scrolling striped body whose hit segment reaches at most 850 pixels,
// leaving items along its length, until it thins out and ends. The owner removes it once finished.
#include "Game/Character/AttackObject.h"
#include "Graphics/TextureRef.h"

#include <cstdint>

struct SparkBeamParams {
    SparkBeamParams();

    // Node whose screen position is the muzzle; -1: the beam stays where it is.
    std::int32_t sourceNode = -1;
    float width = 40.0f;
    // Not read by the beam.
    float spare = 30.0f;
    float angle = 0.0f;
    // Head advance per frame while firing or ending; set by the difficulty.
    float growth = 9.0f;
    float appearFrames = 120.0f;
    // ARGB tint of every sprite.
    std::uint32_t colour = 0xFFFFFFFFu;
    float endFrames = 120.0f;
};

class SparkBeam : public AttackObject {
public:
    enum State : std::int32_t { kAppearing = 0, kReady = 1, kFiring = 2, kEnding = 3, kFinished = 4 };
    static constexpr int kStripes = 20;
    static constexpr int kRays = 20;

    static SparkBeam* Create(const SparkBeamParams& params);
    // The beam's picture into the device's cache, so that the first beam of a run does not decode
    // it in its frame.
    static void PreloadTextures();
    explicit SparkBeam(const SparkBeamParams& params);
    ~SparkBeam() override;

    bool Update() override;
    void Draw2D() override;
    void Vanish() override;
    float GetAngle() override { return params_.angle; }

    virtual std::int32_t GetState() const { return state_; }
    virtual float GetSizeFactor() const;
    virtual void SetParams(const SparkBeamParams& params);
    virtual float GetWidth() const { return params_.width; }
    virtual void Stop();
    virtual void Fire();
    virtual void SetAngle(float angle) { params_.angle = angle; }
    virtual std::int32_t GetFiringFrames() const { return firingFrames_; }

    float GetHead() const { return head_; }
    float GetTimer() const { return timer_; }
    std::int32_t GetWrapCount() const { return wrapCount_; }
    bool IsCancelled() const { return cancelled_; }

private:
    struct Stripe {
        std::int32_t row = 0;
        float jitterX = 0.0f;
        float jitterY = 0.0f;
    };
    struct Ray {
        std::int32_t row = 0;
        float angle = 0.0f;
        float small = 0.0f;
        float alpha = 0.0f;
    };

    void UpdateHitShape();
    void DropItemsAlong(float rate);

    SparkBeamParams params_;
    TextureSlot texture_ = -1;
    float timer_ = 0.0f;
    std::int32_t state_ = kAppearing;
    float head_ = 0.0f;
    std::int32_t firingFrames_ = 0;
    bool cancelled_ = false;
    Stripe stripes_[kStripes];
    Ray rays_[kRays];
    std::int32_t wrapCount_ = 0;
    float scrollWindow_ = 200.0f;
    float timerStep_ = 1.0f;
};
