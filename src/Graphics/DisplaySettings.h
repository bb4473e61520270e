/*
 * Carries plain values without logic; by default the window is null, the size 640 by 480 and every
 * flag off.
 */
#pragma once
// What start-up asks of the graphics device.

#include <cstdint>

struct SDL_Window;

struct DisplaySettings {
    SDL_Window* window = nullptr;
    int width = 640;
    int height = 480;
    uint8_t fullScreen = 0;
    uint8_t color16 = 0;
    int refreshRate = 60;
    uint8_t highQualityGraphics = 0;
    uint8_t optimizedGraphics = 0;
    uint8_t softwareVertexShader = 0;
    uint8_t noVsync = 0;
};
