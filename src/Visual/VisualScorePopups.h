#pragma once
// The in-game layer of floating numbers, and the counter shown at the player's held charge ball.
#include "Visual/Visual.h"

#include <cstdint>

class VisualScorePopups : public Visual {
public:
    VisualScorePopups();
    ~VisualScorePopups() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;

    void Add(float x, float y, std::int32_t value, std::int32_t type, float dx, float dy);
    void RestartCounterPulse();
};
