// Placeholder bodies; the layer is being built.
#include "Visual/VisualPlayerModel.h"

VisualPlayerModel::VisualPlayerModel() { groupMask = kVisualGroupInGame; }
VisualPlayerModel::~VisualPlayerModel() {}
bool VisualPlayerModel::Update() { return true; }
bool VisualPlayerModel::Draw() { return true; }
void VisualPlayerModel::Reset() {}
bool VisualPlayerModel::Command(const VisualCommand&) { return true; }
bool VisualPlayerModel::OnDeviceReset() { return true; }
bool VisualPlayerModel::OnDeviceLost() { return true; }
void VisualPlayerModel::SetAttitude(std::int32_t, const plat::Quat*, float) {}
void VisualPlayerModel::SetScreenPosition(float, float) {}
void VisualPlayerModel::SetAuraScale(float) {}
std::int32_t VisualPlayerModel::GetModelNode() const { return {}; }
void VisualPlayerModel::Show() {}
void VisualPlayerModel::Hide() {}
void VisualPlayerModel::FadeGlow(bool) {}
void VisualPlayerModel::SetEffectMode(std::int32_t) {}
void VisualPlayerModel::SetEffectColor(std::int32_t) {}
