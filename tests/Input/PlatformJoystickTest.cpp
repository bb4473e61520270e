/*
 * Checks against the real SDL joystick layer that numbers naming no device fail, and that the
 * manager then drops its selection.
 */
#include "Input/InputManager.h"
#include "Platform/JoystickSdl.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatformJoystick, NumbersNamingNoDeviceFailEveryQuery) {
    plat::JoystickSdl& sticks = plat::JoystickSdl::Instance();
    // The machine may have any number of joysticks, so the invalid ids are derived from the count.
    const int count = sticks.Count();
    EXPECT_GE(count, 0);
    plat::JoystickCaps caps;
    plat::JoystickState state;
    for (int id : {-1, count, count + 1000}) {
        EXPECT_FALSE(sticks.Caps(id, caps)) << id;
        EXPECT_FALSE(sticks.Read(id, state)) << id;
    }
}

TEST(PlatformJoystick, TheSystemJoystickFailingToReadDeselectsIt) {
    InputManager input;
    // Without keyboard focus, real key presses cannot disturb the released buttons expected below.
    input.keyboardFocus = 0;
    input.joystickId = 1000;
    input.Poll();
    EXPECT_EQ(input.joystickId, -1);
    for (int b = 0; b < 10; ++b) {
        EXPECT_FALSE(input.IsHeld(b, 0));
    }
    input.joystickId = 1000;
    EXPECT_EQ(input.FirstPressedPadButton(), 0);
    EXPECT_EQ(input.joystickId, -1);
}

} // namespace
