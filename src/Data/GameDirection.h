#pragma once
// The game's direction unit: half-turns with an offset of one, so 0 points left, 0.5 up the screen,
// 1 right and 1.5 down. Game logic and the visuals that draw along its directions share these.
#include "Platform/GfxMath.h"

void PolarToXY(float direction, float length, float* x, float* y);
plat::Vec3 PolarToVec3(float direction, float length);
