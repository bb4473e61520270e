/*
 * Keeps one process-wide tally, with a map from visual address to type that lets a handled command
 * be counted under its maker's type.
 */
#include "Visual/StageVisualTally.h"

#include <unordered_map>

namespace stagetally {
namespace {

struct State {
    std::unordered_map<const Visual*, std::string> types;
    Tally tally;
};

State& Get() {
    static State state;
    return state;
}

} // namespace

void Made(const Visual* visual, const std::string& type) {
    State& state = Get();
    state.types[visual] = type;
    // A new key starts at zero, so the first visual counts 1.
    ++state.tally[{type, std::string()}];
}

void Handled(const Visual* visual, const std::string& word) {
    State& state = Get();
    const auto it = state.types.find(visual);
    if (it != state.types.end())
        ++state.tally[{it->second, word}];
}

void Forget(const Visual* visual) {
    // Only the address is dropped; its counts stay.
    Get().types.erase(visual);
}

const Tally& Current() {
    return Get().tally;
}

void Clear() {
    Get().tally.clear();
}

} // namespace stagetally
