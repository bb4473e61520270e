/*
 * Looks up the visual registered under the stage timeline's name and reads its state, its rig or a
 * node of the scene its camera shows.
 */
#include "Game/StageTimeline.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/StageTimelineRig.h"
#include "Visual/StageTimelineState.h"
#include "Visual/Visual.h"
#include "Visual/VisualManager.h"

std::int32_t CurrentTimelineState() {
    const auto* timeline =
        dynamic_cast<const StageTimelineState*>(gVisualManager.Find(Txt(txt::StageTimelineVisualName)));
    return timeline != nullptr ? timeline->GetState() : -1;
}

TimelineRig FindTimelineRig() {
    TimelineRig found;
    found.visual = gVisualManager.Find(Txt(txt::StageTimelineVisualName));
    // Casting a null pointer gives null, so the next test covers a missing visual too. Both
    // members end up set or both null, and TimelineSceneNode relies on that.
    found.rig = dynamic_cast<StageTimelineRig*>(found.visual);
    if (found.rig == nullptr)
        found.visual = nullptr;
    return found;
}

std::int32_t TimelineSceneNode(const TimelineRig& timeline, const std::string& name) {
    if (!timeline)
        return -1;
    CameraNode* camera = gGraphicsDevice.GetCamera(timeline.visual->cameraIndex);
    SceneNode* node = camera != nullptr ? camera->FindByName(name.c_str()) : nullptr;
    return node != nullptr ? node->GetId() : -1;
}
