/*
 * Checks the start-up order of the program's globals, first from the text of src/App/Globals.cpp
 * and then from the state of the running process. The source is read whole, reduced line by line
 * to the names defined in it, and their positions are compared with the expected order. The scan
 * knows no C++ grammar: it relies on each definition starting in the first column with its name on
 * that same line.
 */
#include "Data/PerfClock.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Has to stay outside the unnamed namespace: declared in there, the name would have internal
// linkage and not mean the program's global.
extern const char* gTweakDefaultName;

namespace {

// Within one translation unit objects are constructed in the order they are
// defined, so the order of definitions in the globals file is the start-up order.
std::string GlobalsSource() {
    const char* root = std::getenv("QF_SOURCE_DIR");
    // An unset variable and a file that cannot be opened both give an empty text, which the order
    // test asserts against.
    if (root == nullptr) {
        return {};
    }
    std::ifstream in(std::string(root) + "/src/App/Globals.cpp");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The g-name of a definition at file scope ("Type gName;", "Type* gName = ...").
std::string DefinedName(const std::string& line) {
    // Only a letter or underscore in the first column passes, which drops comments, directives and
    // indented lines. The casts matter because the character tests are undefined for negative char
    // values.
    if (line.empty() || !(std::isalpha(static_cast<unsigned char>(line[0])) || line[0] == '_') ||
        line.rfind("namespace", 0) == 0 || line.rfind("extern", 0) == 0) {
        return {};
    }
    // In "GameMain gGameMain;" the g at index 9 follows a space and precedes a capital; the name
    // ends at 18, where the semicolon marks a definition. The bounds keep both neighbours of i
    // inside the line.
    for (size_t i = 1; i + 1 < line.size(); ++i) {
        const char before = line[i - 1];
        if (line[i] != 'g' || !std::isupper(static_cast<unsigned char>(line[i + 1])) ||
            !(before == ' ' || before == '*' || before == '&')) {
            continue;
        }
        size_t end = i;
        while (end < line.size() &&
               (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) {
            ++end;
        }
        size_t next = end;
        while (next < line.size() && line[next] == ' ') {
            ++next;
        }
        if (next < line.size() && (line[next] == ';' || line[next] == '=' || line[next] == '{')) {
            return line.substr(i, end - i);
        }
        // The first g-name decides. Searching on in "void gRun(int gStep = 0);" would wrongly
        // report the parameter gStep.
        return {};
    }
    return {};
}

std::vector<std::string> DefinedNames(const std::string& source) {
    std::vector<std::string> names;
    std::istringstream lines(source);
    for (std::string line; std::getline(lines, line);) {
        std::string name = DefinedName(line);
        if (!name.empty()) {
            names.push_back(name);
        }
    }
    return names;
}

TEST(GlobalsOrderTest, DefinitionsAreRecognised) {
    EXPECT_EQ(DefinedName("GameMain gGameMain;"), "gGameMain");
    EXPECT_EQ(DefinedName("const char* gTweakDefaultName = Txt(x);"), "gTweakDefaultName");
    EXPECT_EQ(DefinedName("RandomGenerator& gGameRandom = gGameMain.gameRandom;"), "gGameRandom");
    EXPECT_EQ(DefinedName("extern GameMain gGameMain;"), "");
    EXPECT_EQ(DefinedName("// --- global: GameMain gGameMain;"), "");
    EXPECT_EQ(DefinedName("    int gLocal = 0;"), "");
}

TEST(GlobalsOrderTest, GlobalsAreDefinedInStartUpOrder) {
    const std::string source = GlobalsSource();
    ASSERT_FALSE(source.empty()) << "QF_SOURCE_DIR must name the source tree";
    const std::vector<std::string> expected = {"gFontSet",        "gGameMain",      "gFrameProfiler",
                                               "gSoundManager",   "gInputManager",  "gVisualManager",
                                               "gPackArchiveSet", "gHttpUploader",  "gTweakDefaultName",
                                               "gTweakTables",    "gGraphicsDevice"};
    const std::vector<std::string> defined = DefinedNames(source);
    // Each expected global that is defined comes after every earlier one.
    size_t previous = 0;
    std::string previousName;
    for (const std::string& name : expected) {
        size_t at = 0;
        while (at < defined.size() && defined[at] != name) {
            ++at;
        }
        if (at == defined.size()) {
            continue; // not part of the program yet
        }
        // With gGameMain at position 2 and gFrameProfiler at 1, the latter fails here. Defined
        // names that are not in the expected list, such as a reference into another global, take
        // up a position but are not compared.
        EXPECT_GE(at, previous) << name << " is defined before " << previousName;
        previous = at;
        previousName = name;
    }
    // The text table is readable before the first global, the clock is captured after the last.
    const size_t unscramble = source.find("TextTable::Unscramble");
    const size_t capture = source.find("PerfClock::Capture");
    ASSERT_NE(unscramble, std::string::npos);
    ASSERT_NE(capture, std::string::npos);
    // These search the raw text, comments included: find gives the first mention of a name and
    // rfind the last.
    EXPECT_LT(unscramble, source.find("gGameMain"));
    EXPECT_GT(capture, source.rfind("gGraphicsDevice"));
}

TEST(GlobalsOrderTest, LaterGlobalsSawTheReadableTableAndTheClockIsCaptured) {
    ASSERT_TRUE(TextTable::IsReadable());
    ASSERT_NE(gTweakDefaultName, nullptr);
    // Compares addresses, not characters: the global must point at the very string Txt returns.
    EXPECT_EQ(gTweakDefaultName, Txt(txt::TweakDefaultName));
    EXPECT_STRNE(gTweakDefaultName, "");
    EXPECT_GT(gPerfFrequency, 0);
    EXPECT_GE(PerfClock::Now(), 0);
}

} // namespace
