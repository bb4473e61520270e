#pragma once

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
MessageAnswer ShowMessageBox(SDL_Window* owner, const char* title, const char* text, MessageIcon icon);

} // namespace plat
