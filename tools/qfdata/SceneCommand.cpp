// qfdata scene RECIPE OUT.lws: writes a LightWave scene (version 3) from a scene recipe
// (SceneRecipe.h tells the recipe's statements).
#include "Commands.h"
#include "LwsFileWriter.h"
#include "RecipeLineReader.h"
#include "SceneRecipe.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "qfdata scene: %s\n", message.c_str());
    return 1;
}

} // namespace

int QfdataScene(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "qfdata scene: usage: qfdata scene RECIPE OUT.lws\n");
        return 2;
    }
    const std::string recipe = argv[0];
    const std::filesystem::path out = argv[1];
    std::vector<std::string> lines;
    if (!ReadRecipeLines(recipe, lines))
        return Fail("cannot read " + recipe);
    LwsScene scene;
    try {
        scene = SceneRecipe::Build(lines);
    } catch (const RecipeError& e) {
        return Fail(recipe + ": " + e.message);
    }
    std::error_code ec;
    if (out.has_parent_path())
        std::filesystem::create_directories(out.parent_path(), ec);
    std::string error;
    if (!LwsFileWriter::WriteFile(scene, out.string(), error))
        return Fail(out.string() + ": " + error);
    return 0;
}
