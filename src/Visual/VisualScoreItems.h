#pragma once
// The in-game layer of the score items: model items through its own camera in two kind groups,
// sprite items as one sprite list, and the items' value texts and markers (layer 5).
#include "Visual/OwnedCamera.h"
#include "Visual/Visual.h"

#include <cstdint>

class CameraNode;

class VisualScoreItems : public Visual {
public:
    // The layer the items queue their value texts and markers into; drawn and emptied here.
    static constexpr int kItemTextLayer = 5;
    // The layer the sprite items are drawn with.
    static constexpr int kItemSpriteLayer = 3;
    // Tints and weights the sprite items are asked to draw with.
    static constexpr std::uint32_t kScoreColour = 0xFF802060u;
    static constexpr std::uint32_t kEnergyColour = 0xFF208060u;

    VisualScoreItems();
    ~VisualScoreItems() override;

    bool Draw() override;

    CameraNode* GetOwnCamera() const;

    // Node ids of the two item models (score look, energy look) and the two groups under the
    // layer's camera that the item nodes hang from; -1 when missing.
    std::int32_t modelA = -1;
    std::int32_t modelB = -1;
    std::int32_t groupA = -1;
    std::int32_t groupB = -1;

private:
    void ShowGroups(bool a, bool b);

    OwnedCamera camera_;
};
