// Placeholder bodies; the layer is being built.
#include "Visual/VisualWeapon.h"

VisualWeapon::VisualWeapon() { groupMask = kVisualGroupInGame; }
VisualWeapon::~VisualWeapon() {}
bool VisualWeapon::Update() { return true; }
bool VisualWeapon::Draw() { return true; }
void VisualWeapon::Reset() {}
void VisualWeapon::SetActor(VisualActor*) {}
void VisualWeapon::Show() {}
void VisualWeapon::Hide() {}
void VisualWeapon::EmitSparks(float, float, float, float, float) {}
void VisualWeapon::EmitTrailSparks(float, float, float, float, float, bool) {}
