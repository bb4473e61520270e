// gtest's main with the GL error check of every test program.
#include "Platform/GlDebugOutput.h"
#include "Support/GlErrorCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <thread>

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

// The leak check runs at exit, after the program's global objects are destroyed; a driver thread
// those destructors joined can still be leaving the kernel then, and the leak checker's tracer
// crashes on a thread that goes while it stops the others. Registered before any global object of
// ours is built, this runs after all of their destructors and before the leak check: it waits,
// for a while at most, until the main thread is the only one left.
void WaitForThreadsToLeave() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::error_code error;
    while (std::chrono::steady_clock::now() < until) {
        const std::filesystem::directory_iterator tasks("/proc/self/task", error);
        if (error || std::distance(tasks, std::filesystem::directory_iterator{}) <= 1)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

__attribute__((constructor(101))) void RegisterThreadWait() {
    std::atexit(WaitForThreadsToLeave);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    plat::SetGlErrorHandler(FailOnGlError);
    return RUN_ALL_TESTS();
}
