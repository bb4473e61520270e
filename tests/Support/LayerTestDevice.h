#pragma once
// The global graphics device at 640 x 480 on the shared test window for the in-game layer tests:
// the standard, billboard and layer effects and the placeholder picture from memory, textures
// added by name, a frame drawn and read back, and a fake game installed for the test. Skips the
// test without a window.
#include "Graphics/GraphicsDevice.h"
#include "Support/FakeGameView.h"
#include "Support/GraphicsTestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class MeshNode;

// A square of side 2 x `half` in the x-y plane facing a camera that looks along +z, in one colour.
// Lit squares belong to the lit pass (the one the layers' own techniques draw). Not registered in
// the device: detach it before its camera is destroyed.
std::unique_ptr<MeshNode> MakeTestSquare(float half, std::uint32_t rgb, bool lit);
// The same registered in the device (unlit); its node id.
int MakeRegisteredSquare(float half, std::uint32_t rgb);

class LayerTestDevice : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Re-opens the device at another back-buffer size (the effects and textures stay).
    void Reopen(std::uint32_t width, std::uint32_t height);
    // A solid texture of one colour under a file name, for the layers that load it by that name.
    void AddTexture(const char* name, std::uint32_t w, std::uint32_t h, std::uint32_t argb);
    // Clears target and depth to `clearArgb`, runs `draw` in a scene and reads the back buffer.
    void Frame(const std::function<void()>& draw, std::uint32_t clearArgb = 0xFF000000u);
    // A pixel of the last frame in back-buffer coordinates.
    std::uint32_t Pixel(int x, int y) const;
    // The stage's visual-mode and blend counters.
    void SetStageLook(std::int32_t mode, std::int32_t blend);
    // The stage-timeline visual, registered with the global manager until the test ends.
    FakeStageTimeline* AddTimeline(std::int32_t state);

    MemoryFileOpener* files = nullptr;
    std::vector<std::uint32_t> pixels;
    FakeGameView view;
    ScopedGameView installed{&view};
};
