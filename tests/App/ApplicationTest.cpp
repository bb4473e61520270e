#include "App/Application.h"
#include "App/GameMain.h"
#include "App/Settings.h"
#include "Data/PackArchiveSet.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTables.h"
#include "Graphics/GraphicsDevice.h"
#include "Input/InputManager.h"
#include "Platform/InstanceLock.h"
#include "Platform/Keyboard.h"
#include "Platform/StringResources.h"
#include "Support/GameProcess.h"
#include "Support/GlTestContext.h"
#include "Support/PlatformTestFolder.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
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

// The built archives, linked into the current folder.
void LinkArchives() {
    const std::string binDir = std::getenv("QF_BIN_DIR");
    for (int i = 0; i < 4; ++i) {
        const std::string name = "data0" + std::to_string(i) + ".qmb";
        std::error_code ec;
        std::filesystem::create_symlink(binDir + "/" + name, name, ec);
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

namespace {

class IdleKeyboard : public plat::Keyboard {
public:
    bool Query(int) override { return false; }
};

// In the process's own objects: the loading steps, then the first demonstration played as the
// title's attract mode starts it, to its end; then the program's shutdown and the exit, which
// destroys the global objects in reverse order of construction.
[[noreturn]] void PlayADemoThenShutDownAndExit(const std::string& folder) {
    static IdleKeyboard keys;
    SDL_Window* window = GlTestContext::Window();
    bool ready = window != nullptr && gPackArchiveSet.Init(4) && gGraphicsDevice.Init(640, 480);
    DisplaySettings display;
    display.window = window;
    display.width = 320;
    display.height = 240;
    ready = ready && gGraphicsDevice.CreateDevice(display);
    if (!ready)
        std::_Exit(3);
    gVisualManager.RegisterDeviceListener();
    gTweakTables.ReloadAll();
    gInputManager.SetDevices(nullptr, &keys);
    gGameMain.PrepareLoading();
    while (!gGameMain.LoadStep()) {
    }
    gGameMain.GetSettings().startKind = 0;
    gGameMain.SwitchScene(GameMain::kSceneGame);
    while (!gGameMain.PollPendingStart())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    GameSession& session = gGameMain.Session();
    if (session.mode != GameMode::Demo || session.player == nullptr)
        std::_Exit(4);
    int scene = GameMain::kStay;
    for (int frame = 0; frame < 20000 && scene == GameMain::kStay; ++frame) {
        scene = session.Update();
        gVisualManager.Update(true, 0);
    }
    if (scene != GameMain::kSceneTitle)
        std::_Exit(5);
    app_shutdown();
    // Settings and records were written into the folder on the way; it goes before the exit.
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(folder, ec);
    std::exit(0);
}

// The exit after a game: the session's objects (the player, its weapon) reach the visuals, the
// sounds and the drawing device when they go, so they go before those do. The exit runs with the
// sanitizers, and with the leak check when the test does.
TEST(ApplicationTest, AGamePlayedToItsEndExitsCleanly) {
    if (std::getenv("QF_BIN_DIR") == nullptr || GlTestContext::Window() == nullptr)
        GTEST_SKIP() << "no built archives or no drawing context";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PlatformTestFolder folder;
    LinkArchives();
    const std::string path = std::filesystem::current_path().string();
    EXPECT_EXIT(PlayADemoThenShutDownAndExit(path), ::testing::ExitedWithCode(0), "");
}

} // namespace
