#pragma once
// The in-game layer of the score items: model items through its own camera in two kind groups,
// sprite items as one sprite list, and the items' value texts and markers (layer 5).
#include "Visual/Visual.h"

#include <cstdint>

class VisualScoreItems : public Visual {
public:
    VisualScoreItems();
    ~VisualScoreItems() override;

    bool Draw() override;

    // Node ids of the two item models (score look, energy look) and the two groups under the
    // layer's camera that the item nodes hang from; -1 when missing.
    std::int32_t modelA = -1;
    std::int32_t modelB = -1;
    std::int32_t groupA = -1;
    std::int32_t groupB = -1;
};
