// Placeholder bodies; being built.
#include "Game/Character/Character.h"

Character::Character() {}
Character::~Character() {}
void Character::SetPosition2D(float, float, const Character*) {}
void Character::SetPosition3D(float, float, float, const Character*) {}
bool Character::Tick() { return {}; }
bool Character::Update() { return {}; }
bool Character::PostUpdate() { return {}; }
bool Character::Step() { return {}; }
void Character::MoveBy(float, float, float) {}
std::int32_t Character::Damage(std::int32_t) { return {}; }
void Character::Draw2D() {}
void Character::UpdateHitArea() {}
bool Character::SetProperty(const std::string&, const std::string&) { return {}; }
bool Character::SetPropertyFloat(const std::string&, float) { return {}; }
void Character::ClearHitArea() {}
void Character::Reset() {}
void Character::ApplyPosition() {}
void Character::SetScale(const plat::Vec3&) {}
void Character::ApplyScale() {}
void Character::ResetRotation() {}
void Character::SetRotation(const plat::Quat&) {}
void Character::RotateX(float) {}
void Character::RotateY(float) {}
void Character::RotateZ(float) {}
void Character::SetAnimationTime(float) {}
void Character::SetTreeColor(std::int32_t, float, float, float, float) {}
void Character::SetTreeBreakFactor(std::int32_t, float) {}
void Character::CopyTransformFromNode(std::int32_t) {}
void Character::SetPlanarPosition(const plat::Vec3&) {}
plat::Vec3 Character::GetPlanarPosition() const { return {}; }
bool Character::IsOffScreen() const { return {}; }
void Character::SetFlashColor(float, float, float, float) {}
std::int32_t Character::FindPart(const std::string&) { return {}; }
bool Character::GetPartPosition(const std::string&, float*, float*, float*) { return {}; }
bool Character::GetPartPositionVec(const std::string&, plat::Vec3*) { return {}; }
bool Character::GetPartXY(const std::string&, float*, float*) { return {}; }
bool Character::GetPartPlanarPosition(const std::string&, plat::Vec3*) { return {}; }
float Character::DirectionBetweenParts(const std::string&, const std::string&) { return {}; }
float Character::DirectionFromPart(const std::string&, float, float) { return {}; }
bool Character::AddHitShape(std::int32_t, std::int32_t, float, float, float, float, float) { return {}; }
bool Character::AddHitShapeAnchored(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return {}; }
bool Character::AddHitShapeAtPart(std::int32_t, std::int32_t, const std::string&, std::int32_t, std::int32_t) { return {}; }
bool Character::AddHitShapeBetweenParts(std::int32_t, std::int32_t, const std::string&, const std::string&, std::int32_t) { return {}; }
bool Character::AddHitPolygonAtParts(std::int32_t, std::int32_t, const std::vector<std::string>&) { return {}; }
bool Character::Touches(const Character&, bool) { return {}; }
void Character::AddAnimationKey(std::int32_t, float, float) {}
void Character::ClearAnimationKeys() {}
void Character::RestartAnimationCurve() {}
void Character::UpdateAnimation() {}
void Character::AddChild(Character*) {}
void Character::SetHitPoints(std::int32_t) {}
std::int32_t Character::PlaySound(const std::string&) { return {}; }
void Character::StopSound(std::int32_t) {}
void Character::SetSoundVolume(std::int32_t, std::int32_t) {}
void Character::FadeSound(std::int32_t, std::int32_t, std::int32_t) {}
std::int32_t Character::GetCounter(const std::string&) { return {}; }
void Character::SetCounter(const std::string&, std::int32_t) {}
void Character::EraseCounter(const std::string&) {}
float Character::TurnStep(float, float, float) { return {}; }
