#pragma once
// The stage title card: a word assembled from five pieces, the stage number, the stage's name
// scrolling through a window of a band, a bar and a subtitle. Hide fades it out over 60 frames and
// then deactivates it.
#include "Graphics/Color.h"
#include "Graphics/TextureRef.h"
#include "Visual/Visual.h"

#include <cstdint>

class VisualStageTitle : public Visual {
public:
    static constexpr std::int32_t kCells = 8;
    static constexpr int kPieces = 5;
    static constexpr std::int32_t kHideFrames = 60;

    // How the card shows at a frame.
    struct Look {
        float pieceAlpha[kPieces] = {};
        float numberAlpha = 0.0f;
        Color numberTint;
        float subtitleAlpha = 0.0f;
        float bandAlpha = 0.0f;
    };

    VisualStageTitle();
    ~VisualStageTitle() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;
    // After the base keywords: show CELL (refused while the game is over or leaving), hide.
    bool Command(const VisualCommand& command) override;

    Look CurrentLook() const;

    TextureSlot sheet = -1;
    TextureSlot nameSheet = -1;
    std::int32_t titleFrame = 0;
    std::int32_t stageCell = 1;
    // titleFrame at the hide command; -1 none pending.
    std::int32_t hideFrame = -1;

private:
    void DrawNameBand(int cell, float alpha);
    void DrawBar(float alpha);
};
