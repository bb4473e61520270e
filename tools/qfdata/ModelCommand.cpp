// qfdata model RECIPE OUT.lwo: builds an LWO2 object from a model recipe (ModelRecipe.h tells the
// recipe's statements).
#include "Commands.h"
#include "Lwo2FileWriter.h"
#include "ModelRecipe.h"
#include "RecipeCommand.h"

int QfdataModel(int argc, char** argv) {
    Lwo2Object object;
    return RunRecipeCommand(
        "model", "OUT.lwo", argc, argv,
        [&object](const std::vector<std::string>& lines) { object = ModelRecipe::Build(lines); },
        [&object](const std::string& out, std::string& error) {
            return Lwo2FileWriter::WriteFile(object, out, error);
        });
}
