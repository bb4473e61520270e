// Placeholder bodies; being built.
#include "Game/Character/Player.h"

Player::Player() {}
Player::~Player() {}
bool Player::Update() { return {}; }
bool Player::Reset() { return {}; }
void Player::Respawn() {}
bool Player::Die(std::int32_t) { return {}; }
bool Player::OnHit(bool, float) { return {}; }
bool Player::Move(float, float, bool) { return {}; }
bool Player::PlaceAt(float, float) { return {}; }
void Player::UpdateBank(std::int32_t) {}
void Player::SetHitBoxSize(std::int32_t) {}
void Player::AddHitPoints(std::int32_t) {}
bool Player::SetInvulnerable(std::int32_t) { return {}; }
bool Player::SetWeaponEnabled(bool) { return {}; }
bool Player::SetWeaponSuspended(bool) { return {}; }
PlayerSnapshot Player::TakeSnapshot() const { return {}; }
void Player::RestoreSnapshot(const PlayerSnapshot&) {}
