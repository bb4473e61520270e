#pragma once
// What the stage visuals took: per type keyword of the script line that made a visual, how many
// such visuals were made (under an empty word) and how often each command word was handled by
// one. The manager counts as it creates visuals and routes commands; nothing in play reads it, so
// the game runs the same with it, and a tool can tell which of the visuals' behaviours a run
// reached.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

class Visual;

namespace stagetally {

using Tally = std::map<std::pair<std::string, std::string>, std::int64_t>;

// The visual was made from a script line of the type.
void Made(const Visual* visual, const std::string& type);
// The visual handled a command of the word; nothing for a visual no script line made.
void Handled(const Visual* visual, const std::string& word);
// The visual is gone, or its address is taken by another.
void Forget(const Visual* visual);

const Tally& Current();
void Clear();

} // namespace stagetally
