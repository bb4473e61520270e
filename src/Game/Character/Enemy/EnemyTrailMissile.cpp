/*
 * Runs the exhaust and the movement helpers that the trail missile classes share. A class
 * constructor sets flameMode and calls BindTrail, which loads the matching picture and finds the
 * two nodes that place the exhaust. After that, Update steps either a list of ageing smoke puffs
 * or one flame rebuilt each frame, and Draw2D hands the result to the stage camera as billboards.
 * Directions count in half turns, so 2.0 is a full circle.
 */
#include "Game/Character/Enemy/EnemyTrailMissile.h"

#include "Game/Character/Enemy/EnemyKind.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/VisualLookup.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Graphics/TextureRegion.h"
#include "Visual/BurstParams.h"
#include "Visual/VisualEffects.h"

#include <cmath>
#include <numbers>

namespace {

constexpr std::int32_t kSmokeFadeAge = 2;
constexpr std::int32_t kSmokeLastAge = 10;
const Color kFlameColour(0.2f, 0.9f, 1.0f, 0.5f);

constexpr bool kCompressedExhaust = true;

} // namespace

EnemyTrailMissile::EnemyTrailMissile() = default;

// Gives back the load made in BindTrail; -1 means that no picture was loaded.
EnemyTrailMissile::~EnemyTrailMissile() {
    if (exhaustTexture != -1)
        gGraphicsDevice.ReleaseTexture(exhaustTexture);
}

void EnemyTrailMissile::PreloadTextures() {
    for (const TextId name : {txt::TrailFlameTexture, txt::TrailSmokeTexture})
        gGraphicsDevice.PreloadTexture(Txt(name), kCompressedExhaust);
}

bool EnemyTrailMissile::BindTrail() {
    exhaustTexture = gGraphicsDevice.LoadTexture(Txt(flameMode ? txt::TrailFlameTexture : txt::TrailSmokeTexture),
                                                 kCompressedExhaust);
    tailNode = FindPart(Txt(txt::TrailMissileTail));
    nozzleNode = FindPart(Txt(txt::TrailMissileNozzle));
    return true;
}

// The reset makes the turn absolute, so calls do not add up: 0 gives 90 degrees, 0.5 gives 0 and 1
// gives -90.
void EnemyTrailMissile::TurnTo(float value) {
    ResetRotation();
    RotateZ(90.0f - 180.0f * value);
}

void EnemyTrailMissile::MoveAlong(float speed) {
    const plat::Vec3 step = PolarToVec3(direction, speed);
    MoveBy(step.x, step.y, step.z);
}

// The right side is open, so a missile beyond it stays alive. The left limit comes from the
// caller, since a long model needs more room to leave the view.
bool EnemyTrailMissile::OutOfBounds(float left) const {
    return position.x < left || position.y < -100.0f || position.y > 580.0f;
}

void EnemyTrailMissile::BurstAlongBody(std::uint8_t smoke, float scale) {
    SceneNode* tail = gGraphicsDevice.GetNode(FindPart(Txt(txt::TrailMissileTail)));
    SceneNode* nose = gGraphicsDevice.GetNode(FindPart(Txt(txt::TrailMissileNose)));
    if (tail == nullptr || nose == nullptr)
        return;
    const plat::Vec3 a = tail->GetPositionVec(SceneSpace::View);
    const plat::Vec3 b = nose->GetPositionVec(SceneSpace::View);
    for (int i = 0; i <= 5; ++i) {
        const float t = static_cast<float>(i) * 0.2f;
        BurstDebrisAt(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), 1, smoke, scale);
    }
}

bool EnemyTrailMissile::Update() {
    if (flameMode)
        StepFlame();
    else
        StepSmoke();
    return true;
}

// Old puffs are stepped before the emitting test, so they go on fading after the missile stops
// emitting. The new puff is added last and is first drawn unaged at the nozzle.
void EnemyTrailMissile::StepSmoke() {
    for (auto it = particles.begin(); it != particles.end();) {
        TrailParticle& p = *it;
        ++p.age;
        p.position.x += p.velocity.x;
        p.position.y += p.velocity.y;
        p.position.z += p.velocity.z;
        if (p.age > kSmokeFadeAge) {
            p.colour.a *= 0.8f;
            p.width *= 1.1f;
            p.height *= 1.1f;
        }
        if (p.age > kSmokeLastAge)
            it = particles.erase(it);
        else
            ++it;
    }
    plat::Vec3 nozzle;
    plat::Vec3 tail;
    if (!emitting || !enemykind::NodeWorldPosition(nozzleNode, &nozzle) ||
        !enemykind::NodeWorldPosition(tailNode, &tail))
        return;
    // Drift and size both follow the tail-to-nozzle vector, and so the model's scale: a distance
    // of 0.1 in x gives a drift of 0.005 a frame and a puff 0.025 wide.
    const plat::Vec3 d{nozzle.x - tail.x, nozzle.y - tail.y, nozzle.z - tail.z};
    TrailParticle p;
    p.position = nozzle;
    p.velocity = {0.05f * d.x, 0.05f * d.y, 0.05f * d.z};
    p.width = p.height = 0.25f * std::hypot(d.x, d.y);
    p.angle = gEffectRandom.NextFloat(0.0f, 2.0f * std::numbers::pi_v<float>);
    p.colour = trailColour;
    particles.push_front(p);
}

void EnemyTrailMissile::StepFlame() {
    plat::Vec3 nozzle;
    plat::Vec3 tail;
    if (!emitting || !enemykind::NodeWorldPosition(nozzleNode, &nozzle) ||
        !enemykind::NodeWorldPosition(tailNode, &tail))
        return;
    particles.clear();
    const plat::Vec3 d{nozzle.x - tail.x, nozzle.y - tail.y, nozzle.z - tail.z};
    TrailParticle p;
    p.position = nozzle;
    // Here velocity.x does not move anything: it carries the flame's length, with a random 20%
    // flicker either way, to Draw2D, which scales it by 0.04.
    p.velocity.x = gEffectRandom.NextFloat(0.8f, 1.2f) * std::hypot(planarDelta.x, planarDelta.y);
    p.height = 0.05f * std::hypot(d.x, d.y);
    p.colour = kFlameColour;
    particles.push_front(p);
    if (flashDone)
        return;
    // Set before the lookup, so the ignition flash gets one try per missile even when the effects
    // visual is absent.
    flashDone = true;
    if (auto* effects = FindVisualAs<VisualEffects>(txt::VisualNameEffects)) {
        BurstParams burst;
        const plat::Vec3 at = gGraphicsDevice.GetNode(nozzleNode)->GetPositionVec(SceneSpace::Screen);
        burst.x = at.x;
        burst.y = at.y;
        burst.colour = kFlameColour.ToArgb();
        burst.size = p.height * 12000.0f;
        burst.life = 15;
        burst.angle = direction + 1.0f;
        effects->AddBurst(&burst);
    }
}

void EnemyTrailMissile::Draw2D() {
    CameraNode* camera = GetStageCamera();
    if (camera != nullptr && !particles.empty()) {
        const TextureRegion region(exhaustTexture);
        const std::string group = Txt(txt::TrailBillboardGroup);
        if (!flameMode) {
            for (const TrailParticle& p : particles)
                camera->AddBillboard(group, region, p.position, p.width, p.height, p.angle, p.colour);
        } else {
            const TrailParticle& p = particles.front();
            // Turns half turns into radians with the sense reversed: direction 0 becomes pi and
            // direction 1 becomes 0.
            const float angle = (1.0f - direction) * std::numbers::pi_v<float>;
            const float width = p.velocity.x * 0.04f;
            const float height = p.height * 4.0f;
            camera->AddBillboard(group, region, p.position, width, height, angle, p.colour);
            camera->AddBillboard(group, region, p.position, width, height, angle, Color(1.0f, 1.0f, 1.0f, p.colour.a));
        }
    }
    Enemy::Draw2D();
}
