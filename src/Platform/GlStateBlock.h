#pragma once
// A saved subset of device state that can be put back on the device.

#include "Platform/GlDeviceState.h"

#include <memory>

namespace plat {

class GlDevice;

class GlStateBlock {
public:
    // `alive` expires with the device; the block then does nothing.
    GlStateBlock(GlDevice* device, std::weak_ptr<void> alive, const GlDeviceStateMask& mask)
        : device_(device), alive_(std::move(alive)), mask_(mask) {}

    // Copies the masked entries from the device into the block.
    void Capture();
    // Sets the masked entries on the device.
    void Apply();

    GlDeviceState& Values() { return values_; }
    GlDeviceStateMask& Mask() { return mask_; }

private:
    GlDevice* device_;
    std::weak_ptr<void> alive_;
    GlDeviceStateMask mask_;
    GlDeviceState values_;
};

} // namespace plat
