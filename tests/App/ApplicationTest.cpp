#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Platform/InstanceLock.h"
#include "Platform/StringResources.h"
#include "Support/GameProcess.h"
#include "Support/PlatformTestFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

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
