// Placeholder bodies; the layer is being built.
#include "Visual/VisualScoreItems.h"

VisualScoreItems::VisualScoreItems() { groupMask = kVisualGroupInGame; }
VisualScoreItems::~VisualScoreItems() {}
bool VisualScoreItems::Draw() { return true; }
