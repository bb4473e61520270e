/*
 * Looks up the stage's state and counters afresh on each call, caching nothing, and answers with a
 * neutral value when the visual or the game view is absent.
 */
#include "Visual/StageLook.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Visual/GameView.h"
#include "Visual/StageTimelineState.h"
#include "Visual/VisualManager.h"

namespace {

constexpr std::int32_t kFadedMode = 3;
constexpr float kBlendUnit = 0.0001f;

std::int32_t ReadCounter(TextId name) {
    const GameView* view = GetGameView();
    return view != nullptr ? view->Counter(Txt(name)) : 0;
}

} // namespace

std::int32_t StageTimelineStateNow() {
    const auto* timeline =
        dynamic_cast<const StageTimelineState*>(gVisualManager.Find(Txt(txt::VisualNameStageTimeline)));
    // A visual of another type under that name also fails the cast and gives -1.
    return timeline != nullptr ? timeline->GetState() : -1;
}

std::int32_t StageVisualMode() {
    return ReadCounter(txt::VisualSceneCounterMode);
}

float StageBlendLevel() {
    return static_cast<float>(ReadCounter(txt::VisualSceneCounterBlend)) * kBlendUnit;
}

float StageFadeFactor() {
    if (StageVisualMode() != kFadedMode)
        return 1.0f;
    // A counter of 2500 gives 0.75; above 10000 the result is held at 0.
    const float f = 1.0f - StageBlendLevel();
    return f > 0.0f ? f : 0.0f;
}
