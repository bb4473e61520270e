/*
 * Runs a hidden window through creation, resizing, full screen and message delivery. The fixture
 * starts video once for the suite and creates a new window for each test, emptying its queue
 * before the test body runs. Tests put events into SDL's queue, by hand or through the static post
 * functions, then poll the window until nothing is left and compare what came out. A separate
 * test, which uses neither the fixture nor a window, checks the pixels of the program's icon.
 */
#include "Platform/Window.h"
#include "Platform/VideoCheck.h"
#include "Platform/WindowIcon.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using plat::WindowMessage;
using plat::WindowMessageKind;

class WindowTest : public ::testing::Test {
protected:
    // One video start for the suite: making the probe context is the slow part.
    static void SetUpTestSuite() { videoOk_ = plat::CheckVideo() == plat::VideoCheckResult::Ok; }
    static void TearDownTestSuite() {
        if (videoOk_) {
            plat::StopVideo();
        }
    }
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body but still call TearDown, so Destroy
        // also runs on a window that was never created.
        ASSERT_TRUE(videoOk_);
        ASSERT_TRUE(window_.Create("test", 320, 240));
        // Creating a window can queue events of its own. They are thrown away here so that a test
        // counts only the messages it caused.
        Drain();
    }
    void TearDown() override { window_.Destroy(); }
    std::vector<WindowMessage> Drain() {
        std::vector<WindowMessage> out;
        WindowMessage m;
        while (window_.PollMessage(m)) {
            out.push_back(m);
        }
        return out;
    }
    void PushWindowEvent(Uint8 event, int data1 = 0, int data2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        // The id has to be this window's, because events that carry another id are dropped while
        // polling.
        e.window.windowID = SDL_GetWindowID(window_.Handle());
        e.window.event = event;
        e.window.data1 = data1;
        e.window.data2 = data2;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    static inline bool videoOk_ = false;
    plat::Window window_;
};

TEST_F(WindowTest, CreatedHiddenNotResizableWithTheClientSize) {
    int w = 0;
    int h = 0;
    window_.GetClientSize(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    const Uint32 flags = SDL_GetWindowFlags(window_.Handle());
    EXPECT_TRUE(flags & SDL_WINDOW_HIDDEN);
    EXPECT_FALSE(flags & SDL_WINDOW_RESIZABLE);
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    EXPECT_FALSE(SDL_IsTextInputActive());

    window_.SetClientSize(640, 480);
    window_.GetClientSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_FALSE(window_.IsFullScreen());
}

TEST_F(WindowTest, SystemEventsBecomeTheWindowsMessages) {
    struct Case {
        Uint8 event;
        int data1;
        int data2;
        WindowMessage expected;
    };
    const Case cases[] = {
        {SDL_WINDOWEVENT_CLOSE, 0, 0, {WindowMessageKind::Destroy, 0, 0, 0}},
        {SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, {WindowMessageKind::ActivateApp, 1, 0, 0}},
        {SDL_WINDOWEVENT_FOCUS_LOST, 0, 0, {WindowMessageKind::ActivateApp, 0, 0, 0}},
        {SDL_WINDOWEVENT_MINIMIZED, 0, 0, {WindowMessageKind::SysCommand, plat::SysCommandMinimize, 0, 0}},
        {SDL_WINDOWEVENT_RESTORED, 0, 0, {WindowMessageKind::SysCommand, plat::SysCommandRestore, 0, 0}},
        {SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600, {WindowMessageKind::Size, 0, 800, 600}},
        {SDL_WINDOWEVENT_MOVED, 10, 20, {WindowMessageKind::Move, 0, 10, 20}},
        {SDL_WINDOWEVENT_EXPOSED, 0, 0, {WindowMessageKind::Paint, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        PushWindowEvent(c.event, c.data1, c.data2);
        const std::vector<WindowMessage> got = Drain();
        // One event must give exactly one message. The assertion also stops the test before got[0]
        // is read from an empty vector.
        ASSERT_EQ(got.size(), 1u) << int(c.event);
        EXPECT_EQ(got[0].kind, c.expected.kind) << int(c.event);
        EXPECT_EQ(got[0].param, c.expected.param) << int(c.event);
        EXPECT_EQ(got[0].x, c.expected.x) << int(c.event);
        EXPECT_EQ(got[0].y, c.expected.y) << int(c.event);
    }
}

TEST_F(WindowTest, EventsOfOtherWindowsAreNotDelivered) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    // The offset gives an id that belongs to no window here, so the close event must vanish
    // instead of arriving as Destroy.
    e.window.windowID = SDL_GetWindowID(window_.Handle()) + 1000;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(WindowTest, PostedMessagesKeepTheirOrderAndValues) {
    plat::Window::PostCommand(2);
    plat::Window::PostSysCommand(plat::SysCommandMaximize);
    plat::Window::PostTimer(7);
    plat::Window::PostQuit(-3);
    // A plain SDL quit event carries no exit code and arrives as Quit with 0, while PostQuit
    // delivers its own value, negative ones included.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    const std::vector<WindowMessage> got = Drain();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].kind, WindowMessageKind::Command);
    EXPECT_EQ(got[0].param, 2);
    EXPECT_EQ(got[1].kind, WindowMessageKind::SysCommand);
    EXPECT_EQ(got[1].param, plat::SysCommandMaximize);
    EXPECT_EQ(got[2].kind, WindowMessageKind::Timer);
    EXPECT_EQ(got[2].param, 7);
    EXPECT_EQ(got[3].kind, WindowMessageKind::Quit);
    EXPECT_EQ(got[3].param, -3);
    EXPECT_EQ(got[4].kind, WindowMessageKind::Quit);
    EXPECT_EQ(got[4].param, 0);
}

// Full screen places the window over its display, and leaving it gives the window back its caption,
// size and place. (Not every video driver can take a caption away, so only the return is checked.)
TEST_F(WindowTest, FullScreenAndBack) {
    window_.SetClientSize(320, 240);
    int width = 0;
    int height = 0;
    window_.GetClientSize(width, height);
    ASSERT_EQ(width, 320);
    SDL_Rect display{};
    ASSERT_EQ(0, SDL_GetDisplayBounds(0, &display));
    ASSERT_TRUE(window_.SetFullScreen(true));
    EXPECT_TRUE(window_.IsFullScreen());
    window_.GetClientSize(width, height);
    EXPECT_EQ(width, display.w);
    EXPECT_EQ(height, display.h);
    // The repeated call must not take the full-screen size as the one to return to; if it did, the
    // checks below would see the display's size instead of 320 by 240.
    ASSERT_TRUE(window_.SetFullScreen(true)) << "a second time changes nothing";
    ASSERT_TRUE(window_.SetFullScreen(false));
    EXPECT_FALSE(window_.IsFullScreen());
    EXPECT_FALSE(SDL_GetWindowFlags(window_.Handle()) & SDL_WINDOW_BORDERLESS);
    window_.GetClientSize(width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
}

TEST(WindowIconTest, IconIsSquareAndOpaque) {
    const plat::IconImage icon = plat::ProgramIcon();
    ASSERT_GT(icon.size, 0);
    // The cast comes before the multiplication, so the product is computed as size_t.
    ASSERT_EQ(icon.argb.size(), static_cast<size_t>(icon.size) * icon.size);
    for (uint32_t pixel : icon.argb) {
        // Alpha is the top byte of each pixel: 0xFF102030 shifted right by 24 leaves 0xFF, which
        // is fully opaque.
        EXPECT_EQ(pixel >> 24, 0xFFu);
    }
}

} // namespace
