#pragma once

#include "Platform/Window.h"
#include "Platform/WindowMessage.h"

struct SDL_Window;

// The game's one top-level window: it switches between a window and full
// screen on two commands, hides the cursor in full screen, forwards activation
// changes to the game and swallows keys (input is polled).
class MainWindow {
public:
    static constexpr int kCommandToWindow = 1;
    static constexpr int kCommandToFullScreen = 2;
    static constexpr int kCursorHideDelayMs = 1500;

    MainWindow() = default;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    ~MainWindow();

    // Creates the window hidden, 640 x 480 until start-up sizes it.
    bool Create(const char* title);
    void Destroy();
    SDL_Window* Handle() const { return window_.Handle(); }
    plat::Window& Window() { return window_; }

    // Handles every waiting message. False when a quit message was taken; its
    // exit code is then stored.
    bool PumpMessages(int& exitCode);
    void HandleMessage(const plat::WindowMessage& message);

    // Hides the cursor once, 1,500 ms from now, if still in full screen then.
    void StartCursorTimer();

    void OnActivateApp(bool active);
    void OnSysCommand(int command);
    void OnSize(int width, int height);
    void OnMove();
    void OnDestroy();
    void OnTimer(int id);
    void OnCommand(int command);

    // Set by start-up once the drawing device exists.
    bool deviceReady = false;
    // Set by start-up just before the window is shown; until then activation is ignored.
    bool activationEnabled = false;
    // The running cursor timer, 0 when none.
    int cursorTimerId = 0;

private:
    bool IsFullScreenNow() const;

    plat::Window window_;
};

// The main window's handle for dialogs and devices that attach to it; null while there is none.
extern SDL_Window* gMainWindowHandle;
