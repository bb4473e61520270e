/*
 * Draws the program's icon from a small character picture kept in the code: each character selects
 * an opaque ARGB colour and fills a block of two by two output pixels.
 */
#include "Platform/WindowIcon.h"

#include <iterator>

namespace plat {

namespace {

// A flame-tipped quill on a dark field, one character per pixel, doubled on output.
constexpr const char* kArt[] = {
    "................", //
    "...........rr...", //
    "..........ryyr..", //
    ".........ryywr..", //
    "........ryywyr..", //
    ".......rryyyr...", //
    "......ooyyyr....", //
    ".....ooyyor.....", //
    "....owwyor......", //
    "...owwoor.......", //
    "...wwoo.........", //
    "..www...........", //
    "..ww............", //
    ".w..............", //
    "w...............", //
    "................", //
};

uint32_t Colour(char c) {
    switch (c) {
    case 'r':
        return 0xFFC81E1Eu;
    case 'o':
        return 0xFFF07814u;
    case 'y':
        return 0xFFFFD228u;
    case 'w':
        return 0xFFF5F5FAu;
    default:
        return 0xFF141428u;
    }
}

} // namespace

// The side comes from the number of rows, so each row must hold at least as many characters as
// there are rows. Sixteen rows at scale 2 give a 32 x 32 image.
IconImage ProgramIcon() {
    constexpr int kArtSize = static_cast<int>(std::size(kArt));
    constexpr int kScale = 2;
    IconImage icon;
    icon.size = kArtSize * kScale;
    icon.argb.resize(static_cast<size_t>(icon.size) * icon.size);
    for (int y = 0; y < icon.size; ++y) {
        for (int x = 0; x < icon.size; ++x) {
            // Integer division picks the source character: output pixel x = 5, y = 2 reads row 1,
            // column 2.
            icon.argb[static_cast<size_t>(y) * icon.size + x] = Colour(kArt[y / kScale][x / kScale]);
        }
    }
    return icon;
}

} // namespace plat
