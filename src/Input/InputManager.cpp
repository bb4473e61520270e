#include "Input/InputManager.h"

#include "Graphics/Log.h"

namespace {

void NotBuilt(bool& logged, const char* operation) {
    if (!logged) {
        logged = true;
        log_notice("%s is not built yet", operation);
    }
}

bool ValidButton(int button, int port) {
    return button >= 0 && button < InputPort::kButtons && port >= 0 && port < InputManager::kPorts;
}

} // namespace

InputManager::~InputManager() = default;

void InputManager::EnumerateJoysticks() {
    static bool logged = false;
    NotBuilt(logged, "InputManager::EnumerateJoysticks");
}

void InputManager::Poll() {
    static bool logged = false;
    NotBuilt(logged, "InputManager::Poll");
}

bool InputManager::IsHeld(int button, int port) const {
    return ValidButton(button, port) && ports[port].current[button] != 0;
}

bool InputManager::IsTriggered(int button, int port) const {
    return ValidButton(button, port) && ports[port].triggered[button] != 0;
}

int InputManager::FirstPressedPadButton() {
    static bool logged = false;
    NotBuilt(logged, "InputManager::FirstPressedPadButton");
    return 0;
}
