#include "Platform/MessageBox.h"
#include "Platform/Termination.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

// A box that waits as a real one does until someone answers it; nobody will.
bool WaitingBox(SDL_Window*, const char*, const char*, plat::MessageIcon) {
    for (;;) {
        ::pause();
    }
}

// Runs in a child process of its own: the signal ends it.
void SignalWhile(void (*wait)()) {
    ::alarm(30); // bounds the child if nothing ends it
    plat::InstallTerminationHandlers([] { std::fputs("saved\n", stderr); });
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(::getpid(), SIGTERM);
    }).detach();
    wait();
}

TEST(TerminationDeathTest, ASignalDuringAMessageBoxSavesAndEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SignalWhile([] {
                    plat::SetMessageBoxPresenter(WaitingBox);
                    plat::ShowMessageBox(nullptr, "title", "text", plat::MessageIcon::Error);
                }),
                ::testing::ExitedWithCode(0), "saved");
}

TEST(TerminationDeathTest, ASignalNobodyTakesEndsTheProcessAfterTheGrace) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SignalWhile([] {
                    for (;;) {
                        ::pause();
                    }
                }),
                ::testing::ExitedWithCode(128 + SIGTERM), "did not respond");
}

TEST(TerminationDeathTest, TheMainThreadTakesTheRequestAndEndsAsUsual) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SignalWhile([] {
                    while (!plat::TakeTerminationRequest()) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    }
                    // No box is shown once the program is ending.
                    plat::SetMessageBoxPresenter(WaitingBox);
                    plat::ShowMessageBox(nullptr, "title", "text", plat::MessageIcon::Error);
                    std::fputs("normal exit\n", stderr);
                    std::exit(3);
                }),
                ::testing::ExitedWithCode(3), "normal exit");
}

} // namespace
