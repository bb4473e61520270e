/*
 * Tests whether an OpenGL window can be made by building a hidden one with the real attributes and
 * dropping it again. CheckVideo starts the SDL subsystems, and they stay up even when the context
 * fails, so each result but NoVideo needs a StopVideo. The flag gKeptGlLibrary records the library
 * reference that StopVideo must give back.
 */
#include "Platform/VideoCheck.h"

#include "Platform/GlDebugOutput.h"
#include "Platform/Log.h"

#include <SDL.h>

namespace plat {

void RequestDrawingContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    RequestGlDebugContext();
}

namespace {
constexpr Uint32 kVideoSystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER;
// The check keeps the drawing library loaded for the game window that follows; loading it
// (and the driver behind it) again would cost as much as the check itself.
bool gKeptGlLibrary = false;
} // namespace

void StopVideo() {
    // The library goes first, while the video system it belongs to is still running.
    if (gKeptGlLibrary) {
        SDL_GL_UnloadLibrary();
        gKeptGlLibrary = false;
    }
    SDL_QuitSubSystem(kVideoSystems);
}

VideoCheckResult CheckVideo() {
    if (SDL_InitSubSystem(kVideoSystems) != 0) {
        log_error("video system: %s", SDL_GetError());
        return VideoCheckResult::NoVideo;
    }
    RequestDrawingContextAttributes();
    // A failed load is not an error yet: creating the window below tries again and reports it.
    if (!gKeptGlLibrary && SDL_GL_LoadLibrary(nullptr) == 0) {
        gKeptGlLibrary = true;
    }
    SDL_Window* probe = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (probe == nullptr) {
        log_error("drawing check window: %s", SDL_GetError());
        return VideoCheckResult::NoGlContext;
    }
    SDL_GLContext context = SDL_GL_CreateContext(probe);
    if (context == nullptr) {
        log_error("OpenGL 3.3 core context: %s", SDL_GetError());
        SDL_DestroyWindow(probe);
        return VideoCheckResult::NoGlContext;
    }
    // Releases the context from the window before both are destroyed.
    SDL_GL_MakeCurrent(probe, nullptr);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(probe);
    return VideoCheckResult::Ok;
}

} // namespace plat
