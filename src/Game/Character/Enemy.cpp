// Placeholder bodies; being built.
#include "Game/Character/Enemy.h"

Enemy::Enemy() {}
Enemy::~Enemy() {}
bool Enemy::Tick() { return {}; }
bool Enemy::PostUpdate() { return {}; }
std::int32_t Enemy::Damage(std::int32_t) { return {}; }
bool Enemy::SetProperty(const std::string&, const std::string&) { return {}; }
bool Enemy::OnKilled() { return {}; }
void Enemy::Vanish() {}
void Enemy::OnShot(Character*) {}
void Enemy::ResetEnemy() {}
bool Enemy::Initialize(const SpawnParameters&) { return {}; }
bool Enemy::HitTest(bool, Character*, Enemy**, std::int32_t*) { return {}; }
bool Enemy::Kill() { return {}; }
bool Enemy::Die() { return {}; }
void Enemy::SetState(std::int32_t, std::int32_t) {}
bool Enemy::RefreshNode() { return {}; }
void Enemy::DebugLog(const std::string&) {}
bool Enemy::SubmitSpawn(std::int32_t, const std::string&, const std::string&, const TokenList&) { return {}; }
bool Enemy::SpawnAfter(std::int32_t, const std::string&, const std::string&, const TokenList&) { return {}; }
bool Enemy::Spawn(const std::string&, const std::string&, const TokenList&) { return {}; }
bool Enemy::SpawnAfterNoArgs(std::int32_t, const std::string&, const std::string&) { return {}; }
bool Enemy::SpawnNoArgs(const std::string&, const std::string&) { return {}; }
EnemyBullet* Enemy::FireBullet(float, float, std::int32_t, std::int32_t, float, float, float, float, float, float) { return {}; }
EnemyBullet* Enemy::FireBulletFromPart(const std::string&, std::int32_t, std::int32_t, float, float, float, float, float, float) { return {}; }
bool Enemy::FireSpriteShot(float, float, std::int32_t, float, float, float, float, float) { return {}; }
bool Enemy::FireSpriteShotFromPart(const std::string&, std::int32_t, float, float, float, float, float) { return {}; }
CameraNode* Enemy::GetStageCamera() const { return {}; }
std::int32_t Enemy::BurstDebrisAtNode(std::int32_t, std::uint8_t, float, std::int32_t) { return {}; }
void Enemy::BurstDebrisNear(float, float, float, std::int32_t, std::uint8_t, float) {}
std::int32_t Enemy::BurstDebrisAt(float, float, float, std::int32_t, std::uint8_t, float) { return {}; }
void Enemy::EmitDebrisAt(float, const plat::Vec3&, const plat::Vec3&) {}
std::int32_t Enemy::EmitDebrisAtNode(float, const plat::Vec3&, std::int32_t) { return {}; }
