#pragma once
// The common run of the commands that turn a text recipe into one output file.
#include <functional>
#include <string>
#include <vector>

// Runs `qfdata COMMAND RECIPE OUT`: reads the recipe's lines, `build` makes the result from them
// (throwing RecipeError), the output's folder is made and `write` stores the result there. Returns
// the exit code: 0, 1 on a failure (told on stderr), 2 on a wrong argument count.
int RunRecipeCommand(const char* command, const char* outName, int argc, char** argv,
                     const std::function<void(const std::vector<std::string>& lines)>& build,
                     const std::function<bool(const std::string& out, std::string& error)>& write);
