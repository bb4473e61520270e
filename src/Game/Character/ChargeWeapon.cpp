// Placeholder bodies; being built.
#include "Game/Character/ChargeWeapon.h"

ChargeWeapon* ChargeWeapon::Create() { return {}; }
ChargeWeapon::ChargeWeapon() {}
ChargeWeapon::~ChargeWeapon() {}
void ChargeWeapon::Draw2D() {}
bool ChargeWeapon::ResetShot() { return {}; }
bool ChargeWeapon::Step(Character*) { return {}; }
bool ChargeWeapon::IsChargeState(std::int32_t) const { return {}; }
void ChargeWeapon::SetChargeState(std::int32_t) {}
ChargeWeaponSnapshot ChargeWeapon::SaveState() const { return {}; }
void ChargeWeapon::RestoreState(const ChargeWeaponSnapshot&) {}
float ChargeWeapon::GetChargeLevel() const { return {}; }
void ChargeWeapon::SetShotState(std::int32_t) {}
void ChargeWeapon::CancelCharge() {}
