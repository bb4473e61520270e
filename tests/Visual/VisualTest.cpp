/*
 * Runs the base visual's text commands through a table and checks its default state. Each row
 * lists the answer and the whole state expected afterwards, so a rejected command is also shown to
 * change nothing. A command holds the visual's name, a keyword and, for order and pass, a number.
 */
#include "Visual/Visual.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Support/VisualRecording.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CommandCase {
    VisualCommand command;
    bool answer;
    std::int32_t order;
    std::int32_t pass;
    bool active;
    bool reset;
};

TEST(Visual, BaseKeywordsNeedTheirTokensAndReadNumbersLikeAtoi) {
    const std::string reset = Txt(txt::VisualKeywordReset);
    const std::string order = Txt(txt::VisualKeywordOrder);
    const std::string activate = Txt(txt::VisualKeywordActivate);
    const std::string deactivate = Txt(txt::VisualKeywordDeactivate);
    const std::string pass = Txt(txt::VisualKeywordPass);
    std::string upperReset = reset;
    // Flipping bit 0x20 swaps the case of an ASCII letter, which shows that keywords match
    // case-sensitively.
    upperReset[0] = static_cast<char>(upperReset[0] ^ 0x20);
    // The visual starts with order 7, pass 1, active.
    const CommandCase cases[] = {
        {{}, false, 7, 1, true, false},
        {{"v"}, false, 7, 1, true, false},
        {{"v", reset}, true, 7, 1, true, true},
        {{"v", order}, false, 7, 1, true, false},
        {{"v", order, "-12abc"}, true, -12, 1, true, false},
        {{"v", order, "x"}, true, 0, 1, true, false},
        {{"v", deactivate}, true, 7, 1, false, false},
        {{"v", activate, "ignored"}, true, 7, 1, true, false},
        {{"v", pass}, false, 7, 1, true, false},
        {{"v", pass, "0"}, true, 7, 0, true, false},
        {{"v", upperReset}, false, 7, 1, true, false},
        {{"v", "spin", "3"}, false, 7, 1, true, false},
    };
    for (const CommandCase& c : cases) {
        std::vector<std::string> log;
        // A new visual and log per row keep one command's effects out of the next.
        RecordingVisual visual(&log, "v");
        visual.order = 7;
        visual.pass = 1;
        // The first row is an empty command, so the label checks the size before reading the
        // keyword.
        const std::string what = c.command.size() > 1 ? c.command[1] : "(short)";
        EXPECT_EQ(visual.Command(c.command), c.answer) << what;
        EXPECT_EQ(visual.order, c.order) << what;
        EXPECT_EQ(visual.pass, c.pass) << what;
        EXPECT_EQ(visual.active, c.active) << what;
        // The empty check comes first because back() on an empty vector is undefined.
        EXPECT_EQ(!log.empty() && log.back() == "v.reset", c.reset) << what;
    }
}

TEST(Visual, StartsHiddenAndUngroupedInTheGamePass) {
    Visual visual;
    EXPECT_FALSE(visual.active);
    EXPECT_FALSE(visual.paused);
    EXPECT_EQ(visual.pass, 0);
    EXPECT_EQ(visual.groupMask, 0);
    // No camera is assigned by default, unlike the system backdrop, which has an index of 0 or
    // more once built.
    EXPECT_EQ(visual.cameraIndex, -1);
    EXPECT_TRUE(visual.Activate());
    EXPECT_TRUE(visual.active);
    EXPECT_TRUE(visual.Deactivate());
    EXPECT_FALSE(visual.active);
}

} // namespace
