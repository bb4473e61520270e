/*
 * Translates virtual-key codes to SDL scancodes without keeping any state. Runs that are
 * contiguous in both numberings are computed by offset, and the remaining codes go through a
 * switch.
 */
#include "Platform/KeyboardVk.h"

#include <SDL.h>

namespace plat {

VkScancodes ScancodesForVirtualKey(int vk) {
    if (vk >= 'A' && vk <= 'Z') {
        // 'C' is 'A' + 2 and gives SDL_SCANCODE_A + 2, which is SDL_SCANCODE_C.
        return {SDL_SCANCODE_A + (vk - 'A'), 0};
    }
    // Zero needs its own case: virtual-key codes put it before 1, while SDL puts it after 9.
    if (vk == '0') {
        return {SDL_SCANCODE_0, 0};
    }
    if (vk >= '1' && vk <= '9') {
        return {SDL_SCANCODE_1 + (vk - '1'), 0};
    }
    // The keypad has the same difference in order, so its zero is separate too. In the range
    // below, 0x65 is offset 4 and gives SDL_SCANCODE_KP_5.
    if (vk == 0x60) {
        return {SDL_SCANCODE_KP_0, 0};
    }
    if (vk >= 0x61 && vk <= 0x69) {
        return {SDL_SCANCODE_KP_1 + (vk - 0x61), 0};
    }
    // Covers F1 to F12: 0x7B is offset 11. SDL's F13 does not follow F12 directly, so the range
    // cannot simply be extended.
    if (vk >= 0x70 && vk <= 0x7B) {
        return {SDL_SCANCODE_F1 + (vk - 0x70), 0};
    }
    switch (vk) {
    case 0x08:
        return {SDL_SCANCODE_BACKSPACE, 0};
    case 0x09:
        return {SDL_SCANCODE_TAB, 0};
    // Windows uses one code for both Enter keys, so either scancode must answer to it.
    case 0x0D:
        return {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER};
    case 0x10:
        return {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT};
    case 0x11:
        return {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL};
    case 0x12:
        return {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT};
    case 0x13:
        return {SDL_SCANCODE_PAUSE, 0};
    case 0x14:
        return {SDL_SCANCODE_CAPSLOCK, 0};
    case 0x1B:
        return {SDL_SCANCODE_ESCAPE, 0};
    case 0x20:
        return {SDL_SCANCODE_SPACE, 0};
    case 0x21:
        return {SDL_SCANCODE_PAGEUP, 0};
    case 0x22:
        return {SDL_SCANCODE_PAGEDOWN, 0};
    case 0x23:
        return {SDL_SCANCODE_END, 0};
    case 0x24:
        return {SDL_SCANCODE_HOME, 0};
    case 0x25:
        return {SDL_SCANCODE_LEFT, 0};
    case 0x26:
        return {SDL_SCANCODE_UP, 0};
    case 0x27:
        return {SDL_SCANCODE_RIGHT, 0};
    case 0x28:
        return {SDL_SCANCODE_DOWN, 0};
    case 0x2D:
        return {SDL_SCANCODE_INSERT, 0};
    case 0x2E:
        return {SDL_SCANCODE_DELETE, 0};
    case 0x6A:
        return {SDL_SCANCODE_KP_MULTIPLY, 0};
    case 0x6B:
        return {SDL_SCANCODE_KP_PLUS, 0};
    case 0x6D:
        return {SDL_SCANCODE_KP_MINUS, 0};
    case 0x6E:
        return {SDL_SCANCODE_KP_PERIOD, 0};
    case 0x6F:
        return {SDL_SCANCODE_KP_DIVIDE, 0};
    // The codes for one particular side fill a single slot, unlike the generic 0x10 to 0x12 above.
    case 0xA0:
        return {SDL_SCANCODE_LSHIFT, 0};
    case 0xA1:
        return {SDL_SCANCODE_RSHIFT, 0};
    case 0xA2:
        return {SDL_SCANCODE_LCTRL, 0};
    case 0xA3:
        return {SDL_SCANCODE_RCTRL, 0};
    case 0xA4:
        return {SDL_SCANCODE_LALT, 0};
    case 0xA5:
        return {SDL_SCANCODE_RALT, 0};
    // Scancodes name physical positions by their US layout legend, so on another layout these keys
    // may carry other characters.
    case 0xBA:
        return {SDL_SCANCODE_SEMICOLON, 0};
    case 0xBB:
        return {SDL_SCANCODE_EQUALS, 0};
    case 0xBC:
        return {SDL_SCANCODE_COMMA, 0};
    case 0xBD:
        return {SDL_SCANCODE_MINUS, 0};
    case 0xBE:
        return {SDL_SCANCODE_PERIOD, 0};
    case 0xBF:
        return {SDL_SCANCODE_SLASH, 0};
    case 0xC0:
        return {SDL_SCANCODE_GRAVE, 0};
    case 0xDB:
        return {SDL_SCANCODE_LEFTBRACKET, 0};
    case 0xDC:
        return {SDL_SCANCODE_BACKSLASH, 0};
    case 0xDD:
        return {SDL_SCANCODE_RIGHTBRACKET, 0};
    case 0xDE:
        return {SDL_SCANCODE_APOSTROPHE, 0};
    // Both slots are 0, which KeyboardSdl::Query skips, so an unknown code reads as not pressed.
    default:
        return {};
    }
}

} // namespace plat
