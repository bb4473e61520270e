#include "Game/StageTimeline.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Visual/StageTimelineState.h"
#include "Visual/VisualManager.h"

std::int32_t CurrentTimelineState() {
    const auto* timeline =
        dynamic_cast<const StageTimelineState*>(gVisualManager.Find(Txt(txt::StageTimelineVisualName)));
    return timeline != nullptr ? timeline->GetState() : -1;
}
