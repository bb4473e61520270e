#pragma once
// Steps every record of a particle list and drops the ones whose step reports them finished,
// keeping the order of the rest and the list's storage.
#include <cstddef>
#include <utility>
#include <vector>

template <typename T, typename Step> void StepParticles(std::vector<T>& list, Step step) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!step(list[i]))
            continue;
        if (kept != i)
            list[kept] = std::move(list[i]);
        ++kept;
    }
    list.resize(kept);
}
