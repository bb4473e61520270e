/*
 * Checks against a real OpenGL context that LinkGlProgram uses up the two shaders compiled for it,
 * whether the link succeeds or is refused, and that a program stays linked without them.
 */
#include "Platform/GlProgram.h"
#include "Platform/GlDevice.h"
#include "Support/GlTestContext.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>

using namespace plat;

namespace {

const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec4 aPos;
void main() { gl_Position = aPos; }
)";
const char* const kFragment = R"(#version 330 core
out vec4 colour;
void main() { colour = vec4(1.0); }
)";
// Compiles, but has no main: the link fails.
const char* const kMainlessFragment = R"(#version 330 core
vec4 colour() { return vec4(1.0); }
)";

class GlProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (GlTestContext::FreshDevice(64, 48) == nullptr)
            GTEST_SKIP() << "no OpenGL 3.3 context";
    }
};

// A shader still attached lives (with its compiled form) as long as its program: once linked, or
// refused, neither shader may be left behind.
TEST_F(GlProgramTest, LinkingLeavesNoShadersBehind) {
    const struct {
        const char* name;
        const char* fragment;
        bool links;
    } cases[] = {{"links", kFragment, true}, {"link refused", kMainlessFragment, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string log;
        const unsigned vs = CompileGlShader(GL_VERTEX_SHADER, {kVertex}, &log);
        const unsigned fs = CompileGlShader(GL_FRAGMENT_SHADER, {c.fragment}, &log);
        // Both shaders must compile in the refused case too, so that the failure comes from the
        // link and not from a missing shader.
        ASSERT_NE(0u, vs) << log;
        ASSERT_NE(0u, fs) << log;
        const unsigned program = LinkGlProgram(vs, fs, &log);
        EXPECT_EQ(c.links, program != 0) << log;
        // GL keeps a deleted shader's name valid while it is attached to a program, so a false
        // answer here takes both the detach and the delete.
        EXPECT_FALSE(glIsShader(vs));
        EXPECT_FALSE(glIsShader(fs));
        if (program != 0) {
            // Starting at -1 keeps a query that writes nothing from passing as zero attached
            // shaders.
            GLint attached = -1;
            glGetProgramiv(program, GL_ATTACHED_SHADERS, &attached);
            EXPECT_EQ(0, attached);
            GLint linked = 0;
            glGetProgramiv(program, GL_LINK_STATUS, &linked);
            EXPECT_EQ(GL_TRUE, linked) << "the program stays linked without its shaders";
            glDeleteProgram(program);
        }
    }
}

} // namespace
