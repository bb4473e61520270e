// The visuals sit below the game and the application: what they need from those layers is pushed
// into them or read through the views declared in src/Visual.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// "#include "App/x.h"" and the like, with any spacing and either delimiter.
bool IncludesUpperLayer(const std::string& line) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') {
        return false;
    }
    // The search resumes just past the '#', so "#  include" counts too. A '#' that ends the line
    // makes i + 1 equal the length, which find_first_not_of answers with npos.
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) {
        return false;
    }
    // Whatever follows the seven letters must be a delimiter after optional blanks, so
    // "#include_next" and an include through a macro are turned down.
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) {
        return false;
    }
    // The closing delimiter stays in the path, which does no harm because just its start is
    // tested. rfind with position 0 can match nowhere else, so "Graphics/AppData.h" is not taken
    // for "App/".
    const std::string path = line.substr(i + 1);
    return path.rfind("App/", 0) == 0 || path.rfind("Game/", 0) == 0;
}

TEST(VisualIncludes, TheCheckRecognisesUpwardIncludes) {
    EXPECT_TRUE(IncludesUpperLayer("#include \"App/GameMain.h\""));
    EXPECT_TRUE(IncludesUpperLayer("  #  include <Game/Replay.h>"));
    EXPECT_FALSE(IncludesUpperLayer("#include \"Visual/AppView.h\""));
    EXPECT_FALSE(IncludesUpperLayer("// #include \"App/GameMain.h\" was here"));
    EXPECT_FALSE(IncludesUpperLayer("#include \"Graphics/AppData.h\""));
}

TEST(VisualIncludes, NoVisualSourceIncludesAGameOrAppHeader) {
    const char* root = std::getenv("QF_SOURCE_DIR");
    // A path must not be built from a null pointer, so the test stops here when the variable is
    // unset.
    ASSERT_NE(root, nullptr) << "QF_SOURCE_DIR must name the source tree";
    const std::filesystem::path folder = std::filesystem::path(root) / "src" / "Visual";
    int files = 0;
    std::vector<std::string> offending;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) {
            continue;
        }
        ++files;
        std::ifstream in(entry.path());
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            if (IncludesUpperLayer(line)) {
                offending.push_back(entry.path().filename().string() + ":" + std::to_string(number) + ": " +
                                    line);
            }
        }
    }
    // An empty folder would leave the offending list empty as well; this keeps the test from
    // passing without having read a file.
    EXPECT_GT(files, 0);
    EXPECT_TRUE(offending.empty()) << ::testing::PrintToString(offending);
}

} // namespace
