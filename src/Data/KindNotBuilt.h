#pragma once
// Kind keys that a script asked for and that made nothing because the kind, or the class it chose,
// is not built yet. The factories report each such request here (the log says it once); a tool
// that drives stages listens to learn what a stage still lacks.
#include <string>

namespace kinds {

using NotBuiltListener = void (*)(const std::string& key);

// Installs a listener (null for none) and returns the previous one.
NotBuiltListener SetNotBuiltListener(NotBuiltListener listener);
void ReportNotBuilt(const std::string& key);

} // namespace kinds
