// Placeholder bodies; the layer is being built.
#include "Visual/VisualStatus.h"

VisualStatus::VisualStatus() { groupMask = kVisualGroupInGame; }
VisualStatus::~VisualStatus() {}
bool VisualStatus::Update() { return true; }
bool VisualStatus::Draw() { return true; }
void VisualStatus::Reset() {}
void VisualStatus::SetScore(std::int64_t) {}
void VisualStatus::SetHitPoints(std::int32_t) {}
void VisualStatus::StartGameOverFade() {}
void VisualStatus::SubtractHitPoints(std::int32_t, std::int32_t) {}
void VisualStatus::Flash() {}
bool VisualStatus::SetTargetGauge(std::int32_t, const StatusGaugeTarget*) { return true; }
void VisualStatus::SetModeFlag(std::uint8_t) {}
void VisualStatus::ShowBossGauge(std::uint8_t) {}
void VisualStatus::ShowPrompt(std::uint8_t, std::int32_t) {}
void VisualStatus::SetCountdown(std::int32_t) {}
void VisualStatus::ShowTime(std::int32_t) {}
void VisualStatus::TickPrompt() {}
