#pragma once
// The run's map from counter name to integer: the channel between objects, scripts and visuals.
// Ordered, so that anything walking it sees the same order on every run.
#include <cstdint>
#include <map>
#include <string>

class NamedCounters {
public:
    // A name that is absent reads as 0.
    std::int32_t Get(const std::string& name) const;
    // Set, Increment, Decrement and Add create the entry when it is missing.
    void Set(const std::string& name, std::int32_t value);
    void Increment(const std::string& name);
    void Decrement(const std::string& name);
    void Add(const std::string& name, std::int32_t n);
    void Erase(const std::string& name);
    void Clear();
    bool Empty() const { return values_.empty(); }
    const std::map<std::string, std::int32_t>& Values() const { return values_; }
    // Changes whenever any value may have changed; unique across all instances, so readers can
    // keep values they resolved and look again only when it moves.
    std::uint64_t Revision() const { return revision_; }

private:
    void Touch();

    std::map<std::string, std::int32_t> values_;
    std::uint64_t revision_ = NextRevision();

    static std::uint64_t NextRevision();
};
