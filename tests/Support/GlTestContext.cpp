#include "Support/GlTestContext.h"

#include "Platform/GlContext.h"
#include "Platform/VideoCheck.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct Shared {
    SDL_Window* window = nullptr;
    int width = 64;
    int height = 48;
    std::unique_ptr<plat::GlDevice> device;
    bool tried = false;
};

Shared& Shape() {
    static Shared shared;
    return shared;
}

Shared& Get() {
    Shared& shared = Shape();
    if (!shared.tried) {
        shared.tried = true;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            // The attributes the game's own windows are made with: contexts made on this window
            // after a test has opened a game window then still match its configuration.
            plat::RequestDrawingContextAttributes();
            shared.window = SDL_CreateWindow("test", 0, 0, shared.width, shared.height,
                                             SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            // Every device the tests open on this window shares one context.
            plat::GlContext::KeepContexts(true);
        }
    }
    return shared;
}

} // namespace

void GlTestContext::SetWindowSize(int width, int height) {
    Shared& shared = Shape();
    if (!shared.tried) {
        shared.width = width;
        shared.height = height;
    }
}

SDL_Window* GlTestContext::Window() {
    return Get().window;
}

plat::GlDevice* GlTestContext::FreshDevice(uint32_t width, uint32_t height) {
    Shared& s = Get();
    if (s.window == nullptr)
        return nullptr;
    plat::GlPresentParams p;
    p.backBufferWidth = width;
    p.backBufferHeight = height;
    p.windowed = true;
    p.depthFormat = plat::GlFormat::D24X8;
    // With a window made, a device that does not open or reset is the product's fault: it fails
    // the calling test even where that test then skips on the null.
    if (!s.device) {
        if (plat::GlFailed(plat::GlDevice::Create(s.window, p, &s.device))) {
            ADD_FAILURE() << "the GL device cannot be created on the test window";
            return nullptr;
        }
        return s.device.get();
    }
    if (plat::GlFailed(s.device->Reset(p))) {
        ADD_FAILURE() << "the GL device does not reset to " << width << " x " << height;
        return nullptr;
    }
    return s.device.get();
}

std::vector<GlTestVertex> GlTestQuad(float x0, float y0, float x1, float y1, uint32_t argb, float z) {
    GlTestVertex a{x0, y0, z, 1, argb, 0, 0};
    GlTestVertex b{x1, y0, z, 1, argb, 1, 0};
    GlTestVertex c{x1, y1, z, 1, argb, 1, 1};
    GlTestVertex d{x0, y1, z, 1, argb, 0, 1};
    return {a, b, c, c, d, a};
}
