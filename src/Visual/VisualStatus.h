#pragma once
// The in-game status display: score, hit points, the weapon ring, frames per second, the enemy
// gauges, the countdown readout and the texts of the special game modes.
#include "Visual/Visual.h"

#include <cstdint>
#include <string>

// What a gauge copies of an enemy when it is given one.
struct StatusGaugeTarget {
    std::string name;
    std::int32_t hitPoints = 0;
    std::int32_t maximum = 0;
    // Lives less kill count less 1.
    std::int32_t livesLeftIndex = -1;
};

class VisualStatus : public Visual {
public:
    VisualStatus();
    ~VisualStatus() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;

    // Hundredths.
    void SetScore(std::int64_t value);
    void SetHitPoints(std::int32_t value);
    void StartGameOverFade();
    void SubtractHitPoints(std::int32_t amount, std::int32_t frames);
    void Flash();
    // Index 0 the boss gauge, any other the hit gauge; null empties the gauge.
    bool SetTargetGauge(std::int32_t index, const StatusGaugeTarget* target);
    void SetModeFlag(std::uint8_t value);
    void ShowBossGauge(std::uint8_t value);
    void ShowPrompt(std::uint8_t shown, std::int32_t value);
    virtual void SetCountdown(std::int32_t value);
    void ShowTime(std::int32_t frames);
    void TickPrompt();
    // Frames per second, which may be not-a-number.
    void SetFps(float value) { fps = value; }
    // 0 white, 1 yellow, 2 red.
    void SetFpsState(std::int32_t value) { fpsState = value; }
    // 0 half speed, 1, 2 or 8.
    void SetReplaySpeed(std::int32_t value) { replaySpeed = value; }

    float fps = 0.0f;
    std::int32_t fpsState = 0;
    std::int32_t replaySpeed = 1;
};
