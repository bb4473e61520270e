#pragma once
// The run's map from counter name to integer: the channel between objects, scripts and visuals.
#include <cstdint>
#include <map>
#include <string>

class NamedCounters {
public:
    // A name that is absent reads as 0.
    std::int32_t Get(const std::string& name) const;
    void Set(const std::string& name, std::int32_t value);
    void Clear() { values_.clear(); }

private:
    std::map<std::string, std::int32_t> values_;
};
