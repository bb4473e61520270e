/*
 * Runs the short-lived effects of play: lists of particles, and one shell of model copies that
 * follows a node. Emitters append particles with values drawn from gEffectRandom, so the number
 * and order of draws shape what later effects get. Update takes over the stage camera's view,
 * turns a rise in the score into sparkles, ages the lists and moves the shell. Draw reads the same
 * lists, sending flat effects to sprite and line batches and the rest through a camera of its own.
 * Its own nodes are kept as an id with a pointer, checked against each other on lookup.
 */
#include "Visual/VisualEffects.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/LineBatch.h"
#include "Graphics/MeshNode.h"
#include "Graphics/RenderPassSettings.h"
#include "Graphics/SceneNode.h"
#include "Graphics/SpriteBatch.h"
#include "Platform/GlDevice.h"
#include "Sound/SoundManager.h"
#include "Visual/GameView.h"
#include "Visual/ParticleList.h"
#include "Visual/StageTimelineState.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
// Depth (projected) at which screen points become world points.
constexpr float kProbeDepth = 0.98f;
constexpr float kFlashGrowthUnit = 0.0001f;
constexpr float kDegree = 0.017453292f;
// 3 degrees in radians, the upper bound of a shard's turn per frame about each axis.
constexpr float kShardSpinRange = 0.05235988f;
constexpr float kShellSpin = 0.001f;
constexpr std::int32_t kExplosionEndAge = 60;
constexpr std::int32_t kRingEndAge = 16;
constexpr std::int32_t kSparkleEndAge = 45;
// 1 / kSparkleEndAge, so that age times this runs from 0 to 1 over a sparkle's life; the two must
// change together.
constexpr float kSparkleAgeUnit = 0.022222223f;
// The scene-mode counter value during which the overlay fades with the scene blend counter.
constexpr std::int32_t kBlendingSceneMode = 3;
constexpr float kBlendUnit = 0.0001f;
// The sixth stage darkens the sparkles while its timeline is in this state.
constexpr std::int32_t kDarkSparkleStage = 5;
constexpr std::int32_t kDarkSparkleState = 14;
constexpr std::int32_t kScoreCueVolume = 100;
constexpr float kBurstCell = 128.0f;
constexpr float kRingCell = 128.0f;
constexpr std::uint32_t kScoreSparkleColour = 0xFFFF0000u;

plat::GlDevice* Device() {
    return gGraphicsDevice.GetDevice();
}

void SetDepthTest(bool on) {
    if (plat::GlDevice* d = Device())
        d->SetRenderState(plat::GlRenderState::ZEnable, on ? 1u : 0u);
}

void SetAdditive(bool on) {
    // Switches the destination factor alone: One adds the sprite to the picture, InvSrcAlpha lets
    // it cover the picture by its alpha. The source factor stays as it was set elsewhere.
    if (plat::GlDevice* d = Device())
        d->SetRenderState(plat::GlRenderState::DestBlend, on ? plat::kGlBlendOne : plat::kGlBlendInvSrcAlpha);
}

float NextUnit() {
    return static_cast<float>(gEffectRandom.NextUnit());
}

// Three draws, in this order, as yaw, pitch and roll.
plat::Quat RandomRotation(float range) {
    // Named locals fix the order of the draws. C++ leaves the order in which call arguments are
    // evaluated open, so drawing inside the call could swap the axes between compilers.
    const float yaw = NextUnit() * range;
    const float pitch = NextUnit() * range;
    const float roll = NextUnit() * range;
    return plat::quat_rotation_yaw_pitch_roll(yaw, pitch, roll);
}

// 0..1 of the way through a life; a life below one frame counts as one.
float LifeFraction(std::int32_t age, std::int32_t life) {
    return static_cast<float>(age) / static_cast<float>(std::max(life, 1));
}

Color ColourOf(std::uint32_t argb) {
    Color c;
    c.SetArgb(argb);
    return c;
}

int RgbOf(std::uint32_t argb) {
    return static_cast<int>(argb & 0xFFFFFFu);
}

// Wraps one list's step in its profiler section.
template <typename Step> void Profiled(TextId section, Step step) {
    // Either hook may be unset, and each is tested by itself; the step runs in any case.
    const VisualManager::FrameHooks& hooks = gVisualManager.hooks;
    if (hooks.beginSection != nullptr)
        hooks.beginSection(Txt(section));
    step();
    if (hooks.endSection != nullptr)
        hooks.endSection(Txt(section));
}

} // namespace

VisualEffects::VisualEffects() {
    groupMask = kVisualGroupInGame;
    explosionScale = 0.8f;
    cameraIndex = gGraphicsDevice.CreateCamera();
    camera_ = gGraphicsDevice.GetCamera(cameraIndex);
    // Stores the node's pointer and returns its id, giving the pair that OwnNode later compares.
    // The node hangs under the effects' camera, so destroying the camera's tree takes it along.
    const auto makeChild = [this](std::int32_t id, SceneNode** node) {
        *node = gGraphicsDevice.GetNode(id);
        if (*node != nullptr && camera_ != nullptr)
            (*node)->SetParent(camera_, false);
        return id;
    };
    probe_ = makeChild(gGraphicsDevice.CreateMeshNode(), &probeNode_);
    // A point in the eye plane has no screen position to move the probe from.
    if (probeNode_ != nullptr)
        probeNode_->SetPosition({0.0f, 0.0f, 1.0f});
    shardMesh_ = makeChild(gGraphicsDevice.CreateMeshNode(), &shardNode_);
    if (MeshNode* mesh = GetShardMesh())
        shardMaterial = mesh->AddMaterial(nullptr, kColorWhite, true);
    flashMesh_ = makeChild(gGraphicsDevice.CreateMeshNode(), &flashNode_);
    if (MeshNode* mesh = GetFlashMesh())
        flashMaterial = mesh->AddMaterial(Txt(txt::VisualEffectsFlashTexture), kColorWhite, true);
    burstTexture = gGraphicsDevice.LoadTexture(Txt(txt::VisualEffectsBurstTexture), true);
    explosionTexture = gGraphicsDevice.LoadTexture(Txt(txt::VisualEffectsExplosionTexture), true);
    ringTexture = gGraphicsDevice.LoadTexture(Txt(txt::VisualEffectsRingTexture), true);
    sparkleTexture = gGraphicsDevice.LoadTexture(Txt(txt::VisualEffectsSparkleTexture), true);
    darkSparkleTexture = gGraphicsDevice.LoadTexture(Txt(txt::VisualEffectsDarkSparkleTexture), true);
    shellModel =
        gGraphicsDevice.LoadModel(Txt(txt::VisualEffectsShellModel), Txt(txt::VisualEffectsShellFolder));
    shellModelNode_ = gGraphicsDevice.GetNode(shellModel);
    // Serves only as the source for ShowShell's copies and stays hidden itself.
    if (shellModelNode_ != nullptr)
        shellModelNode_->SetVisible(false);
    gGraphicsDevice.RegisterEffect(Txt(txt::VisualEffectsEffectName), Txt(txt::VisualEffectsEffectFile));
    // Runs last because it clears the geometry of the meshes made above and puts the shell into
    // its "none" state.
    Reset();
}

VisualEffects::~VisualEffects() {
    for (TextureSlot slot : {burstTexture, explosionTexture, ringTexture, sparkleTexture, darkSparkleTexture})
        gGraphicsDevice.ReleaseTexture(slot);
    // The camera's tree holds the probe, both meshes and the shell.
    if (CameraNode* camera = GetOwnCamera())
        gGraphicsDevice.DestroyNodeTree(camera);
    // The source model was not put under the camera, so it needs a destroy of its own.
    if (SceneNode* model = OwnNode(shellModel, shellModelNode_))
        gGraphicsDevice.DestroyNodeTree(model);
}

CameraNode* VisualEffects::GetOwnCamera() const {
    // The device's registries may have been emptied (device shutdown) since the camera was made.
    CameraNode* camera = gGraphicsDevice.GetCamera(cameraIndex);
    return camera != nullptr && camera == camera_ ? camera : nullptr;
}

// Looks the id up afresh and returns the node only if it is still the one stored at creation. An
// id that is gone or now names another node gives null, so every caller has to handle null.
SceneNode* VisualEffects::OwnNode(std::int32_t id, const SceneNode* expected) const {
    SceneNode* node = gGraphicsDevice.GetNode(id);
    return node != nullptr && node == expected ? node : nullptr;
}

MeshNode* VisualEffects::GetShardMesh() const {
    SceneNode* node = OwnNode(shardMesh_, shardNode_);
    return node != nullptr ? QueryMeshNode(node) : nullptr;
}

MeshNode* VisualEffects::GetFlashMesh() const {
    SceneNode* node = OwnNode(flashMesh_, flashNode_);
    return node != nullptr ? QueryMeshNode(node) : nullptr;
}

SceneNode* VisualEffects::GetShellGroup() const {
    return OwnNode(shellGroup_, shellGroupNode_);
}

bool VisualEffects::OnDeviceReset() {
    return true;
}

bool VisualEffects::OnDeviceLost() {
    return true;
}

void VisualEffects::Reset() {
    sparks.clear();
    shards.clear();
    flashes.clear();
    bursts.clear();
    explosions.clear();
    rings.clear();
    scoreSparkles.clear();
    // The meshes keep the triangles of the last RebuildMeshes, so emptying the lists alone would
    // leave them in place until the next draw.
    if (MeshNode* mesh = GetShardMesh())
        mesh->ClearGeometry();
    if (MeshNode* mesh = GetFlashMesh())
        mesh->ClearGeometry();
    DestroyShell();
    // With 0 here, a score that already stands above 0 at the next Update counts in full as a
    // gain.
    lastScore = 0;
}

// Lets the device do the unprojection: the probe node is moved to the screen point at a fixed
// depth and its world position read back. The result follows the view that Update last gave the
// camera. Without the probe, the caller gets a default vector.
plat::Vec3 VisualEffects::ScreenToWorld(float x, float y) {
    plat::Vec3 p;
    if (SceneNode* probe = OwnNode(probe_, probeNode_)) {
        probe->SetScreenPosition(x, y, kProbeDepth);
        probe->GetWorldPosition(&p.x, &p.y, &p.z);
    }
    return p;
}

// Emitters.

bool VisualEffects::EmitScoreSparkles(std::int64_t gain, float x, float y, const Color* colour) {
    // The gain picks one of three strengths: 1 or 2 gives 5 sparkles, 3 to 5 gives 10, and more
    // gives 20. As n is never below 5, the division by n - 1 below cannot hit zero.
    const float e = gain > 5 ? 2.0f : (gain >= 3 ? 1.0f : 0.5f);
    const int n = static_cast<int>(e * 10.0f);
    const float s = gEffectRandom.NextFloat(15.0f, 16.0f);
    const float g = s * e;
    const std::uint32_t argb = (colour != nullptr ? *colour : kColorWhite).ToArgb();
    for (int i = 0; i < n; ++i) {
        const float h = static_cast<float>(i) / static_cast<float>(n - 1);
        ScoreSparkle p;
        // h runs from 0 for the first sparkle to 1 for the last. The first starts at age 15 and
        // does not grow; the last starts at age 0 and grows by the full g each frame. The ones
        // that grow fastest therefore also live longest.
        p.age = static_cast<std::int32_t>((1.0f - h) * 15.0f);
        const float r1 = gEffectRandom.NextFloat(-1.0f, 1.0f);
        const float r2 = gEffectRandom.NextFloat(-1.0f, 1.0f);
        p.velocityX = r2 * 0.5f;
        p.velocityY = r1 * 0.5f;
        // Starts 60 steps of its velocity back from the point, so the sparkle drifts towards it.
        // It ages out after 45 steps at most and vanishes before arriving.
        p.x = x - 60.0f * p.velocityX;
        p.y = y - 60.0f * p.velocityY;
        p.width = p.height = 5.0f;
        p.widthGrowth = p.heightGrowth = h * g;
        p.colour = argb;
        scoreSparkles.push_back(p);
    }
    return true;
}

bool VisualEffects::EmitArcBurst(std::int32_t count, std::uint32_t colour, std::int32_t x, std::int32_t y,
                                 std::int32_t spread, float angle, float angleRange, float speed,
                                 float speedRange) {
    const float half = static_cast<float>(spread) / 2.0f;
    for (std::int32_t i = 0; i < count; ++i) {
        Spark s;
        s.x = static_cast<float>(x) + half - static_cast<float>(gEffectRandom.NextUpTo(spread));
        s.y = static_cast<float>(y) + half - static_cast<float>(gEffectRandom.NextUpTo(spread));
        // Centres the random speed on the given one: speed 4 with a range of 2 gives 5 minus 0..2,
        // so 3 to 5.
        const float v = (speed + speedRange / 2.0f) - NextUnit() * speedRange;
        // Angles count in half turns, as the factor kPi below shows. The added 1 turns the
        // direction round: angle 0 with no range gives cos(pi) = -1, a spark flying towards
        // negative x.
        const float base = angle + angleRange / 2.0f + 1.0f;
        s.velocityX = std::cos((base - NextUnit() * angleRange) * kPi) * v;
        s.velocityY = std::sin((base - NextUnit() * angleRange) * kPi) * v;
        s.life = gEffectRandom.NextInt(20, 29);
        s.age = 0;
        s.colour = colour;
        sparks.push_back(s);
    }
    return true;
}

bool VisualEffects::AddFlash(std::int32_t growth, std::int32_t x, std::int32_t y, std::uint8_t flat,
                             std::int32_t life) {
    Flash f;
    // A life of no frames would divide the fade by zero; it lasts one.
    f.life = life == -1 ? gEffectRandom.NextInt(50, 59) : std::max(life, 1);
    f.size = 0.0f;
    f.growth = growth;
    f.age = 0;
    // Converted once, at birth; the flash then keeps this world position while the camera moves
    // on.
    f.position = ScreenToWorld(static_cast<float>(x), static_cast<float>(y));
    // A flat flash gets a random roll alone, which keeps its quad in the x-y plane. Other flashes
    // are turned about all three axes.
    if (flat == 0)
        f.rotation = RandomRotation(kTwoPi);
    else
        f.rotation = plat::quat_rotation_yaw_pitch_roll(0.0f, 0.0f, NextUnit() * kTwoPi);
    flashes.push_back(f);
    return true;
}

bool VisualEffects::AddBurst(const BurstParams* params) {
    if (params == nullptr)
        return true;
    // Works on a copy, so the caller's parameters stay untouched. The age is taken over as given,
    // which lets a burst start part way through its growth.
    BurstParams b = *params;
    // The size grows by age / life: a life of no frames lasts one.
    b.life = std::max(b.life, 1);
    bursts.push_back(b);
    return true;
}

bool VisualEffects::EmitShards(std::int32_t count, std::int32_t x, std::int32_t y, std::uint32_t colour) {
    for (std::int32_t i = 0; i < count; ++i) {
        Shard s;
        s.life = gEffectRandom.NextInt(10, 99);
        s.age = 0;
        s.position = ScreenToWorld(static_cast<float>(x), static_cast<float>(y));
        const float speed = NextUnit() * 0.003f;
        const float a = NextUnit() * kTwoPi;
        const float b = NextUnit() * kTwoPi;
        // The direction has length 1, since cos²a + sin²a (cos²b + sin²b) = 1, so the shard moves
        // by exactly speed each frame. At under 0.003 a frame, a life of 99 frames carries it less
        // than 0.3 units.
        s.velocity = {std::cos(a) * speed, std::cos(b) * std::sin(a) * speed,
                      std::sin(b) * std::sin(a) * speed};
        s.colour = colour;
        s.rotation = RandomRotation(kTwoPi);
        s.spin = RandomRotation(kShardSpinRange);
        shards.push_back(s);
    }
    return true;
}

bool VisualEffects::EmitExplosion(std::int32_t count, float x, float y, float z, std::uint8_t smoke,
                                  float scale) {
    // One factor scales size and speed together, so a larger explosion also spreads further. With
    // explosionScale at 0.8 and a scale of 1, sizes run from 0.64 to about 0.95 and the speed on
    // each axis stays within 0.008.
    const float unit = explosionScale * scale;
    for (std::int32_t i = 0; i < count; ++i) {
        Explosion e;
        // Different starting ages keep the pieces of one explosion from showing the same cell at
        // the same time.
        e.age = gEffectRandom.NextUpTo(4);
        e.position = {x, y, z};
        e.size = static_cast<float>(gEffectRandom.NextInt(80, 119)) * unit * 0.01f;
        const float vx = static_cast<float>(gEffectRandom.NextInt(-20, 20));
        const float vy = static_cast<float>(gEffectRandom.NextInt(-20, 20));
        const float vz = static_cast<float>(gEffectRandom.NextInt(-20, 20));
        e.velocity = {vx * unit * 0.0005f, vy * unit * 0.0005f, vz * unit * 0.0005f};
        e.angle = static_cast<float>(gEffectRandom.NextUpTo(200)) * 0.01f;
        e.smoke = smoke;
        explosions.push_back(e);
    }
    return true;
}

bool VisualEffects::EmitSmoke(std::int32_t count, float x, float y, float z, float scale,
                              const float* velocity) {
    const float unit = explosionScale * scale;
    for (std::int32_t i = 0; i < count; ++i) {
        Explosion e;
        // Enters the explosion's life late: from age 36, 24 of the 60 frames are left, and fewer
        // with a higher draw.
        e.age = 36 + gEffectRandom.NextUpTo(8);
        e.position = {x, y, z};
        e.size = static_cast<float>(gEffectRandom.NextInt(80, 119)) * unit * 0.01f;
        // Expects three floats and takes them unscaled, unlike the size; null leaves the default
        // velocity.
        if (velocity != nullptr)
            e.velocity = {velocity[0], velocity[1], velocity[2]};
        e.angle = static_cast<float>(gEffectRandom.NextUpTo(200)) * 0.01f;
        e.smoke = 1;
        explosions.push_back(e);
    }
    return true;
}

bool VisualEffects::AddRing(std::int32_t x, std::int32_t y) {
    rings.push_back(Ring{0, static_cast<float>(x), static_cast<float>(y)});
    return true;
}

// The shell.

void VisualEffects::DestroyShell() {
    // The group's tree contains the copies, so they go with it. State -1 means no shell, and both
    // SetShellState and AdvanceShell do nothing in it. Calling this without a shell is harmless,
    // as the lookup then gives null.
    if (SceneNode* group = GetShellGroup())
        gGraphicsDevice.DestroyNodeTree(group);
    shellGroup_ = -1;
    shellGroupNode_ = nullptr;
    shellState = -1;
}

bool VisualEffects::ShowShell(std::int32_t targetNode, std::int32_t count, float scale) {
    DestroyShell();
    // Kept as a bare id and looked up again each frame, because the target belongs to others and
    // may go before the shell does.
    shellTarget = targetNode;
    shellGroup_ = gGraphicsDevice.CreateNode();
    shellGroupNode_ = gGraphicsDevice.GetNode(shellGroup_);
    SceneNode* group = shellGroupNode_;
    if (group != nullptr) {
        if (CameraNode* camera = GetOwnCamera())
            group->SetParent(camera, false);
        group->SetUniformScale(scale);
    }
    SceneNode* model = OwnNode(shellModel, shellModelNode_);
    // Gives each copy its own slice of the circle to draw its angles from. A count of 3 makes
    // slices of 90 degrees: 0..90, 90..180 and 180..270. Raising a negative count to 0 keeps the
    // divisor at 1 or more.
    const float step = 360.0f / (static_cast<float>(std::max(count, 0)) + 1.0f);
    for (std::int32_t i = 0; i < count; ++i) {
        // Drawn whether or not the model is there, so the draws stay in step.
        const float lo = static_cast<float>(i) * step;
        const float hi = static_cast<float>(i + 1) * step;
        const float ax = gEffectRandom.NextFloat(lo, hi) * kDegree;
        const float ay = gEffectRandom.NextFloat(lo, hi) * kDegree;
        const float az = gEffectRandom.NextFloat(lo, hi) * kDegree;
        if (model == nullptr || group == nullptr)
            continue;
        SceneNode* copy = gGraphicsDevice.GetNode(gGraphicsDevice.InstantiateNodeTree(model));
        if (copy == nullptr)
            continue;
        // The source model is hidden, so each copy is switched on explicitly.
        copy->SetVisible(true);
        copy->SetParent(group, false);
        copy->SetRotationAngles(ax, ay, az);
    }
    shellState = 0;
    shellFrame = 0;
    // 2 * (0 or 1) - 1 is -1 or 1, so chance picks the direction on each axis while the amount
    // stays the same and is never 0.
    const float yaw = static_cast<float>(2 * gEffectRandom.NextInt(0, 1) - 1) * kShellSpin;
    const float pitch = static_cast<float>(2 * gEffectRandom.NextInt(0, 1) - 1) * kShellSpin;
    const float roll = static_cast<float>(2 * gEffectRandom.NextInt(0, 1) - 1) * kShellSpin;
    shellSpin = plat::quat_rotation_yaw_pitch_roll(yaw, pitch, roll);
    return true;
}

void VisualEffects::SetShellState(std::int32_t state) {
    // Without a shell there is nothing to change, and a state set here would make AdvanceShell run
    // with no group.
    if (shellState == -1)
        return;
    shellState = state;
}

// Steps the shell through its states: 0 appears for one step, 1 holds until someone sets another
// state, 2 waits for the end of the running step, and 3 plays the last step and destroys the
// shell. Set to 2 midway through the third step, it enters 3 when that step ends and is gone when
// the fourth ends.
void VisualEffects::AdvanceShell() {
    if (shellState == -1)
        return;
    if (SceneNode* group = GetShellGroup()) {
        // A target that is gone leaves the shell where it was.
        if (SceneNode* target = gGraphicsDevice.GetNode(shellTarget)) {
            const plat::Vec3 p = target->GetPositionVec(SceneSpace::View);
            group->MoveTo(p.x, p.y, p.z, SceneSpace::View);
        }
        // The small spin is applied on top of the current rotation, so it adds up frame by frame,
        // with or without a target.
        group->SetRotation(plat::quat_multiply(shellSpin, group->GetRotation()));
    }
    ++shellFrame;
    // Leaving only on whole steps matters to Draw3D, which uses the fraction of the step in state
    // 3: it then starts at 0 and does not jump.
    const bool onStep = shellFrame % kShellStepFrames == 0;
    switch (shellState) {
    case 0:
        if (shellFrame >= kShellStepFrames)
            shellState = 1;
        break;
    case 2:
        if (onStep)
            shellState = 3;
        break;
    case 3:
        if (onStep)
            DestroyShell();
        break;
    default:
        break;
    }
}

// Per frame.

void VisualEffects::WatchScore() {
    const GameView* view = GetGameView();
    if (view == nullptr)
        return;
    // Multiplies as doubles and drops the fraction, so only whole units count as a gain. A rate of
    // 100,000 and an item score of 1,000,000 give 1e11 * 1e-10 = 10.
    const auto v = static_cast<std::int64_t>(static_cast<double>(view->ScoreRateB()) *
                                             static_cast<double>(view->ItemScore()) * 1e-10);
    if (v > lastScore) {
        gSoundManager.PlaySound(Txt(txt::VisualEffectsScoreCue), kScoreCueVolume);
        const GamePlayerView player = view->Player();
        Color red;
        red.SetArgb(kScoreSparkleColour);
        // Passes on the difference, not the score: going from 10 to 14 is a gain of 4 and makes 10
        // sparkles. The casts cut the player's position to whole pixels.
        EmitScoreSparkles(v - lastScore, static_cast<float>(static_cast<std::int32_t>(player.x)),
                          static_cast<float>(static_cast<std::int32_t>(player.y)), &red);
    }
    // A falling score (a new run) is only taken over.
    lastScore = v;
}

// Each lambda ages one particle and says whether it lives on. Those with a life of their own stay
// while age equals life, the frame in which their fade reaches 0. Explosions, rings and score
// sparkles go as soon as they reach their fixed end age.
void VisualEffects::AdvanceLists() {
    Profiled(txt::VisualEffectsProfileSparks, [&] {
        StepParticles(sparks, [](Spark& s) {
            s.x += s.velocityX;
            s.y += s.velocityY;
            ++s.age;
            return s.life >= s.age;
        });
    });
    Profiled(txt::VisualEffectsProfileShards, [&] {
        StepParticles(shards, [](Shard& s) {
            ++s.age;
            s.position = s.position + s.velocity;
            s.rotation = plat::quat_multiply(s.rotation, s.spin);
            return s.life >= s.age;
        });
    });
    Profiled(txt::VisualEffectsProfileFlashes, [&] {
        StepParticles(flashes, [](Flash& f) {
            // Growth counts in ten-thousandths of a unit per frame: 100 adds 0.01 a frame, which
            // makes 0.5 after 50 frames.
            f.size += static_cast<float>(f.growth) * kFlashGrowthUnit;
            ++f.age;
            return f.life >= f.age;
        });
    });
    Profiled(txt::VisualEffectsProfileBursts, [&] {
        StepParticles(bursts, [](BurstParams& b) {
            ++b.age;
            b.x += b.velocityX;
            b.y += b.velocityY;
            b.z += b.velocityZ;
            return b.life >= b.age;
        });
    });
    Profiled(txt::VisualEffectsProfileExplosions, [&] {
        StepParticles(explosions, [](Explosion& e) {
            ++e.age;
            e.position = e.position + e.velocity;
            return e.age < kExplosionEndAge;
        });
    });
    Profiled(txt::VisualEffectsProfileRings, [&] {
        StepParticles(rings, [](Ring& r) {
            ++r.age;
            return r.age < kRingEndAge;
        });
    });
    Profiled(txt::VisualEffectsProfileSparkles, [&] {
        StepParticles(scoreSparkles, [](ScoreSparkle& p) {
            ++p.age;
            p.x += p.velocityX;
            p.y += p.velocityY;
            p.width += p.widthGrowth;
            p.height += p.heightGrowth;
            return p.age < kSparkleEndAge;
        });
    });
}

bool VisualEffects::Update() {
    if (CameraNode* own = GetOwnCamera()) {
        // With no stage camera the previous view stays in force.
        if (const CameraNode* theirs = VisualWorld::StageCamera()) {
            plat::Matrix view;
            theirs->GetViewMatrix(&view);
            own->SetViewMatrix(view);
        }
    }
    // Comes before the lists are stepped, so new sparkles have already moved and aged once when
    // they are first drawn.
    WatchScore();
    AdvanceLists();
    AdvanceShell();
    return true;
}

// Drawing.

float VisualEffects::AlphaFactor() const {
    const GameView* view = GetGameView();
    if (view == nullptr || view->Counter(Txt(txt::VisualSceneCounterMode)) != kBlendingSceneMode)
        return 1.0f;
    // The counter runs in ten-thousandths: 2500 leaves an alpha of 0.75, and 10000 or more leaves
    // 0.
    const float blend = static_cast<float>(view->Counter(Txt(txt::VisualSceneCounterBlend)));
    return std::max(0.0f, 1.0f - blend * kBlendUnit);
}

// The age doubles as the cell number, advancing the picture by one cell a frame. -1 tells
// QueueExplosions to draw nothing.
std::int32_t VisualEffects::FireCell(const Explosion& e) {
    return e.age >= 0 && e.age < kFireEndAge ? e.age : -1;
}

std::int32_t VisualEffects::SmokeCell(const Explosion& e) {
    return e.smoke != 0 && e.age >= kSmokeFirstAge && e.age < kSmokeEndAge ? e.age + kSmokeCellOffset : -1;
}

void VisualEffects::QueueSparkLines(float alpha) {
    RefPtr<LineBatch> lines = gGraphicsDevice.GetLineBatch(kSparkLineLayer);
    for (const Spark& s : sparks) {
        const float a = (1.0f - LifeFraction(s.age, s.life)) * alpha;
        // The streak spans one frame's movement, so faster sparks draw longer lines. The colour's
        // own alpha byte is masked off because the opacity is passed separately: at age 5 of 20 it
        // is 0.75 times the overlay's alpha.
        lines->AddLine(s.x, s.y, s.x + s.velocityX, s.y + s.velocityY, s.colour & 0xFFFFFFu, a, 0xFFFFFFFFu,
                       -1.0f, 0.0f, 0.0f);
    }
}

void VisualEffects::QueueRings(float alpha) {
    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(spriteLayer);
    const TextureRegion region(ringTexture, 0.0f, 0.0f, kRingCell, kRingCell);
    for (const Ring& r : rings) {
        // Full strength up to age 8, then an eighth less each frame: age 12 gives 0.5, and 0 would
        // come at 16, where the ring is removed.
        const float fade = 1.0f - std::max(0.0f, static_cast<float>(r.age - 8) * 0.125f);
        sprites->AddSprite(region, r.x, r.y, 1.0f, 1.0f, static_cast<float>(r.age) * 0.31830987f,
                           alpha * fade, kColorWhite, 0, 0.0f);
    }
}

void VisualEffects::QueueBursts(float alpha) {
    RefPtr<SpriteBatch> own = gGraphicsDevice.GetSpriteBatch(spriteLayer);
    RefPtr<SpriteBatch> shared = gGraphicsDevice.GetSpriteBatch(kSharedBurstLayer);
    const TextureRegion region(burstTexture, 0.0f, 0.0f, kBurstCell, kBurstCell, kBurstCell / 2,
                               kBurstCell / 2);
    for (const BurstParams& b : bursts) {
        const float f = LifeFraction(b.age, b.life);
        // Turns a size into a scale of the 128-wide cell: a size of 256 at half its life gives 0.5
        // * 256 / 128 = 1. The sprite is drawn at 0.3 of that in width.
        const float s = f * b.size / kBurstCell;
        // The root holds the brightness up for longer: at half its life a burst still has about
        // 0.71 instead of 0.5. The lower bound protects the root from a burst whose given age
        // exceeds its life.
        const float a = std::sqrt(std::max(0.0f, (1.0f - f) * alpha));
        // Kind 0 joins the batch that DrawFlat draws additively; other kinds go to the shared
        // layer, which is only filled here.
        SpriteBatch& batch = b.kind == 0 ? *own : *shared;
        batch.AddSprite(region, b.x, b.y, 0.3f * s, s, b.angle, a, ColourOf(b.colour), 0, 0.0f);
    }
}

void VisualEffects::QueueScoreSparkles(TextureSlot texture, float alpha) {
    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(spriteLayer);
    const TextureRef ref = gGraphicsDevice.GetTexture(texture);
    // Sizes are divided by the texture's to get a scale, so a texture without a size counts as 1
    // to avoid dividing by zero.
    const float w = ref.width > 0 ? static_cast<float>(ref.width) : 1.0f;
    const float h = ref.height > 0 ? static_cast<float>(ref.height) : 1.0f;
    const TextureRegion region(texture);
    for (const ScoreSparkle& p : scoreSparkles) {
        const float t = static_cast<float>(p.age) * kSparkleAgeUnit;
        // Fades in and out along a parabola that peaks at mid-life with 0.5 * 0.5 * 1.2 = 0.3 of
        // the alpha and is 0 at both ends.
        sprites->AddSprite(region, p.x, p.y, p.width / w, p.height / h, 0.0f, t * (1.0f - t) * alpha * 1.2f,
                           ColourOf(p.colour), 0, 0.0f);
    }
}

void VisualEffects::QueueExplosions(float alpha) {
    CameraNode* camera = GetOwnCamera();
    if (camera == nullptr || explosions.empty())
        return;
    const TextureRef sheet = gGraphicsDevice.GetTexture(explosionTexture);
    const float cw = static_cast<float>(sheet.width) / 8.0f;
    const float ch = static_cast<float>(sheet.height) / 8.0f;
    const std::string fire = Txt(txt::VisualEffectsFireGroup);
    const std::string smoke = Txt(txt::VisualEffectsSmokeGroup);
    const Color fireColour(1.0f, 1.0f, 1.0f, alpha);
    const Color smokeColour(1.0f, 1.0f, 1.0f, alpha / 2.0f);
    const auto cell = [&](std::int32_t c) {
        // The sheet is 8 cells wide and counted row by row: cell 10 is column 2, row 1.
        return TextureRegion(explosionTexture, static_cast<float>(c % 8) * cw, static_cast<float>(c / 8) * ch,
                             cw, ch);
    };
    for (const Explosion& e : explosions) {
        if (const std::int32_t c = FireCell(e); c >= 0)
            camera->AddBillboard(fire, cell(c), e.position, e.size, e.size, e.angle, fireColour);
        if (const std::int32_t c = SmokeCell(e); c >= 0)
            camera->AddBillboard(smoke, cell(c), e.position, e.size, e.size, e.angle, smokeColour);
    }
}

void VisualEffects::RebuildMeshes(float alpha) {
    if (MeshNode* mesh = GetShardMesh()) {
        // The geometry is built anew from the list on every draw; without the clear, the triangles
        // of earlier frames would pile up.
        mesh->ClearGeometry();
        for (const Shard& s : shards) {
            const plat::Matrix r = plat::mat_rotation_quaternion(s.rotation);
            // The first two rows of the rotation matrix are the shard's own x and y axes after
            // turning.
            const plat::Vec3 x{r.m[0][0], r.m[0][1], r.m[0][2]};
            const plat::Vec3 y{r.m[1][0], r.m[1][1], r.m[1][2]};
            const float a = 0.8f - 0.8f * LifeFraction(s.age, s.life);
            const int rgb = RgbOf(s.colour);
            // The corners form an equilateral triangle 0.0125 from its centre: 0.010825 and
            // 0.00625 are that distance times the cosine and sine of 30 degrees.
            const plat::Vec3 p0 = s.position - y * 0.0125f;
            const plat::Vec3 p1 = s.position - x * 0.010825f + y * 0.00625f;
            const plat::Vec3 p2 = s.position + x * 0.010825f + y * 0.00625f;
            const int i0 = mesh->AddVertex(p0.x, p0.y, p0.z, rgb, a, 0.0f, 0.0f);
            const int i1 = mesh->AddVertex(p1.x, p1.y, p1.z, rgb, a, 0.0f, 0.0f);
            const int i2 = mesh->AddVertex(p2.x, p2.y, p2.z, rgb, a, 0.0f, 0.0f);
            mesh->AddTriangle(i0, i1, i2, shardMaterial);
        }
    }
    if (MeshNode* mesh = GetFlashMesh()) {
        mesh->ClearGeometry();
        for (const Flash& f : flashes) {
            const plat::Matrix r = plat::mat_rotation_quaternion(f.rotation);
            // The corners lie half a size either way from the centre, so the quad's edge is f.size
            // long.
            const float k = f.size / 2.0f;
            const plat::Vec3 x = plat::Vec3{r.m[0][0], r.m[0][1], r.m[0][2]} * k;
            const plat::Vec3 y = plat::Vec3{r.m[1][0], r.m[1][1], r.m[1][2]} * k;
            const float a = (1.0f - LifeFraction(f.age, f.life)) * alpha;
            const plat::Vec3 c[4] = {f.position - x - y, f.position + x - y, f.position + x + y,
                                     f.position - x + y};
            const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            int index[4];
            for (int i = 0; i < 4; ++i)
                index[i] = mesh->AddVertex(c[i].x, c[i].y, c[i].z, 0xFFFFFF, a, uv[i][0], uv[i][1]);
            // The corners run round the quad, so both triangles share the diagonal 0-2 and wind
            // the same way.
            mesh->AddTriangle(index[0], index[1], index[2], flashMaterial);
            mesh->AddTriangle(index[2], index[3], index[0], flashMaterial);
        }
    }
}

void VisualEffects::DrawFlat(float alpha) {
    SetDepthTest(false);
    QueueSparkLines(alpha);
    gGraphicsDevice.GetLineBatch(kSparkLineLayer)->Draw();

    QueueRings(alpha);
    QueueBursts(alpha);
    SetAdditive(true);
    RefPtr<SpriteBatch> own = gGraphicsDevice.GetSpriteBatch(spriteLayer);
    own->Draw();
    // The batch is used again below with another texture or blend mode; left uncleared, these
    // sprites would be drawn a second time.
    own->Clear();

    const GameView* view = GetGameView();
    bool dark = false;
    if (view != nullptr && view->Stage() == kDarkSparkleStage) {
        const auto* timeline =
            dynamic_cast<const StageTimelineState*>(gVisualManager.Find(Txt(txt::VisualEffectsTimelineName)));
        // The cast gives null when the timeline is not there or is of another type, and the
        // sparkles then stay normal.
        dark = timeline != nullptr && timeline->GetState() == kDarkSparkleState;
    }
    // The dark sprites are laid down first with normal blending, and the usual additive pass below
    // still follows on top of them.
    if (dark) {
        QueueScoreSparkles(darkSparkleTexture, alpha);
        SetAdditive(false);
        own->Draw();
        own->Clear();
    }
    QueueScoreSparkles(sparkleTexture, alpha);
    SetAdditive(true);
    own->Draw();
    own->Clear();

    // Normal blending has to be back before the shared layer is drawn, and the depth test before
    // Draw3D runs.
    SetAdditive(false);
    RefPtr<SpriteBatch> shared = gGraphicsDevice.GetSpriteBatch(kSharedSpriteLayer);
    shared->Draw();
    shared->Clear();
    SetDepthTest(true);
}

// Renders the same camera tree twice, switching visibility in between, because the shell needs an
// effect and technique that the particles must not get. First come the meshes and billboards with
// the shell hidden, then the shell with the meshes hidden.
void VisualEffects::Draw3D(float alpha) {
    CameraNode* camera = GetOwnCamera();
    if (camera == nullptr)
        return;
    SceneNode* group = GetShellGroup();
    SceneNode* shardNode = OwnNode(shardMesh_, shardNode_);
    SceneNode* flashNode = OwnNode(flashMesh_, flashNode_);
    const auto showMeshes = [&](bool on) {
        if (shardNode != nullptr)
            shardNode->SetVisible(on);
        if (flashNode != nullptr)
            flashNode->SetVisible(on);
    };
    if (group != nullptr)
        group->SetVisible(false);
    showMeshes(true);
    // The meshes and billboards must be filled before RenderScene, which draws what the camera's
    // tree holds at that moment.
    RebuildMeshes(alpha);
    QueueExplosions(alpha);
    const RenderPassSettings plain;
    camera->RenderScene(&plain);

    showMeshes(false);
    if (group == nullptr)
        return;
    group->SetVisible(true);
    RenderPassSettings shell;
    shell.effectName = Txt(txt::VisualEffectsEffectName);
    const float steps = static_cast<float>(shellFrame) / static_cast<float>(kShellStepFrames);
    const bool appearing = shellState == 0 || shellState == 3;
    // The parameter counts steps since the shell was shown. A quarter into a step it is 0.25 in
    // state 0 but 1.25 in state 3, so one technique covers the appearance over 0..1 and the
    // departure over 1..2.
    if (RefPtr<Effect> effect = gGraphicsDevice.GetEffect(shell.effectName))
        effect->SetFloat(Txt(txt::VisualEffectsShellParam),
                         shellState == 3 ? 1.0f + (steps - std::floor(steps)) : steps);
    shell.techniqueName = Txt(appearing ? txt::VisualEffectsShellAppear : txt::VisualEffectsShellHold);
    camera->RenderScene(&shell);
}

bool VisualEffects::Draw() {
    // Read once, so the flat and the 3D half fade by the same amount within a frame.
    const float alpha = AlphaFactor();
    DrawFlat(alpha);
    Draw3D(alpha);
    return true;
}
