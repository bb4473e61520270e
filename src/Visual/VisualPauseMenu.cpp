// Placeholder bodies; the layer is being built.
#include "Visual/VisualPauseMenu.h"

VisualPauseMenu::VisualPauseMenu() {}
VisualPauseMenu::~VisualPauseMenu() {}
bool VisualPauseMenu::Update() { return true; }
bool VisualPauseMenu::Draw() { return true; }
void VisualPauseMenu::Reset() {}
void VisualPauseMenu::SetOpen(bool, bool) {}
std::int32_t VisualPauseMenu::GetOpenStep() const { return {}; }
bool VisualPauseMenu::IsOpen() const { return true; }
