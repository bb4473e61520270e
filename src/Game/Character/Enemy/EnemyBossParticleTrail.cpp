/*
 * Runs a boss from its scripted entry through a repeating attack cycle to a final beam phase, and
 * on to one of two endings: leaving when the countdown runs out, or a long wreck sequence when
 * destroyed. Update moves the boss along track, lets Act do the work of the current state, and
 * only then checks hit points and countdown, so those checks can override the state Act has just
 * chosen. Exhaust particles live in two lists, one for the entry scene's camera and one for the
 * stage camera, and frameOrigin ties their motion to the boss's.
 */
#include "Game/Character/Enemy/EnemyBossParticleTrail.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Graphics/TextureRegion.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualScene.h"
#include "Visual/VisualScreenEffects.h"

#include <new>
#include <numbers>
#include <utility>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr std::int32_t kParticleLastAge = 15;
constexpr std::int32_t kDeathFrames = 600;
constexpr std::int32_t kLeaveFrames = 550;

// On a null node out is left as it was, so callers either preset it, as OwnWorldPosition does with
// the origin, or test the result.
bool WorldPosition(SceneNode* node, plat::Vec3* out) {
    if (node == nullptr)
        return false;
    node->GetWorldPosition(&out->x, &out->y, &out->z);
    return true;
}

SceneNode* PartUnder(SceneNode* root, TextId part) {
    return root != nullptr ? root->FindByName(Txt(part)) : nullptr;
}

constexpr bool kCompressedParticle = true;

} // namespace

Character* CreateEnemyBossParticleTrail(const SpawnParameters& params) {
    return new (std::nothrow) EnemyBossParticleTrail(params);
}

std::string EnemyBossParticleTrail::HullPart(std::int32_t n) {
    return Txt(txt::TrailHullPrefix) + std::to_string(n);
}

std::string EnemyBossParticleTrail::WreckPart(std::int32_t n) {
    return Txt(txt::BossWreckPrefix) + std::to_string(n);
}

void EnemyBossParticleTrail::PreloadTextures() {
    // The constructor loads the same texture with the same flag; keep the two calls alike so that
    // the preload covers the later load.
    gGraphicsDevice.PreloadTexture(Txt(txt::TrailParticleTexture), kCompressedParticle);
}

EnemyBossParticleTrail::EnemyBossParticleTrail(const SpawnParameters& params) {
    particleTexture = gGraphicsDevice.LoadTexture(Txt(txt::TrailParticleTexture), kCompressedParticle);
    Initialize(params);
    // The entry node has to be looked up before Setup, which copies its transform to the boss. Its
    // id is kept rather than a pointer, and EntryNode looks the node up anew on each call.
    if (CameraNode* scene = gGraphicsDevice.FindCamera(Txt(txt::StageOneCamera))) {
        if (SceneNode* node = scene->FindByName(Txt(txt::StageOneBossNode)))
            entryNode = node->GetId();
    }
    Setup();
    RefreshNode();
    frameOrigin = {0.0f, 0.0f, 0.0f};
}

EnemyBossParticleTrail::~EnemyBossParticleTrail() {
    gGraphicsDevice.ReleaseTexture(particleTexture);
    // Beams still in the session's lists are let go.
    for (ObjectRef<TimedBeam>& beam : beams) {
        if (TimedBeam* b = beam.Get())
            b->SetDead();
    }
}

void EnemyBossParticleTrail::Setup() {
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::TrailBossName));
    enemykind::SetBossGauge(*this, true);
    SetProperty(Txt(txt::EnemyPropertyKeepOnStage), Txt(txt::EnemyFlagOn));
    enemykind::SetHitPointsProperty(*this, kHitPoints);
    SetProperty(Txt(txt::CharacterPropertyScore), "25000");
    completedGrids = 0;
    depthBase = 0.0f;
    volleyCounter = 0;
    SetAnimationTime(0.0f);
    SetState(kEntry);
    beams = {};
    CopyTransformFromNode(entryNode);
    beamCue = -1;
    aimA = 0.0f;
    spin = 0.0f;
    intervalCounter = 0;
    deathSpin = 0.0f;
    interval = 1;
}

SceneNode* EnemyBossParticleTrail::EntryNode() const {
    return entryNode != -1 ? gGraphicsDevice.GetNode(entryNode) : nullptr;
}

plat::Vec3 EnemyBossParticleTrail::OwnWorldPosition() const {
    plat::Vec3 at{0.0f, 0.0f, 0.0f};
    WorldPosition(gGraphicsDevice.GetNode(nodeId), &at);
    return at;
}

bool EnemyBossParticleTrail::Update() {
    // Taken before anything moves the boss this frame: AdvanceParticles subtracts it from the
    // later position to find how far to carry the particles.
    frameOrigin = OwnWorldPosition();
    track.SetTime(static_cast<float>(frame));
    if (state != kEntry) {
        SetPositionVec(track.GetPosition());
        // The wreck is spun by StepDeath in small RotateZ steps, which setting the track's
        // rotation each frame would wipe out.
        if (state != kDestroyed)
            SetRotation(track.GetRotation());
    }
    Act();
    ShowOnBossGauge();
    AdvanceParticles(worldParticles);
    // The state range limits this jump to the attack cycle, so entry, arrival and the endings are
    // not cut short by low hit points.
    if (state >= kCycleStart && state <= kPause && hitPoints <= kFinalHitPoints)
        SetState(kFinalApproach);
    // A destroyed boss keeps its wreck sequence even when the countdown ran out with it.
    const bool playerAlive = enemykind::PlayerAlive();
    // TimeOut sets kLeaving, which fails the state test from the next frame on, so the retreat is
    // set up only once.
    if (countdown == 0 && playerAlive && state < kLeaving && state != kDestroyed)
        TimeOut();
    AdvanceParticles(sceneParticles);
    PollBeams();
    // New particles are added after both lists have been advanced, so they are first drawn at
    // their emitters with age 0.
    if (frame % 2 == 1)
        Emit();
    RefreshNode();
    return true;
}

void EnemyBossParticleTrail::Act() {
    switch (state) {
    case kEntry: {
        CopyTransformFromNode(entryNode);
        // Without the scene view there is nothing to wait for.
        const VisualScene* view = FindVisualAs<VisualScene>(txt::PlayerSceneView1);
        if (view == nullptr || view->GetTime() >= kEntrySceneTime)
            EndEntry();
        break;
    }
    case kArrival:
        // Frame 300 matches the last position key set in EndEntry. Up to here the boss has no hit
        // triangles and the countdown has not been set.
        if (stateFrames == 300) {
            AddHitTriangles();
            ShowOnBossGauge();
            ShowBossGauge(true);
            SetProperty(Txt(txt::EnemyPropertyCountdown), std::to_string(kTimeLimit));
            SetState(kCycleStart);
        }
        break;
    case kCycleStart:
        StartCycle();
        break;
    case kAimedFans:
        AimedFan();
        WideFan();
        if (stateFrames == 720)
            SetState(kSweepStart);
        break;
    case kSweepStart:
        StartSweep();
        break;
    case kSpiral:
        Spiral();
        if (stateFrames == 500) {
            volleyCounter = 0;
            SetState(kDriftStart);
        }
        break;
    case kDriftStart:
        StartDrift();
        break;
    case kGrid:
        Grid();
        if (stateFrames == 700)
            EndGrid();
        break;
    case kPause:
        // Going back to kCycleStart closes the attack loop, which repeats until hit points or
        // countdown break it in Update.
        if (stateFrames >= 90)
            SetState(kCycleStart);
        break;
    case kFinalApproach:
        if (stateFrames == 1)
            StartFinalApproach();
        if (stateFrames == 200)
            StartBeamPhase();
        break;
    // This case has no frame limit of its own, unlike the fans, spiral and grid.
    case kBeams:
        BeamSlots();
        Scatter();
        SpriteShots();
        break;
    case kLeaving:
        if (stateFrames == 10)
            gSoundManager.FadeMusic(600, 0);
        // Frame 550 comes before the end of the 600-frame path laid by TimeOut, so the boss is
        // removed while still moving.
        if (stateFrames == kLeaveFrames) {
            ShowBossGauge(false);
            SetDead();
        }
        break;
    case kDestroyed:
        StepDeath();
        break;
    default:
        break;
    }
}

// Hands the boss over from the entry node to its own track. The first keys hold the current
// rotation, position and screenDelta, so the flight goes on from where the scene left it.
// depthBase is fixed here, 70 nearer than the current z, and both endings later start their paths
// from that depth.
void EnemyBossParticleTrail::EndEntry() {
    track.Clear();
    track.SetTime(static_cast<float>(frame));
    track.AddRotationKey(0.0f, rotation_);
    track.AddRotationKey(180.0f, MakeRotationYawPitchRoll(-kPi / 2.0f, 0.0f, kPi / 10.0f));
    track.AddPositionTangentKey(0.0f, position, screenDelta);
    depthBase = position.z - 70.0f;
    track.AddPositionKey(225.0f, {512.0f, 328.0f, depthBase});
    track.AddPositionTangentKey(300.0f, {540.0f, 240.0f, depthBase}, {0.0f, -0.5f, 0.0f});
    SetState(kArrival);
}

void EnemyBossParticleTrail::AddHitTriangles() {
    // Each row names three hull parts by number; part 7 is a corner of both the third and the
    // fourth triangle.
    static constexpr std::int32_t kTriangles[4][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {7, 10, 11}};
    for (const auto& t : kTriangles)
        AddHitPolygonAtParts(0, kHitAnchoredPolygon, {HullPart(t[0]), HullPart(t[1]), HullPart(t[2])});
}

// Shared by both endings, TimeOut and OnKilled. The hit area goes first, then other enemies and
// objects are cleared and score items cashed in; the boss's own beams are told to vanish but stay
// in their slots, where PollBeams releases them once done.
void EnemyBossParticleTrail::ClearStage() {
    ClearHitArea();
    ShowBossGauge(false);
    if (gGameSession != nullptr) {
        gGameSession->KillAllEnemies(false);
        gGameSession->CancelObjects(-1, true);
        gGameSession->CashInScoreItems();
    }
    for (ObjectRef<TimedBeam>& beam : beams) {
        if (TimedBeam* b = beam.Get())
            b->Vanish();
    }
}

void EnemyBossParticleTrail::TimeOut() {
    ClearStage();
    SetState(kLeaving);
    track.ClearPositionKeys();
    track.AddPositionTangentKey(0.0f, {position.x, position.y, depthBase}, {screenDelta.x, screenDelta.y, 0.0f});
    // The end slopes are two thirds of the average speed, so the boss slows towards the end. From
    // x = 300 it covers -600 in 600 frames, -1 per frame on average, and ends at -600 / 900 =
    // -0.67; depth averages 0.167 and ends at 0.111.
    track.AddPositionTangentKey(600.0f, {-300.0f, position.y, depthBase + 100.0f},
                                {(-300.0f - position.x) / 900.0f, 0.0f, 1.0f / 9.0f});
    if (gGameSession != nullptr)
        gGameSession->SetScriptTime(kEndScriptTime);
}

// Takes each beam from charged to fired to done and frees its slot. One beamCue serves all slots,
// so a beam that fires or fades stops whichever beam cue was started last.
void EnemyBossParticleTrail::PollBeams() {
    for (ObjectRef<TimedBeam>& slot : beams) {
        TimedBeam* beam = slot.Get();
        if (beam == nullptr) {
            slot.Reset();
            continue;
        }
        switch (beam->GetState()) {
        case TimedBeam::kCharged:
            beam->Fire();
            StopSound(beamCue);
            beamCue = PlaySound(Txt(txt::TrailBeamFireCue));
            break;
        case TimedBeam::kFading:
            StopSound(beamCue);
            beamCue = -1;
            break;
        case TimedBeam::kDone:
            beam->SetDead();
            slot.Reset();
            break;
        default:
            break;
        }
    }
}

void EnemyBossParticleTrail::AdvanceParticles(std::list<TrailParticle>& list) {
    // The particles are carried along with the boss.
    const plat::Vec3 now = OwnWorldPosition();
    const plat::Vec3 carry = now - frameOrigin;
    for (auto it = list.begin(); it != list.end();) {
        TrailParticle& p = *it;
        ++p.age;
        p.position = p.position + p.velocity + carry;
        // By age 15 the fade has run 14 times: alpha is down to about 0.23 of its start, width up
        // to 1.41 times and height down to 0.70, so a particle flattens into a streak before it is
        // erased.
        if (p.age > 1) {
            p.colour.a *= 0.9f;
            p.width *= 1.025f;
            p.height *= 0.975f;
        }
        if (p.age > kParticleLastAge)
            it = list.erase(it);
        else
            ++it;
    }
}

void EnemyBossParticleTrail::Emit() {
    // No exhaust is made from the final approach on; particles already out just age away.
    if (state < kEntry || state > kPause)
        return;
    SceneNode* entry = EntryNode();
    float scale = 1.0f;
    float unused = 0.0f;
    if (entry == nullptr || !entry->GetWorldScale(&scale, &unused, &unused))
        scale = 1.0f;
    // Early in the entry the exhaust comes from the scene's own model and goes to sceneParticles;
    // after that it comes from the boss's node and goes to worldParticles. Each list has to keep
    // to one camera's space, because Draw2D draws it with that camera.
    const bool inScene = state == kEntry && enemykind::ScriptTime() < kEntryScriptTime;
    SceneNode* root = inScene ? entry : gGraphicsDevice.GetNode(nodeId);
    std::list<TrailParticle>& list = inScene ? sceneParticles : worldParticles;
    const float factor = inScene ? 0.15f * scale : 6.0f * scale;
    const float low = inScene ? 0.9f : 0.95f;
    const float high = inScene ? 1.1f : 1.05f;
    plat::Vec3 front;
    plat::Vec3 rear;
    if (!WorldPosition(PartUnder(root, txt::TrailAxisFront), &front) ||
        !WorldPosition(PartUnder(root, txt::TrailAxisRear), &rear))
        return;
    // The velocity points from the rear marker to the front one and grows with their distance, so
    // the trail follows the model's attitude. If either marker is missing, nothing is emitted.
    const plat::Vec3 base = (front - rear) * factor;
    for (TextId emitter : {txt::TrailEmitterA, txt::TrailEmitterB}) {
        TrailParticle p;
        if (!WorldPosition(PartUnder(root, emitter), &p.position))
            continue;
        // Each axis gets its own random factor, within 5 percent on the stage and 10 percent in
        // the entry scene, so the direction scatters a little as well as the speed.
        p.velocity.x = base.x * gEffectRandom.NextFloat(low, high);
        p.velocity.y = base.y * gEffectRandom.NextFloat(low, high);
        p.velocity.z = base.z * gEffectRandom.NextFloat(low, high);
        p.width = p.height = 2.5f * scale;
        list.push_front(p);
    }
}

void EnemyBossParticleTrail::Draw2D() {
    const TextureRegion region(particleTexture);
    const std::string group = Txt(txt::TrailParticleGroup);
    CameraNode* world = GetStageCamera();
    // Either camera may be absent; its particles are then skipped for the frame but still age in
    // Update.
    if (world != nullptr) {
        for (const TrailParticle& p : worldParticles)
            world->AddBillboard(group, region, p.position, p.width, p.height, 0.0f, p.colour);
    }
    CameraNode* scene = gGraphicsDevice.FindCamera(Txt(txt::StageOneCamera));
    if (scene != nullptr) {
        for (const TrailParticle& p : sceneParticles)
            scene->AddBillboard(group, region, p.position, p.width, p.height, 0.0f, p.colour);
    }
    Enemy::Draw2D();
}

bool EnemyBossParticleTrail::OnKilled() {
    BurstDebrisAtNode(10, 1, 0.12f, nodeId);
    PlaySound(Txt(txt::TrailDeathCue));
    // Swapping each place with one at or after it shuffles the nine wreck parts, so each bursts
    // exactly once, in random order.
    std::array<std::int32_t, 9> order{0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 9; ++i)
        std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(gEffectRandom.NextInt(i, 8))]);
    for (int k = 0; k < 9; ++k) {
        TrailWreckRecord& record = wreck[static_cast<std::size_t>(k)];
        record.part = FindPart(WreckPart(order[static_cast<std::size_t>(k)] + 1));
        // The time windows never overlap: 40 to 65 for the first part, 75 to 100 for the second,
        // up to 320 to 345 for the ninth. The bursts thus stay in shuffled order, at least 10
        // frames apart.
        record.frame = gEffectRandom.NextInt(40 + 35 * k, 65 + 35 * k);
        record.big = false;
    }
    wreck[9] = {30, FindPart(Txt(txt::TrailGunA)), true};
    wreck[10] = {170, FindPart(Txt(txt::TrailGunB)), true};
    gVisualManager.SendCommand(Txt(txt::BossDeathCommandA));
    gVisualManager.SendCommand(Txt(txt::BossDeathCommandB));
    track.ClearPositionKeys();
    track.ClearRotationKeys();
    track.AddPositionTangentKey(0.0f, {position.x, position.y, depthBase}, {screenDelta.x, screenDelta.y, 0.0f});
    // The path is 1000 frames long but StepDeath ends at 600, so the wreck is still drifting
    // towards the middle when it goes.
    track.AddPositionTangentKey(1000.0f, {320.0f, 240.0f, depthBase + 125.0f}, {0.0f, 0.0f, 0.1388889f});
    ClearStage();
    gSoundManager.FadeMusic(600, 0);
    if (gGameSession != nullptr)
        gGameSession->SetScriptTime(kEndScriptTime);
    return true;
}

// Plays the wreck records against stateFrames: a part bursts once on its own frame and then sheds
// debris on every later frame until the boss is removed.
void EnemyBossParticleTrail::StepDeath() {
    if (auto* effects = FindVisualAs<VisualScreenEffects>(txt::VisualNameScreenEffects)) {
        const float centre[3] = {position.x, position.y, 0.5f};
        effects->SetCenter(centre);
    }
    RotateZ(deathSpin);
    deathSpin *= 0.985f;
    SceneNode* own = gGraphicsDevice.GetNode(nodeId);
    SceneNode* entry = EntryNode();
    float scale = 1.0f;
    float unused = 0.0f;
    if (entry == nullptr || !entry->GetWorldScale(&scale, &unused, &unused))
        scale = 1.0f;
    plat::Vec3 front;
    plat::Vec3 rear;
    plat::Vec3 along{0.0f, 0.0f, 0.0f};
    // With an axis marker missing, along stays zero and the debris gets no push along the hull.
    if (WorldPosition(PartUnder(own, txt::TrailAxisFront), &front) &&
        WorldPosition(PartUnder(own, txt::TrailAxisRear), &rear))
        along = (front - rear) * (6.0f * 0.8f * scale);
    for (const TrailWreckRecord& record : wreck) {
        // A part the model lacks has nothing to burst.
        if (record.part == -1)
            continue;
        if (stateFrames == record.frame) {
            if (record.big) {
                BurstDebrisAtNode(10, 1, 0.05f, record.part);
                PlaySound(Txt(txt::TrailBlastCue));
                // The first gun blast, at frame 30, finds deathSpin at 0 and sets 0.9. By the
                // second, at 170, decay has left about 0.11, still positive, so the spin flips to
                // -1.8. If one gun part is missing, the other blast gives 0.9.
                deathSpin = deathSpin > 0.0f ? -1.8f : 0.9f;
            } else {
                BurstDebrisAtNode(4, 0, 0.02f, record.part);
                PlaySound(Txt(txt::TrailPopCue));
            }
        } else if (stateFrames > record.frame) {
            EmitDebrisAtNode(0.01f, along, record.part);
        }
    }
    if (stateFrames == kDeathFrames) {
        PlaySound(Txt(txt::TrailFinalCue));
        SetDead();
    }
}
