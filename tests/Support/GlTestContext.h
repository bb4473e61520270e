#pragma once
// One hidden window with a GL device for the whole test process; making
// contexts is the slow part of a GL test.

#include "Platform/GlDevice.h"

#include <cstdint>
#include <vector>

struct SDL_Window;

class GlTestContext {
public:
    // The shared window (created with SDL_WINDOW_OPENGL, hidden); null when
    // no GL 3.3 context can be made on this machine.
    static SDL_Window* Window();
    // The size the shared window is made at (64 x 48 unless set), when set before it is made: the
    // offscreen window system keeps a window's drawable at the size it was made with.
    static void SetWindowSize(int width, int height);
    // The shared device, reset to its defaults at the given back-buffer size.
    static plat::GlDevice* FreshDevice(uint32_t width = 64, uint32_t height = 48);
};

// A pre-transformed vertex with colour and texture coordinate (28 bytes).
struct GlTestVertex {
    float x, y, z, rhw;
    uint32_t argb;
    float u, v;
};

// Two triangles covering (x0, y0)-(x1, y1) at depth `z` with texture coordinates 0..1.
std::vector<GlTestVertex> GlTestQuad(float x0, float y0, float x1, float y1, uint32_t argb, float z = 0.0f);
