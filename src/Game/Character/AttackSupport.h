#pragma once
// What the attack objects share: the player they hit, the run's difficulty, the score items they
// leave, the shared visuals they call, the bullets layer's camera their 3-D parts hang under, and
// scene nodes and image cells read by id on each use.
#include "Graphics/TextureRegion.h"
#include "Platform/GfxMath.h"

#include <cstdint>

class CameraNode;
class Character;
class SceneNode;
class VisualEffects;
class VisualTrails;

// The session's player, or null.
Character* AttackTarget();
// Whether the object touches the player; false without one.
bool TouchesPlayer(Character& object);
// The running game's difficulty 0..3; 0 without a session.
std::int32_t AttackDifficulty();

// One score item of the score kind, its value scaled by the run's rate (keep-value and flag A
// clear). Nothing without a session.
void DropAttackItem(float x, float y, std::int32_t value, float spreadX = 0.0f, float spreadY = 0.0f);

// A row of items from a start point along a direction: one at distance 0, then one every `step`
// pixels while the distance stays within `limit` (below it when `limitExclusive`), and, with
// `screenOnly`, until the first point outside 0..640 x 0..480 (edges included). Positions are
// truncated to whole pixels. A step that is not positive, a zero direction or a limit below 0
// leave nothing. Returns the number of items.
struct ItemRow {
    float x = 0.0f;
    float y = 0.0f;
    float directionX = 1.0f;
    float directionY = 0.0f;
    float step = 1.0f;
    float limit = 0.0f;
    bool limitExclusive = false;
    bool screenOnly = true;
    std::int32_t value = 0;
};
std::int32_t DropItemRow(const ItemRow& row);
// A row from a point along a direction in half-turns, the other fields at their defaults.
ItemRow ItemRowAlong(float x, float y, float direction);

// The shared in-game layers, or null when missing.
VisualEffects* EffectsLayer();
VisualTrails* TrailsLayer();
// The camera of the bullets layer, or null.
CameraNode* BulletsLayerCamera();
// A new mesh node hung under the bullets layer's camera (left without a parent when the layer is
// missing); its id.
std::int32_t CreateBulletsLayerNode();
// The node of an id, or null when the id is none or freed.
SceneNode* NodeOf(std::int32_t id);
// Destroys a node with its subtree; nothing for a freed id. The id reads as none afterwards.
void DestroyNode(std::int32_t* id);
// A node's position on the logical screen (x, y) and its view depth (z); false when it is gone.
bool NodeScreenPosition(std::int32_t id, plat::Vec3* out);

// The image-table cell of an id (an empty region when there is none).
TextureRegion ImageRegion(std::int32_t imageId);
// Loads a texture by file name (a text-table entry); -1 when it cannot be loaded.
std::int32_t LoadAttackTexture(const char* fileName);
// Frees a loaded texture slot; the slot reads as none afterwards.
void ReleaseAttackTexture(std::int32_t* slot);
