/*
 * Takes a snapshot of the first display's modes and desktop size through SDL, then answers size
 * and depth requests from that snapshot without asking SDL again.
 */
#include "Platform/GlDisplayModes.h"

#include <SDL2/SDL.h>

namespace plat {

GlDisplayModeList gl_display_modes() {
    GlDisplayModeList list;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return list;
    // A negative count signals an error and simply skips the loop.
    int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) == 0)
            list.modes.push_back({m.w, m.h, static_cast<int>(SDL_BITSPERPIXEL(m.format))});
    }
    SDL_DisplayMode desk;
    if (SDL_GetDesktopDisplayMode(0, &desk) == 0) {
        list.desktopWidth = desk.w;
        list.desktopHeight = desk.h;
    }
    return list;
}

bool gl_display_mode_available(const GlDisplayModeList& list, int width, int height, int depth) {
    if (depth != 16 && depth != 32)
        return false;
    if (width <= 0 || height <= 0)
        return false;
    for (const GlDisplayMode& m : list.modes) {
        if (m.width != width || m.height != height)
            continue;
        // SDL reports 24 bits for formats without alpha that still occupy 32, so both serve either
        // depth.
        if (m.bitsPerPixel == 24 || m.bitsPerPixel == 32 || (depth == 16 && m.bitsPerPixel == 16))
            return true;
    }
    // An unknown desktop is 0 x 0, which no positive size fits.
    return width <= list.desktopWidth && height <= list.desktopHeight;
}

} // namespace plat
