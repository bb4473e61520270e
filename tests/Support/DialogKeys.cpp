#include "Support/DialogKeys.h"

#include "Platform/DialogWindow.h"
#include "Support/GlTestContext.h"

// The shared test window keeps SDL's video and the GL driver loaded for the whole process:
// unloading the driver between dialogs would leave its allocations behind as leaks.
DialogKeys::DialogKeys() {
    ready_ = GlTestContext::Window() != nullptr;
    if (ready_) {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
}

DialogKeys::~DialogKeys() {
    if (ready_) {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
}

void DialogKeys::Press(SDL_Keycode key, bool shift) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event{};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        event.key.keysym.mod = shift ? KMOD_LSHIFT : KMOD_NONE;
        SDL_PushEvent(&event);
    }
}

void DialogKeys::Press(std::initializer_list<SDL_Keycode> keys) {
    for (SDL_Keycode key : keys) {
        Press(key);
    }
}

namespace {

// A dialog the keys did not end would wait for ever: every few seconds the window is asked to
// close, as its close button would, so that the test fails on the end code instead.
Uint32 CloseLater(Uint32 interval, void*) {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    return interval;
}

} // namespace

bool DialogKeys::Run(plat::Dialog& dialog, int& endCode, bool japanese) {
    if (!ready_ || SDL_InitSubSystem(SDL_INIT_TIMER) != 0) {
        return false;
    }
    const SDL_TimerID guard = SDL_AddTimer(5000, CloseLater, nullptr);
    const bool ran = plat::RunDialogInWindow(dialog, japanese, endCode);
    SDL_RemoveTimer(guard);
    SDL_QuitSubSystem(SDL_INIT_TIMER);
    return ran;
}
