// Placeholder bodies; being built.
#include "Game/Character/PlayerShot.h"

PlayerShot::PlayerShot(const Player*, std::int32_t, std::int32_t) {}
PlayerShot::~PlayerShot() {}
bool PlayerShot::Update() { return {}; }
void PlayerShot::Draw2D() {}
void PlayerShot::Vanish() {}
PlayerShot::PlayerShot() {}
