#pragma once
// The global graphics device on the shared test window for scene and node
// drawing tests: the shipped effects and the white placeholder picture come
// from memory, and a frame is read back after one camera draws.

#include "Graphics/GraphicsDevice.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CameraNode;
class MemoryFileOpener;
class SceneNode;
struct RenderPassSettings;

// A new node of gGraphicsDevice named `name`, under `parent` when one is given.
SceneNode* NewNamedNode(const char* name, SceneNode* parent);

// A shipped effect source by file name; empty when the source tree is not beside the tests.
std::string ShippedEffectSource(const char* name);

// Inits `gfx` at 640x480 and creates its device on the test window at
// width x height. Fails the test fatally when either step fails.
void StartTestDevice(uint32_t width, uint32_t height, GraphicsDevice& gfx = gGraphicsDevice);

struct SceneTestDevice {
    MemoryFileOpener* opener = nullptr; // the texture opener, owned by gGraphicsDevice
    bool hasDevice = false;             // a window existed and the effects were found
};

// Inits gGraphicsDevice, creates its device when there is a window and the
// standard effect (and, when asked, the billboard effect) was found, and
// installs a memory opener holding those effects and the white placeholder
// picture. Call through ASSERT_NO_FATAL_FAILURE.
void OpenSceneTestDevice(uint32_t width, uint32_t height, SceneTestDevice* out, bool withBillboard = false);

// Clears to `clearArgb`, runs `draw` in the frame and returns the back buffer.
std::vector<uint32_t> DrawTestFrame(const std::function<void()>& draw, uint32_t clearArgb = 0xFF000000u);

// Clears to `clearArgb`, lets `camera` draw and returns the back buffer.
std::vector<uint32_t> RenderTestFrame(CameraNode& camera, uint32_t clearArgb = 0xFF000000u,
                                      const RenderPassSettings* pass = nullptr);
