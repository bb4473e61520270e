// qfdata model RECIPE OUT.lwo: builds an LWO2 object from a model recipe (ModelRecipe.h tells the
// recipe's statements).
#include "Commands.h"
#include "Lwo2FileWriter.h"
#include "ModelRecipe.h"
#include "RecipeLineReader.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "qfdata model: %s\n", message.c_str());
    return 1;
}

} // namespace

int QfdataModel(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "qfdata model: usage: qfdata model RECIPE OUT.lwo\n");
        return 2;
    }
    const std::string recipe = argv[0];
    const std::filesystem::path out = argv[1];
    std::vector<std::string> lines;
    if (!ReadRecipeLines(recipe, lines))
        return Fail("cannot read " + recipe);
    Lwo2Object object;
    try {
        object = ModelRecipe::Build(lines);
    } catch (const RecipeError& e) {
        return Fail(recipe + ": " + e.message);
    }
    std::error_code ec;
    if (out.has_parent_path())
        std::filesystem::create_directories(out.parent_path(), ec);
    std::string error;
    if (!Lwo2FileWriter::WriteFile(object, out.string(), error))
        return Fail(out.string() + ": " + error);
    return 0;
}
