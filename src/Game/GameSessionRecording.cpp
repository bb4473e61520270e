// Recording a run into the replay. Placeholder bodies; being built.
#include "Game/GameSession.h"

void GameSession::StartRecording() {}
