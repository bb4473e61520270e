#pragma once
// The game-start selection screen. (Interface placeholder; being built.)
#include "Visual/Visual.h"

#include <cstdint>

class VisualGameStart : public Visual {
public:
    VisualGameStart();
    void SetRow(std::int32_t row);
    void SetChoiceA(std::int32_t gameMode, bool setByProgram);
    void SetChoiceB(std::int32_t stage, bool lowered);
    // 0..4 or 7.
    void SetPage(std::int32_t page);
};
