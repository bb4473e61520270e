#pragma once
// Building GL programs from shader text, for the device's own programs and the effects'.

#include <initializer_list>
#include <string>

namespace plat {

// A shader of `type` (GL_VERTEX_SHADER, GL_FRAGMENT_SHADER) from its parts in order; 0 when it does
// not compile, with the driver's log added to `log`.
unsigned CompileGlShader(unsigned type, std::initializer_list<const char*> parts, std::string* log);

// A program of the two shaders, which it deletes either way; 0 when either is 0 or the link fails,
// with the driver's log added to `log`.
unsigned LinkGlProgram(unsigned vertex, unsigned fragment, std::string* log);

} // namespace plat
