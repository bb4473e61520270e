#pragma once
// What the stage-timeline visual offers the boss that rides its rig: the anchor its model follows,
// the states the boss sets, the rig's spin, roll and flash, the unit mounts it shows, and the values
// the boss reads. Spin values are radians per frame; frames are the ease times.
#include "Visual/StageTimelineState.h"

#include <cstdint>

class StageTimelineRig : public StageTimelineState {
public:
    virtual std::int32_t GetAnchorNodeId() const = 0;
    // The node whose colour tints the rig; -1 none.
    virtual void SetBoundNode(std::int32_t node) = 0;
    virtual void SetStateFor(std::int32_t state, std::int32_t frames) = 0;
    virtual void SetState(std::int32_t state) = 0;
    virtual void ReverseSpin(float frames) = 0;
    virtual void RestoreSpin(float frames) = 0;
    virtual void SetRollSpeed(float speed) = 0;
    virtual void SetFlash(float value) = 0;
    virtual void SetEffectLevel(float value) = 0;
    virtual void ShowUnitParts(bool firstUnit, bool visible) = 0;
    // With 0 frames the target holds at once.
    virtual void SetSpinTarget(float target, float frames) = 0;
    virtual float GetOrbitAngle() const = 0;
    virtual float GetSpinSpeed() const = 0;
    virtual float GetSpinTarget() const = 0;
    virtual float GetSpinHome() const = 0;
};
