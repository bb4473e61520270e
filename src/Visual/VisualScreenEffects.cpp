// Placeholder bodies; the layer is being built.
#include "Visual/VisualScreenEffects.h"

VisualScreenEffects::VisualScreenEffects() { groupMask = kVisualGroupInGame; }
VisualScreenEffects::~VisualScreenEffects() {}
bool VisualScreenEffects::Update() { return true; }
bool VisualScreenEffects::Draw() { return true; }
void VisualScreenEffects::Reset() {}
bool VisualScreenEffects::OnDeviceReset() { return true; }
bool VisualScreenEffects::OnDeviceLost() { return true; }
bool VisualScreenEffects::Command(const VisualCommand&) { return true; }
void VisualScreenEffects::SetCenter(const float*) {}
void VisualScreenEffects::Start(std::int32_t, std::uint8_t) {}
void VisualScreenEffects::StartAtCenter(std::uint8_t) {}
