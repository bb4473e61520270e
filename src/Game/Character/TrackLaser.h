#pragma once
// An enemy laser running along a curved path: the part of a motion track between a tail time and
// a head time that advances one unit per frame, drawn as a ribbon of a few samples. It hurts
// along (the front part of) its length, may ride on its owner's node, and ends by leaving items
// along its length and fading out.
#include "Game/Character/AttackObject.h"
#include "Game/Character/TrackRibbon.h"
#include "Graphics/Color.h"
#include "Graphics/MotionTrack.h"

#include <cstdint>
#include <vector>

struct TrackLaserParams {
    // The owner's node; -1 for a free laser.
    std::int32_t anchor = -1;
    // The path, in track time (the head advances one unit per frame).
    MotionTrack track;
    // The tail never goes before this time.
    float startTime = 0.0f;
    // A free laser starts retracting once the head passes this time.
    float endTime = 1.0f;
    // Tail time = head time - length.
    float length = 1.0f;
    std::int32_t segments = 8;
    Color headColour{0.9f, 0.9f, 1.0f, 1.0f};
    Color tailColour{0.9f, 0.9f, 1.0f, 1.0f};
    float width = 16.0f;
    // Not positive: the laser never hurts.
    float hitWidth = 8.0f;
    // The front part of the laser that hurts: 1 all of it, 0 none.
    float hitFraction = 1.0f;
    // Also join every sample to its place of the frame before.
    std::uint8_t sweep = 0;
    // Added to every track position; rewritten with the anchor's screen position at every
    // sampling when `followAnchor` is set.
    plat::Vec3 anchorOffset;
    std::int32_t itemCount = 50;
    std::int32_t itemWorth = 20;
    std::uint8_t followAnchor = 0;
};

class TrackLaser : public AttackObject {
public:
    enum State : std::int32_t { kRunning = 0, kRetracting = 1, kFinished = 2 };

    static TrackLaser* Create(const TrackLaserParams& params);
    explicit TrackLaser(const TrackLaserParams& params);
    ~TrackLaser() override;

    bool Update() override;
    void Draw2D() override;
    void Vanish() override { End(true); }

    virtual void SetHeadTime(std::int32_t t) { headTime = static_cast<float>(t); }
    virtual std::int32_t GetHeadTime() const { return static_cast<std::int32_t>(headTime); }
    virtual void SetParams(const TrackLaserParams& params);
    // While running and longer than nothing: items along the hurting part (when asked), then
    // retracting.
    virtual void End(bool dropItems);
    virtual std::int32_t GetState() const { return state; }

    float GetTailTime() const;
    const std::vector<TrackSample>& GetSamples() const { return samples; }

    static constexpr std::int32_t kRetractFrames = 30;

protected:
    void SampleTrack(float tail, float head);
    void UpdateHitShapes();
    // The anchor offset, refreshed from the anchor when the laser follows it.
    plat::Vec3 CurrentOffset();

    TrackLaserParams params;
    std::vector<TrackSample> samples;
    std::vector<TrackSample> previousSamples;
    float headTime = 0.0f;
    std::int32_t state = kRunning;
    std::int32_t stateFrames = 0;
    std::int32_t ribbonTexture = -1;
    std::int32_t glowTexture = -1;
    std::vector<TexturedVertex> strip;
};
