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
void GameSession::AddShot(AttackObject*) {}
void GameSession::KillAllEnemies(bool) {}
void GameSession::CancelObjects(std::int32_t, bool) {}
void GameSession::ClearObjects(bool) {}
void GameSession::UpdatePlayer() {}
void GameSession::UpdateEnemies(std::vector<Enemy*>&, bool) {}
void GameSession::DeleteRemoved(std::vector<Enemy*>&) {}
void GameSession::UpdateEnemyObjects() {}
GamePlayerView GameSession::Player() const { return {}; }
std::int64_t GameSession::ItemScore() const { return {}; }
void GameSession::ReplaySections(std::int32_t*, std::int32_t*) const {}
void GameSession::DrawEnemies() {}
void GameSession::DrawPlayerShots() {}
void GameSession::DrawEnemyObjects() {}
void GameSession::CollectItemSprites(std::uint32_t, std::uint32_t, float, float, std::vector<Sprite>&) {}
Replay* GameSession::PlaybackReplay() { return {}; }
