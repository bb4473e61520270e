#pragma once
// A stage visual that takes the screen capture: the capture layer finds it by its fixed name and
// copies the picture drawn so far into its texture.
#include "Graphics/TextureRef.h"

#include <cstdint>

class VisualCaptureTarget {
public:
    virtual ~VisualCaptureTarget() = default;
    // A render-target texture to copy into; empty when there is none.
    virtual TextureRef GetCaptureSurface() = 0;
    // The part of it that receives the whole picture, in texels.
    virtual void GetCaptureSize(std::int32_t* width, std::int32_t* height) = 0;
};
