#pragma once
// A scene recipe: a text description of a LightWave scene as a list of items.
//
// Scene-wide:
//   frames FIRST LAST [FPS]      (default 0 60 30)
//   ambient R G B INTENSITY | backdrop R G B | fog TYPE MIN MAX R G B | background IMAGE
// Items, in scene order (bones follow the object they belong to):
//   object HANDLE FILE [LAYER]   an object file, relative to the scene's folder, "/" separated;
//                                HANDLE names it inside the recipe only
//   null NAME | light NAME | camera NAME | bone NAME   each [HANDLE]: the name inside the recipe
//                                when several items show the same NAME (the NAME by default)
// Statements for the latest item:
//   parent HANDLE_OR_NAME
//   position X Y Z | rotation HEADING PITCH BANK (degrees) | scale S | scale X Y Z   keys at time 0
//   key CHANNEL TIME VALUE [SHAPE ...]   CHANNEL x y z h p b sx sy sz (h p b in degrees),
//       TIME in seconds, SHAPE tcb [T C B] (default) | hermite IN OUT | bezier IN OUT | linear
//       | step | bez2 IN_TIME IN_VALUE OUT_TIME OUT_VALUE; a key replaces one at the same time
//   behaviour CHANNEL|all PRE POST   reset, constant, repeat, oscillate, offset, linear
//   pivot X Y Z | align [LOOKAHEAD_SECONDS]
//   rest X Y Z HEADING PITCH BANK LENGTH | weightmap NAME            (bones)
//   colour R G B | intensity I | type distant|point|spot             (lights)
//   zoom FACTOR                                                      (cameras)
#include "LwsFileWriter.h"

#include <string>
#include <vector>

class SceneRecipe {
public:
    // Throws RecipeError ("line N: ...") for a malformed recipe.
    static LwsScene Build(const std::vector<std::string>& lines);
};
