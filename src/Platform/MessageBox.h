#pragma once

#include "Platform/Dialog.h"
#include "Platform/Locale.h"

struct SDL_Window;

namespace plat {

enum class MessageIcon { None, Error, Warning, Information };

// The button that closed a box. The program only shows boxes with one OK button.
enum class MessageAnswer { Ok };

// Headless: QF_HEADLESS=1, SDL's offscreen or dummy video driver, or no display
// to open a window on. A box then must not wait for anyone.
bool IsHeadless(const EnvLookup& lookup);
bool IsHeadless();

// A modal box with UTF-8 texts, owned by the given window or by none. Headless,
// or when no box can be shown, the texts go to the log and the default answer
// is returned at once.
// After a termination signal no box is shown any more, and a signal while one is open ends the
// program (see Platform/Termination.h).
MessageAnswer ShowMessageBox(SDL_Window* owner, const char* title, const char* text, MessageIcon icon);

// The box as a dialog: the text above one OK button, which Return, Space, Escape and the pad
// all reach; it ends with kOk.
class MessageBoxDialog : public Dialog {
public:
    static constexpr int kOk = 1;
    static constexpr int kText = 100;

    MessageBoxDialog(SDL_Window* ownerWindow, const char* title, const char* text);
    void OnCommand(int id) override;
};

// Replaces the system's box (null restores it), headless or not: for tests that need a box that
// waits. Returns false when it could not show the box.
using MessageBoxPresenter = bool (*)(SDL_Window* owner, const char* title, const char* text, MessageIcon icon);
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

} // namespace plat
