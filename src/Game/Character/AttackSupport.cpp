/*
 * Gives attack code access to the session, the shared visuals and the graphics device without
 * keeping pointers to any of them. Nodes and textures are held by the caller as ids, and the
 * destroy and release helpers write -1 into the caller's variable. DropItemRow is the one larger
 * routine: it takes a row, often prepared by ItemRowAlong, and walks along it dropping items.
 */
#include "Game/Character/AttackSupport.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Character.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/VisualEffects.h"
#include "Visual/VisualTrails.h"

#include <cmath>

namespace {

constexpr float kScreenWidth = 640.0f;
constexpr float kScreenHeight = 480.0f;

bool OnScreen(float x, float y) {
    return x >= 0.0f && x <= kScreenWidth && y >= 0.0f && y <= kScreenHeight;
}

} // namespace

Character* AttackTarget() {
    return gGameSession == nullptr ? nullptr : gGameSession->player;
}

bool TouchesPlayer(Character& object) {
    Character* player = AttackTarget();
    return player != nullptr && object.Touches(*player);
}

std::int32_t AttackDifficulty() {
    // The stored value is passed on without clamping, so check its range before using it as an
    // index.
    return gGameSession == nullptr ? 0 : gGameSession->difficulty;
}

void DropAttackItem(float x, float y, std::int32_t value, float spreadX, float spreadY) {
    // This overload passes the position on as given and writes no log; DropItemRow truncates
    // before calling it.
    if (gGameSession != nullptr)
        gGameSession->DropScoreItem(x, y, value, spreadX, spreadY, true, false, false);
}

std::int32_t DropItemRow(const ItemRow& row) {
    const float length = std::hypot(row.directionX, row.directionY);
    // Not (step > 0) rather than (step <= 0), so that a NaN step leaves nothing as well.
    if (!(row.step > 0.0f) || !(length > 0.0f) || !(row.limit >= 0.0f))
        return 0;
    const float ux = row.directionX / length;
    const float uy = row.directionY / length;
    // Counting the points bounds the walk whatever the limit: at most limit / step + 1 of them.
    const double count = std::floor(static_cast<double>(row.limit) / row.step) + 1.0;
    std::int32_t dropped = 0;
    for (double i = 0.0; i < count; i += 1.0) {
        // Multiplying by the index instead of adding up steps keeps rounding errors from growing.
        // A limit of 30 with step 10 gives distances 0, 10, 20 and 30; with limitExclusive the
        // last one is cut off.
        const auto distance = static_cast<float>(i * row.step);
        if (row.limitExclusive && !(distance < row.limit))
            break;
        const float x = row.x + ux * distance;
        const float y = row.y + uy * distance;
        // The untruncated point is tested, and the first one outside ends the row, so a row
        // starting off screen drops nothing even if it would enter later.
        if (row.screenOnly && !OnScreen(x, y))
            break;
        DropAttackItem(std::trunc(x), std::trunc(y), row.value);
        ++dropped;
    }
    return dropped;
}

ItemRow ItemRowAlong(float x, float y, float direction) {
    const plat::Vec3 unit = PolarToVec3(direction, 1.0f);
    // The default limit of 0 yields a single item at the start, worth 0, so callers set step,
    // limit and value themselves.
    ItemRow row;
    row.x = x;
    row.y = y;
    row.directionX = unit.x;
    row.directionY = unit.y;
    return row;
}

VisualEffects* EffectsLayer() {
    return FindVisualAs<VisualEffects>(txt::VisualNameEffects);
}

VisualTrails* TrailsLayer() {
    return FindVisualAs<VisualTrails>(txt::VisualNameTrails);
}

CameraNode* BulletsLayerCamera() {
    const Visual* bullets = gVisualManager.Find(Txt(txt::VisualNameBullets));
    return bullets == nullptr ? nullptr : gGraphicsDevice.GetCamera(bullets->cameraIndex);
}

std::int32_t CreateBulletsLayerNode() {
    const std::int32_t id = gGraphicsDevice.CreateMeshNode();
    SceneNode* node = gGraphicsDevice.GetNode(id);
    CameraNode* camera = BulletsLayerCamera();
    // The id is returned even when no parent could be set.
    if (node != nullptr && camera != nullptr)
        node->SetParent(camera, false);
    return id;
}

SceneNode* NodeOf(std::int32_t id) {
    return gGraphicsDevice.GetNode(id);
}

void DestroyNode(std::int32_t* id) {
    if (SceneNode* node = gGraphicsDevice.GetNode(*id))
        gGraphicsDevice.DestroyNodeTree(node);
    *id = -1;
}

bool NodeScreenPosition(std::int32_t id, plat::Vec3* out) {
    SceneNode* node = gGraphicsDevice.GetNode(id);
    if (node == nullptr)
        return false;
    // The node's own answer is passed on, so read the output only when the result is true.
    return node->GetScreenPositionAndDepth(&out->x, &out->y, &out->z);
}

TextureRegion ImageRegion(std::int32_t imageId) {
    const ImageTable& images = gGraphicsDevice.GetImageTable();
    const auto found = images.find(imageId);
    return found != images.end() ? found->second : TextureRegion();
}

std::int32_t LoadAttackTexture(const char* fileName) {
    return gGraphicsDevice.LoadTexture(fileName, true);
}

void ReleaseAttackTexture(std::int32_t* slot) {
    // Resetting the slot makes a second release harmless, as negative slots are skipped.
    if (*slot >= 0)
        gGraphicsDevice.ReleaseTexture(*slot);
    *slot = -1;
}
