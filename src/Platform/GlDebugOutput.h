#pragma once
// GL errors reported by the driver as they happen, through the debug-output callback, so that a
// wrong call is named where it is made rather than lost or seen by a later glGetError. Debug builds
// log them; the tests install a handler that fails the test.

namespace plat {

// Receives the driver's message for one GL error (it names the GL call at fault).
using GlErrorHandler = void (*)(const char* message);

// Installs a handler for the errors of every context made from now on and returns the previous one;
// null restores the default, which logs. With a handler set, contexts watch for errors even in a
// release build.
GlErrorHandler SetGlErrorHandler(GlErrorHandler handler);

// Whether contexts watch for errors: in debug builds, or once a handler is set.
bool GlErrorsWatched();

// Asks SDL for a debug context when errors are watched; call before creating a context.
void RequestGlDebugContext();

// Turns the debug output on for the current context when errors are watched; messages arrive on
// the thread of the call at fault.
void WatchGlErrors();

} // namespace plat
