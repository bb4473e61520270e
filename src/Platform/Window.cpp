/*
 * Wraps one SDL window and turns SDL's event queue into a small set of window messages. The Post
 * functions and the timer callback put user events into that queue, and PollMessage takes them out
 * in turn with the system's own events and translates them. Full screen is a borderless window
 * laid over its display, with a mark kept on the SDL window and its former place kept in a map by
 * window id. Without a window, the methods that act on it change nothing.
 */
#include "Platform/Window.h"

#include "Platform/Log.h"
#include "Platform/KeyboardSdl.h"
#include "Platform/VideoCheck.h"
#include "Platform/WindowIcon.h"

#include <SDL.h>
#include <atomic>
#include <map>
#include <cstdint>

namespace plat {

namespace {

enum UserCode { UserQuit = 1, UserCommand, UserSysCommand, UserTimer };

// Registers one event type on first use and keeps it, so the pushing and the polling side agree on
// the number; SDL gives -1 when none is left.
Uint32 UserEventType() {
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

void PushUser(UserCode code, int param) {
    const Uint32 type = UserEventType();
    if (type == static_cast<Uint32>(-1)) {
        return;
    }
    SDL_Event e{};
    e.type = type;
    e.user.code = code;
    // The number itself travels in the pointer field, so nothing is allocated and nothing needs
    // freeing if the event is lost; PollMessage casts it back the same way.
    e.user.data1 = reinterpret_cast<void*>(static_cast<intptr_t>(param));
    if (SDL_PushEvent(&e) < 0) {
        log_error("window message lost: %s", SDL_GetError());
    }
}

std::atomic<int> gNextTimerId{0};

// SDL calls this on its timer thread, so it only queues an event; timers_ has no lock and is
// changed later, when PollMessage handles the event.
Uint32 TimerFired(Uint32, void* param) {
    Window::PostTimer(static_cast<int>(reinterpret_cast<intptr_t>(param)));
    return 0; // one shot
}

} // namespace

Window::~Window() {
    Destroy();
}

bool Window::Create(const char* title, int clientWidth, int clientHeight) {
    if (window_ != nullptr) {
        return true;
    }
    RequestDrawingContextAttributes();
    window_ = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               clientWidth, clientHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        log_error("window: %s", SDL_GetError());
        return false;
    }
    windowId_ = SDL_GetWindowID(window_);
    // Keys are polled and the input method would only get in the way; the
    // screen saver must not blank a game that is played with a pad.
    SDL_StopTextInput();
    SDL_DisableScreenSaver();
    return true;
}

void Window::Destroy() {
    for (const auto& [ours, sdlId] : timers_) {
        SDL_RemoveTimer(sdlId);
    }
    timers_.clear();
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        windowId_ = 0;
    }
}

void Window::SetClientSize(int width, int height) {
    if (window_ != nullptr && width > 0 && height > 0) {
        SDL_SetWindowSize(window_, width, height);
    }
}

void Window::GetClientSize(int& width, int& height) const {
    width = height = 0;
    if (window_ != nullptr) {
        SDL_GetWindowSize(window_, &width, &height);
    }
}

void Window::Center() {
    if (window_ != nullptr) {
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}

void Window::Show() {
    if (window_ != nullptr) {
        SDL_ShowWindow(window_);
    }
}

void Window::SetProgramIcon() {
    if (window_ == nullptr) {
        return;
    }
    IconImage icon = ProgramIcon();
    // The surface borrows the pixels of icon instead of copying them, so icon must live until the
    // surface is freed; the row length is size * 4 bytes, four per ARGB pixel.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.argb.data(), icon.size, icon.size, 32,
                                                              icon.size * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface != nullptr) {
        SDL_SetWindowIcon(window_, surface);
        SDL_FreeSurface(surface);
    }
}

bool Window::SetFullScreen(bool fullScreen) {
    return fullScreen ? EnterFullScreen(window_) : LeaveFullScreen(window_);
}

bool Window::IsFullScreen() const {
    return IsWindowFullScreen(window_);
}

namespace {

// Marks a window placed over its display (any non-null value).
constexpr const char* kFullScreenKey = "qf.fullscreen";

// Where each full-screen window was before, by window id, to go back there (main thread only).
std::map<Uint32, SDL_Rect>& WindowedPlaces() {
    static std::map<Uint32, SDL_Rect> places;
    return places;
}

} // namespace

bool EnterFullScreen(SDL_Window* window) {
    if (window == nullptr) {
        return false;
    }
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_Rect bounds{};
    // An unknown display index falls back to the first display; failing here leaves the window
    // unchanged.
    if (SDL_GetDisplayBounds(display >= 0 ? display : 0, &bounds) != 0) {
        log_error("entering full screen: %s", SDL_GetError());
        return false;
    }
    // The place is recorded only when coming from windowed mode; a second call would otherwise
    // store the full-screen bounds as the place to return to.
    if (!IsWindowFullScreen(window)) {
        SDL_Rect& kept = WindowedPlaces()[SDL_GetWindowID(window)];
        SDL_GetWindowPosition(window, &kept.x, &kept.y);
        SDL_GetWindowSize(window, &kept.w, &kept.h);
    }
    SDL_SetWindowData(window, kFullScreenKey, window);
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    SDL_SetWindowSize(window, bounds.w, bounds.h);
    SDL_RaiseWindow(window);
    return true;
}

bool LeaveFullScreen(SDL_Window* window) {
    if (window == nullptr) {
        return false;
    }
    if (!IsWindowFullScreen(window)) {
        return true;
    }
    SDL_SetWindowData(window, kFullScreenKey, nullptr);
    SDL_SetWindowBordered(window, SDL_TRUE);
    auto& places = WindowedPlaces();
    const auto kept = places.find(SDL_GetWindowID(window));
    if (kept != places.end()) {
        SDL_SetWindowSize(window, kept->second.w, kept->second.h);
        SDL_SetWindowPosition(window, kept->second.x, kept->second.y);
        places.erase(kept);
    }
    return true;
}

bool IsWindowFullScreen(SDL_Window* window) {
    return window != nullptr && SDL_GetWindowData(window, kFullScreenKey) != nullptr;
}

// Finds the largest centred rectangle with the proportions of the back size that fits the drawable
// size. For 640x480 in 1920x1080, full width would need a height of 1440, which is too tall, so
// the height becomes 1080 and the width 1440, leaving x = 240 and y = 0. Any size of zero or less
// gives a default ViewRect.
ViewRect LetterboxRect(int drawableWidth, int drawableHeight, int backWidth, int backHeight) {
    ViewRect r;
    if (drawableWidth <= 0 || drawableHeight <= 0 || backWidth <= 0 || backHeight <= 0) {
        return r;
    }
    r.width = drawableWidth;
    // Multiplied in 64 bits before dividing, so large sizes do not overflow and the ratio is not
    // rounded early.
    r.height = static_cast<int>(static_cast<int64_t>(drawableWidth) * backHeight / backWidth);
    if (r.height > drawableHeight) {
        r.height = drawableHeight;
        r.width = static_cast<int>(static_cast<int64_t>(drawableHeight) * backWidth / backHeight);
    }
    r.x = (drawableWidth - r.width) / 2;
    r.y = (drawableHeight - r.height) / 2;
    return r;
}

// Returns one message per call, skipping events of no interest until the queue is empty, so the
// caller loops until false. The message is left untouched when false comes back.
bool Window::PollMessage(WindowMessage& message) {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        if (e.type == SDL_QUIT) {
            message = {WindowMessageKind::Quit, 0, 0, 0};
            return true;
        }
        if (e.type == UserEventType()) {
            const int param = static_cast<int>(reinterpret_cast<intptr_t>(e.user.data1));
            switch (e.user.code) {
            case UserQuit:
                message = {WindowMessageKind::Quit, param, 0, 0};
                return true;
            case UserCommand:
                message = {WindowMessageKind::Command, param, 0, 0};
                return true;
            case UserSysCommand:
                message = {WindowMessageKind::SysCommand, param, 0, 0};
                return true;
            case UserTimer:
                // Also posted by hand; a fired one-shot timer is already gone.
                KillTimer(param);
                message = {WindowMessageKind::Timer, param, 0, 0};
                return true;
            default:
                continue;
            }
        }
        if (e.type == SDL_KEYDOWN) {
            // Input is polled once a frame; a press released before the poll must still count.
            KeyboardSdl::Instance().NotePressed(e.key.keysym.scancode);
            message = {WindowMessageKind::KeyDown, 0, 0, 0};
            return true;
        }
        // Quit, user and key events were handled above whatever window they belong to; from here
        // only this window's own events count, and without a window (id 0) none do.
        if (e.type != SDL_WINDOWEVENT || e.window.windowID != windowId_ || windowId_ == 0) {
            continue;
        }
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            message = {WindowMessageKind::Destroy, 0, 0, 0};
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            message = {WindowMessageKind::ActivateApp, 1, 0, 0};
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            message = {WindowMessageKind::ActivateApp, 0, 0, 0};
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
            message = {WindowMessageKind::SysCommand, SysCommandMinimize, 0, 0};
            return true;
        case SDL_WINDOWEVENT_RESTORED:
            message = {WindowMessageKind::SysCommand, SysCommandRestore, 0, 0};
            return true;
        case SDL_WINDOWEVENT_MAXIMIZED:
            message = {WindowMessageKind::SysCommand, SysCommandMaximize, 0, 0};
            return true;
        // SIZE_CHANGED also comes for sizes set by the program, unlike RESIZED, so SetClientSize
        // and full screen report here too.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            message = {WindowMessageKind::Size, 0, e.window.data1, e.window.data2};
            return true;
        case SDL_WINDOWEVENT_MOVED:
            message = {WindowMessageKind::Move, 0, e.window.data1, e.window.data2};
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            message = {WindowMessageKind::Paint, 0, 0, 0};
            return true;
        default:
            continue;
        }
    }
    return false;
}

// Starts a one-shot timer whose end arrives as a Timer message carrying the returned id. Ids count
// up from 1, so 0 can mean failure; a failed start still uses up its number.
int Window::StartTimer(int milliseconds) {
    const int id = ++gNextTimerId;
    const SDL_TimerID sdlId = SDL_AddTimer(static_cast<Uint32>(milliseconds > 0 ? milliseconds : 1),
                                           TimerFired, reinterpret_cast<void*>(static_cast<intptr_t>(id)));
    if (sdlId == 0) {
        log_error("timer: %s", SDL_GetError());
        return 0;
    }
    timers_[id] = sdlId;
    return id;
}

// An unknown or already handled id is ignored. Stopping a timer does not withdraw an event it has
// queued, so its Timer message can still arrive.
void Window::KillTimer(int id) {
    auto it = timers_.find(id);
    if (it != timers_.end()) {
        SDL_RemoveTimer(it->second);
        timers_.erase(it);
    }
}

void Window::PostQuit(int exitCode) {
    PushUser(UserQuit, exitCode);
}
void Window::PostCommand(int command) {
    PushUser(UserCommand, command);
}
void Window::PostSysCommand(int sysCommand) {
    PushUser(UserSysCommand, sysCommand);
}
void Window::PostTimer(int id) {
    PushUser(UserTimer, id);
}

// Reports the desktop mode of the first display, or 0 by 0 when SDL cannot tell.
void GetScreenSize(int& width, int& height) {
    width = height = 0;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = mode.w;
        height = mode.h;
    }
}

void SetCursorVisible(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

} // namespace plat
