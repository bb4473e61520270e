#pragma once

#include "Platform/WindowMessage.h"

#include <map>

struct SDL_Window;

namespace plat {

// The program's top-level window on SDL: a caption with close and minimise
// buttons, not resizable, drawable with OpenGL; or borderless over the whole
// screen. Its messages come from SDL's event queue (one queue per process).
class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    // Created hidden; the video system must be started (CheckVideo).
    bool Create(const char* title, int clientWidth, int clientHeight);
    void Destroy();
    bool IsCreated() const { return window_ != nullptr; }
    SDL_Window* Handle() const { return window_; }

    void SetClientSize(int width, int height);
    void GetClientSize(int& width, int& height) const;
    void Center();
    void Show();
    void SetProgramIcon();
    // Full screen covers the desktop at its own mode; off returns to the captioned window.
    bool SetFullScreen(bool fullScreen);
    bool IsFullScreen() const;

    // Takes the next message meant for this window; false when the queue is empty.
    bool PollMessage(WindowMessage& message);

    // One-shot timer: after the time a Timer message with the returned id (> 0)
    // arrives, unless KillTimer came first. 0 when no timer could be made.
    int StartTimer(int milliseconds);
    void KillTimer(int id);

    // Queue messages from any thread.
    static void PostQuit(int exitCode);
    static void PostCommand(int command);
    static void PostSysCommand(int sysCommand);
    static void PostTimer(int id);

private:
    SDL_Window* window_ = nullptr;
    unsigned windowId_ = 0;
    std::map<int, int> timers_; // our id -> SDL's id
};

// Full screen is a borderless window placed over the display the window is on. SDL's own full-screen
// mode reports the display's size as the drawable size even where the window system leaves the
// window as it was (no window manager, some kiosk setups, or a change applied late), and the
// picture would then be drawn for a size the window does not have; this way the drawable size stays
// the window's real one, whatever the window system makes of the request.
bool EnterFullScreen(SDL_Window* window);
// Gives the window its caption, size and place back.
bool LeaveFullScreen(SDL_Window* window);
bool IsWindowFullScreen(SDL_Window* window);

// Where a back buffer of backWidth x backHeight is shown in a drawable of drawableWidth x
// drawableHeight: as large as fits with its aspect kept, centred; the rest stays black.
struct ViewRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
ViewRect LetterboxRect(int drawableWidth, int drawableHeight, int backWidth, int backHeight);

// The desktop size of the first display.
void GetScreenSize(int& width, int& height);
void SetCursorVisible(bool visible);

} // namespace plat
