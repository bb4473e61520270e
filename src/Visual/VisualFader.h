#pragma once
// Covers the screen with one colour. (Interface placeholder; being built.)
#include "Visual/Visual.h"
#include "Visual/VisualScriptLine.h"

#include <cstdint>

class VisualFader : public Visual {
public:
    explicit VisualFader(const VisualScriptLine& tokens);
    // Uncovers (opacity to 0) over the frames; 0 at once.
    void FadeIn(std::int32_t frames);
    // Covers (opacity to 1) over the frames; 0 at once.
    void FadeOut(std::int32_t frames);
};
