#include "Game/GameSession.h"

#include "Game/Character/Player.h"
#include "Graphics/Log.h"

namespace {

void NotBuilt(bool& logged, const char* operation) {
    if (!logged) {
        logged = true;
        log_notice("%s is not built yet", operation);
    }
}

} // namespace

GameSession::GameSession() = default;

GameSession::~GameSession() {
    delete player;
}

bool GameSession::StartGame(Replay*) {
    static bool logged = false;
    NotBuilt(logged, "GameSession::StartGame");
    return true;
}

int GameSession::Update() {
    static bool logged = false;
    NotBuilt(logged, "GameSession::Update");
    return -1;
}

int GameSession::EndGame() {
    static bool logged = false;
    NotBuilt(logged, "GameSession::EndGame");
    return -1;
}

void GameSession::Shutdown() {
    static bool logged = false;
    NotBuilt(logged, "GameSession::Shutdown");
}

void GameSession::LoadScriptFile(const std::string&) {
    static bool logged = false;
    NotBuilt(logged, "GameSession::LoadScriptFile");
}

int GameSession::RunScriptEvents(int, int, bool) {
    static bool logged = false;
    NotBuilt(logged, "GameSession::RunScriptEvents");
    return -1;
}

bool GameSession::RunScriptFile(const std::string& name, bool) {
    // Without an interpreter there is nothing a script could set up, so start-up goes on.
    log_notice("GameSession::RunScriptFile is not built yet: %s is not run", name.c_str());
    return true;
}

void GameSession::RunExitScript() {
    static bool logged = false;
    NotBuilt(logged, "GameSession::RunExitScript");
}
