#pragma once
// A full-screen vertical gradient of three colours: the top colour at the top edge, the middle
// colour at a movable split line and the bottom colour at the bottom edge. Colours and split fade
// by command; other visuals read the colour at a height.
#include "Graphics/Color.h"
#include "Graphics/RenderLayer.h"
#include "Visual/ColorRamp.h"
#include "Visual/Visual.h"
#include "Visual/VisualScriptLine.h"

#include <cstdint>

class VisualScreenGradient : public Visual {
public:
    // The creation tokens are not read.
    explicit VisualScreenGradient(const VisualScriptLine& tokens = {});

    bool Update() override;
    bool Draw() override;
    void Reset() override;
    bool Command(const VisualCommand& command) override;
    // Its bands are opaque and drawn without the depth test, which is cleared after them.
    bool CoversTarget() const override;

    // The colour at height y, channels / 255, alpha 1.
    virtual void GetColorAt(Color* out, float y) const;

    std::int32_t topEdge = 0;
    std::int32_t split = 0;
    std::int32_t bottomEdge = 0;
    std::int32_t splitDuration = 0;
    std::int32_t splitFrame = 0;
    std::int32_t splitStart = 0;
    std::int32_t splitTarget = 0;
    ColorRamp top;
    ColorRamp middle;
    ColorRamp bottom;
    RenderLayer layer = 1;
};
