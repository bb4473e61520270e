// qfdata scene RECIPE OUT.lws: writes a LightWave scene (version 3) from a scene recipe
// (SceneRecipe.h tells the recipe's statements).
#include "Commands.h"
#include "LwsFileWriter.h"
#include "RecipeCommand.h"
#include "SceneRecipe.h"

int QfdataScene(int argc, char** argv) {
    LwsScene scene;
    return RunRecipeCommand(
        "scene", "OUT.lws", argc, argv,
        [&scene](const std::vector<std::string>& lines) { scene = SceneRecipe::Build(lines); },
        [&scene](const std::string& out, std::string& error) {
            return LwsFileWriter::WriteFile(scene, out, error);
        });
}
