#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Platform/InstanceLock.h"
#include "Platform/StringResources.h"
#include "Support/PlatformTestFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Runs the built game in the current directory, headless, its standard error
// read through a pipe.
class GameProcess {
public:
    explicit GameProcess(const std::string& language, const std::string& videoDriver = "offscreen",
                         const std::string& audioDriver = "dummy") {
        const char* binDir = std::getenv("QF_BIN_DIR");
        const std::string exe = std::string(binDir ? binDir : ".") + "/quillfire";
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (entry.rfind("LANG=", 0) != 0 && entry.rfind("LC_ALL=", 0) != 0 && entry.rfind("ASAN_OPTIONS=", 0) != 0 &&
                entry.rfind("LC_MESSAGES=", 0) != 0 && entry.rfind("SDL_VIDEODRIVER=", 0) != 0 &&
                entry.rfind("SDL_AUDIODRIVER=", 0) != 0) {
                env.push_back(entry);
            }
        }
        env.push_back("LANG=" + language);
        env.push_back("QF_HEADLESS=1");
        env.push_back("SDL_VIDEODRIVER=" + videoDriver);
        env.push_back("SDL_AUDIODRIVER=" + audioDriver);
        // The game's own leak report is all Mesa's (its GL dispatch names, its EGL display and
        // the driver blocks hanging off it, which the fast unwinder files under the wrong
        // module); the test programs themselves run with the leak checker on.
        const char* asan = std::getenv("ASAN_OPTIONS");
        env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0");
        std::vector<char*> envp;
        for (std::string& s : env) {
            envp.push_back(s.data());
        }
        envp.push_back(nullptr);

        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
        if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        readFd_ = fds[0];
    }
    ~GameProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
        if (readFd_ >= 0) {
            close(readFd_);
        }
    }
    bool Started() const { return pid_ > 0; }

    // Reads the output until the text appears; false when the output ended first.
    bool ReadUntil(const std::string& text) {
        while (output_.find(text) == std::string::npos) {
            if (!ReadSome()) {
                return false;
            }
        }
        return true;
    }
    // Reads all output, then returns the exit status (-1000 when not a normal exit).
    int Finish() {
        while (ReadSome()) {
        }
        return Wait();
    }
    void Terminate() { kill(pid_, SIGTERM); }
    const std::string& Output() const { return output_; }

private:
    bool ReadSome() {
        char buffer[4096];
        const ssize_t n = read(readFd_, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        output_.append(buffer, static_cast<size_t>(n));
        return true;
    }
    int Wait() {
        int status = 0;
        const pid_t pid = pid_;
        pid_ = -1;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
            return -1000;
        }
        return static_cast<signed char>(WEXITSTATUS(status));
    }

    pid_t pid_ = -1;
    int readFd_ = -1;
    std::string output_;
};

TEST(ApplicationTest, ASecondInstanceEndsWithMinusOneAndNoMessage) {
    PlatformTestFolder folder;
    plat::InstanceLock first;
    ASSERT_EQ(first.Acquire(Txt(txt::InstanceName)), plat::InstanceLock::Result::Acquired);
    GameProcess game("C");
    ASSERT_TRUE(game.Started());
    EXPECT_EQ(game.Finish(), -1);
    EXPECT_EQ(game.Output().find("message box"), std::string::npos) << game.Output();
}

TEST(ApplicationTest, MissingDataIsReportedInTheUsersLanguage) {
    struct Case {
        const char* lang;
        plat::Language language;
    };
    for (const Case& c :
         {Case{"C", plat::Language::English}, Case{"ja_JP.UTF-8", plat::Language::Japanese}}) {
        PlatformTestFolder folder;
        GameProcess game(c.lang);
        ASSERT_TRUE(game.Started());
        EXPECT_EQ(game.Finish(), -1) << c.lang;
        EXPECT_NE(game.Output().find(plat::ResourceString(112, c.language)), std::string::npos)
            << c.lang << "\n"
            << game.Output();
    }
}

TEST(ApplicationTest, WithoutDrawingTheGameSaysWhyAndEndsWithMinusOne) {
    struct Case {
        const char* driver;
        unsigned message;
    };
    // "dummy" starts but cannot make an OpenGL context; an unknown driver cannot start at all.
    for (const Case& c : {Case{"dummy", 119u}, Case{"no-such-driver", 118u}}) {
        PlatformTestFolder folder;
        GameProcess game("C", c.driver);
        ASSERT_TRUE(game.Started());
        EXPECT_EQ(game.Finish(), -1) << c.driver;
        EXPECT_NE(game.Output().find(plat::ResourceString(c.message, plat::Language::English)),
                  std::string::npos)
            << c.driver << "\n"
            << game.Output();
    }
}

void CopyArchives(int count) {
    const char* binDir = std::getenv("QF_BIN_DIR");
    ASSERT_NE(binDir, nullptr);
    for (int i = 0; i < count; ++i) {
        const std::string name = "data0" + std::to_string(i) + ".qmb";
        std::error_code ec;
        std::filesystem::copy_file(std::string(binDir) + "/" + name, name, ec);
        ASSERT_FALSE(ec) << name << ": " << ec.message();
    }
}

TEST(ApplicationTest, OnlyTheFirstArchiveStopsStartUpAfterTheWindowWithAFailure) {
    PlatformTestFolder folder;
    CopyArchives(1);
    GameProcess game("C");
    ASSERT_TRUE(game.Started());
    EXPECT_EQ(game.Finish(), -1);
    EXPECT_NE(game.Output().find(plat::ResourceString(112, plat::Language::English)), std::string::npos)
        << game.Output();
    EXPECT_EQ(game.Output().find("main loop started"), std::string::npos) << game.Output();
}

TEST(ApplicationTest, RunsToTheMainLoopAndShutsDownCleanlyWhenAskedToQuit) {
    PlatformTestFolder folder;
    CopyArchives(4);
    GameProcess game("C");
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.ReadUntil("main loop started")) << game.Output();
    // SIGTERM arrives as the system's quit request, like closing the window.
    game.Terminate();
    EXPECT_EQ(game.Finish(), 0) << game.Output();
    // The lock went with the process; the settings were written on the way out.
    plat::InstanceLock after;
    EXPECT_EQ(after.Acquire(Txt(txt::InstanceName)), plat::InstanceLock::Result::Acquired);
    EXPECT_TRUE(std::filesystem::exists("QUILLFIRE#.ini"));
}

TEST(ApplicationTest, WithoutASoundDeviceTheGameWarnsOnceAndRunsSilently) {
    PlatformTestFolder folder;
    CopyArchives(4);
    // SDL cannot start an audio driver that does not exist, as on a machine without sound.
    GameProcess game("C", "offscreen", "no-such-driver");
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.ReadUntil("main loop started")) << game.Output();
    game.Terminate();
    EXPECT_EQ(game.Finish(), 0) << game.Output();
    const std::string warning = plat::ResourceString(116, plat::Language::English);
    const std::size_t shown = game.Output().find(warning);
    EXPECT_NE(shown, std::string::npos) << game.Output();
    EXPECT_EQ(game.Output().find(warning, shown + 1), std::string::npos) << game.Output();
    EXPECT_EQ(game.Output().find("loading ended with code"), std::string::npos) << game.Output();
}

// An archive cut short is damage, not a smaller data set: the game says so and fails.
TEST(ApplicationTest, ADamagedArchiveIsReportedAndTheExitCodeSaysSo) {
    PlatformTestFolder folder;
    CopyArchives(4);
    std::filesystem::resize_file("data02.qmb", std::filesystem::file_size("data02.qmb") - 1);
    GameProcess game("C");
    ASSERT_TRUE(game.Started());
    EXPECT_EQ(game.Finish(), -1);
    EXPECT_NE(game.Output().find(plat::ResourceString(112, plat::Language::English)), std::string::npos)
        << game.Output();
    EXPECT_EQ(game.Output().find("main loop started"), std::string::npos) << game.Output();
}

// SIGTERM while the loading thread runs: the program ends without waiting for it, saving the
// settings as at a normal exit.
TEST(ApplicationTest, ASignalDuringLoadingEndsTheProgramPromptly) {
    PlatformTestFolder folder;
    CopyArchives(4);
    GameProcess game("C");
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.ReadUntil("runs without a display: its default button is pressed")) << game.Output();
    game.Terminate();
    EXPECT_EQ(game.Finish(), 0) << game.Output();
    EXPECT_EQ(game.Output().find("main loop started"), std::string::npos) << game.Output();
    EXPECT_TRUE(std::filesystem::exists("QUILLFIRE#.ini"));
}

} // namespace
