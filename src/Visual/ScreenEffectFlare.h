#pragma once
// The cloud of animated flares of the screen effects: each flare waits a random delay, then flies
// out from near the centre, slowing down, through the 16 cells of a 4 x 4 animation sheet. Runs
// from t 0.6 to 0.9 in steps of the owner's clock (240 or 1200 steps per unit of t).
#include "Visual/ScreenEffectPart.h"

#include <vector>

struct Flare {
    // Relative to the part's centre.
    float position[3] = {0.0f, 0.0f, 0.0f};
    // Unit vector, and one float 0.
    float direction[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float age = 0.0f;
    float delay = 0.0f;
    std::uint8_t active = 0;
    std::uint8_t done = 0;
};

class ScreenEffectFlare : public ScreenEffectPart {
public:
    static constexpr int kSheetColumns = 4;

    ScreenEffectFlare();

    void Start(const float* position, std::uint8_t shortFlag) override;
    void Update(float t) override;
    void Draw() override;

    // A new start near the centre with a new delay, drawn from the look generator.
    void Respawn(Flare& flare) const;
    // One step of the flare's life.
    void Step(Flare& flare) const;
    // The sheet cell (0..15) a flare of that age shows.
    int Cell(float age) const;

    std::vector<Flare> flares;
    float halfExtent[2] = {0.0f, 0.0f};
    float travel[2] = {0.0f, 0.0f};
    float windowStart = 0.6f;
    float windowEnd = 0.9f;
    float growthFrames = 0.0f;
    float lifeFrames = 0.0f;
    float deceleration[2] = {0.0f, 0.0f};
    std::uint8_t resetDone = 0;
    int lastStep = 0;
};
