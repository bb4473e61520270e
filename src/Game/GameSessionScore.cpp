// Collision passes and score items. Placeholder bodies; being built.
#include "Game/GameSession.h"

bool GameSession::DropScoreItem(float, float, std::int32_t, float, float, bool, bool, bool) { return {}; }
bool GameSession::SpawnScoreItems(float, float, std::int32_t, std::int32_t, float, float, bool) { return {}; }
void GameSession::CashInScoreItems() {}
void GameSession::CollectScoreItems() {}
void GameSession::CollideShots() {}
