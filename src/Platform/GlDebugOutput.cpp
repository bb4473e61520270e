/*
 * Sends the driver's debug messages about GL errors to an installed handler, or to the log when
 * there is none. RequestGlDebugContext has to run before the context is made and WatchGlErrors
 * once it is current. Both ask GlErrorsWatched, so in a release build a handler must be installed
 * before them.
 */
#include "Platform/GlDebugOutput.h"

#include "Platform/Log.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <atomic>

namespace plat {

namespace {

void LogGlError(const char* message) {
    log_error("GL error: %s", message);
}

std::atomic<GlErrorHandler> gHandler{nullptr};
std::atomic<bool> gHandlerSet{false};

void GLAPIENTRY OnDebugMessage(GLenum source, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message,
                               const void*) {
    // A shader that does not compile is no wrong call: its compile status and log report it.
    if (source == GL_DEBUG_SOURCE_SHADER_COMPILER)
        return;
    if (type != GL_DEBUG_TYPE_ERROR && type != GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR)
        return;
    // Looked up at each message, so a handler swapped later also serves contexts that are already
    // watching.
    const GlErrorHandler handler = gHandler.load();
    (handler != nullptr ? handler : LogGlError)(message != nullptr ? message : "");
}

} // namespace

GlErrorHandler SetGlErrorHandler(GlErrorHandler handler) {
    gHandlerSet = handler != nullptr;
    return gHandler.exchange(handler);
}

bool GlErrorsWatched() {
#ifndef NDEBUG
    return true;
#else
    return gHandlerSet.load();
#endif
}

void RequestGlDebugContext() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, GlErrorsWatched() ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
}

void WatchGlErrors() {
    if (!GlErrorsWatched())
        return;
    if (!epoxy_has_gl_extension("GL_KHR_debug") && !epoxy_has_gl_extension("GL_ARB_debug_output")) {
        log_warning("%s", "GL errors go unreported: the driver has no debug output");
        return;
    }
    glEnable(GL_DEBUG_OUTPUT);
    // Synchronous output runs the callback inside the GL call at fault, so a stack trace from the
    // handler leads to the caller.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    // Only errors: the driver's performance and other notes would cost a call each.
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
    // Re-enables two types after everything was switched off above; the order matters.
    glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_ERROR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    glDebugMessageCallback(OnDebugMessage, nullptr);
}

} // namespace plat
