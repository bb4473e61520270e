#pragma once
// Numbers of a spawn command as every creator reads them. A script may write any text there, so
// each number is held to a range that no kind's arithmetic overflows from, while the field, frame
// counts and node numbers lie far inside it. A number outside is said once for its script line,
// and the nearer end of the range is taken.
#include "Game/SpawnParameters.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::int32_t kSpawnArgumentLimit = 1000000;

// Token `index` (which exists) as atoi reads it, a leading whole number, held to the range.
std::int32_t SpawnArgumentInt(const SpawnParameters& params, std::size_t index);
// Token `index` (which exists) as atof reads it, held to the range; not-a-number reads as 0.
float SpawnArgumentFloat(const SpawnParameters& params, std::size_t index);
