#pragma once
// An OpenGL 3.3 core context bound to an SDL window. Resources keep a weak
// reference so they can delete their objects in the right context, or skip
// the delete once the context is gone.

#include <memory>
#include <string>

struct SDL_Window;

namespace plat {

class GlContext {
public:
    // Null with a reason in *error when the window cannot carry a 3.3 core context.
    static std::shared_ptr<GlContext> Create(SDL_Window* window, std::string* error);
    // Test programs open and close many devices on one window, and making a context is most of
    // what that costs: while kept, Create hands back the window's last context instead of making
    // another (each device still makes and deletes its own objects and sets the state it draws
    // with). Off by default; turning it off lets the kept context go with its last user.
    static void KeepContexts(bool keep);
    // Whether a GL_RENDERER string names one of Mesa's software rasterisers.
    static bool IsSoftwareRenderer(const char* renderer);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    void MakeCurrent() const;
    SDL_Window* Window() const { return window_; }
    bool HasS3tc() const { return hasS3tc_; }
    // Mesa's software rasterisers (llvmpipe, softpipe, swrast): every texel fetched costs the CPU.
    bool IsSoftware() const { return software_; }

private:
    GlContext() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool hasS3tc_ = false;
    bool software_ = false;
};

} // namespace plat
