#include "Game/NamedCounters.h"

std::int32_t NamedCounters::Get(const std::string& name) const {
    const auto it = values_.find(name);
    return it == values_.end() ? 0 : it->second;
}

void NamedCounters::Set(const std::string& name, std::int32_t value) {
    values_[name] = value;
}
