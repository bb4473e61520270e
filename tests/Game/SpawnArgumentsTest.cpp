// Spawn arguments as creators read them: held to their range, and said once for the script line.
#include "Game/SpawnArguments.h"

#include "Game/ScriptTestSupport.h"
#include "Game/ScriptWarnings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Checks how a spawn command's argument text becomes a number, and how often a value beyond the
// limits is reported. Command builds a three-token command whose last token, index 2, is the text
// under test, and both tests read that index. The first runs a table of texts through the
// whole-number and the float reader; the second repeats one bad argument under named script lines
// and searches the captured log.
SpawnParameters Command(const std::string& argument) {
    SpawnParameters params;
    params.tokens = {"swarm", "swarm", argument};
    return params;
}

TEST(SpawnArguments, NumbersAreReadAsAtoiAndAtofReadThemAndHeldToTheRange) {
    struct Case {
        const char* text;
        std::int32_t whole;
        float number;
        bool said;
    };
    // The limits themselves, 1000000 and -1000000, pass unsaid; 1000001 is the first whole number
    // held back.
    const Case cases[] = {
        {"240", 240, 240.0f, false},
        {"-30", -30, -30.0f, false},
        {"  12abc", 12, 12.0f, false},
        {"2.5", 2, 2.5f, false},
        {"x", 0, 0.0f, false},
        {"1000000", 1000000, 1000000.0f, false},
        {"-1000000", -1000000, -1000000.0f, false},
        {"1000001", 1000000, 1000000.0f, true},
        // What overflowed a kind's own sum with a random offset.
        {"2147483647", 1000000, 1000000.0f, true},
        {"-2147483648", -1000000, -1000000.0f, true},
        {"99999999999999999999999", 1000000, 1000000.0f, true},
        {"-99999999999999999999999", -1000000, -1000000.0f, true},
        {"1e39", 1, 1000000.0f, true},
        {"-inf", 0, -1000000.0f, true},
        {"nan", 0, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SpawnParameters params = Command(c.text);
        // Warnings are said once, so what earlier cases left remembered is dropped before the log
        // is checked.
        scriptwarn::Forget();
        LogCapture log;
        const std::int32_t whole = SpawnArgumentInt(params, 2);
        const float number = SpawnArgumentFloat(params, 2);
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(number, c.number);
        // One log serves both reads, so either can set it off: "1e39" is 1 as a whole number, and
        // only the float read exceeds the range.
        EXPECT_EQ(log.Text().find("lies outside") != std::string::npos, c.said) << log.Text();
    }
}

TEST(SpawnArguments, AnArgumentOutOfRangeIsSaidOnceForItsScriptLine) {
    scriptwarn::Forget();
    LogCapture log;
    const SpawnParameters params = Command("2147483647");
    const std::string script = "stage9.txt";
    for (int run = 0; run < 3; ++run) {
        // The place ends with each pass, so the warning must be remembered beyond it.
        const scriptwarn::CommandPlace place(script, 12);
        SpawnArgumentInt(params, 2);
    }
    {
        const scriptwarn::CommandPlace other(script, 13);
        SpawnArgumentInt(params, 2);
    }
    const std::string& text = log.Text();
    const std::string said = "script stage9.txt line 12: swarm: argument 2 \"2147483647\"";
    const auto first = text.find(said);
    ASSERT_NE(first, std::string::npos) << text;
    // Searching on from the end of the first match finds any repeat from the later two runs.
    EXPECT_EQ(text.find(said, first + said.size()), std::string::npos) << text;
    EXPECT_NE(text.find("script stage9.txt line 13"), std::string::npos) << text;
}

} // namespace
