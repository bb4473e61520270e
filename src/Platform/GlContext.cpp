/*
 * Creates an OpenGL 3.3 core context for an SDL window, records what its driver offers, and binds
 * it on request. While keeping is on, one shared slot also holds the newest context, so a later
 * Create for the same window returns it instead of building another. The GL context is deleted
 * when its last owner lets go.
 */
#include "Platform/GlContext.h"

#include "Platform/GlDebugOutput.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <string>

namespace plat {

namespace {

bool gKeep = false;
std::shared_ptr<GlContext>& Kept() {
    static std::shared_ptr<GlContext> kept;
    return kept;
}

} // namespace

bool GlContext::IsSoftwareRenderer(const char* renderer) {
    // glGetString can return null, which counts as not software.
    if (renderer == nullptr)
        return false;
    const std::string name(renderer);
    for (const char* software : {"llvmpipe", "softpipe", "swrast"})
        if (name.find(software) != std::string::npos)
            return true;
    return false;
}

void GlContext::KeepContexts(bool keep) {
    gKeep = keep;
    // Drops only this reference; other owners keep the context alive.
    if (!keep)
        Kept().reset();
}

std::shared_ptr<GlContext> GlContext::Create(SDL_Window* window, std::string* error) {
    if (window == nullptr) {
        if (error != nullptr)
            *error = "no window";
        return nullptr;
    }
    if (gKeep && Kept() && Kept()->window_ == window) {
        Kept()->MakeCurrent();
        return Kept();
    }
    // SDL reads these attributes during context creation, so they must be set before it.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    RequestGlDebugContext();
    SDL_GLContext ctx = SDL_GL_CreateContext(window);
    if (ctx == nullptr) {
        if (error != nullptr)
            *error = SDL_GetError();
        return nullptr;
    }
    std::shared_ptr<GlContext> result(new GlContext());
    result->window_ = window;
    result->context_ = ctx;
    // The extension and renderer queries below answer for the current context.
    SDL_GL_MakeCurrent(window, ctx);
    WatchGlErrors();
    result->hasS3tc_ = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    result->software_ = IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // Replaces a context kept for another window.
    if (gKeep)
        Kept() = result;
    return result;
}

GlContext::~GlContext() {
    if (context_ != nullptr) {
        if (SDL_GL_GetCurrentContext() == context_)
            SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    }
}

void GlContext::MakeCurrent() const {
    // Skips the switch when already bound, which keeps repeated calls cheap.
    if (SDL_GL_GetCurrentContext() != context_)
        SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

} // namespace plat
