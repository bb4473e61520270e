/*
 * Takes a recipe command through a fixed order: read, build, make the folder, write, so a recipe
 * that cannot be read or built ends the run before the output's folder is made.
 */
#include "RecipeCommand.h"

#include "RecipeLineReader.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

int RunRecipeCommand(const char* command, const char* outName, int argc, char** argv,
                     const std::function<void(const std::vector<std::string>& lines)>& build,
                     const std::function<bool(const std::string& out, std::string& error)>& write) {
    if (argc != 2) {
        std::fprintf(stderr, "qfdata %s: usage: qfdata %s RECIPE %s\n", command, command, outName);
        return 2;
    }
    const auto fail = [command](const std::string& message) {
        std::fprintf(stderr, "qfdata %s: %s\n", command, message.c_str());
        return 1;
    };
    // argv holds just the two operands, so argv[0] is the recipe and not the program's name.
    const std::string recipe = argv[0];
    const std::filesystem::path out = argv[1];
    std::vector<std::string> lines;
    if (!ReadRecipeLines(recipe, lines))
        return fail("cannot read " + recipe);
    try {
        build(lines);
    } catch (const RecipeError& e) {
        return fail(recipe + ": " + e.message);
    }
    // With ec, create_directories does not throw. ec is not read, so the exit code rests on write.
    std::error_code ec;
    if (out.has_parent_path())
        std::filesystem::create_directories(out.parent_path(), ec);
    std::string error;
    if (!write(out.string(), error))
        return fail(out.string() + ": " + error);
    return 0;
}
