#pragma once
// An enemy bullet of a boss pattern: one of fifteen behaviour kinds, steered through named counters
// that the boss writes and every pattern bullet reads each frame. The boss may hold its bullets,
// move and turn the held pattern, release it and remove the bullets that are spent.
#include "Game/Character/EnemyBullet.h"

#include <cstdint>

class PatternBullet : public EnemyBullet {
public:
    PatternBullet(Character* owner, float offsetX, float offsetY, std::int32_t type, std::int32_t mode, float angle,
                  float speed, float acceleration, float limit, float margin, std::int32_t kind, std::int32_t value);

    bool Update() override;
    void Draw2D() override;
    bool IsOffScreen() override;

    // Frames the bullet's pattern time runs behind (negative) or ahead of its age.
    void SetTimeOffset(float frames) { timeOffset_ = frames; }
    void Freeze();
    void Release();
    bool IsSpent() const;
    void ApplyAttractors();

    std::int32_t GetKind() const { return kind_; }
    std::int32_t GetValue() const { return value_; }
    std::int32_t GetStep() const { return step_; }
    bool IsHeld() const { return held_; }
    float GetPatternScale() const { return patternScale_; }
    float GetTime() const { return frames_ + timeOffset_; }
    float GetExtra() const { return extra_; }
    float GetTravelled() const { return patternTravelled_; }
    float GetAnchorX() const { return anchorX_; }
    float GetAnchorY() const { return anchorY_; }
    float GetOffsetX() const { return offsetX_; }
    float GetOffsetY() const { return offsetY_; }

private:
    // Kinds 0..4: placed on the expanding pattern; only the boss ends them.
    bool Expanding() const;
    void ApplyKind(bool* skipHitShape);
    void StepFlyStopTurnGo(bool* skipHitShape);
    void Bounce();
    void UpdateHeld();
    // Offset = polar(heading, t x speed); the position follows the anchor at the pattern scale.
    void PlaceOnPattern(float t);

    bool held_ = false;
    float anchorX_ = 0.0f;
    float anchorY_ = 0.0f;
    float anchorZ_ = 0.0f;
    float offsetX_ = 0.0f;
    float offsetY_ = 0.0f;
    float offsetZ_ = 0.0f;
    float patternScale_ = 1.0f;
    float frames_ = 0.0f;
    float timeOffset_ = 0.0f;
    std::int32_t kind_ = 0;
    std::int32_t value_ = 0;
    std::int32_t step_ = 0;
    float patternTravelled_ = 0.0f;
    float extra_ = 0.0f;
};

// The pattern counters as integers, read from the session's counters only when they changed.
struct PatternCounterValues {
    std::int32_t scale = 0;
    std::int32_t signalA = 0;
    std::int32_t signalB = 0;
    std::int32_t turnA = 0;
    std::int32_t turnB = 0;
    std::int32_t anchorX = 0;
    std::int32_t anchorY = 0;
    std::int32_t timeStep = 0;
};
const PatternCounterValues& CurrentPatternCounters();
