/*
 * Checks the table that turns virtual key codes into SDL scancodes, and the keyboard's memory of
 * presses noted between two queries.
 */
#include "Platform/KeyboardSdl.h"
#include "Platform/KeyboardVk.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

TEST(PlatformKeyboard, VirtualKeysMapToScancodes) {
    // A key with a left and right or a main and keypad version has two scancodes. 0 means no
    // scancode, and codes that are negative, unmapped or far too large give 0 in both places.
    struct {
        int vk;
        int first;
        int second;
    } const cases[] = {
        {37, SDL_SCANCODE_LEFT, 0},
        {38, SDL_SCANCODE_UP, 0},
        {39, SDL_SCANCODE_RIGHT, 0},
        {40, SDL_SCANCODE_DOWN, 0},
        {27, SDL_SCANCODE_ESCAPE, 0},
        {'A', SDL_SCANCODE_A, 0},
        {'X', SDL_SCANCODE_X, 0},
        {'Z', SDL_SCANCODE_Z, 0},
        {'0', SDL_SCANCODE_0, 0},
        {'1', SDL_SCANCODE_1, 0},
        {'9', SDL_SCANCODE_9, 0},
        {0x60, SDL_SCANCODE_KP_0, 0},
        {0x69, SDL_SCANCODE_KP_9, 0},
        {0x70, SDL_SCANCODE_F1, 0},
        {0x7B, SDL_SCANCODE_F12, 0},
        {0x10, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT},
        {0x20, SDL_SCANCODE_SPACE, 0},
        {0x0D, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER},
        {-1, 0, 0},
        {0, 0, 0},
        {0x07, 0, 0},
        {255, 0, 0},
        {100000, 0, 0},
    };
    for (const auto& c : cases) {
        const plat::VkScancodes codes = plat::ScancodesForVirtualKey(c.vk);
        EXPECT_EQ(codes.first, c.first) << c.vk;
        EXPECT_EQ(codes.second, c.second) << c.vk;
    }
}

TEST(PlatformKeyboard, APressReleasedBeforeTheQueryStillCountsOnce) {
    plat::KeyboardSdl keyboard;
    EXPECT_FALSE(keyboard.Query('X'));
    // A noted press answers one query for its own key and is then used up; asking for Z leaves X
    // waiting. Right shift answers for the general shift code 0x10, and scancodes out of range are
    // ignored.
    keyboard.NotePressed(SDL_SCANCODE_X);
    keyboard.NotePressed(SDL_SCANCODE_RSHIFT);
    keyboard.NotePressed(-4);
    keyboard.NotePressed(100000);
    EXPECT_FALSE(keyboard.Query('Z'));
    EXPECT_TRUE(keyboard.Query('X'));
    EXPECT_FALSE(keyboard.Query('X'));
    EXPECT_TRUE(keyboard.Query(0x10));
    EXPECT_FALSE(keyboard.Query(0x10));
    EXPECT_FALSE(keyboard.Query(-1));
}

} // namespace
