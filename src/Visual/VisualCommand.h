#pragma once
// A command for a visual: token 0 the visual's name, token 1 the keyword, then the arguments.
#include <string>
#include <vector>

using VisualCommand = std::vector<std::string>;
