#pragma once
// A sphere of energy that swells at a model node of an enemy, floats off along its travel angle
// with a speed ramp, and ends in a ring of particles when its time is up or it is cancelled. It
// leaves items at birth, every seven frames while it exists and when cancelled. Its own mesh node
// hangs under the bullets layer's camera and goes with it.
#include "Game/Character/AttackObject.h"
#include "Graphics/TextureRef.h"

#include <cstdint>

struct EnergyOrbParams {
    std::int32_t sourceNode = -1;
    // Frames from birth until the orb ends itself.
    std::int32_t duration = 600;
    std::int32_t growFrames = 60;
    float radius = 50.0f;
    float travelAngle = 0.0f;
    float startSpeed = 0.0f;
    float acceleration = 0.0f;
    float speedLimit = 0.0f;
    float billboardSize = 1.0f;
    // 1: drawn as billboards in the 3-D scene, its hit circle following its own node.
    std::int32_t modelMode = 0;
    // The ending ring's length per pixel of radius.
    float ringFactor = 0.0045f;
};

class EnergyOrb : public AttackObject {
public:
    enum State : std::int32_t { kGrowing = 0, kFlying = 1, kEnding = 2, kFinished = 3 };
    static constexpr int kParticles = 10;

    static EnergyOrb* Create(const EnergyOrbParams& params);
    // Decodes the orb's pictures into the device's cache before play, so that the first orb of a
    // run does not decode them in its frame.
    static void PreloadTextures();
    explicit EnergyOrb(const EnergyOrbParams& params);
    ~EnergyOrb() override;

    bool Update() override;
    void Draw2D() override;
    void Vanish() override;
    float GetAngle() override { return params_.travelAngle; }

    virtual std::int32_t GetState() const { return state_; }
    virtual void SetParams(const EnergyOrbParams& params, bool apply);
    virtual void End();
    virtual void SetAngle(float angle) { params_.travelAngle = angle; }

    float GetRadius() const { return r_; }
    float GetSpeed() const { return speed_; }
    std::int32_t GetOrbFrame() const { return frame_; }

private:
    struct Particle {
        std::int32_t stripOffset = 0;
        std::int32_t life = 0;
        float angle = 0.0f;
        float alpha = 0.0f;
    };

    void UpdateSize();
    void FollowSource();
    void DrawSprites();
    void DrawBillboards();

    EnergyOrbParams params_;
    TextureSlot glowTexture_ = -1;
    TextureSlot raysTexture_ = -1;
    TextureSlot discTexture_ = -1;
    std::int32_t state_ = kGrowing;
    std::int32_t frame_ = 0;
    float r_ = 0.0f;
    float speed_ = 0.0f;
    Particle particles_[kParticles];
};
