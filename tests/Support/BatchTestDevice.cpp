/*
 * Runs the global graphics device on the shared test window, feeds it textures from memory and
 * reads the drawn pixels back. Open must succeed before the other helpers are used, and ClearTo
 * starts each new picture.
 */
#include "Support/BatchTestDevice.h"

#include "Platform/GlDevice.h"
#include "Support/GlTestContext.h"

#include <cstdlib>
#include <memory>

void BatchTestDevice::SetUp() {
    if (GlTestContext::Window() == nullptr)
        GTEST_SKIP() << "no window";
    ASSERT_TRUE(Open(640, 480));
}

void BatchTestDevice::TearDown() {
    gGraphicsDevice.Shutdown();
    gGraphicsDevice.SetDeviceFactory(nullptr);
}

bool BatchTestDevice::Open(int width, int height) {
    // SetUp has already opened a device, so a test asking for another size needs the old one shut
    // down first.
    gGraphicsDevice.Shutdown();
    if (!gGraphicsDevice.Init(640, 480))
        return false;
    DisplaySettings settings;
    settings.window = GlTestContext::Window();
    settings.width = width;
    settings.height = height;
    if (!gGraphicsDevice.CreateDevice(settings))
        return false;
    auto opener = std::make_unique<MemoryFileOpener>();
    // The raw pointer is taken before ownership moves to the device, and each Open replaces it.
    files = opener.get();
    gGraphicsDevice.SetTextureFileOpener(std::move(opener));
    return true;
}

TextureSlot BatchTestDevice::SolidTexture(const char* name, int w, int h, uint32_t argb, bool alphaOnly) {
    files->AddTexture(name, TestDds(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1, alphaOnly, argb));
    return gGraphicsDevice.LoadTexture(name, false);
}

void BatchTestDevice::ClearTo(uint32_t argb) {
    gGraphicsDevice.GetDevice()->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, argb, 1.0f, 0);
    pixels.clear();
}

uint32_t BatchTestDevice::Pixel(int x, int y) {
    // The back buffer is read once and kept, so later drawing shows up only after ClearTo empties
    // the copy.
    if (pixels.empty()) {
        EXPECT_EQ(plat::kGlOk, gGraphicsDevice.GetDevice()->ReadBackBuffer(&pixels));
    }
    return pixels[static_cast<size_t>(y * gGraphicsDevice.GetBackBufferWidth() + x)];
}

uint32_t BatchTestDevice::DrawCalls() const {
    return gGraphicsDevice.GetDevice()->DrawCallCount();
}

bool RgbNear(uint32_t a, uint32_t b, int tolerance) {
    // Shifts 0, 8 and 16 cover the colour channels. At tolerance 3, 0x30 and 0x34 differ too much.
    for (int shift = 0; shift < 24; shift += 8) {
        int ca = static_cast<int>((a >> shift) & 0xFF);
        int cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance)
            return false;
    }
    return true;
}
