#include "Platform/GlDebugOutput.h"
#include "Support/GlErrorCheck.h"
#include "Support/GlTestContext.h"

#include <epoxy/gl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gCaught;

void Catch(const char* message) {
    gCaught.emplace_back(message);
}

// A name never generated: binding it is an error in a core context.
void BindUnknownBuffer() {
    glBindBuffer(GL_ARRAY_BUFFER, 0x7FFFFFF0u);
}

TEST(GlDebugOutputTest, AnErrorReachesTheHandlerAtItsCallWithTheCallNamedAndFailsATest) {
    if (GlTestContext::FreshDevice() == nullptr)
        GTEST_SKIP() << "no OpenGL 3.3 context";
    ASSERT_TRUE(plat::GlErrorsWatched());
    gCaught.clear();
    const plat::GlErrorHandler testsOwn = plat::SetGlErrorHandler(Catch);
    BindUnknownBuffer();
    // Reported at the call, before anyone asks glGetError.
    const std::vector<std::string> caught = gCaught;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(plat::SetGlErrorHandler(testsOwn), Catch);
    ASSERT_EQ(caught.size(), 1u);
    EXPECT_NE(caught[0].find("glBindBuffer"), std::string::npos) << caught[0];

    // The test programs' own handler fails the test that makes the error.
    gGlErrorStacks = false;
    EXPECT_NONFATAL_FAILURE(BindUnknownBuffer(), "glBindBuffer");
    gGlErrorStacks = true;
    glGetError();
}

} // namespace
