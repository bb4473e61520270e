// The escort carrier: creator and setup, the frame around its states, the wait on its anchor, the
// launch, the glides, the death with its wreck and escorts, and the leave at the time limit.
#include "Game/Character/Enemy/EnemyEscortCarrier.h"

#include "Data/RandomGenerator.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/VisualScreenEffects.h"

#include <algorithm>
#include <new>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Behind the player's plane: the depth the wreck and the leaving carrier sink to.
constexpr float kBackDepth = 231.76097f;
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};
// Index of the token that names the anchor node, so a usable command has at least four tokens.
constexpr std::size_t kAnchorToken = 3;

// The anchor node's id, -1 when the stage has no such camera or node.
std::int32_t FindAnchor(const std::string& name) {
    CameraNode* camera = gGraphicsDevice.FindCamera(Txt(txt::CarrierAnchorCamera));
    if (camera == nullptr)
        return -1;
    SceneNode* node = camera->FindByName(name.c_str());
    return node != nullptr ? node->GetId() : -1;
}

VisualScreenEffects* ScreenEffects() {
    return FindVisualAs<VisualScreenEffects>(txt::VisualNameScreenEffects);
}

} // namespace

Character* EnemyEscortCarrier::Create(const SpawnParameters& params) {
    if (enemykind::Difficulty() == 0 && enemykind::LastToken(params) == Txt(txt::SkipOnDifficulty0Tag))
        return nullptr;
    if (params.tokens.size() <= kAnchorToken) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    // The anchor is resolved before anything is built, because the constructor copies its
    // transform at once. A name that finds no node is logged like a command that is too short, and
    // nothing is spawned.
    const std::int32_t anchor = FindAnchor(params.tokens[kAnchorToken]);
    if (anchor < 0) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) EnemyEscortCarrier(params, anchor);
}

// Guns count from 1, and a number out of range is clamped to the nearest one: 0 gives gun 1 and 12
// gives gun 9.
std::string EnemyEscortCarrier::GunPart(std::int32_t gun) {
    static constexpr TextId kGuns[9] = {txt::CarrierGunPart1, txt::CarrierGunPart2, txt::CarrierGunPart3,
                                        txt::CarrierGunPart4, txt::CarrierGunPart5, txt::CarrierGunPart6,
                                        txt::CarrierGunPart7, txt::CarrierGunPart8, txt::CarrierGunPart9};
    return Txt(kGuns[std::clamp(gun, 1, 9) - 1]);
}

// Shuffles five indices by swapping each with one drawn from itself onwards, then turns them into
// the odd guns 1, 3, 5, 7 and 9, so no gun comes up twice. A draw that keeps returning 4 gives 9,
// 1, 3, 5, 7. The caller supplies the draw, and its result is clamped so that it cannot index
// outside the array.
std::array<std::int32_t, 5> EnemyEscortCarrier::ShuffledWreckGuns(
    const std::function<std::int32_t(std::int32_t, std::int32_t)>& draw) {
    std::array<std::int32_t, 5> order = {0, 1, 2, 3, 4};
    for (std::int32_t i = 0; i < 5; ++i) {
        const std::int32_t j = std::clamp(draw(i, 4), 0, 4);
        std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
    }
    for (std::int32_t& k : order)
        k = 2 * k + 1;
    return order;
}

EnemyEscortCarrier::EnemyEscortCarrier(const SpawnParameters& params, std::int32_t anchor) {
    Initialize(params);
    // Must be set before Setup, which ends by copying this node's transform.
    anchorNode = anchor;
    Setup(params);
    RefreshNode();
}

EnemyEscortCarrier::~EnemyEscortCarrier() {
    // The beam and the lasers are objects of their own, so they are ended here; otherwise they
    // could stay on the field after the carrier. A reference whose object has already gone yields
    // null and is passed over.
    if (TimedBeam* held = beam.Get())
        held->SetDead();
    for (ObjectRef<BendingLaser>& slot : lasers)
        if (BendingLaser* laser = slot.Get())
            laser->SetDead();
}

void EnemyEscortCarrier::Setup(const SpawnParameters& params) {
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::EscortCarrierNameText));
    enemykind::SetBossGauge(*this, true);
    enemykind::SetHitPointsProperty(*this, kHitPoints);
    SetProperty(Txt(txt::CharacterPropertyScore), "8000");
    SetAnimationTime(0.0f);
    enemykind::SetScaleProperty(*this, 0.5f);

    const std::int32_t side = enemykind::Number(params, 1);
    // The first number picks both side and height: 0 starts on the right and high, and other
    // values start on the left and low.
    rightSide = side == 0;
    low = side != 0;
    attackCount = 0;
    loopSound = -1;

    path.SetTime(0.0f);
    // While the carrier waits it takes its transform from the anchor, so this position is not
    // shown. The rotation does matter: Launch reads it from the path as the attitude to fly with.
    path.AddPoseTangentKey(0.0f, {320.0f, 240.0f, 0.0f}, kStill, MakeRotationYawPitchRoll(-kPi / 2.0f, 0.0f, 0.0f));
    roll.AddPositionTangentKeyAt(0.0f, kStill, kStill);
    SetState(0, 0);
    AddAnimationKey(0, 25.0f, 0.0f);
    AddAnimationKey(550, 25.0f, 0.0f);
    salvoCount = 0;
    CopyTransformFromNode(anchorNode);
}

void EnemyEscortCarrier::AddHitShapes() {
    enemykind::AddCarrierHullHitShapes(*this);
}

bool EnemyEscortCarrier::Update() {
    path.SetTime(static_cast<float>(frame));
    roll.SetTime(static_cast<float>(frame));
    pathPosition = path.GetPosition();
    pathVelocity = path.GetVelocity();
    const plat::Quat r = path.GetRotation();
    rollValue = roll.GetPosition();
    // A waiting carrier rides on its anchor node; from the launch on, the path places it. RotateZ
    // has to follow SetRotation, which would otherwise overwrite the roll.
    if (state == 0) {
        CopyTransformFromNode(anchorNode);
    } else {
        SetXYZ(pathPosition.x, pathPosition.y, pathPosition.z);
        SetRotation(r);
        RotateZ(rollValue.x);
    }
    UpdateAnimation();
    // Both flags are raised again on each frame, before the state runs. A state that wants its
    // lasers or beam to go on must clear the flag every frame it does so; a change to a state that
    // does not clear it stops the weapon without further code.
    stopLasers = true;
    stopBeam = true;

    switch (state) {
    case -1:
        Dying();
        break;
    case 0:
        Wait();
        break;
    case 1:
        // The 90 frames match the last key of the glide set up in Launch, so the attack begins
        // when the carrier has come to rest.
        if (stateFrames >= 90)
            SetState(rightSide ? 2 : 10);
        break;
    case 16:
        Leaving();
        break;
    default:
        Attack();
        break;
    }
    // Runs after the switch, so running out of time overrides a state chosen in the same frame.
    // Waiting, dying and leaving are left out: the countdown starts only at launch, and state 16
    // must not be entered again on each frame.
    if (state >= 1 && state <= 15 && countdown == 0)
        SetState(16, 0);
    KeepBeam();
    KeepLasers();
    // This is how a leaving carrier ends. The wreck is exempt, since its path may pass -200 early:
    // from x = 35 it sinks towards -315, and Dying has to run its full length.
    if (position.x < -200.0f && state != -1)
        SetDead();
    RefreshNode();
    return true;
}

void EnemyEscortCarrier::KeepBeam() {
    TimedBeam* held = beam.Get();
    if (held == nullptr) {
        beam.Reset();
        return;
    }
    if (stopBeam)
        held->Stop();
    // Checked after the stop request, so a beam that is done is released in the same pass,
    // together with the looping sound.
    if (held->GetState() == TimedBeam::kDone) {
        StopSound(loopSound);
        held->SetDead();
        beam.Reset();
    }
}

void EnemyEscortCarrier::KeepLasers() {
    for (ObjectRef<BendingLaser>& slot : lasers) {
        BendingLaser* laser = slot.Get();
        if (laser == nullptr) {
            slot.Reset();
            continue;
        }
        if (stopLasers)
            laser->Stop();
        if (laser->GetState() == BendingLaser::kCharged) {
            // There is one sound handle for all the lasers, so the old loop must be stopped before
            // its handle is overwritten, or nothing could stop it later.
            StopSound(loopSound);
            loopSound = PlaySound(Txt(txt::CueEscortCarrierLaserFire));
            laser->Fire();
        } else if (laser->GetState() == BendingLaser::kFinished) {
            StopSound(loopSound);
            laser->SetDead();
            slot.Reset();
        }
    }
}

void EnemyEscortCarrier::Wait() {
    if (GetCounter(Txt(txt::CarrierLaunch)) != 1)
        return;
    Launch();
}

void EnemyEscortCarrier::Launch() {
    // The hull can be hit only from here on, and the time limit also starts here, so waiting on
    // the anchor costs the player no time.
    AddHitShapes();
    SetProperty(Txt(txt::EnemyPropertyCountdown), std::to_string(kTimeLimit));
    const plat::Quat r = path.GetRotation();
    // Starts from the place and screen movement the anchor gave the carrier, so it leaves the
    // anchor without a jerk. A right-hand, high carrier then glides to (590, 60), a left-hand, low
    // one to (35, 420).
    path.AddPositionTangentKey(0.0f, position, {screenDelta.x, screenDelta.y, 0.0f});
    path.AddPositionTangentKey(90.0f, {rightSide ? 590.0f : 35.0f, low ? 420.0f : 60.0f, position.z}, kStill);
    path.AddRotationKey(0.0f, r);
    SetState(1);
    AnimationKeys(25.0f, rightSide ? 55.0f : 47.5f, 90);
}

void EnemyEscortCarrier::Reposition(std::int32_t span) {
    // The height is flipped before the target is worked out, so each call heads for the opposite
    // end. The span is the distance from the edge: 100 gives y = 380 when low and 100 when high.
    low = !low;
    const auto a = static_cast<float>(span);
    path.AddPositionTangentKey(0.0f, position, kStill);
    path.AddPositionTangentKey(300.0f, {rightSide ? 590.0f : 35.0f, low ? 480.0f - a : a, position.z}, kStill);
}

void EnemyEscortCarrier::RollKeys(float from, float to, std::int32_t frames) {
    // The old keys go first so that they cannot blend into the new move. Only the x component is
    // used: Update applies it as the roll.
    roll.Clear();
    roll.AddPositionTangentKey(0.0f, {from, 0.0f, 0.0f}, kStill);
    roll.AddPositionTangentKey(static_cast<float>(frames), {to, 0.0f, 0.0f}, kStill);
}

void EnemyEscortCarrier::AnimationKeys(float from, float to, std::int32_t frames) {
    RestartAnimationCurve();
    AddAnimationKey(0, from, 0.0f);
    AddAnimationKey(frames, to, 0.0f);
}

bool EnemyEscortCarrier::OnKilled() {
    DebugLog(Txt(txt::EscortCarrierNameText));
    PlaySound(Txt(txt::CueEscortCarrierDeath));
    BurstDebrisAtNode(5, 0, 1.2f, nodeId);
    ClearHitArea();
    // The carrier is not dead yet: state -1 keeps Update running the wreck until Dying ends it.
    // With the hit area cleared, the wreck can no longer be hit.
    SetState(-1, 0);

    const bool unsuppressed = GetCounter(Txt(txt::EscortsSuppressed)) == 0;
    bool escorts = false;
    // Difficulty 1 asks for both full-fire counters to be set, and difficulties 2 and 3 call
    // escorts only for the right-hand carrier. On difficulty 0 it is enough that escorts are not
    // suppressed.
    switch (enemykind::Difficulty()) {
    case 1:
        escorts = unsuppressed && GetCounter(Txt(txt::CarrierLeftFullFire)) != 0 &&
                  GetCounter(Txt(txt::CarrierRightFullFire)) != 0;
        break;
    case 2:
    case 3:
        escorts = rightSide && unsuppressed;
        break;
    default:
        escorts = unsuppressed;
        break;
    }
    if (escorts)
        ScheduleEscorts();

    if (gGameSession != nullptr)
        gGameSession->CancelObjects(-1, true);
    if (rightSide) {
        if (VisualScreenEffects* effects = ScreenEffects()) {
            effects->Activate();
            effects->Start(kDeathFrames, 1);
        }
    }
    // Draws from the effect generator, so the look of a wreck does not shift the numbers that
    // gameplay takes from its own.
    const std::array<std::int32_t, 5> guns =
        ShuffledWreckGuns([](std::int32_t a, std::int32_t b) { return gEffectRandom.NextInt(a, b); });
    for (std::size_t k = 0; k < explosions.size(); ++k) {
        const auto n = static_cast<std::int32_t>(k);
        // Each explosion has a window of its own, 25 frames after the one before: 30 to 45 for the
        // first, 55 to 70 for the second, 130 to 145 for the fifth. They therefore never coincide
        // or change order.
        explosions[k].frame = gEffectRandom.NextInt(30 + 25 * n, 45 + 25 * n);
        explosions[k].node = FindPart(GunPart(guns[k]));
        explosions[k].big = k == 0 || k == 3;
    }

    StopSound(loopSound);
    if (TimedBeam* held = beam.Get())
        held->Vanish();
    for (ObjectRef<BendingLaser>& slot : lasers)
        if (BendingLaser* laser = slot.Get())
            laser->Vanish();
    return true;
}

void EnemyEscortCarrier::ScheduleEscorts() {
    struct Escort {
        std::int32_t delay;
        TextId name;
        std::int32_t row;
    };
    static const std::vector<Escort> kEasy = {
        {100, txt::CarrierSquadronName1, 240}, {132, txt::CarrierSquadronName2, 100},
        {132, txt::CarrierSquadronName3, 380}};
    static const std::vector<Escort> kMiddle = {
        {132, txt::CarrierSquadronName2, 180}, {132, txt::CarrierSquadronName3, 300},
        {164, txt::CarrierSquadronName4, 60},  {164, txt::CarrierSquadronName1, 420}};
    static const std::vector<Escort> kTop = {
        {100, txt::CarrierSquadronName1, 240}, {132, txt::CarrierSquadronName2, 140},
        {132, txt::CarrierSquadronName3, 340}, {164, txt::CarrierSquadronName4, 40},
        {164, txt::CarrierSquadronName5, 440}};
    const std::int32_t d = enemykind::Difficulty();
    // Difficulty 3 sends five squadrons, 1 and 2 send four, and the rest send three.
    const std::vector<Escort>& table = d == 3 ? kTop : (d == 1 || d == 2 ? kMiddle : kEasy);
    for (const Escort& escort : table) {
        TokenList arguments;
        // These are the row, the starting x and the station x that a leader reads as its arguments
        // 1 to 3. It enters at -350, is at 420 after 110 frames and stops at 580.
        arguments.AddInt(escort.row).AddInt(-350).AddInt(580);
        SpawnAfter(escort.delay, Txt(txt::KindEscort), Txt(escort.name), arguments);
    }
}

void EnemyEscortCarrier::Dying() {
    const std::int32_t f = stateFrames;
    if (rightSide) {
        if (VisualScreenEffects* effects = ScreenEffects()) {
            const float centre[3] = {position.x, position.y, 0.5f};
            effects->SetCenter(centre);
        }
    }
    for (const Explosion& explosion : explosions) {
        if (f == explosion.frame) {
            const float strength = gEffectRandom.NextFloat(0.3f, 0.6f);
            // The part is looked up again by its id when the explosion is due; if it no longer
            // exists the debris is left out, but the sound still plays.
            if (SceneNode* part = gGraphicsDevice.GetNode(explosion.node)) {
                // In view space; the stage camera does not move on the carrier's stage, so this is
                // where the part is drawn.
                const plat::Vec3 at = part->GetPositionVec(SceneSpace::View);
                BurstDebrisAt(at.x, at.y, at.z, 4, 1, strength);
            }
            PlaySound(Txt(txt::CueEscortCarrierExplosion));
        }
        if (explosion.big && f > explosion.frame)
            EmitDebrisAtNode(0.3f, {-0.1f, 0.0f, 0.0f}, explosion.node);
    }
    // Waits for the first dying frame, when Update has just sampled the path position and velocity
    // that the fall starts from.
    if (f == 1)
        StartWreckPath();
    if (f == kDeathFrames) {
        PlaySound(Txt(txt::CueEscortCarrierFinal));
        SetDead();
    }
}

void EnemyEscortCarrier::StartWreckPath() {
    const float x = position.x;
    const float y = position.y;
    const float d = enemykind::StartCarrierWreck(*this, y);

    path.Clear();
    // The two members still hold this frame's sample after the Clear, so the wreck carries on with
    // the speed it had when it was hit.
    path.AddPositionTangentKey(0.0f, pathPosition, pathVelocity);
    path.AddRotationKey(0.0f, GetRotation());
    path.AddRotationKey(40.0f, MakeRotationAxis({1.0f, 1.0f, 1.0f}, kPi / 2.0f));
    path.AddPositionKey(60.0f, {x - 65.0f, y + d / 2.0f, kBackDepth});
    path.AddRotationKey(60.0f, MakeRotationAxis({1.0f, 1.0f, 0.0f}, kPi));
    path.AddPositionKey(70.0f, {x - 80.0f, y, kBackDepth});
    // Repeats the rotation of frame 60, so the wreck keeps its attitude for ten frames before it
    // tumbles on.
    path.AddRotationKey(70.0f, MakeRotationAxis({1.0f, 1.0f, 0.0f}, kPi));
    path.AddRotationKey(180.0f, MakeRotationAxis({1.0f, -1.0f, 1.0f}, kPi / 2.0f));
    path.AddPositionTangentKey(180.0f, {x - 350.0f, y - d / 2.0f, kBackDepth}, {-15.0f, 0.0f, 0.0f});
    roll.Clear();
    roll.AddPositionTangentKey(0.0f, rollValue, kStill);
}

void EnemyEscortCarrier::Leaving() {
    // Everything is set up on the first frame; after that the path alone carries the carrier out.
    // The stop flags are not cleared in this state, so beam and lasers are shut off as well.
    if (stateFrames != 1)
        return;
    ClearHitArea();
    RestartAnimationCurve();
    path.Clear();
    path.AddPositionTangentKey(0.0f, pathPosition, pathVelocity);
    path.AddRotationKey(0.0f, GetRotation());
    // The end lies beyond -200 so that Update's check removes the carrier on the way.
    path.AddPositionTangentKey(180.0f, {-300.0f, pathPosition.y, kBackDepth}, {-5.0f, 0.0f, 0.0f});
    AddAnimationKey(60, 30.0f, 0.0f);
}
