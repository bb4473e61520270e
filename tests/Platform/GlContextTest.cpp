/*
 * Feeds a table of renderer strings to the software check, which must accept three software
 * rasterisers and turn down hardware drivers, an empty string and null; the radeonsi entry shows
 * that a mention of LLVM alone is not enough.
 */
#include "Platform/GlContext.h"

#include <gtest/gtest.h>

namespace {

// What Mesa and other drivers report as GL_RENDERER; only Mesa's software rasterisers count.
TEST(GlContextTest, OnlyMesasSoftwareRasterisersAreSoftware) {
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer (swrast)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 580 Series (radeonsi, polaris10, LLVM 15.0.6)", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::GlContext::IsSoftwareRenderer(c.renderer), c.software)
            << (c.renderer != nullptr ? c.renderer : "(none)");
}

} // namespace
