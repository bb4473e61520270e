/*
 * Runs the data tool on recipes in a temporary folder and checks its results. SetUp and TearDown
 * both reset the global archive set, so mounts do not carry over between tests. ExpectRecipesFail
 * feeds the tool one bad recipe after another, and ExtractBuiltArchive unpacks a built archive.
 */
#include "Support/QfdataRecipeTest.h"

#include "Data/PackArchiveSet.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

void QfdataRecipeTest::SetUp() {
    ResetArchiveSet(gPackArchiveSet);
    if (!fs::exists(QfdataPath()))
        GTEST_SKIP() << "qfdata not built at " << QfdataPath();
}

void QfdataRecipeTest::TearDown() {
    ResetArchiveSet(gPackArchiveSet);
}

void QfdataRecipeTest::ExpectRecipesFail(const char* command, const char* out,
                                         const std::vector<BadRecipe>& cases) {
    for (const BadRecipe& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.WriteFile("bad.recipe", c.recipe);
        const ToolRun run = RunQfdata({command, "bad.recipe", out});
        EXPECT_EQ(1, run.exitCode);
        // For the command "model" the error output must contain "qfdata model: bad.recipe: ".
        EXPECT_NE(std::string::npos, run.err.find("qfdata " + std::string(command) + ": bad.recipe: "))
            << run.err;
        EXPECT_NE(std::string::npos, run.err.find(c.expected)) << run.err;
        // The cases share `out`, so a file left by one case fails the later ones too.
        EXPECT_FALSE(fs::exists(out));
    }
}

void QfdataRecipeTest::ExtractBuiltArchive(const char* name, const char* folder) {
    const char* bin = std::getenv("QF_BIN_DIR");
    // Without QF_BIN_DIR the archive is looked for in the current folder.
    const fs::path archive = fs::path(bin ? bin : ".") / name;
    if (!fs::exists(archive))
        GTEST_SKIP() << "no built archive at " << archive;
    const ToolRun run = RunQfdata({"extract", archive.string(), folder});
    ASSERT_EQ(0, run.exitCode) << run.err;
}
