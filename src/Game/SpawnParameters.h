#pragma once
// What every creator receives: the kind key's model node and the whole spawn command
// (kind key, instance name, arguments).
#include <cstdint>
#include <string>
#include <vector>

struct SpawnParameters {
    std::int32_t modelIndex = -1;
    std::vector<std::string> tokens;
};
