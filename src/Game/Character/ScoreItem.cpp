// Placeholder bodies; being built.
#include "Game/Character/ScoreItem.h"

ScoreItem::ScoreItem(float, float, std::int32_t, float, float, float, float, bool, bool, bool) {}
ScoreItem::~ScoreItem() {}
bool ScoreItem::Update() { return {}; }
bool ScoreItem::Draw(std::uint32_t, std::uint32_t, float, float, Sprite*) { return {}; }
void ScoreItem::SetKind(float, bool) {}
bool ScoreItem::IsOutside() const { return {}; }
