#pragma once
// A scene device with the stage camera's layer registered and one node under its camera at logical
// (200, 240), view depth 2.5, for drawing a stage visual and reading back what it drew.
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Platform/GlDevice.h"
#include "Support/SceneTestDevice.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualWorld.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class WorldDrawTest : public ::testing::Test {
protected:
    // Skips the test when there is no window; the visual's files go into `device.opener` after this.
    void OpenWorld(const char* nodeName) {
        ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(640, 480, &device));
        if (!device.hasDevice)
            GTEST_SKIP() << "no window";
        auto world = std::make_unique<VisualWorld>();
        world->name = Txt(txt::VisualNameWorld);
        camera = gGraphicsDevice.GetCamera(world->cameraIndex);
        ASSERT_TRUE(gVisualManager.Add(std::move(world)));
        SceneNode* n = NewNamedNode(nodeName, camera);
        n->SetPosition({0.0f, 0.0f, 2.5f});
        n->SetScreenXY(200.0f, 240.0f);
        node = n->GetId();
    }
    void TearDown() override {
        gVisualManager.Remove(Txt(txt::VisualNameWorld));
        gGraphicsDevice.Shutdown();
    }
    // The frame's colour at a logical point, the visual drawn alone on black.
    template <class V>
    std::uint32_t Draw(V& visual, int x, int y) {
        const std::vector<std::uint32_t> pixels = DrawTestFrame([&] { visual.Draw(); });
        return pixels[static_cast<std::size_t>(y * 640 + x)] & 0xFFFFFFu;
    }

    SceneTestDevice device;
    CameraNode* camera = nullptr;
    std::int32_t node = -1;
};
