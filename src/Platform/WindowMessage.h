#pragma once

namespace plat {

// What the window's queue delivers, in the terms the main window reacts to.
enum class WindowMessageKind {
    Quit,        // param: exit code
    Destroy,     // the user closed the window
    ActivateApp, // param: 1 gained the focus, 0 lost it
    SysCommand,  // param: a SysCommand value
    KeyDown,
    Size,    // x, y: new client size
    Move,    // x, y: new position
    Paint,   // part of the window must be drawn again
    Timer,   // param: timer id
    Command, // param: command id
};

enum SysCommand {
    SysCommandRestore = 1,
    SysCommandMinimize = 2,
    SysCommandMaximize = 3,
};

struct WindowMessage {
    WindowMessageKind kind = WindowMessageKind::Quit;
    int param = 0;
    int x = 0;
    int y = 0;
};

} // namespace plat
