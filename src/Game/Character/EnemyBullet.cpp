// Placeholder bodies; being built.
#include "Game/Character/EnemyBullet.h"

EnemyBullet::EnemyBullet(Character*, float, float, std::int32_t, std::int32_t, float, float, float, float, float) {}
EnemyBullet::~EnemyBullet() {}
bool EnemyBullet::Update() { return {}; }
void EnemyBullet::Draw2D() {}
bool EnemyBullet::IsOffScreen() { return {}; }
void EnemyBullet::Vanish() {}
void EnemyBullet::UpdateMotion() {}
void EnemyBullet::UpdateHitShape(float) {}
EnemyBullet::EnemyBullet() {}
