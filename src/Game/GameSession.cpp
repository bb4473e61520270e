// Placeholder bodies; the session is being built. Start-up relies on RunScriptFile answering true.
#include "Game/GameSession.h"

#include "Game/Character/Player.h"
#include "Graphics/Log.h"

GameSession* gGameSession = nullptr;

GameSession::GameSession() : models(std::make_unique<ModelTable>()) {
    if (gGameSession == nullptr)
        gGameSession = this;
}
GameSession::~GameSession() {
    delete player;
    if (gGameSession == this)
        gGameSession = nullptr;
}
bool GameSession::StartGame(Replay*) { return true; }
int GameSession::Update() { return -1; }
void GameSession::Shutdown() {}
bool GameSession::RunScriptFile(const std::string&, bool) { return true; }
void GameSession::LoadScriptFile(const std::string&) {}
int GameSession::RunScriptEvents(std::int32_t, std::int32_t, bool) { return -1; }
bool GameSession::FastForward(std::int32_t, bool, bool) { return {}; }
void GameSession::LoadStage(std::int32_t) {}
void GameSession::RunSetupScripts() {}
void GameSession::RunExitScript() {}
bool GameSession::SubmitCommand(std::int32_t, const std::vector<std::string>&) { return {}; }
bool GameSession::SpawnNow(const std::vector<std::string>&, bool) { return {}; }
void GameSession::AddShot(AttackObject*) {}
bool GameSession::DropScoreItem(float, float, std::int32_t, float, float, bool, bool, bool) { return {}; }
bool GameSession::SpawnScoreItems(float, float, std::int32_t, std::int32_t, float, float, bool) { return {}; }
void GameSession::CashInScoreItems() {}
void GameSession::KillAllEnemies(bool) {}
void GameSession::CancelObjects(std::int32_t, bool) {}
void GameSession::ClearObjects(bool) {}
void GameSession::JumpToLabel(const std::string&) {}
void GameSession::UpdatePlayer() {}
void GameSession::CollectScoreItems() {}
void GameSession::CollideShots() {}
void GameSession::UpdateEnemies(std::vector<Enemy*>&, bool) {}
void GameSession::DeleteRemoved(std::vector<Enemy*>&) {}
void GameSession::UpdateEnemyObjects() {}
void GameSession::SetMode(GameMode) {}
void GameSession::OnPlayerHit(float) {}
void GameSession::OnPlayerLost(bool) {}
void GameSession::UpdateContinue() {}
int GameSession::EndGame() { return -1; }
void GameSession::NextStage() {}
void GameSession::DecideRoute() {}
void GameSession::SetPaused(bool, bool) {}
void GameSession::UpdatePauseMenu() {}
void GameSession::JumpToSection(std::int32_t) {}
void GameSession::RetryStage() {}
void GameSession::RecordOutcome(std::int32_t) {}
void GameSession::StartRecording() {}
GamePlayerView GameSession::Player() const { return {}; }
std::int64_t GameSession::ItemScore() const { return {}; }
void GameSession::ReplaySections(std::int32_t*, std::int32_t*) const {}
void GameSession::DrawEnemies() {}
void GameSession::DrawPlayerShots() {}
void GameSession::DrawEnemyObjects() {}
void GameSession::CollectItemSprites(std::uint32_t, std::uint32_t, float, float, std::vector<Sprite>&) {}
Replay* GameSession::PlaybackReplay() { return {}; }
