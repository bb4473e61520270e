/*
 * Has the game view queue the player's shots, then flushes them with the depth test off just for
 * that step; without a view the flush still runs.
 */
#include "Visual/VisualPlayerShots.h"

#include "Graphics/RenderStates.h"
#include "Visual/GameView.h"
#include "Visual/VisualBatches.h"

bool VisualPlayerShots::Draw() {
    if (GameView* view = GetGameView())
        view->DrawPlayerShots();
    RenderStates::SetDepthTest(false);
    FlushSprites(0);
    RenderStates::SetDepthTest(true);
    return true;
}
