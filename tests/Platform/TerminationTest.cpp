#include "Platform/MessageBox.h"
#include "Platform/Termination.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>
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

// The main thread takes the request and writes its records slowly; `again` sends one more
// signal at each of the given times after the first. Exits 3 once the records are written.
void EndWhileSignalled(std::vector<int> again, int savingMilliseconds) {
    ::alarm(30);
    plat::InstallTerminationHandlers([] { std::fputs("saved\n", stderr); });
    std::thread([again] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(::getpid(), SIGTERM);
        int elapsed = 0;
        for (const int at : again) {
            std::this_thread::sleep_for(std::chrono::milliseconds(at - elapsed));
            elapsed = at;
            ::kill(::getpid(), SIGTERM);
        }
    }).detach();
    while (!plat::TakeTerminationRequest()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(savingMilliseconds));
    std::fputs("records written\n", stderr);
    std::exit(3);
}

TEST(TerminationDeathTest, ARepeatedSignalIsLoggedAndTheRecordsAreStillWritten) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::vector<int> again;
        const char* said;
    };
    const Case cases[] = {
        // The kernel may merge a signal with one still pending: then there is nothing to say.
        {"at once, as timeout sends to the process and its group", {0}, "records written"},
        {"while the records are written", {150}, "again while ending(.|\n)*records written"},
        {"several", {0, 1, 150, 151}, "again while ending(.|\n)*records written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(EndWhileSignalled(c.again, 300), ::testing::ExitedWithCode(3), c.said);
    }
}

void SignalTwiceDuringASlowSave() {
    ::alarm(30);
    plat::InstallTerminationHandlers([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::fputs("saved\n", stderr);
    });
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(::getpid(), SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(::getpid(), SIGINT);
    }).detach();
    plat::SetMessageBoxPresenter(WaitingBox);
    plat::ShowMessageBox(nullptr, "title", "text", plat::MessageIcon::Error);
}

TEST(TerminationDeathTest, ARepeatedSignalDuringAMessageBoxStillSaves) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SignalTwiceDuringASlowSave(), ::testing::ExitedWithCode(0), "saved");
}

TEST(TerminationDeathTest, AnEndingThatHangsAfterARepeatedSignalIsForced) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EndWhileSignalled({50}, 60000), ::testing::ExitedWithCode(128 + SIGTERM),
                "again while ending(.|\n)*the ending did not finish");
}

// Stands for the program's globals: constructed before the guard, it would be destroyed by an
// exit that tears down, and says so through the exit status.
struct Global {
    ~Global() { std::_Exit(2); }
};

TEST(TerminationDeathTest, AnExitFromInsideTheProgramSavesAndTearsNothingDown) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static Global global;
            const plat::ExitGuard guard([] { std::fputs("saved\n", stderr); });
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "saved");
    // Once the program has ended its own way, an exit is an ordinary one.
    EXPECT_EXIT(
        {
            { const plat::ExitGuard guard([] { std::fputs("saved\n", stderr); }); }
            std::fputs("ended\n", stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "ended");
}

} // namespace
