// What enemies throw at the player and leave behind: spawn requests, bullets, sprite shots,
// explosions and smoke.
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/EnemyBullet.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/VisualEffects.h"
#include "Visual/VisualWorld.h"

namespace {

// Shots from a part get this margin whatever the caller passes, so they live until 100 units
// beyond the screen edge.
constexpr float kPartShotMargin = 100.0f;

// The direction from the point to the player when aim asks for it, else 0.
float AimBase(float x, float y, float aim) {
    // The size of aim does not matter, only its sign: negative leaves the caller's angle absolute,
    // zero or more makes it relative to the player. Without a player an aimed shot falls back to
    // its bare angle.
    if (aim < 0.0f || gGameSession == nullptr || gGameSession->player == nullptr)
        return 0.0f;
    const Player& player = *gGameSession->player;
    return DirectionTo(x, y, player.GetX(), player.GetY());
}

// On failure the output is left untouched, so callers must test the result before using it.
bool WorldPositionOf(std::int32_t nodeId, plat::Vec3* out) {
    SceneNode* node = gGraphicsDevice.GetNode(nodeId);
    if (node == nullptr)
        return false;
    node->GetWorldPosition(&out->x, &out->y, &out->z);
    return true;
}

// Gives 1 when the explosion was emitted and 0 when there are no effects or the emitter declined.
// Callers that look up a node add -1 for a missing one.
std::int32_t Explode(std::int32_t count, const plat::Vec3& at, std::uint8_t smoke, float scale) {
    VisualEffects* effects = FindVisualAs<VisualEffects>(txt::VisualNameEffects);
    if (effects == nullptr)
        return 0;
    return effects->EmitExplosion(count, at.x, at.y, at.z, smoke, scale) ? 1 : 0;
}

std::int32_t Smoke(float scale, const plat::Vec3& velocity, const plat::Vec3& at) {
    VisualEffects* effects = FindVisualAs<VisualEffects>(txt::VisualNameEffects);
    if (effects == nullptr)
        return 0;
    const float v[3] = {velocity.x, velocity.y, velocity.z};
    return effects->EmitSmoke(1, at.x, at.y, at.z, scale, v) ? 1 : 0;
}

} // namespace

// Spawning goes through the session's command queue as tokens in a fixed order: keyword, kind,
// instance name, then the arguments. The four spawn methods below differ only in whether they pass
// a delay and arguments.
bool Enemy::SubmitSpawn(std::int32_t delay, const std::string& kindKey, const std::string& instanceName,
                        const TokenList& arguments) {
    if (gGameSession == nullptr)
        return false;
    std::vector<std::string> tokens;
    tokens.reserve(3 + arguments.tokens.size());
    tokens.emplace_back(Txt(txt::ScriptKeywordSpawn));
    tokens.push_back(kindKey);
    tokens.push_back(instanceName);
    tokens.insert(tokens.end(), arguments.tokens.begin(), arguments.tokens.end());
    return gGameSession->SubmitCommand(delay, tokens);
}

bool Enemy::SpawnAfter(std::int32_t delay, const std::string& kindKey, const std::string& instanceName,
                       const TokenList& arguments) {
    return SubmitSpawn(delay, kindKey, instanceName, arguments);
}

bool Enemy::Spawn(const std::string& kindKey, const std::string& instanceName, const TokenList& arguments) {
    return SubmitSpawn(0, kindKey, instanceName, arguments);
}

bool Enemy::SpawnAfterNoArgs(std::int32_t delay, const std::string& kindKey,
                             const std::string& instanceName) {
    return SubmitSpawn(delay, kindKey, instanceName, TokenList());
}

bool Enemy::SpawnNoArgs(const std::string& kindKey, const std::string& instanceName) {
    return SubmitSpawn(0, kindKey, instanceName, TokenList());
}

EnemyBullet* Enemy::FireBullet(float x, float y, std::int32_t type, std::int32_t mode, float aim, float angle,
                               float speed, float acceleration, float limit, float margin) {
    // In the velocity mode the angle argument is the x velocity, so the aim adds to that.
    const float base = AimBase(x, y, aim);
    // The bullet's constructor adds the owner's position back, so the muzzle is passed as an
    // offset: an enemy at x 400 firing from 380 passes -20.
    auto* bullet = new EnemyBullet(this, x - position.x, y - position.y, type, mode, base + angle, speed,
                                   acceleration, limit, margin);
    AddChild(bullet);
    return bullet;
}

// Returns null when the part is not found, so the caller must check before touching the bullet.
EnemyBullet* Enemy::FireBulletFromPart(const std::string& partName, std::int32_t type, std::int32_t mode,
                                       float aim, float angle, float speed, float acceleration, float limit,
                                       float /*unused*/) {
    float x = 0.0f;
    float y = 0.0f;
    if (!PartMuzzle(partName, &x, &y))
        return nullptr;
    return FireBullet(x, y, type, mode, aim, angle, speed, acceleration, limit, kPartShotMargin);
}

bool Enemy::FireSpriteShot(float x, float y, std::int32_t n, float aim, float angle, float f1, float f2,
                           float f3) {
    // The heading is settled here, so the player's movement after the request no longer changes
    // the shot's aim.
    const float heading = angle + AimBase(x, y, aim);
    TokenList arguments;
    // The order of these seven values is the contract with the code that reads the spawned shot's
    // arguments.
    arguments.AddFloat(x).AddFloat(y).AddInt(n).AddFloat(heading).AddFloat(f1).AddFloat(f2).AddFloat(f3);
    // Named after its kind, so that its kills count under the kind key.
    const std::string kind = Txt(txt::KindSpriteShot);
    SubmitSpawn(0, kind, kind, arguments);
    return true;
}

bool Enemy::FireSpriteShotFromPart(const std::string& partName, std::int32_t n, float aim, float angle, float f1,
                                   float f2, float f3) {
    float x = 0.0f;
    float y = 0.0f;
    if (!PartMuzzle(partName, &x, &y))
        return false;
    return FireSpriteShot(x, y, n, aim, angle, f1, f2, f3);
}

// Gives the part's position on the screen, not in the world, because bullets move and are clipped
// in screen units. When the part is missing, x and y keep their values and the hit area is not
// refreshed.
bool Enemy::PartMuzzle(const std::string& partName, float* x, float* y) {
    SceneNode* part = gGraphicsDevice.GetNode(FindPart(partName));
    if (part == nullptr)
        return false;
    UpdateHitArea();
    part->GetScreenPosition(x, y, nullptr);
    return true;
}

// The camera is looked up through the world visual's index on each call, and is null while there
// is no such visual.
CameraNode* Enemy::GetStageCamera() const {
    const VisualWorld* world = FindVisualAs<VisualWorld>(txt::VisualNameWorld);
    return world != nullptr ? gGraphicsDevice.GetCamera(world->cameraIndex) : nullptr;
}

bool Enemy::BurstAway(const std::string& cue, std::int32_t count, std::uint8_t smoke, float scale) {
    SetDead();
    PlaySound(cue);
    // The burst still looks up this enemy's node after SetDead, so marking it dead must leave the
    // node in place.
    BurstDebrisAtNode(count, smoke, scale, nodeId);
    return true;
}

// Passing -1 as the node means the enemy's own. The result is -1 for a missing node, 0 when
// nothing was emitted and 1 when it was.
std::int32_t Enemy::BurstDebrisAtNode(std::int32_t count, std::uint8_t smoke, float scale,
                                      std::int32_t node) {
    plat::Vec3 at;
    if (!WorldPositionOf(node != -1 ? node : nodeId, &at))
        return -1;
    return Explode(count, at, smoke, scale);
}

// The offset is added along the world axes and does not turn with the enemy. A missing node means
// no explosion, and the caller is not told.
void Enemy::BurstDebrisNear(float dx, float dy, float dz, std::int32_t count, std::uint8_t smoke,
                            float scale) {
    plat::Vec3 at;
    if (WorldPositionOf(nodeId, &at))
        Explode(count, at + plat::Vec3{dx, dy, dz}, smoke, scale);
}

// Needs no node, so unlike BurstDebrisAtNode it gives only 0 or 1.
std::int32_t Enemy::BurstDebrisAt(float x, float y, float z, std::int32_t count, std::uint8_t smoke,
                                  float scale) {
    return Explode(count, plat::Vec3{x, y, z}, smoke, scale);
}

void Enemy::EmitDebrisAt(float scale, const plat::Vec3& velocity, const plat::Vec3& at) {
    Smoke(scale, velocity, at);
}

// Uses the same -1, 0 and 1 results as BurstDebrisAtNode. The node's position is read once, at the
// moment of the call.
std::int32_t Enemy::EmitDebrisAtNode(float scale, const plat::Vec3& velocity, std::int32_t node) {
    plat::Vec3 at;
    if (!WorldPositionOf(node != -1 ? node : nodeId, &at))
        return -1;
    return Smoke(scale, velocity, at);
}
