#pragma once
// A caption picture cut from a sheet and unfolded at the top left of the game picture: it comes
// from double height into focus while fading in over 30 frames and stays until the next caption
// or a reset.
#include "Graphics/TextureRef.h"
#include "Visual/Visual.h"

#include <cstdint>

class VisualCaption : public Visual {
public:
    // Captions 1 to 18 are pictures; 19 is an empty one.
    static constexpr std::int32_t kLastCaption = 19;
    static constexpr float kRowHeight = 15.0f;

    VisualCaption();
    ~VisualCaption() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;
    // After the base keywords: caption NUMBER (0 none).
    bool Command(const VisualCommand& command) override;

    // The sheet rows (first, end) of a caption; false for a number without a picture.
    static bool Rows(std::int32_t number, int* first, int* end);

    std::int32_t captionNumber = 0;
    TextureSlot captionSheet = -1;
    float reveal = 0.0f;
};
