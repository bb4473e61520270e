/*
 * Serves joystick reads from SDL, bringing up SDL's joystick subsystem on first use. Count, Caps
 * and Read pass through Ready first and report nothing when it fails. Read gets its handle from
 * Opened, which keeps opened devices in open_ by device index until they are found detached or the
 * object is destroyed.
 */
#include "Platform/JoystickSdl.h"

#include <SDL.h>

namespace plat {

JoystickSdl::~JoystickSdl() {
    // SDL may already be shut down at exit; closing is then its job.
    if (initOk_ && SDL_WasInit(SDL_INIT_JOYSTICK) != 0) {
        for (auto& entry : open_) {
            SDL_JoystickClose(entry.second);
        }
    }
}

JoystickSdl& JoystickSdl::Instance() {
    static JoystickSdl instance;
    return instance;
}

// Initialisation is tried once and a failure is not retried. SDL_WasInit is asked on each call
// because SDL can be shut down after the first success.
bool JoystickSdl::Ready() {
    if (!initTried_) {
        initTried_ = true;
        initOk_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    }
    return initOk_ && SDL_WasInit(SDL_INIT_JOYSTICK) != 0;
}

int JoystickSdl::Count() {
    if (!Ready()) {
        return 0;
    }
    const int count = SDL_NumJoysticks();
    return count > 0 ? count : 0;
}

bool JoystickSdl::Caps(int id, JoystickCaps& caps) {
    if (!Ready() || id < 0 || id >= SDL_NumJoysticks()) {
        return false;
    }
    const char* name = SDL_JoystickNameForIndex(id);
    caps.productName = name != nullptr ? name : "";
    // SDL reports 0 for ids it does not know (virtual and many generic devices); a zero id would
    // otherwise make an ordinary working device look like an empty slot.
    const Uint16 vendor = SDL_JoystickGetDeviceVendor(id);
    const Uint16 product = SDL_JoystickGetDeviceProduct(id);
    caps.manufacturerId = vendor != 0 ? vendor : 0xFFFF;
    caps.productId = product != 0 ? product : 0xFFFF;
    return true;
}

// A detached handle is closed and dropped before the index is opened again, so a device plugged in
// later gets a fresh handle. Failed opens are not stored and are tried again on the next call.
_SDL_Joystick* JoystickSdl::Opened(int id) {
    auto found = open_.find(id);
    if (found != open_.end()) {
        if (SDL_JoystickGetAttached(found->second)) {
            return found->second;
        }
        SDL_JoystickClose(found->second);
        open_.erase(found);
    }
    if (id < 0 || id >= SDL_NumJoysticks()) {
        return nullptr;
    }
    SDL_Joystick* stick = SDL_JoystickOpen(id);
    if (stick != nullptr) {
        open_[id] = stick;
    }
    return stick;
}

bool JoystickSdl::Read(int id, JoystickState& state) {
    if (!Ready()) {
        return false;
    }
    // Refreshes SDL's joystick state, so the values below do not depend on an event loop having
    // run.
    SDL_JoystickUpdate();
    SDL_Joystick* stick = Opened(id);
    if (stick == nullptr || !SDL_JoystickGetAttached(stick)) {
        return false;
    }
    const int axes = SDL_JoystickNumAxes(stick);
    // SDL axes run from -32768 to 32767; adding 0x8000 maps -32768 to 0, 0 to 0x8000 and 32767 to
    // 65535. A missing axis reads as centred.
    state.x = static_cast<std::uint16_t>(axes > 0 ? SDL_JoystickGetAxis(stick, 0) + 0x8000 : 0x8000);
    state.y = static_cast<std::uint16_t>(axes > 1 ? SDL_JoystickGetAxis(stick, 1) + 0x8000 : 0x8000);
    state.buttons = 0;
    const int buttons = SDL_JoystickNumButtons(stick);
    // The mask holds 32 buttons, and further ones are ignored. SDL counts from 0, so its button 0
    // sets bit 0, which is button 1.
    for (int i = 0; i < buttons && i < 32; ++i) {
        if (SDL_JoystickGetButton(stick, i) != 0) {
            state.buttons |= 1u << i;
        }
    }
    return true;
}

} // namespace plat
