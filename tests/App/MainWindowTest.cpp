/*
 * Feeds window events and posted messages to a real main window and checks how it reacts to
 * closing, quitting, focus changes, minimising and switches between window and full screen. A test
 * queues an event, lets Pump work through the queue, and then reads the effects in shared state:
 * the game's active flag, the keyboard focus, the settings and the cursor. Because that state is
 * global, SetUp saves what a test may change and TearDown puts it back.
 */
#include "App/MainWindow.h"
#include "App/GameMain.h"
#include "App/Settings.h"
#include "Input/InputManager.h"
#include "Platform/VideoCheck.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    // The video check runs once for all tests of this class, and StopVideo follows only if it
    // succeeded.
    static void SetUpTestSuite() { videoOk_ = plat::CheckVideo() == plat::VideoCheckResult::Ok; }
    static void TearDownTestSuite() {
        if (videoOk_) {
            plat::StopVideo();
        }
    }
    void SetUp() override {
        ASSERT_TRUE(videoOk_);
        ASSERT_NE(gSettings, nullptr);
        savedFullScreen_ = gSettings->fullScreen;
        ASSERT_TRUE(window_.Create("test"));
        // Works off the events that creating the window caused, so that a test sees just its own.
        Pump();
    }
    void TearDown() override {
        window_.Destroy();
        // Leave the shared objects as the other tests expect them.
        gGameMain.OnActivate(true);
        gInputManager.keyboardFocus = 1;
        gSettings->fullScreen = savedFullScreen_;
        plat::SetCursorVisible(true);
        // Events left in the queue would otherwise reach the next test's window.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // Runs the pump; true when it ended on a quit message.
    bool Pump(int* exitCode = nullptr) {
        // No test expects this number, so a pump that ends without setting the code is noticed.
        int code = 12345;
        const bool quit = !window_.PumpMessages(code);
        if (exitCode != nullptr) {
            *exitCode = code;
        }
        return quit;
    }
    void PushWindowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        // The event carries the id of the window under test, so that it is addressed to this
        // window.
        e.window.windowID = SDL_GetWindowID(window_.Handle());
        e.window.event = event;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static bool CursorShown() { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

    static inline bool videoOk_ = false;
    MainWindow window_;
    bool savedFullScreen_ = false;
};

TEST_F(MainWindowTest, ClosingTheWindowEndsThePumpWithExitCodeZeroAndShowsTheCursor) {
    plat::SetCursorVisible(false);
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    int code = -7;
    EXPECT_TRUE(Pump(&code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(CursorShown());
}

TEST_F(MainWindowTest, AQuitMessageStopsThePumpAtOnceWithItsCode) {
    // The order matters: the command is queued behind the quit message and must not be carried out
    // by the first pump.
    plat::Window::PostQuit(3);
    plat::Window::PostCommand(MainWindow::kCommandToFullScreen);
    int code = 0;
    EXPECT_TRUE(Pump(&code));
    EXPECT_EQ(code, 3);
    // What came after the quit is still waiting.
    EXPECT_FALSE(window_.Window().IsFullScreen());
    // The quit message was used up by the first pump, so this one runs on, finds the command and
    // switches to full screen.
    EXPECT_FALSE(Pump());
    EXPECT_TRUE(window_.Window().IsFullScreen());
}

TEST_F(MainWindowTest, ActivationIsIgnoredUntilEnabled) {
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_FALSE(Pump());
    EXPECT_TRUE(gGameMain.IsActive());
    EXPECT_EQ(gInputManager.keyboardFocus, 1);

    // The same event as before now takes effect, so the flag alone makes the difference.
    window_.activationEnabled = true;
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_FALSE(Pump());
    EXPECT_FALSE(gGameMain.IsActive());
    EXPECT_EQ(gInputManager.keyboardFocus, 0);

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_FALSE(Pump());
    EXPECT_TRUE(gGameMain.IsActive());
    EXPECT_EQ(gInputManager.keyboardFocus, 1);
}

TEST_F(MainWindowTest, MinimiseAndRestoreActEvenBeforeActivationIsEnabled) {
    // activationEnabled is left untouched here, and minimising still deactivates the game and
    // takes away the keyboard focus.
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_FALSE(Pump());
    EXPECT_FALSE(gGameMain.IsActive());
    EXPECT_EQ(gInputManager.keyboardFocus, 0);
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_FALSE(Pump());
    EXPECT_TRUE(gGameMain.IsActive());
    EXPECT_EQ(gInputManager.keyboardFocus, 1);
}

TEST_F(MainWindowTest, FullScreenCommandHidesTheCursorOnceWhenItsTimerFires) {
    window_.OnCommand(MainWindow::kCommandToFullScreen);
    EXPECT_TRUE(window_.Window().IsFullScreen());
    EXPECT_TRUE(gSettings->fullScreen);
    // The id is kept in a local because the window sets its own copy to 0 when the timer fires.
    const int timer = window_.cursorTimerId;
    ASSERT_NE(timer, 0);
    EXPECT_FALSE(Pump());
    EXPECT_TRUE(gGameMain.IsActive()); // the restore posted after the switch

    // Stand in for the 1,500 ms elapsing.
    plat::Window::PostTimer(timer);
    EXPECT_FALSE(Pump());
    EXPECT_FALSE(CursorShown());
    EXPECT_EQ(window_.cursorTimerId, 0);

    // With cursorTimerId at 0 a late message from the old timer no longer matches, so it must not
    // hide the cursor again.
    plat::SetCursorVisible(true);
    plat::Window::PostTimer(timer);
    EXPECT_FALSE(Pump());
    EXPECT_TRUE(CursorShown());
}

TEST_F(MainWindowTest, WindowCommandReturnsToAWindowOfTheBackBufferSize) {
    window_.OnCommand(MainWindow::kCommandToFullScreen);
    // Hides the cursor by hand, so that the window command has something to undo.
    plat::SetCursorVisible(false);
    window_.OnCommand(MainWindow::kCommandToWindow);
    EXPECT_FALSE(window_.Window().IsFullScreen());
    EXPECT_FALSE(gSettings->fullScreen);
    EXPECT_TRUE(CursorShown());
    int w = 0;
    int h = 0;
    // The client size is compared, without borders and title bar, because the picture has to fit
    // it exactly.
    window_.Window().GetClientSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_FALSE(Pump());
}

TEST_F(MainWindowTest, UnknownCommandsAndKeysAreSwallowed) {
    // Neither this command nor the key below may end the pump or change the display mode.
    plat::Window::PostCommand(3);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = SDL_GetWindowID(window_.Handle());
    key.key.keysym.sym = SDLK_F4;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    EXPECT_FALSE(Pump());
    EXPECT_FALSE(window_.Window().IsFullScreen());
    EXPECT_EQ(gSettings->fullScreen, savedFullScreen_);
}

} // namespace
