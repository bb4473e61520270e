#pragma once
// The global graphics device made on the shared test window, with an
// in-memory texture table, torn down again after each test.

#include "Graphics/GraphicsDevice.h"
#include "Support/GraphicsTestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class BatchTestDevice : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Re-creates the device at another back-buffer size.
    bool Open(int width, int height);
    // A solid w x h texture of one colour (or only its alpha) in a new slot.
    TextureSlot SolidTexture(const char* name, int w, int h, uint32_t argb, bool alphaOnly = false);
    // Clears the back buffer to `argb`.
    void ClearTo(uint32_t argb);
    uint32_t Pixel(int x, int y);
    uint32_t DrawCalls() const;

    MemoryFileOpener* files = nullptr;
    std::vector<uint32_t> pixels;
};

// Channel distance of two ARGB colours (ignoring alpha) is at most `tolerance`.
bool RgbNear(uint32_t a, uint32_t b, int tolerance = 3);
