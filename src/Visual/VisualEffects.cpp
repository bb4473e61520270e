// Placeholder bodies; the layer is being built.
#include "Visual/VisualEffects.h"

VisualEffects::VisualEffects() { groupMask = kVisualGroupInGame; }
VisualEffects::~VisualEffects() {}
bool VisualEffects::Update() { return true; }
bool VisualEffects::Draw() { return true; }
void VisualEffects::Reset() {}
bool VisualEffects::OnDeviceReset() { return true; }
bool VisualEffects::OnDeviceLost() { return true; }
bool VisualEffects::EmitScoreSparkles(std::int64_t, float, float, const Color*) { return true; }
bool VisualEffects::EmitArcBurst(std::int32_t, std::uint32_t, std::int32_t, std::int32_t, std::int32_t, float, float, float, float) { return true; }
bool VisualEffects::AddFlash(std::int32_t, std::int32_t, std::int32_t, std::uint8_t, std::int32_t) { return true; }
bool VisualEffects::AddBurst(const BurstParams*) { return true; }
bool VisualEffects::EmitShards(std::int32_t, std::int32_t, std::int32_t, std::uint32_t) { return true; }
bool VisualEffects::EmitExplosion(std::int32_t, float, float, float, std::uint8_t, float) { return true; }
bool VisualEffects::EmitSmoke(std::int32_t, float, float, float, float, const float*) { return true; }
bool VisualEffects::AddRing(std::int32_t, std::int32_t) { return true; }
bool VisualEffects::ShowShell(std::int32_t, std::int32_t, float) { return true; }
void VisualEffects::SetShellState(std::int32_t) {}
