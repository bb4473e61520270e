#pragma once
// The four scene views that can take over the player's ship, in the order they are examined.
#include "Data/TextIds.h"
#include "Game/VisualLookup.h"
#include "Visual/VisualSceneCamera.h"

inline constexpr TextId kPlayerSceneViews[] = {txt::PlayerSceneView1, txt::PlayerSceneView2, txt::PlayerSceneView3,
                                               txt::PlayerSceneView4};

// Calls apply on each of the views that exists, in order.
template <class Apply> void ForEachSceneView(Apply apply) {
    for (const TextId name : kPlayerSceneViews) {
        if (VisualSceneCamera* view = FindVisualAs<VisualSceneCamera>(name))
            apply(*view);
    }
}
