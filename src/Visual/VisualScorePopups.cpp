// Placeholder bodies; the layer is being built.
#include "Visual/VisualScorePopups.h"

VisualScorePopups::VisualScorePopups() { groupMask = kVisualGroupInGame; }
VisualScorePopups::~VisualScorePopups() {}
bool VisualScorePopups::Update() { return true; }
bool VisualScorePopups::Draw() { return true; }
void VisualScorePopups::Reset() {}
void VisualScorePopups::Add(float, float, std::int32_t, std::int32_t, float, float) {}
void VisualScorePopups::RestartCounterPulse() {}
