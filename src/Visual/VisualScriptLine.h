#pragma once
// A stage-script line that creates a visual: type keyword, instance name, then arguments.
#include <string>
#include <vector>

using VisualScriptLine = std::vector<std::string>;
