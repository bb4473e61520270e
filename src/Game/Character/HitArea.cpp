// Placeholder bodies; being built.
#include "Game/Character/HitArea.h"

int HitArea::AddShape(std::int32_t, std::int32_t, float, float, float, float, float) { return {}; }
int HitArea::AddAnchoredShape(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return {}; }
bool HitArea::SetShape(int, std::int32_t, std::int32_t, bool, const float*, int) { return {}; }
bool HitArea::SetShapeAnchors(int, std::int32_t, std::int32_t, const std::int32_t*) { return {}; }
void HitArea::UpdateWorld(float, float) {}
std::int32_t HitArea::HitTest(const HitArea&, bool) const { return {}; }
bool HitArea::Clear() { return {}; }
