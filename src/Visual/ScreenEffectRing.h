#pragma once
// Particles drawn into the centre of the screen effects from a box around it, each living a
// random number of frames and shrinking on its way; visible from t 0.2 to 0.6.
#include "Visual/ScreenEffectPart.h"

#include <vector>

struct RingParticle {
    // Relative to the part's centre.
    float position[3] = {0.0f, 0.0f, 0.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    float size[2] = {0.0f, 0.0f};
    float sizeVelocity[2] = {0.0f, 0.0f};
    float age = 0.0f;
    float life = 0.0f;
};

class ScreenEffectRing : public ScreenEffectPart {
public:
    ScreenEffectRing();

    void Start(const float* position, std::uint8_t shortFlag) override;
    void Update(float t) override;
    void Draw() override;

    // Opacity 0..255 at the part's time.
    int Alpha() const;
    // A new life for the particle, drawn from the look generator.
    void Respawn(RingParticle& particle) const;

    std::vector<RingParticle> particles;
    float halfExtent[2] = {0.0f, 0.0f};
    float startSize[2] = {0.0f, 0.0f};
    float endSize[2] = {0.0f, 0.0f};
};
