// gtest's main with the GL error check of every test program.
#include "Platform/GlDebugOutput.h"
#include "Support/GlErrorCheck.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

bool gGlErrorStacks = true;

namespace {

void FailOnGlError(const char* message) {
#if defined(__SANITIZE_ADDRESS__)
    // The driver names the GL call; the stack names ours that made it.
    if (gGlErrorStacks)
        __sanitizer_print_stack_trace();
#endif
    ADD_FAILURE() << "GL error: " << message;
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    plat::SetGlErrorHandler(FailOnGlError);
    return RUN_ALL_TESTS();
}
