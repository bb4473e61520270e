#include "Game/NamedCounters.h"

std::int32_t NamedCounters::Get(const std::string& name) const {
    const auto it = values_.find(name);
    return it == values_.end() ? 0 : it->second;
}

void NamedCounters::Set(const std::string& name, std::int32_t value) {
    values_.erase(name);
    values_.emplace(name, value);
}

void NamedCounters::Increment(const std::string& name) {
    Add(name, 1);
}

void NamedCounters::Decrement(const std::string& name) {
    Add(name, -1);
}

void NamedCounters::Add(const std::string& name, std::int32_t n) {
    // Wraps like the 32-bit counters it stands for instead of overflowing.
    const auto sum = static_cast<std::uint32_t>(Get(name)) + static_cast<std::uint32_t>(n);
    Set(name, static_cast<std::int32_t>(sum));
}

void NamedCounters::Erase(const std::string& name) {
    values_.erase(name);
}
