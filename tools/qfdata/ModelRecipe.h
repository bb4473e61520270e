#pragma once
// A model recipe: a text description of an object as named parts built from simple shapes.
//
//   layer NUMBER [NAME] [parent NUMBER] [pivot X Y Z]
//       starts a layer (1..65535, each once); parts before any layer go to layer 1
//   surface NAME            ... end
//       colour R G B        (0..1)        diffuse V | luminosity V | specular V | transparency V
//       smoothing DEGREES   (0 faceted)   sides 1|2
//       texture FILE [planar|cylindrical|spherical] [x|y|z] [uvmap NAME]
//           FILE relative to the folder the object is loaded from (a scene's folder), "/"
//           separated; parts of this surface get UVs
//           projected along the axis over the part's own extent (default planar z, map "UV")
//   scale S                 the whole object, parts and layer pivots, scaled about the origin
//                           after every part's placement (once per recipe)
//   part NAME SHAPE ARGS... ... end
//       box W H D | wedge W H D (full height at -z, thin edge at +z)
//       cylinder RADIUS LENGTH SEGMENTS [TOP_RADIUS]   along y; TOP_RADIUS 0 makes a cone
//       sphere RADIUS SEGMENTS RINGS
//       extrude DEPTH X1 Y1 X2 Y2 X3 Y3 ...            outline in the x-y plane, depth along z
//       city WIDTH DEPTH BLOCK STREET LOW HIGH SEED [walls|roofs|lamps] [STOREY]
//           a district of buildings on the x-z plane, the ground at y = 0 (ModelRecipeShapes.h);
//           walls (the default) lay their own texture coordinates, repeating every STOREY units
//           (4 by default) across and up; the roofs and the roof lamps of the same numbers and
//           seed belong to the same buildings
//     with, inside the block:
//       surface NAME | position X Y Z | rotation HEADING PITCH BANK (degrees) | scale S | scale X Y Z
//       parent PART (defined earlier; its placement applies on top of this part's)
//       colour R G B [A]                vertex colour of every point of the part
//       gradient x|y|z R G B [A] R G B [A]   vertex colours from the part's low to high end
//       weight MAP [VALUE]              bone weight map (default 1)
// Shapes are centred on their origin; scale, then bank (z), pitch (x), heading (y), then position.
// A mirroring scale keeps the faces pointing outwards.
#include "Lwo2FileWriter.h"

#include <string>
#include <vector>

class ModelRecipe {
public:
    // Throws RecipeError ("line N: ...") for a malformed recipe.
    static Lwo2Object Build(const std::vector<std::string>& lines);
};
