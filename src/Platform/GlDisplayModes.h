#pragma once
// Which screen sizes and colour depths the display offers.

#include <cstdint>
#include <vector>

namespace plat {

struct GlDisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

struct GlDisplayModeList {
    std::vector<GlDisplayMode> modes;
    int desktopWidth = 0;
    int desktopHeight = 0;
};

// The modes of the first display (empty when video is not running).
GlDisplayModeList gl_display_modes();

// A size is offered at depth 32 when the display lists it at 24 or 32
// bits, at depth 16 when it lists it at 16 bits or offers it at 32; any size
// that fits the desktop is offered too, since it can always be shown in a
// window or scaled to the full screen. Other depths are never offered.
bool gl_display_mode_available(const GlDisplayModeList& list, int width, int height, int depth);

} // namespace plat
