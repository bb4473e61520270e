#include "Platform/MessageBox.h"

#include "Platform/Log.h"
#include "Platform/Termination.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>

namespace plat {

namespace {

MessageBoxPresenter gPresenter = nullptr;

bool IsSet(const char* value) {
    return value != nullptr && value[0] != '\0';
}

} // namespace

bool IsHeadless(const EnvLookup& lookup) {
    const char* headless = lookup("QF_HEADLESS");
    if (IsSet(headless) && std::strcmp(headless, "0") != 0) {
        return true;
    }
    const char* driver = lookup("SDL_VIDEODRIVER");
    if (IsSet(driver) && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        return true;
    }
    return !IsSet(lookup("DISPLAY")) && !IsSet(lookup("WAYLAND_DISPLAY"));
}

bool IsHeadless() {
    return IsHeadless([](const char* name) -> const char* { return std::getenv(name); });
}

void SetMessageBoxPresenter(MessageBoxPresenter presenter) {
    gPresenter = presenter;
}

MessageAnswer ShowMessageBox(SDL_Window* owner, const char* title, const char* text, MessageIcon icon) {
    title = title ? title : "";
    text = text ? text : "";
    if (!TerminationRequested()) {
        if (gPresenter != nullptr) {
            BlockingWait wait;
            if (gPresenter(owner, title, text, icon)) {
                return MessageAnswer::Ok;
            }
        } else if (!IsHeadless()) {
            Uint32 flags = 0;
            switch (icon) {
            case MessageIcon::Error:
                flags = SDL_MESSAGEBOX_ERROR;
                break;
            case MessageIcon::Warning:
                flags = SDL_MESSAGEBOX_WARNING;
                break;
            case MessageIcon::Information:
            case MessageIcon::None:
                flags = SDL_MESSAGEBOX_INFORMATION;
                break;
            }
            // The box runs its own event loop: a termination signal is handled by the watcher.
            BlockingWait wait;
            if (SDL_ShowSimpleMessageBox(flags, title, text, owner) == 0) {
                return MessageAnswer::Ok;
            }
        }
    }
    log_notice("message box [%s] %s", title, text);
    return MessageAnswer::Ok;
}

} // namespace plat
