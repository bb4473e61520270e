// Placeholder bodies; the layer is being built.
#include "Visual/VisualTrails.h"

VisualTrails::VisualTrails() { groupMask = kVisualGroupInGame; }
VisualTrails::~VisualTrails() {}
bool VisualTrails::Update() { return true; }
bool VisualTrails::Draw() { return true; }
void VisualTrails::Reset() {}
void VisualTrails::SetViewSource(Visual*) {}
std::int32_t VisualTrails::AddTrail(const TrailElementParams*) { return {}; }
void VisualTrails::SetTrail(std::int32_t, const TrailElementParams*) {}
void VisualTrails::GetTrail(TrailElementParams*, std::int32_t) {}
void VisualTrails::EndTrail(std::int32_t) {}
void VisualTrails::RemoveTrail(std::int32_t) {}
