#include "Platform/GlDisplayModes.h"

#include <gtest/gtest.h>

namespace {

using plat::GlDisplayModeList;

struct ModeCase {
    int width, height, depth;
    bool available;
};

TEST(GlDisplayModesTest, DepthsSizesAndTheDesktop) {
    GlDisplayModeList list;
    list.modes = {{1600, 1200, 24}, {1280, 960, 16}, {640, 480, 32}};
    list.desktopWidth = 1024;
    list.desktopHeight = 768;
    const ModeCase cases[] = {
        {1600, 1200, 32, true},                         // 24-bit modes count as 32
        {1600, 1200, 16, true},                         // 16 is offered where 32 is
        {1280, 960, 16, true},  {1280, 960, 32, false}, // only listed at 16 bits, larger than the desktop
        {800, 600, 32, true},                           // not listed but fits the desktop
        {1024, 768, 16, true},  {1025, 768, 32, false}, {640, 480, 24, false}, // no other depth
        {0, 0, 32, false},
    };
    for (const ModeCase& c : cases)
        EXPECT_EQ(c.available, plat::gl_display_mode_available(list, c.width, c.height, c.depth))
            << c.width << "x" << c.height << "x" << c.depth;
}

TEST(GlDisplayModesTest, NothingListedAndNoDesktopOffersNothing) {
    EXPECT_FALSE(plat::gl_display_mode_available(GlDisplayModeList{}, 640, 480, 32));
}

} // namespace
