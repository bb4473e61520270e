#pragma once
// The sprite layers the screen effects fill and empty within their own draw: the main one, and
// the late one for flares past their growth, drawn first with ordinary blending.
#include "Graphics/RenderLayer.h"

inline constexpr RenderLayer kScreenEffectLayer = 820;
inline constexpr RenderLayer kScreenEffectLateLayer = 821;
