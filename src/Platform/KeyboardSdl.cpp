/*
 * Answers key queries by joining SDL's current key state with presses latched since the last
 * query. NotePressed sets a bit in latched_, and Query translates the virtual key to scancodes and
 * consumes their bits.
 */
#include "Platform/KeyboardSdl.h"

#include "Platform/KeyboardVk.h"

#include <SDL.h>

namespace plat {

KeyboardSdl& KeyboardSdl::Instance() {
    static KeyboardSdl instance;
    return instance;
}

void KeyboardSdl::NotePressed(int scancode) {
    if (scancode > 0 && scancode < kScancodes) {
        latched_.set(static_cast<std::size_t>(scancode));
    }
}

bool KeyboardSdl::TakeLatched(int scancode) {
    if (scancode <= 0 || scancode >= kScancodes) {
        return false;
    }
    const bool was = latched_.test(static_cast<std::size_t>(scancode));
    latched_.reset(static_cast<std::size_t>(scancode));
    return was;
}

bool KeyboardSdl::Query(int virtualKey) {
    const VkScancodes codes = ScancodesForVirtualKey(virtualKey);
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    bool down = false;
    for (int code : {codes.first, codes.second}) {
        if (code <= 0) {
            continue;
        }
        if (state != nullptr && code < count && state[code] != 0) {
            down = true;
        }
        // Runs even when the key is already down, and for both scancodes. A latch left behind
        // would report the key as down once more after its release.
        if (TakeLatched(code)) {
            down = true;
        }
    }
    return down;
}

} // namespace plat
