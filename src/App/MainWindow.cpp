#include "App/MainWindow.h"

#include "Platform/Termination.h"

#include "App/GameMain.h"
#include "App/Settings.h"
#include "Graphics/GraphicsDevice.h"
#include "Input/InputManager.h"

namespace {

// Before the device exists the window itself knows the mode.
bool DeviceIsWindowed(const plat::Window& window) {
    return gGraphicsDevice.IsReady() ? gGraphicsDevice.IsWindowed() : !window.IsFullScreen();
}
void DeviceBackBufferSize(int& width, int& height) {
    width = gGraphicsDevice.GetBackBufferWidth();
    height = gGraphicsDevice.GetBackBufferHeight();
}
void GameOnActivate(bool active) {
    gGameMain.OnActivate(active);
}
void SetKeyboardFocus(bool focus) {
    gInputManager.keyboardFocus = focus ? 1 : 0;
}
void SetSettingsFullScreen(bool fullScreen) {
    if (gSettings != nullptr) {
        gSettings->fullScreen = fullScreen;
    }
}

} // namespace

MainWindow::~MainWindow() {
    Destroy();
}

bool MainWindow::Create(const char* title) {
    return window_.Create(title, 640, 480);
}

void MainWindow::Destroy() {
    cursorTimerId = 0;
    window_.Destroy();
}

bool MainWindow::IsFullScreenNow() const {
    return !DeviceIsWindowed(window_);
}

bool MainWindow::PumpMessages(int& exitCode) {
    // SDL ends a drain at the messages that were waiting when it began, so the
    // ones handlers post (a quit after a close) need another pass.
    // A termination signal ends the loops as a quit message does, with the exit code unchanged.
    if (plat::TakeTerminationRequest()) {
        return false;
    }
    bool handledAny = true;
    while (handledAny) {
        handledAny = false;
        plat::WindowMessage message;
        while (window_.PollMessage(message)) {
            if (message.kind == plat::WindowMessageKind::Quit) {
                exitCode = message.param;
                return false;
            }
            HandleMessage(message);
            handledAny = true;
        }
    }
    return true;
}

void MainWindow::HandleMessage(const plat::WindowMessage& message) {
    using Kind = plat::WindowMessageKind;
    switch (message.kind) {
    case Kind::ActivateApp:
        OnActivateApp(message.param != 0);
        break;
    case Kind::SysCommand:
        OnSysCommand(message.param);
        break;
    case Kind::KeyDown:
        // Keys reach the game only through the input manager's polling.
        break;
    case Kind::Size:
        OnSize(message.x, message.y);
        break;
    case Kind::Move:
        OnMove();
        break;
    case Kind::Destroy:
        OnDestroy();
        break;
    case Kind::Paint:
        // The device draws every frame; before it exists there is nothing to show.
        break;
    case Kind::Timer:
        OnTimer(message.param);
        break;
    case Kind::Command:
        OnCommand(message.param);
        break;
    case Kind::Quit:
        break;
    }
}

void MainWindow::OnActivateApp(bool active) {
    if (!activationEnabled) {
        return;
    }
    gGraphicsDevice.OnActivateApp(active);
    GameOnActivate(active);
    SetKeyboardFocus(active);
}

void MainWindow::OnSysCommand(int command) {
    // The system reports minimising and restoring only once, so the size
    // change that comes with them is passed to the device here too.
    int width = 0;
    int height = 0;
    window_.GetClientSize(width, height);
    switch (command) {
    case plat::SysCommandRestore:
        GameOnActivate(true);
        SetKeyboardFocus(true);
        if (!IsFullScreenNow()) {
            gGraphicsDevice.OnWindowSize(window_.Handle(), 0, width, height);
        }
        break;
    case plat::SysCommandMinimize:
        GameOnActivate(false);
        SetKeyboardFocus(false);
        if (!IsFullScreenNow()) {
            gGraphicsDevice.OnWindowSize(window_.Handle(), GraphicsDevice::kSizeMinimized, width, height);
        }
        break;
    default:
        // Maximising has no effect in either mode.
        break;
    }
}

void MainWindow::OnSize(int width, int height) {
    if (!IsFullScreenNow()) {
        gGraphicsDevice.OnWindowSize(window_.Handle(), 0, width, height);
    }
}

void MainWindow::OnMove() {
    if (!IsFullScreenNow()) {
        gGraphicsDevice.OnWindowMove(window_.Handle());
    }
}

void MainWindow::OnDestroy() {
    plat::Window::PostQuit(0);
    plat::SetCursorVisible(true);
}

void MainWindow::StartCursorTimer() {
    if (cursorTimerId != 0) {
        window_.KillTimer(cursorTimerId);
    }
    cursorTimerId = window_.StartTimer(kCursorHideDelayMs);
}

void MainWindow::OnTimer(int id) {
    if (cursorTimerId == 0 || id != cursorTimerId) {
        return;
    }
    if (IsFullScreenNow()) {
        plat::SetCursorVisible(false);
    }
    window_.KillTimer(cursorTimerId);
    cursorTimerId = 0;
}

void MainWindow::OnCommand(int command) {
    if (command == kCommandToWindow) {
        SetSettingsFullScreen(false);
        window_.SetFullScreen(false);
        int width = 0;
        int height = 0;
        DeviceBackBufferSize(width, height);
        window_.SetClientSize(width, height);
        // Full screen placed the window over the display; a window goes back to the middle.
        window_.Center();
        plat::SetCursorVisible(true);
        gGraphicsDevice.Reset(true);
        plat::Window::PostSysCommand(plat::SysCommandRestore);
    } else if (command == kCommandToFullScreen) {
        SetSettingsFullScreen(true);
        window_.SetFullScreen(true);
        StartCursorTimer();
        gGraphicsDevice.Reset(true);
        plat::Window::PostSysCommand(plat::SysCommandMaximize);
        plat::Window::PostSysCommand(plat::SysCommandRestore);
    }
}
