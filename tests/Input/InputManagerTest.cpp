#include "Input/InputManager.h"

#include <gtest/gtest.h>

namespace {

TEST(InputManager, ButtonsOutsideTheTableReadReleased) {
    InputManager input;
    input.ports[0].current[9] = 1;
    input.ports[1].triggered[0] = 1;
    EXPECT_TRUE(input.IsHeld(9, 0));
    EXPECT_TRUE(input.IsTriggered(0, 1));
    EXPECT_FALSE(input.IsHeld(9, 1));
    EXPECT_FALSE(input.IsHeld(10, 0));
    EXPECT_FALSE(input.IsHeld(-1, 0));
    EXPECT_FALSE(input.IsHeld(9, 2));
    EXPECT_FALSE(input.IsTriggered(0, -1));
}

} // namespace
