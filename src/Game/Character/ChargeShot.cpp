// Placeholder bodies; being built.
#include "Game/Character/ChargeShot.h"

ChargeShot::ChargeShot() {}
ChargeShot::~ChargeShot() {}
bool ChargeShot::Update() { return {}; }
void ChargeShot::Draw2D() {}
bool ChargeShot::IsOffScreen() { return {}; }
void ChargeShot::Vanish() {}
void ChargeShot::Launch(float, float) {}
