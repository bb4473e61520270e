#include "Game/NamedCounters.h"

std::int32_t NamedCounters::Get(const std::string& name) const {
    const auto it = values_.find(name);
    return it == values_.end() ? 0 : it->second;
}

std::uint64_t NamedCounters::NextRevision() {
    static std::uint64_t last = 0;
    return ++last;
}

void NamedCounters::Touch() {
    revision_ = NextRevision();
}

void NamedCounters::Clear() {
    values_.clear();
    Touch();
}

void NamedCounters::Set(const std::string& name, std::int32_t value) {
    Touch();
    // In place: an ordered map reads the same either way, and a counter a pattern turns every
    // frame then costs no allocation.
    values_.insert_or_assign(name, value);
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
    Touch();
    values_.erase(name);
}
