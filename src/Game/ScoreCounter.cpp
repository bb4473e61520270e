// Placeholder bodies; being built.
#include "Game/ScoreCounter.h"

void ScoreCounter::Reset() {}
bool ScoreCounter::Add(std::uint32_t, std::int32_t) { return {}; }
void ScoreCounter::AddScaled(std::int64_t, std::int32_t) {}
