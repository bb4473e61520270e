// Placeholder bodies; the layer is being built.
#include "Visual/VisualDarkness.h"

VisualDarkness::VisualDarkness(const VisualScriptLine&) { groupMask = kVisualGroupStage; }
VisualDarkness::~VisualDarkness() {}
bool VisualDarkness::Update() { return true; }
bool VisualDarkness::Draw() { return true; }
void VisualDarkness::Reset() {}
bool VisualDarkness::Command(const VisualCommand&) { return true; }
void VisualDarkness::ClearLights() {}
void VisualDarkness::AddLight(float, float, float, std::uint8_t) {}
void VisualDarkness::SetFade(std::int32_t) {}
