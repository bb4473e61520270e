/*
 * Shows a modal message with one OK button, or logs it when no box can be shown. ShowMessageBox
 * checks for termination first, then uses gPresenter if one is set, and otherwise runs a
 * MessageBoxDialog unless the session is headless. The paths that show no box meet at the log
 * line, and the answer is Ok in each case.
 */
#include "Platform/MessageBox.h"

#include "Platform/Dialog.h"
#include "Platform/DialogWindow.h"
#include "Platform/Log.h"
#include "Platform/Termination.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace plat {

namespace {

MessageBoxPresenter gPresenter = nullptr;

bool IsSet(const char* value) {
    return value != nullptr && value[0] != '\0';
}

// Texts beyond ASCII need the face with Japanese glyphs.
bool NeedsJapaneseFace(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80) {
            return true;
        }
    }
    return false;
}

} // namespace

bool IsHeadless(const EnvLookup& lookup) {
    const char* headless = lookup("QF_HEADLESS");
    // Unset, empty and "0" all mean not forced; other values, even "no", force headless mode.
    if (IsSet(headless) && std::strcmp(headless, "0") != 0) {
        return true;
    }
    const char* driver = lookup("SDL_VIDEODRIVER");
    if (IsSet(driver) && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        return true;
    }
    // One of the two display variables is enough to count as having a screen.
    return !IsSet(lookup("DISPLAY")) && !IsSet(lookup("WAYLAND_DISPLAY"));
}

bool IsHeadless() {
    return IsHeadless([](const char* name) -> const char* { return std::getenv(name); });
}

MessageBoxDialog::MessageBoxDialog(SDL_Window* ownerWindow, const char* title, const char* text) {
    caption = title;
    owner = ownerWindow;
    windowWidth = 0;
    DialogControl message;
    message.id = kText;
    message.kind = ControlKind::Text;
    message.text = text;
    AddControl(std::move(message));
    DialogControl ok;
    ok.id = kOk;
    ok.kind = ControlKind::DefaultButton;
    ok.text = "OK";
    AddControl(std::move(ok));
}

// Cancelling ends the dialog with kOk as well, so callers cannot tell it from pressing the button.
void MessageBoxDialog::OnCommand(int id) {
    if (id == kOk || id == kCancelCommand) {
        EndDialog(kOk);
    }
}

void SetMessageBoxPresenter(MessageBoxPresenter presenter) {
    gPresenter = presenter;
}

MessageAnswer ShowMessageBox(SDL_Window* owner, const char* title, const char* text, MessageIcon icon) {
    // The texts are walked byte by byte and printed with %s further down, and both need non-null
    // strings.
    title = title ? title : "";
    text = text ? text : "";
    if (!TerminationRequested()) {
        if (gPresenter != nullptr) {
            BlockingWait wait;
            // A presenter that returns false leads to the log, not to the built-in dialog.
            if (gPresenter(owner, title, text, icon)) {
                return MessageAnswer::Ok;
            }
        } else if (!IsHeadless()) {
            // The icon is not drawn: the title names the kind of message.
            (void)icon;
            MessageBoxDialog box(owner, title, text);
            // A termination signal while the box is open is handled by the watcher.
            BlockingWait wait;
            int code = 0;
            // A single non-ASCII byte in either text is enough to ask for the Japanese face. The
            // exit code is not looked at, since Ok is the only answer.
            if (RunDialogInWindow(box, NeedsJapaneseFace(title) || NeedsJapaneseFace(text), code)) {
                return MessageAnswer::Ok;
            }
        }
    }
    log_notice("message box [%s] %s", title, text);
    return MessageAnswer::Ok;
}

} // namespace plat
