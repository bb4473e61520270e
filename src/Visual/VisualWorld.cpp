// Placeholder bodies; the layer is being built.
#include "Visual/VisualWorld.h"

VisualWorld::VisualWorld() { groupMask = kVisualGroupInGame; }
bool VisualWorld::Update() { return true; }
bool VisualWorld::Draw() { return true; }
void VisualWorld::Reset() {}
bool VisualWorld::Command(const VisualCommand&) { return true; }
bool VisualWorld::AttachNode(std::int32_t) { return true; }
