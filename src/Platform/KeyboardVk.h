#pragma once
// Windows virtual-key codes as the settings store them, mapped to SDL scancodes.

namespace plat {

inline constexpr int kVkLeft = 37;
inline constexpr int kVkUp = 38;
inline constexpr int kVkRight = 39;
inline constexpr int kVkDown = 40;
inline constexpr int kVkEscape = 27;

// Up to two scancodes for one code (the generic Shift, Control and Alt codes stand for both
// sides); unused slots and unknown codes give 0.
struct VkScancodes {
    int first = 0;
    int second = 0;
};

VkScancodes ScancodesForVirtualKey(int virtualKey);

} // namespace plat
