#pragma once
// Covers the whole screen with one colour at an opacity that moves linearly to 0 (uncover) or
// 1 (cover) over a number of frames. A fade always starts from the opacity shown now.
#include "Visual/Visual.h"
#include "Visual/VisualScriptLine.h"

#include <cstdint>

class VisualFader : public Visual {
public:
    VisualFader();
    // Script-created instances take no arguments beyond the type keyword and name.
    explicit VisualFader(const VisualScriptLine& tokens);

    bool Update() override;
    bool Draw() override;
    void Reset() override;
    // Base keywords, then colour (r g b), uncover (frames) and cover (frames).
    bool Command(const VisualCommand& command) override;

    // Uncovers (opacity to 0) over the frames; 0 at once.
    bool FadeIn(std::int32_t frames);
    // Covers (opacity to 1) over the frames; 0 at once.
    bool FadeOut(std::int32_t frames);

    // The colour drawn: 0xFF000000 | rgb, each channel not in 0..254 drawn as 255.
    std::uint32_t DrawColor() const;
    // The opacity in whole percent, truncated.
    int DrawPercent() const;

    std::int32_t frames = 0;
    std::int32_t frame = 0;
    std::int32_t red = 255;
    std::int32_t green = 255;
    std::int32_t blue = 255;
    float startAlpha = 0.0f;
    float targetAlpha = 0.0f;
    float alpha = 0.0f;
};
