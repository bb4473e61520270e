/*
 * Tests the two-port input state: port 0 is filled by Poll from a keyboard and joystick, port 1 by
 * UnpackFrame from a packed word. Both ways advance the same per-button state, namely current and
 * previous values, hold counts and a ring of 180 history frames, which the edge, press-count and
 * save tests read back. Tests without devices write port fields directly or feed packed words,
 * while the fixture scripts the devices and polls once per simulated frame.
 */
#include "Input/InputManager.h"

#include "InputTestDevices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Button numbers as the manager reports them. Numbers 4 to 8 are the bindable actions and appear
// as plain numbers in the tests.
constexpr int kUp = 0, kRight = 1, kDown = 2, kLeft = 3, kEscape = 9;
constexpr int kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40, kVkEscape = 27;

// The manager is given pointers to the scripted devices, so it is declared after them and
// destroyed before them.
class InputManagerDevices : public ::testing::Test {
protected:
    void SetUp() override { input.SetDevices(&pad, &keys); }

    // Replaces the whole set of pressed keys, so a key left out of the list counts as released in
    // this frame.
    void PollWithKeys(std::initializer_list<int> down) {
        keys.down = down;
        input.Poll();
    }

    // Collects buttons in ascending order, so expected lists must be sorted by button number and
    // not by the order of the keys.
    std::vector<int> HeldButtons(int port = 0) const {
        std::vector<int> held;
        for (int b = 0; b < 10; ++b) {
            if (input.IsHeld(b, port)) {
                held.push_back(b);
            }
        }
        return held;
    }

    ScriptedJoystick pad;
    ScriptedKeyboard keys;
    InputManager input;
};

TEST(InputManager, ButtonsOutsideTheTableReadReleased) {
    InputManager input;
    input.ports[0].current[9] = 1;
    input.ports[1].triggered[0] = 1;
    input.ports[0].holdFrames[3] = 4;
    EXPECT_TRUE(input.IsHeld(9, 0));
    EXPECT_TRUE(input.IsTriggered(0, 1));
    EXPECT_EQ(input.HoldFrames(3, 0), 4);
    EXPECT_FALSE(input.IsHeld(9, 1));
    EXPECT_FALSE(input.IsHeld(10, 0));
    EXPECT_FALSE(input.IsHeld(-1, 0));
    EXPECT_FALSE(input.IsHeld(9, 2));
    EXPECT_FALSE(input.IsTriggered(0, -1));
    EXPECT_EQ(input.HoldFrames(10, 0), 0);
    EXPECT_EQ(input.CountPresses(10, 50, 0), 0);
}

struct PackCase {
    std::vector<int> buttons;
    int16_t axisX;
    int16_t axisY;
    uint32_t word;
};

TEST(InputManager, PackFramePutsEightButtonsAndBothAxesInOneWord) {
    // Button 0 is bit 7 and button 7 is bit 0; buttons 8 and 9 are not carried. Each axis loses
    // its low four bits: Y fills bits 8 to 19 and X bits 20 to 31. For example, X = -32768 gives
    // 0x800, Y = 32752 gives 0x7FF, and buttons 0 and 7 give 0x81, which together make 0x8007FF81.
    const PackCase cases[] = {
        {{}, 0, 0, 0x00000000u},          {{0}, 0, 0, 0x00000080u},
        {{7}, 0, 0, 0x00000001u},         {{0, 1, 2, 3, 4, 5, 6, 7}, 0, 0, 0x000000FFu},
        {{8, 9}, 0, 0, 0x00000000u},      {{0, 7}, -32768, 32752, 0x8007FF81u},
        {{}, 32752, -32768, 0x7FF80000u}, {{}, -16, -16, 0xFFFFFF00u},
    };
    for (const PackCase& c : cases) {
        InputManager input;
        for (int b : c.buttons) {
            input.ports[0].current[b] = 1;
        }
        input.ports[0].axisX = c.axisX;
        input.ports[0].axisY = c.axisY;
        const uint32_t word = input.PackFrame(0);
        EXPECT_EQ(word, c.word) << std::hex << c.word;

        // Unpacking writes port 1, so port 0 still holds the source values to compare with. The
        // axes survive unchanged because the cases use multiples of 16.
        input.UnpackFrame(word);
        for (int b = 0; b < 8; ++b) {
            EXPECT_EQ(input.IsHeld(b, 1), input.IsHeld(b, 0)) << "button " << b;
        }
        EXPECT_FALSE(input.IsHeld(8, 1));
        EXPECT_FALSE(input.IsHeld(9, 1));
        EXPECT_EQ(input.ports[1].axisX, c.axisX);
        EXPECT_EQ(input.ports[1].axisY, c.axisY);
        EXPECT_EQ(input.PackFrame(1), word);
    }
}

TEST(InputManager, UnpackFrameAdvancesEdgesHoldCountsAndHistory) {
    InputManager input;
    input.ResetPort(1);
    input.UnpackFrame(0x80); // up
    EXPECT_TRUE(input.IsTriggered(kUp, 1));
    input.UnpackFrame(0x80);
    EXPECT_FALSE(input.IsTriggered(kUp, 1));
    EXPECT_EQ(input.HoldFrames(kUp, 1), 2);
    input.UnpackFrame(0x00);
    EXPECT_EQ(input.HoldFrames(kUp, 1), 0);
    // The index names the slot to be written next, so after three frames it is 3 and the frames
    // sit in slots 0 to 2.
    EXPECT_EQ(input.ports[1].historyIndex, 3);
    EXPECT_EQ(input.ports[1].history[kUp][0], 1);
    EXPECT_EQ(input.ports[1].history[kUp][2], 0);
}

TEST(InputManager, ResetPortClearsStateAndMarksEveryButtonAsHeldBefore) {
    InputManager input;
    input.UnpackFrame(0xFFFFFFFFu);
    input.ResetPort(1);
    const InputPort& p = input.ports[1];
    for (int b = 0; b < 10; ++b) {
        EXPECT_EQ(p.current[b], 0);
        // Previous is set to 1 while current is 0, so a reset port shows no press of its own.
        EXPECT_EQ(p.previous[b], 1);
        EXPECT_EQ(p.holdFrames[b], 0);
        EXPECT_EQ(p.history[b][0], 0);
    }
    EXPECT_EQ(p.axisX, 0);
    EXPECT_EQ(p.historyIndex, 0);
    // The frame step recomputes the previous state, so a held button is a fresh press.
    input.UnpackFrame(0x80);
    EXPECT_TRUE(input.IsTriggered(kUp, 1));
    EXPECT_EQ(input.HoldFrames(kUp, 1), 1);

    input.ports[0].current[0] = 1;
    // Port numbers other than 0 and 1 are ignored, and port 0 keeps its button.
    input.ResetPort(2);
    input.ResetPort(-1);
    EXPECT_TRUE(input.IsHeld(0, 0));
}

TEST(InputManager, HoldCountOutlastsTheHistoryRing) {
    InputManager input;
    for (int i = 0; i < 200; ++i) {
        input.UnpackFrame(0x01);
    }
    EXPECT_EQ(input.HoldFrames(7, 1), 200);
    // 200 frames wrap the ring of 180 once, leaving the index at 20, while the hold count is kept
    // apart from the ring and goes on to 200.
    EXPECT_EQ(input.ports[1].historyIndex, 20);
    for (int i = 0; i < 180; ++i) {
        EXPECT_EQ(input.ports[1].history[7][i], 1);
    }
}

TEST(InputManager, HistoryIndexReturnsAfter180Frames) {
    InputManager input;
    for (int i = 0; i < 7; ++i) {
        input.UnpackFrame(0);
    }
    EXPECT_EQ(input.ports[1].historyIndex, 7);
    for (int i = 0; i < 180; ++i) {
        input.UnpackFrame(0);
    }
    EXPECT_EQ(input.ports[1].historyIndex, 7);
}

TEST(InputManager, CountPressesCountsRisingEdgesWithinTheNewestFrames) {
    InputManager input;
    // Oldest to newest: a press at the very start, then presses every 10 frames.
    std::vector<int> frames(300, 0);
    for (size_t i = 0; i < frames.size(); i += 10) {
        frames[i] = 1;
    }
    // Feeding 300 frames overwrites the oldest 120, so only frames 120 to 299 can still be
    // counted.
    for (int held : frames) {
        input.UnpackFrame(held ? 0x80u : 0u);
    }
    // Newest frame is index 299 (released); presses at 290, 280, ...
    struct {
        int frames;
        int presses;
    } const cases[] = {
        {-3, 0}, {0, 0}, {1, 0}, {2, 0}, {10, 0}, {11, 1}, {21, 2}, {179, 17}, {180, 17}, {500, 17},
    };
    // A press needs a released frame before it inside the window. Ten frames cover 290 to 299,
    // where the press at 290 has no earlier neighbour, so the count is 0; eleven frames add 289
    // and give 1. The full ring starts at the press at 120, which is left out, so 130 to 290 make
    // 17. Larger requests are limited to the ring.
    for (const auto& c : cases) {
        EXPECT_EQ(input.CountPresses(kUp, c.frames, 1), c.presses) << c.frames;
    }
    // A press whose first held frame is the oldest entry looked at is not counted.
    InputManager edge;
    edge.UnpackFrame(0x80);
    edge.UnpackFrame(0x00);
    EXPECT_EQ(edge.CountPresses(kUp, 2, 1), 0);
    // The third entry back is a slot not yet written, which reads as released and so completes the
    // edge.
    EXPECT_EQ(edge.CountPresses(kUp, 3, 1), 1);
}

TEST(InputManager, SavedHistoryRestoresNewestEntriesAndCurrentButtons) {
    InputManager source;
    // A fixed seed makes the button pattern varied yet the same on every run; the unsigned
    // arithmetic wraps by definition.
    uint32_t seed = 12345;
    for (int i = 0; i < 250; ++i) {
        seed = seed * 1103515245u + 12345u;
        source.UnpackFrame((seed >> 16) & 0xFFu);
    }
    // A packed frame cannot carry button 8, so it is written into the ring by hand. Adding 179
    // modulo 180 steps back one slot from the next write position: after 250 frames the index is
    // 70 and the newest slot 69.
    source.ports[1].history[8][(source.ports[1].historyIndex + 179) % 180] = 1; // newest, button 8
    uint16_t* block = nullptr;
    ASSERT_EQ(source.SaveHistory(&block), 179);
    ASSERT_NE(block, nullptr);
    // Each word keeps one bit per button in its low ten bits, and the words run from the newest
    // frame to the oldest.
    for (int k = 0; k < 179; ++k) {
        EXPECT_EQ(block[k] & 0xFC00u, 0u);
    }
    EXPECT_NE(block[0] & 0x0002u, 0u); // button 8 is bit 1

    InputManager target;
    // Starting the target at another index shows that loading works relative to its own write
    // position and does not move it.
    for (int i = 0; i < 33; ++i) {
        target.UnpackFrame(0);
    }
    target.LoadHistory(179, block);
    EXPECT_EQ(target.ports[1].historyIndex, 33);
    for (int k = 0; k < 179; ++k) {
        // Walks both rings backwards from their newest slot. For k = 0 the source slot is 69 and
        // the target slot 32; at k = 178 the target reaches slot 34, so slot 33 is not compared.
        const int s = (source.ports[1].historyIndex + 179 - k) % 180;
        const int t = (33 + 179 - k) % 180;
        for (int b = 0; b < 10; ++b) {
            ASSERT_EQ(target.ports[1].history[b][t], source.ports[1].history[b][s]) << k << " " << b;
        }
    }
    const int newest = (source.ports[1].historyIndex + 179) % 180;
    for (int b = 0; b < 10; ++b) {
        EXPECT_EQ(target.ports[1].current[b], source.ports[1].history[b][newest]) << b;
    }
    // SaveHistory allocates the block and the caller must release it with free.
    std::free(block);
}

TEST(InputManager, LoadHistoryIgnoresCountsOutsideItsRange) {
    InputManager input;
    // Each word has all ten button bits set, so every loaded slot can be counted through a single
    // button.
    std::vector<uint16_t> words(400, 0x3FF);
    input.LoadHistory(0, words.data());
    input.LoadHistory(-5, words.data());
    EXPECT_FALSE(input.IsHeld(0, 1));
    input.LoadHistory(400, words.data());
    int set = 0;
    for (int i = 0; i < 180; ++i) {
        set += input.ports[1].history[9][i];
    }
    // A count of 400 is cut to 179, which leaves one of the 180 slots at zero.
    EXPECT_EQ(set, 179);
    EXPECT_TRUE(input.IsHeld(9, 1));
    // Loading makes the newest buttons held without reporting them as new presses.
    EXPECT_FALSE(input.IsTriggered(9, 1));
}

struct KeyCase {
    const char* name;
    std::vector<int> down;
    std::vector<int> held;
    int16_t axisX;
    int16_t axisY;
};

TEST_F(InputManagerDevices, KeysMapToButtonsAndAxes) {
    // With opposite keys down both buttons are held, but the axis can take only one side and goes
    // to the negative one. The positive end is 32752, a multiple of 16, so it passes through a
    // packed frame unchanged.
    const KeyCase cases[] = {
        {"none", {}, {}, 0, 0},
        {"left", {kVkLeft}, {kLeft}, -32768, 0},
        {"right", {kVkRight}, {kRight}, 32752, 0},
        {"up", {kVkUp}, {kUp}, 0, -32768},
        {"down", {kVkDown}, {kDown}, 0, 32752},
        {"left wins", {kVkLeft, kVkRight}, {kRight, kLeft}, -32768, 0},
        {"up wins", {kVkUp, kVkDown}, {kUp, kDown}, 0, -32768},
        {"escape", {kVkEscape}, {kEscape}, 0, 0},
        {"X Z C", {'X', 'Z', 'C'}, {4, 5, 8}, 0, 0},
        {"unbound", {'A', 'Q', 13}, {}, 0, 0},
    };
    for (const KeyCase& c : cases) {
        keys.down = std::set<int>(c.down.begin(), c.down.end());
        input.Poll();
        EXPECT_EQ(HeldButtons(), c.held) << c.name;
        EXPECT_EQ(input.ports[0].axisX, c.axisX) << c.name;
        EXPECT_EQ(input.ports[0].axisY, c.axisY) << c.name;
    }
}

TEST_F(InputManagerDevices, UnboundKeysAreNeverQueried) {
    // Slot 0 feeds button 4 and slot 2 feeds button 6. With slot 0 unbound, X does nothing and A
    // gives button 6.
    input.keyCodes[0] = -1;
    input.keyCodes[2] = 'A';
    keys.down = {'A', 'X'};
    input.Poll();
    EXPECT_EQ(HeldButtons(), std::vector<int>({6}));
    for (int vk : keys.queried) {
        EXPECT_NE(vk, -1);
    }
    // Four arrows, three bound actions and Escape. Z and C keep their initial bindings, and A
    // takes the place of X in the count.
    EXPECT_EQ(keys.queried.size(), 4u + 3u + 1u);
}

TEST_F(InputManagerDevices, WithoutFocusNoKeyIsQueried) {
    input.joystickId = 0;
    // A centred X, Y at its lowest value and pad button 1 give up and action 4 without help from
    // the keyboard.
    pad.states[0] = {0x8000, 0x0000, 0x1};
    input.keyboardFocus = 0;
    PollWithKeys({kVkEscape, kVkLeft, 'X'});
    EXPECT_TRUE(keys.queried.empty());
    EXPECT_EQ(HeldButtons(), std::vector<int>({kUp, 4}));
    EXPECT_FALSE(input.IsHeld(kEscape, 0));
    EXPECT_EQ(input.ports[0].axisY, -32768);

    input.keyboardFocus = 1;
    PollWithKeys({kVkEscape});
    EXPECT_TRUE(input.IsTriggered(kEscape, 0));
}

struct StickCase {
    uint16_t x;
    uint16_t y;
    std::vector<int> held;
    int16_t axisX;
    int16_t axisY;
};

TEST_F(InputManagerDevices, JoystickThresholdsCompareStrictly) {
    // The stick counts as left or up below 0x4000 and as right or down above 0xC000; the limits
    // themselves do not count. The axis is the raw value minus 0x8000 with the low four bits
    // cleared downwards: 0x3FFF gives -16385 and becomes -16400, and 0x8017 gives 23 and becomes
    // 16.
    const StickCase cases[] = {
        {0x8000, 0x8000, {}, 0, 0},
        {0x4000, 0xC000, {}, -16384, 16384},
        {0x3FFF, 0xC001, {kDown, kLeft}, -16384 - 16, 16384},
        {0xC001, 0x3FFF, {kUp, kRight}, 16384, -16384 - 16},
        {0x0000, 0xFFFF, {kDown, kLeft}, -32768, 32752},
        {0x8017, 0x800F, {}, 16, 0},
    };
    input.joystickId = 1;
    for (const StickCase& c : cases) {
        pad.states[1] = {c.x, c.y, 0};
        input.Poll();
        EXPECT_EQ(HeldButtons(), c.held) << std::hex << c.x << " " << c.y;
        EXPECT_EQ(input.ports[0].axisX, c.axisX) << std::hex << c.x;
        EXPECT_EQ(input.ports[0].axisY, c.axisY) << std::hex << c.y;
    }
    EXPECT_EQ(input.joystickId, 1);
}

TEST_F(InputManagerDevices, PadButtonNumbersSelectMaskBits) {
    input.joystickId = 0;
    // Pad button numbers start at 1 and pick bit number minus one, so 32 is the top bit. 0 and 33
    // name no bit and must stay released even with the whole mask set. Slot 0 feeds button 4, slot
    // 1 button 5 and slot 3 button 7.
    input.padButtons[0] = 1;
    input.padButtons[1] = 32;
    input.padButtons[2] = 0;
    input.padButtons[3] = 16;
    input.padButtons[4] = 33;
    pad.states[0] = {0x8000, 0x8000, 0xFFFFFFFFu};
    input.Poll();
    EXPECT_EQ(HeldButtons(), std::vector<int>({4, 5, 7}));
    pad.states[0].buttons = 0x80000000u;
    input.Poll();
    EXPECT_EQ(HeldButtons(), std::vector<int>({5}));
}

TEST_F(InputManagerDevices, KeysOverrideTheStickAxisButPadButtonsStillCount) {
    input.joystickId = 0;
    pad.states[0] = {0xF000, 0x8000, 0x2}; // right, pad button 2 = action 2
    PollWithKeys({kVkLeft});
    // Key and stick directions are both held, but the X axis comes from the key alone.
    EXPECT_EQ(HeldButtons(), std::vector<int>({kRight, kLeft, 5}));
    EXPECT_EQ(input.ports[0].axisX, -32768);
    EXPECT_EQ(input.ports[0].axisY, 0);
}

TEST_F(InputManagerDevices, AJoystickReadErrorDropsTheJoystickForGood) {
    input.joystickId = 0;
    pad.failReads = true;
    PollWithKeys({kVkRight});
    // The failed read deselects the joystick, while the keys of the same poll still count.
    EXPECT_EQ(input.joystickId, -1);
    EXPECT_EQ(HeldButtons(), std::vector<int>({kRight}));
    pad.failReads = false;
    pad.states[0] = {0, 0, 1};
    const int reads = pad.reads;
    PollWithKeys({});
    // The device would answer again now, but with the id at -1 Poll does not read it.
    EXPECT_EQ(pad.reads, reads);
    EXPECT_TRUE(HeldButtons().empty());
}

TEST_F(InputManagerDevices, PollTracksEdgesForAllTenButtons) {
    PollWithKeys({});
    PollWithKeys({kVkEscape, 'C'});
    EXPECT_TRUE(input.IsTriggered(kEscape, 0));
    EXPECT_TRUE(input.IsTriggered(8, 0));
    PollWithKeys({kVkEscape, 'C'});
    EXPECT_FALSE(input.IsTriggered(kEscape, 0));
    EXPECT_EQ(input.HoldFrames(kEscape, 0), 2);
    EXPECT_EQ(input.HoldFrames(8, 0), 2);
    EXPECT_EQ(input.ports[0].history[kEscape][2], 1);
    PollWithKeys({});
    EXPECT_EQ(input.HoldFrames(kEscape, 0), 0);
    // The press is in slot 1 of slots 0 to 3. Three frames begin with it and miss the edge; four
    // include the released slot 0.
    EXPECT_EQ(input.CountPresses(kEscape, 3, 0), 0);
    EXPECT_EQ(input.CountPresses(kEscape, 4, 0), 1);
}

TEST_F(InputManagerDevices, FirstPressedPadButtonGivesTheLowestNumber) {
    // The result is the lowest set bit counted from 1, so 0xC gives 3, and 0 means none. A failed
    // read also gives 0 and sets the id to -1.
    struct {
        int joystickId;
        uint32_t buttons;
        bool fail;
        int expected;
        int idAfter;
    } const cases[] = {
        {0, 0x0u, false, 0, 0},         {0, 0x1u, false, 1, 0},   {0, 0x0000000Cu, false, 3, 0},
        {0, 0x80000000u, false, 32, 0}, {-1, 0x1u, false, 0, -1}, {0, 0x1u, true, 0, -1},
    };
    for (const auto& c : cases) {
        input.joystickId = c.joystickId;
        pad.failReads = c.fail;
        pad.states[0] = {0x8000, 0x8000, c.buttons};
        EXPECT_EQ(input.FirstPressedPadButton(), c.expected) << std::hex << c.buttons;
        EXPECT_EQ(input.joystickId, c.idAfter);
    }
}

TEST_F(InputManagerDevices, EnumerateListsUsableJoysticksAndResets) {
    pad.devices = {
        {true, {0x045E, 0x028E, "Pad One"}},  {false, {0x045E, 0x028E, "Broken"}},
        {true, {0, 0x028E, "No vendor"}},     {true, {0x045E, 0, "No product"}},
        {true, {0xFFFF, 0xFFFF, "Wide ids"}},
    };
    // Enumeration appends to the list, so an entry already there stays in front.
    input.gamepads.push_back({7, "kept"});
    input.joystickId = 3;
    input.UnpackFrame(0xFF);
    input.EnumerateJoysticks();

    ASSERT_EQ(input.gamepads.size(), 3u);
    EXPECT_EQ(input.gamepads[0].joystickId, 7);
    EXPECT_EQ(input.gamepads[1].joystickId, 0);
    EXPECT_NE(input.gamepads[1].displayName.find("Pad One"), std::string::npos);
    EXPECT_NE(input.gamepads[1].displayName.find('0'), std::string::npos);
    // Skipped devices still use up a number: the entry keeps the device's own id 4, not its place
    // in the list.
    EXPECT_EQ(input.gamepads[2].joystickId, 4);
    EXPECT_NE(input.gamepads[2].displayName.find("Wide ids"), std::string::npos);
    EXPECT_EQ(input.joystickId, -1);
    EXPECT_FALSE(input.IsHeld(0, 1));
    // Both ports go through the reset, which is visible in the previous values of 1.
    EXPECT_EQ(input.ports[1].previous[0], 1);
    EXPECT_EQ(input.ports[0].previous[9], 1);
}

} // namespace
