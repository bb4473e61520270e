#pragma once
#include "Platform/Dialog.h"

namespace plat {

// Runs a dialog modally in its own small window until it ends, and returns its end code. The
// window's close button sends command 2, as a dialog's Cancel would. Headless, or when no window
// can be opened, nobody can answer: the default button (if any) is pressed at once, and the dialog
// then runs on its timer alone until it ends.
int RunDialogModal(Dialog& dialog, bool japanese);

} // namespace plat
