#include "Platform/GlProgram.h"

#include <epoxy/gl.h>

#include <vector>

namespace plat {

unsigned CompileGlShader(unsigned type, std::initializer_list<const char*> parts, std::string* log) {
    const unsigned s = glCreateShader(type);
    const std::vector<const char*> texts(parts);
    glShaderSource(s, static_cast<GLsizei>(texts.size()), texts.data(), nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[2048] = {};
        glGetShaderInfoLog(s, sizeof(text) - 1, nullptr, text);
        if (log != nullptr)
            *log += text;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

unsigned LinkGlProgram(unsigned vertex, unsigned fragment, std::string* log) {
    if (vertex == 0 || fragment == 0) {
        if (vertex != 0)
            glDeleteShader(vertex);
        if (fragment != 0)
            glDeleteShader(fragment);
        return 0;
    }
    const unsigned program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // A shader attached to a program lives as long as the program, its compiled form with it
    // (about a hundred kilobytes on Mesa); once linked the program no longer needs them.
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        if (log != nullptr) {
            char text[2048] = {};
            glGetProgramInfoLog(program, sizeof(text) - 1, nullptr, text);
            *log += text;
        }
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace plat
