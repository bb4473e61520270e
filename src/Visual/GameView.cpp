/*
 * Holds the installed game's pointer without owning it; null uninstalls it.
 */
#include "Visual/GameView.h"

namespace {
GameView* gInstalledView = nullptr;
}

GameView* GetGameView() { return gInstalledView; }

void SetGameView(GameView* view) { gInstalledView = view; }
