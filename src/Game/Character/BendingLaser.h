#pragma once
// A thin laser fired from a model node of an enemy: it charges at the muzzle, grows once fired and
// bends to new directions as a bend front travels along it, leaving items along its length. The
// owner keeps a handle to it, fires and stops it, and sets its dead flag once it has finished (or
// when the owner itself goes): the laser never ends itself.
#include "Game/Character/AttackObject.h"
#include "Graphics/TextureRef.h"

#include <cstdint>
#include <vector>

struct BendingLaserParams {
    float startAngle = 0.0f;
    // Length added per firing frame.
    float growth = 75.0f;
    float width = 5.0f;
    std::int32_t chargeFrames = 60;
    // ARGB.
    std::uint32_t colour = 0xFF40DCFFu;
    // Bends beyond the shorter of the two lists are not made.
    std::int32_t bendCount = 0;
    std::vector<float> bendDistances;
    std::vector<float> bendAngles;
    // Firing frames before the bend front sets off, and its speed in pixels per frame.
    float bendDelay = 50.0f;
    float bendRate = 5.0f;
    // The gathering trail at the muzzle while charging.
    std::int32_t trailNodeB = -1;
    std::int32_t trailSpread = 100;
    std::int32_t trailLife = 25;
    std::int32_t trailCount = 60;
    float trailSize = 0.8f;
};

class BendingLaser : public AttackObject {
public:
    enum State : std::int32_t { kCharging = 0, kCharged = 1, kFiring = 2, kFading = 3, kFinished = 4 };

    static BendingLaser* Create(std::int32_t nodeId, const BendingLaserParams& params);
    // The laser's picture into the device's cache, so that the first laser of a run does not
    // decode it in its frame.
    static void PreloadTextures();
    BendingLaser(std::int32_t nodeId, const BendingLaserParams& params);
    ~BendingLaser() override;

    bool Update() override;
    void Draw2D() override;
    void Vanish() override;
    float GetAngle() override { return params_.startAngle; }

    virtual void SetAngle(float angle) { params_.startAngle = angle; }
    virtual std::int32_t GetState() const { return state_; }
    virtual void Fire();
    virtual void Stop();
    // Frames in the current state.
    virtual std::int32_t GetStateFrames() const { return frames_; }

    float GetLength() const { return length_; }
    std::int32_t GetBendsDone() const { return bendsDone_; }
    float GetBendFront() const { return bendFront_; }
    float GetAlpha() const { return alpha_; }
    float GetProgress() const { return progress_; }
    float GetGlow() const { return glow_; }
    std::int32_t GetTrail() const { return trail_; }
    const BendingLaserParams& GetParams() const { return params_; }
    // Bends that can be made: the bend count within the two lists.
    std::int32_t UsableBends() const;

private:
    void Bend();
    void UpdateHitShapes();
    void DropItemsAlong(float rate);
    void EmitBurst(float offsetX, float offsetY, float angle);
    void DrawSegment(float* x, float* y, float direction, float length);
    // Distance and direction at which piece i of the laser starts.
    float PieceStart(std::int32_t i) const;
    float PieceDirection(std::int32_t i) const;

    BendingLaserParams params_;
    std::int32_t node_ = -1;
    float length_ = 0.0f;
    float discRadius_ = 6.5f;
    float progress_ = 0.0f;
    float glow_ = 0.5f;
    std::int32_t burstCount_ = 20;
    std::int32_t state_ = kCharging;
    std::int32_t frames_ = 0;
    std::int32_t fadeFrames_ = 40;
    float alpha_ = 0.0f;
    std::int32_t trail_ = -1;
    TextureSlot texture_ = -1;
    std::int32_t bendsDone_ = 0;
    float bendFront_ = 0.0f;
};
