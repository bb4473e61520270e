#pragma once
// What game objects read of the stage timeline visual that a stage script may create: its state,
// or -1 when the stage has no such visual (or a visual of another kind holds its name); and, for the
// boss that rides it, its rig and the nodes of its scene.
#include <cstdint>
#include <string>

class StageTimelineRig;
class Visual;

std::int32_t CurrentTimelineState();

// Looked up anew at every use: a script may destroy the visual, and the next stage has none.
struct TimelineRig {
    Visual* visual = nullptr;
    StageTimelineRig* rig = nullptr;
    explicit operator bool() const { return rig != nullptr; }
};
TimelineRig FindTimelineRig();
// Id of the named node in the rig's scene; -1 without the rig, its camera or the node.
std::int32_t TimelineSceneNode(const TimelineRig& timeline, const std::string& name);
