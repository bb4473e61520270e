#pragma once
// The stage-object effect's pass, shared by the scene visuals that draw with it.
#include "Graphics/RenderPassSettings.h"

// The effect's technique under black fog from `fogStart` to `fogEnd`; sets the effect's time and
// strength for this frame when the effect is loaded.
RenderPassSettings StageObjectPass(float fogStart, float fogEnd, float time, float strength);
