#pragma once
// The stage visual that draws a marker at the scene node of every object registered with it.
// Only the two operations game objects call are declared here.
#include "Platform/GfxMath.h"
#include "Visual/Visual.h"

#include <cstdint>

class VisualNodeMarkers : public Visual {
public:
    // Adds the node's marker, or replaces the one it has, with that placement relative to the node.
    virtual void AddMarker(std::int32_t node, const plat::Matrix* placement, float size) = 0;
    // Nothing when the node has no marker.
    virtual void RemoveMarker(std::int32_t node) = 0;
};
