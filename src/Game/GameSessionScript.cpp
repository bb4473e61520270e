// Stage scripts: running events, fast-forward, stage loading, spawn commands. Placeholder bodies; being built.
#include "Game/GameSession.h"

bool GameSession::RunScriptFile(const std::string&, bool) { return true; }
void GameSession::LoadScriptFile(const std::string&) {}
int GameSession::RunScriptEvents(std::int32_t, std::int32_t, bool) { return -1; }
bool GameSession::FastForward(std::int32_t, bool, bool) { return {}; }
void GameSession::LoadStage(std::int32_t) {}
void GameSession::RunSetupScripts() {}
void GameSession::RunExitScript() {}
bool GameSession::SubmitCommand(std::int32_t, const std::vector<std::string>&) { return {}; }
bool GameSession::SpawnNow(const std::vector<std::string>&, bool) { return {}; }
void GameSession::JumpToLabel(const std::string&) {}
