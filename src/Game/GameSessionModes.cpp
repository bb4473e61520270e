// Game modes: hits, losses, continue, game over, stage and game end, the pause menu. Placeholder bodies; being built.
#include "Game/GameSession.h"

void GameSession::SetMode(GameMode) {}
int GameSession::CheckModes() { return -1; }
void GameSession::OnPlayerHit(float) {}
void GameSession::OnPlayerLost(bool) {}
void GameSession::UpdateContinue() {}
void GameSession::UpdateHitPause() {}
int GameSession::EndGame() { return -1; }
void GameSession::NextStage() {}
void GameSession::DecideRoute() {}
void GameSession::SetPaused(bool, bool) {}
void GameSession::UpdatePauseMenu() {}
void GameSession::JumpToSection(std::int32_t) {}
void GameSession::RetryStage() {}
void GameSession::RecordOutcome(std::int32_t) {}
