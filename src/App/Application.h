#pragma once

#include "Graphics/DisplaySettings.h"
#include "Platform/InstanceLock.h"
#include "Platform/MessageBox.h"

#include <memory>
#include <string>

class MainWindow;

// The process from the entry function on: start-up in its fixed order, the
// loading and main loops, and shutdown.
class Application {
public:
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Returns the process exit code: -1 when another instance runs or drawing
    // or the first data archive is missing, else the code the quit message carried.
    int Run();

private:
    enum class Stage { Continue, Shutdown };

    // Steps up to the main window; false ends start-up without the shutdown sequence.
    bool StartUpToWindow(int& exitCode);
    Stage StartUpToLoading(int& exitCode);
    Stage PrepareWindowAndDevice(int& exitCode);
    void RunLoops(int& exitCode);

    plat::InstanceLock instanceLock_;
    DisplaySettings displaySettings_;
    std::unique_ptr<MainWindow> window_;
    bool videoStarted_ = false;
};

// The explicit shutdown sequence, before the global objects are destroyed.
void app_shutdown();

// A user message in the language of the settings; the default text when the id has none.
std::string load_resource_string(unsigned id);

// A message box owned by the given window or none, in the user's language. Headless it is logged.
void app_message_box(SDL_Window* owner, unsigned messageId, const char* title, plat::MessageIcon icon);
