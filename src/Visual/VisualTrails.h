#pragma once
// The in-game layer of particle emitters. Objects start an emitter with AddTrail and keep its
// handle; continuous emitters must be removed by their owner, bursts end by themselves.
#include "Visual/TrailElementParams.h"
#include "Visual/Visual.h"

#include <cstdint>

class VisualTrails : public Visual {
public:
    VisualTrails();
    ~VisualTrails() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;

    // The stage camera visual whose view the particles follow; null for the layer's own camera.
    void SetViewSource(Visual* source);
    // Handle of the new emitter.
    std::int32_t AddTrail(const TrailElementParams* params);
    void SetTrail(std::int32_t handle, const TrailElementParams* params);
    void GetTrail(TrailElementParams* out, std::int32_t handle);
    void EndTrail(std::int32_t handle);
    void RemoveTrail(std::int32_t handle);
};
