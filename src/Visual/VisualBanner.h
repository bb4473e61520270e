#pragma once
// Cinema-style black bars at the top and bottom of the game picture for scripted scenes, with a
// caption line and a picture, or with the notice that the player's weapon is suspended. The bars
// open and close at half a pixel per frame; closed, the banner deactivates itself.
#include "Graphics/TextureRef.h"
#include "Visual/Visual.h"

#include <cstdint>

class VisualBanner : public Visual {
public:
    static constexpr float kFullHeight = 60.0f;
    static constexpr float kSpeed = 0.5f;
    // Modes.
    static constexpr std::int32_t kBarsOnly = 0;
    static constexpr std::int32_t kCaption = 1;
    static constexpr std::int32_t kWeaponNotice = 2;

    VisualBanner();
    ~VisualBanner() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;
    // After the base keywords: show [WORD] (none: the weapon notice; the hide word: bars only; the
    // full-height word: the notice with the bars open at once; any other: the caption), hide.
    bool Command(const VisualCommand& command) override;

    float barHeight = 0.0f;
    float barAlpha = 0.0f;
    bool opening = false;
    std::int32_t bannerMode = kBarsOnly;
    TextureSlot bannerPicture = -1;

private:
    // A line of text right-aligned in the bottom bar.
    void DrawLine(const char* text, std::uint32_t colour);
};
