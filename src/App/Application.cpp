#include "App/Application.h"

#include "App/FrameProfiler.h"
#include "App/GameLoadingSteps.h"
#include "App/GameMain.h"
#include "App/HttpUploader.h"
#include "App/LaunchMenuDialog.h"
#include "App/LoadingDialog.h"
#include "App/LoadingThread.h"
#include "App/MainWindow.h"
#include "App/Settings.h"
#include "Data/PackArchiveSet.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/Log.h"
#include "Graphics/MatrixPool.h"
#include "Input/InputManager.h"
#include "Platform/DialogWindow.h"
#include "Platform/Event.h"
#include "Platform/IniFile.h"
#include "Platform/Locale.h"
#include "Platform/StringResources.h"
#include "Platform/Termination.h"
#include "Platform/Thread.h"
#include "Platform/VideoCheck.h"
#include "Platform/Window.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// The six screen widths of the launch options; the height is always width * 3 / 4.
constexpr int kScreenWidths[6] = {320, 640, 800, 1024, 1280, 1600};

bool SettingsEnglish() {
    return gSettings != nullptr ? gSettings->english : !plat::PrefersJapanese();
}

// Which sizes each way of showing the game allows: full screen as the display reports its modes,
// a window when it fits the screen.
DisplayModeTable ProbeDisplayModes() {
    DisplayModeTable modes;
    int screenWidth = 0;
    int screenHeight = 0;
    plat::GetScreenSize(screenWidth, screenHeight);
    for (int i = 0; i < 6; ++i) {
        const int w = kScreenWidths[i];
        const int h = w * 3 / 4;
        modes.possible[DisplayModeTable::kFullScreen32][i] =
            gGraphicsDevice.IsDisplayModeAvailable(w, h, 60, 32);
        modes.possible[DisplayModeTable::kFullScreen16][i] =
            gGraphicsDevice.IsDisplayModeAvailable(w, h, 60, 16);
        modes.possible[DisplayModeTable::kWindow][i] = screenWidth >= w && screenHeight >= h;
    }
    return modes;
}

// The second Cancel: the loading thread may be anywhere in its work, so nothing it touches is torn
// down. What the main thread owns is saved and the process ends at once.
void SaveWhatTheMainThreadOwns() {
    if (gSettings != nullptr) {
        gSettings->WriteIni();
        gSettings->SaveSystemData();
    }
    plat::wait_for_background_flushes();
}

[[noreturn]] void AbandonLoading() {
    log_notice("loading abandoned");
    SaveWhatTheMainThreadOwns();
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace

std::string load_resource_string(unsigned id) {
    const plat::Language language = SettingsEnglish() ? plat::Language::English : plat::Language::Japanese;
    const char* text = plat::ResourceString(id, language);
    return text != nullptr ? std::string(text) : std::string(Txt(txt::ResourceDefaultText));
}

void app_message_box(SDL_Window* owner, unsigned messageId, const char* title, plat::MessageIcon icon) {
    const std::string text = load_resource_string(messageId);
    plat::ShowMessageBox(owner, title, text.c_str(), icon);
}

// One order for the whole exit: the game's objects (Teardown shuts the session down, player and
// lists) go while the services they call exist; then the services go, each before what it uses;
// the global objects that are left are destroyed afterwards and no longer call one another.
void app_shutdown() {
    gInputManager.Shutdown();
    gSoundManager.Close();
    gGameMain.Teardown();
    gFrameProfiler.Shutdown();
    gVisualManager.Shutdown();
    gHttpUploader.Abort();
    gGraphicsDevice.Shutdown();
    MatrixPool::ReleaseAll();
}

Application::Application() = default;

Application::~Application() {
    window_.reset();
    gMainWindowHandle = nullptr;
    if (videoStarted_) {
        plat::StopVideo();
    }
}

int Application::Run() {
    // A signal while a message box is open saves as the exit would; the settings record is not
    // changed while the main thread waits in a box.
    plat::InstallTerminationHandlers(SaveWhatTheMainThreadOwns);
    // The normal ending below tears the game down in its one order; an exit that skips it (the
    // display's connection lost) must not run the globals' destructors in their own.
    const plat::ExitGuard exitGuard(SaveWhatTheMainThreadOwns);
    int exitCode = 0;
    if (!StartUpToWindow(exitCode)) {
        return exitCode;
    }
    if (StartUpToLoading(exitCode) == Stage::Continue && PrepareWindowAndDevice(exitCode) == Stage::Continue) {
        RunLoops(exitCode);
    }
    app_shutdown();
    window_.reset();
    gMainWindowHandle = nullptr;
    return exitCode;
}

bool Application::StartUpToWindow(int& exitCode) {
    // Step 1: normally already done while the globals were constructed.
    TextTable::Unscramble();

    // Step 3: one instance per folder. Another one cannot be brought to the
    // front from here, so this one just ends.
    switch (instanceLock_.Acquire(Txt(txt::InstanceName))) {
    case plat::InstanceLock::Result::Acquired:
        break;
    case plat::InstanceLock::Result::HeldElsewhere:
        log_notice("another instance is running in this folder");
        exitCode = -1;
        return false;
    case plat::InstanceLock::Result::Failed:
        log_error("the instance lock file cannot be opened");
        exitCode = -1;
        return false;
    }

    // Step 4: can we draw at all?
    switch (plat::CheckVideo()) {
    case plat::VideoCheckResult::Ok:
        videoStarted_ = true;
        break;
    case plat::VideoCheckResult::NoVideo:
        app_message_box(nullptr, 118, Txt(txt::ErrorTitle), plat::MessageIcon::None);
        exitCode = -1;
        return false;
    case plat::VideoCheckResult::NoGlContext:
        plat::StopVideo();
        app_message_box(nullptr, 119, Txt(txt::ErrorTitle), plat::MessageIcon::None);
        exitCode = -1;
        return false;
    }

    // Step 6: the first data archive.
    if (!gPackArchiveSet.Init(1)) {
        app_message_box(nullptr, 112, Txt(txt::StartupTitle), plat::MessageIcon::Error);
        exitCode = -1;
        return false;
    }

    // Step 7: the main window, hidden until its size is known.
    window_ = std::make_unique<MainWindow>();
    if (!window_->Create(Txt(txt::WindowTitle))) {
        app_message_box(nullptr, 117, Txt(txt::StartupTitle), plat::MessageIcon::Error);
        exitCode = -1;
        return false;
    }
    gMainWindowHandle = window_->Handle();
    return true;
}

Application::Stage Application::StartUpToLoading(int& exitCode) {
    // Step 8: the drawing object for the 640 x 480 logical screen.
    if (!gGraphicsDevice.Init(640, 480)) {
        app_message_box(nullptr, 114, Txt(txt::StartupTitle), plat::MessageIcon::Error);
        return Stage::Shutdown;
    }
    // Step 9.
    displaySettings_ = DisplaySettings{};

    // Step 10: all four data archives. A missing or damaged archive is a failure, and the exit
    // code says so.
    if (!gPackArchiveSet.Init(4)) {
        app_message_box(nullptr, 112, Txt(txt::StartupTitle), plat::MessageIcon::Error);
        exitCode = -1;
        return Stage::Shutdown;
    }

    // Step 11: system data, settings file, random seed, frame clock.
    gGameMain.Start();

    // Step 13: sound is optional. Heard music is recorded in the settings, which Sound cannot see.
    gSoundManager.musicHeard = [](int track) {
        if (gSettings != nullptr) {
            gSettings->MarkMusicPlayed(track);
        }
    };
    if (gSettings != nullptr && gSettings->soundEnabled && !gSoundManager.Open(gMainWindowHandle)) {
        app_message_box(nullptr, 116, Txt(txt::SoundTitle), plat::MessageIcon::Warning);
    }

    // Step 14.
    gInputManager.EnumerateJoysticks();

    // Steps 15 to 18: the launch menu, the loading thread and the loading dialog.
    if (gSettings == nullptr) {
        return Stage::Shutdown;
    }
    const bool japanese = !gSettings->english;
    // Wakes the loading dialog as soon as the thread ends instead of at its next poll; declared
    // first so that it outlives the thread.
    plat::Event loadingEnded(plat::EventReset::Auto);
    plat::Thread loadingThread;
    GameLoadingSteps loadingSteps;
    {
        LaunchMenuServices services;
        services.gamepads = gInputManager.gamepads;
        for (const GamepadEntry& pad : services.gamepads) {
            services.joystickSlots = std::max(services.joystickSlots, pad.joystickId + 1);
        }
        services.startLoadingThread = [&] {
            return loadingThread.Start([&] { return loading_thread_main(loadingSteps); },
                                       plat::ThreadPriority::BelowNormal, &loadingEnded);
        };
        services.reportThreadFailure = [] {
            app_message_box(nullptr, 109, Txt(txt::StartupTitle), plat::MessageIcon::Error);
        };
        services.setJoystickId = [](int id) { gInputManager.joystickId = id; };
        services.writeSettings = [] { gSettings->WriteIni(); };
        LaunchMenuDialog menu(*gSettings, ProbeDisplayModes(), std::move(services), japanese);
        menu.versionText =
            LaunchMenuDialog::FormatVersion(gGameMain.VersionMajor(), gGameMain.VersionMinor());
        plat::RunDialogModal(menu, japanese);
        // Every later dialog and message box answers the pad the menu chose for the game.
        plat::DialogGamepad pad;
        pad.joystickId = gInputManager.joystickId;
        pad.pressButton = gSettings->padButtons[0];
        pad.cancelButton = gSettings->padButtons[1];
        plat::SetDefaultDialogGamepad(pad);
        if (menu.result != LaunchMenuDialog::kLaunch || menu.sizeIndex < 0) {
            gLoadAbort.store(true);
        } else {
            // The input manager cannot see the settings; it keeps its own copy of the bindings.
            for (int i = 0; i < Settings::kStoredActions; ++i) {
                gInputManager.padButtons[i] = gSettings->padButtons[i];
                gInputManager.keyCodes[i] = gSettings->keys[i];
            }
            displaySettings_.window = gMainWindowHandle;
            displaySettings_.fullScreen = gSettings->fullScreen ? 1 : 0;
            displaySettings_.color16 = gSettings->color16 ? 1 : 0;
            displaySettings_.noVsync = gSettings->noVsync ? 1 : 0;
            displaySettings_.highQualityGraphics = gSettings->highQuality ? 1 : 0;
            displaySettings_.optimizedGraphics = gSettings->optimised ? 1 : 0;
            displaySettings_.softwareVertexShader = gSettings->softwareVertexShader ? 1 : 0;
        }
    }
    if (!loadingThread.IsStarted()) {
        return Stage::Shutdown;
    }
    // A termination signal closed the menu: the loading thread is not waited for.
    if (plat::TerminationRequested() && !loadingThread.IsFinished()) {
        AbandonLoading();
    }
    if (!loadingThread.IsFinished()) {
        LoadingDialog dialog([&] { return loadingThread.IsFinished(); }, gLoadAbort, japanese);
        dialog.wake = &loadingEnded;
        const int code = plat::RunDialogModal(dialog, japanese);
        if (code == LoadingDialog::kAbandoned) {
            AbandonLoading();
        }
        if (code != LoadingDialog::kDone) {
            gLoadAbort.store(true);
        }
    }
    const int loadingResult = loadingThread.Join();
    gPackArchiveSet.SetOwnerThread(std::this_thread::get_id());
    if (gLoadAbort.load()) {
        return Stage::Shutdown;
    }
    if (loadingResult != kLoadingDone) {
        // The setup data or the sound definitions could not be read from the archives.
        log_error("loading ended with code %d", loadingResult);
        app_message_box(nullptr, 112, Txt(txt::StartupTitle), plat::MessageIcon::Error);
        exitCode = -1;
        return Stage::Shutdown;
    }
    return Stage::Continue;
}

Application::Stage Application::PrepareWindowAndDevice(int& exitCode) {
    // Step 19.
    window_->activationEnabled = true;
    const int sizeIndex = gSettings != nullptr ? std::clamp(gSettings->screenSizeIndex, 0, 5) : 1;
    const bool fullScreen = displaySettings_.fullScreen != 0;
    const int width = kScreenWidths[sizeIndex];
    displaySettings_.window = gMainWindowHandle;
    displaySettings_.width = width;
    displaySettings_.height = width / 4 * 3;
    displaySettings_.refreshRate = 60;

    // Step 20.
    plat::Window& window = window_->Window();
    window.SetProgramIcon();
    if (fullScreen) {
        window.SetFullScreen(true);
        window_->StartCursorTimer();
    } else {
        window.SetClientSize(width, static_cast<int>(width * 0.75));
        window.Center();
    }
    window.Show();
    if (!window_->PumpMessages(exitCode)) {
        return Stage::Shutdown;
    }
    if (!gGraphicsDevice.CreateDevice(displaySettings_)) {
        app_message_box(gMainWindowHandle, 117, Txt(txt::StartupTitle), plat::MessageIcon::Error);
        return Stage::Shutdown;
    }

    // Step 21.
    gVisualManager.RegisterDeviceListener();
    window_->deviceReady = true;
    gGameMain.PrepareLoading();
    return Stage::Continue;
}

void Application::RunLoops(int& exitCode) {
    // Step 22: a quit during loading leaves the flag set and skips the main loop.
    gLoadAbort.store(true);
    while (window_->PumpMessages(exitCode)) {
        if (gGameMain.LoadStep()) {
            gLoadAbort.store(false);
            break;
        }
        gGameMain.DrawLoadingScreen();
    }
    if (gLoadAbort.load()) {
        return;
    }
    // Step 23.
    log_info("main loop started");
    while (window_->PumpMessages(exitCode)) {
        if (!gGameMain.Frame()) {
            break;
        }
    }
}
