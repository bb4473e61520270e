#pragma once
// Coordinate spaces of the scene conversions. Screen is the logical screen
// (x right, y down) with the projected depth as third coordinate; World is the
// root camera's own space; Local is the space of a node's parent.

enum class SceneSpace : int { Screen = 0, Projection = 1, View = 2, World = 3, Local = 4 };
