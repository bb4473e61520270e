/*
 * Runs the boss as a state machine over a motion track for its place and an animation curve for
 * its pose. Update samples both, places the body, lets Act take the step of the current state and
 * then steps the beams. OnKilled and Leave clear the field, lay new keys and choose what follows.
 * The first death leads through states -3 and -2 into state 23, the second into the break-up of
 * state -1, and a time-out in the second life into state 32. Nodes are held by id and beams by
 * weak reference, and both are looked up again on use.
 */
#include "Game/Character/Enemy/Knight/EnemyBossKnight.h"

#include "Data/RandomGenerator.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTable.h"
#include "Data/TweakTables.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualScreenEffects.h"

#include <algorithm>
#include <new>
#include <numbers>
#include <utility>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};

plat::Quat Yaw(float radians) {
    return MakeRotationYawPitchRoll(radians, 0.0f, 0.0f);
}

// Leaves the output untouched when the node is null, so a caller must test the result or know that
// the node exists.
bool NodeWorld(SceneNode* node, plat::Vec3* out) {
    if (node == nullptr)
        return false;
    node->GetWorldPosition(&out->x, &out->y, &out->z);
    return true;
}

// Climbs the parent chain. The root counts as within itself, and a null node is within nothing, so
// a record whose part is gone never matches.
bool Within(const SceneNode* node, const SceneNode* root) {
    for (; node != nullptr; node = node->GetParent())
        if (node == root)
            return true;
    return false;
}

} // namespace

Character* CreateEnemyBossKnight(const SpawnParameters& params) {
    return new (std::nothrow) EnemyBossKnight(params);
}

std::string EnemyBossKnight::LegPart(bool sideA, std::int32_t joint) {
    return FormatString(Txt(sideA ? txt::KnightLegAFormat : txt::KnightLegBFormat), joint);
}

std::string EnemyBossKnight::PiecePart(std::int32_t piece) {
    return FormatString(Txt(txt::KnightPieceFormat), piece);
}

std::string EnemyBossKnight::PieceVelocityKey(std::int32_t piece) {
    return FormatString(Txt(txt::KnightPieceVelocityFormat), piece);
}

EnemyBossKnight::EnemyBossKnight(const SpawnParameters& params) {
    Initialize(params);
    Setup();
    RefreshNode();
}

EnemyBossKnight::~EnemyBossKnight() {
    // Pieces that exploded were forgotten then, so no id here can name a node reused since.
    for (KnightPieceRecord& piece : pieces) {
        // A detached piece hangs under the stage camera and would not go with the Knight's own
        // node tree, so the remaining pieces are destroyed here.
        if (piece.node != -1)
            gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(piece.node));
        piece.node = -1;
    }
    for (ObjectRef<LinkBeam>& beam : beams)
        if (LinkBeam* b = beam.Get())
            b->SetDead();
}

void EnemyBossKnight::Setup() {
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KnightBossName));
    enemykind::SetBossGauge(*this, true);
    enemykind::SetHitPointsProperty(*this, kHitPoints);
    SetProperty(Txt(txt::CharacterPropertyScore), "15000");
    SetProperty(Txt(txt::EnemyPropertyKeepOnStage), Txt(txt::EnemyFlagOn));
    SetProperty(Txt(txt::EnemyPropertyLives), "2");
    ClearAnimationKeys();
    SetAnimationTime(940.0f);
    AddAnimationKey(1, 940.0f, 0.0f);
    track.Clear();
    track.SetTime(static_cast<float>(frame));
    track.AddPositionTangentKey(0.0f, {1000.0f, 240.0f, 0.0f}, kStill);
    track.AddRotationKey(0.0f, Yaw(kPi / 2.0f));
    deathOffset = deathDrift = kStill;
    SetState(0);
    // A stage without the entry scene has nothing to follow; the Knight waits where it was parked.
    entryNode = -1;
    if (CameraNode* camera = gGraphicsDevice.FindCamera(Txt(txt::KnightEntryCamera))) {
        if (SceneNode* node = camera->FindByName(Txt(txt::KnightEntryNode))) {
            entryNode = node->GetId();
            // The scene's node only lends its transform: the Knight copies it in every frame of
            // state 0 and is seen in its place.
            node->SetVisible(false);
        }
    }
    CopyTransformFromNode(entryNode);
    returnCode = turnDelay = cycleCounter = passCounter = 0;
    gunnerSummoned = launcherOut = flyerAOut = flyerBOut = false;
    muzzleX = muzzleY = 0.0f;
    savedPosition = kStill;
    orb.Reset();
    for (ObjectRef<LinkBeam>& beam : beams)
        beam.Reset();
    beamParams = {};
    endBeams = false;
    for (KnightPieceRecord& piece : pieces)
        piece.node = -1;
}

const TweakTable& EnemyBossKnight::Tweaks() {
    static TweakTable empty;
    static TweakTable* cached = nullptr;
    // The lookup repeats until it yields a table. After that the pointer is kept for the rest of
    // the run, so the table must stay where it is.
    if (cached == nullptr && TweakTables::IsLoaded())
        cached = gTweakTables.ForSourceFile(Txt(txt::KnightTweakSource));
    return cached != nullptr ? *cached : empty;
}

// The levels must stay in ascending order, because the first one not below the value wins: 300
// gives 340, and 340 gives itself. Above the last level the result drops back, so 900 gives 890.
float EnemyBossKnight::SnapToLevel(float value) {
    static constexpr float kLevels[] = {110, 170, 210, 250, 340, 430, 500, 560, 650, 710, 770, 890};
    for (float level : kLevels)
        if (level >= value)
            return level;
    return 890.0f;
}

void EnemyBossKnight::AddHitShapes() {
    // Each segment joins two named parts, so the shapes are tied to the skeleton rather than to
    // fixed coordinates.
    const auto seg = [this](const std::string& a, const std::string& b, std::int32_t width) {
        AddHitShapeBetweenParts(0, kHitSegment, a, b, width);
    };
    const std::string core = Txt(txt::KnightCore);
    const std::string chest = Txt(txt::KnightChest);
    const std::string waist = Txt(txt::KnightWaist);
    seg(core, Txt(txt::KnightArmB1), 10);
    seg(Txt(txt::KnightArmB1), Txt(txt::KnightArmB2), 10);
    seg(Txt(txt::KnightArmB2), Txt(txt::KnightMountB), 10);
    seg(core, Txt(txt::KnightArmA1), 10);
    seg(Txt(txt::KnightArmA1), Txt(txt::KnightArmA2), 10);
    seg(Txt(txt::KnightArmA2), Txt(txt::KnightMountA), 10);
    seg(core, chest, 5);
    seg(chest, waist, 5);
    seg(waist, core, 5);
    for (bool sideA : {true, false}) {
        seg(waist, LegPart(sideA, 1), 10);
        // Joints 1 to 4 make three segments, and the one from the waist makes four for each leg.
        for (std::int32_t j = 1; j < 4; ++j)
            seg(LegPart(sideA, j), LegPart(sideA, j + 1), 10);
    }
    seg(core, Txt(txt::KnightHeadA), 5);
    seg(Txt(txt::KnightHeadA), Txt(txt::KnightHeadB), 5);
    seg(Txt(txt::KnightHeadB), core, 5);
}

// Drops the old keys and pins the curve to the value at offset 0, so that a following Key call
// blends from there.
void EnemyBossKnight::RestartAt(float value) {
    ClearAnimationKeys();
    SetAnimationTime(value);
    AddAnimationKey(0, value, 0.0f);
}

void EnemyBossKnight::Key(std::int32_t offset, float value, bool plain) {
    // A slope below -45000 asks the curve for a key whose slope it fits itself.
    AddAnimationKey(offset, value, plain ? -50000.0f : 0.0f);
}

// Starts a new path at the current frame while keeping the present rotation. The time is set
// before the keys because their offsets count from it.
void EnemyBossKnight::ClearTrackFrom(const plat::Vec3& at, const plat::Vec3& tangent) {
    track.Clear();
    track.SetTime(static_cast<float>(frame));
    track.AddRotationKey(0.0f, rotation_);
    track.AddPositionTangentKey(0.0f, at, tangent);
}

bool EnemyBossKnight::Counted(const std::string& counter) {
    return GetCounter(counter) == 1;
}

// Tells a counter that is absent from one that holds zero.
bool EnemyBossKnight::HasCounter(const std::string& counter) {
    return gGameSession != nullptr && gGameSession->counters.Values().count(counter) != 0;
}

// A flyer that was never sent out counts as gone, so a wait for it does not depend on its kill
// counter.
bool EnemyBossKnight::FlyerGone(bool deployed, const std::string& killCounter) {
    return !deployed || Counted(killCounter);
}

bool EnemyBossKnight::Update() {
    track.SetTime(static_cast<float>(frame));
    UpdateAnimation();
    // Sampled once, before Act, so that KnockBack can start its new path exactly where the body
    // stands this frame.
    trackPosition = track.GetPosition();
    trackVelocity = track.GetVelocity();
    const plat::Quat q = track.GetRotation();
    if (state == -1) {
        SetPlanarPosition(trackPosition + deathOffset);
        // Added after the body is placed, so a drift set by StepDestruction first shows two frames
        // later, once it is part of the offset.
        deathOffset = deathOffset + deathDrift;
        SetRotation(q);
    } else if (state == 0) {
        CopyTransformFromNode(entryNode);
    } else {
        SetPositionVec(trackPosition);
        SetRotation(q);
    }
    Act();
    StepBeams();
    const bool playerAlive = enemykind::PlayerAlive();
    // The range leaves out the entry, the states between the lives, the break-up and the exit, so
    // a countdown resting at zero cannot trigger the ending twice. StartSecondLife renews the
    // countdown 70 frames before state 23 brings the Knight back into the range.
    if (countdown == 0 && state >= 2 && state <= 31 && playerAlive) {
        if (killCount == 0)
            Kill();
        else
            Leave();
    }
    // The signal is answered once: 2 becomes 3 in either life, but only in the first does it also
    // move the Knight to state 9. Without the write, state 9 would be entered anew each frame.
    if (state != -1 && GetCounter(Txt(txt::KnightGunnerSignal)) == 2) {
        SetCounter(Txt(txt::KnightGunnerSignal), 3);
        if (killCount == 0)
            SetState(9);
    }
    ShowOnBossGauge();
    RefreshNode();
    return true;
}

void EnemyBossKnight::StepBeams() {
    static constexpr TextId kSources[2][2] = {{txt::KnightBeamABase, txt::KnightBeamA},
                                              {txt::KnightBeamBBase, txt::KnightBeamB}};
    for (std::size_t i = 0; i < beams.size(); ++i) {
        LinkBeam* beam = beams[i].Get();
        if (beam == nullptr) {
            beams[i].Reset();
            continue;
        }
        // Measured anew each frame from the base part to the tip part, so the beam follows the arm
        // as the animation swings it.
        beamParams[i].angle = DirectionBetweenParts(Txt(kSources[i][0]), Txt(kSources[i][1]));
        beam->SetParams(beamParams[i]);
        if (beam->GetState() == LinkBeam::kDone) {
            beam->SetDead();
            beams[i].Reset();
            continue;
        }
        if (endBeams)
            beam->End(false);
    }
    // Cleared even when both slots are empty, so a request reaches the beams held in this frame
    // and not one made later.
    endBeams = false;
}

void EnemyBossKnight::Act() {
    switch (state) {
    case -3:
        KnockBack();
        break;
    case -2:
        // Hit shapes and hit points return at frame 100, while the Knight is still moving back.
        // Frame 170 matches the last keys laid by KnockBack, so state 23 begins when both the path
        // and the pose are complete.
        if (stateFrames == 100)
            StartSecondLife();
        if (stateFrames == 170)
            SetState(23);
        break;
    case -1:
        StepDestruction();
        break;
    case 32:
        if (stateFrames == kEndFrames)
            SetDead();
        break;
    default:
        if (state >= 0 && state <= 22)
            StepFirstLife();
        else if (state >= 23 && state <= 31)
            StepSecondLife();
        break;
    }
}

// Runs for a single frame, since it ends by setting state -2. It sends the body back to the middle
// height of its path and lets the pose settle on a rest level, both over 170 frames.
void EnemyBossKnight::KnockBack() {
    const float level = SnapToLevel(animationTime);
    plat::Vec3 chest;
    if (NodeWorld(gGraphicsDevice.GetNode(FindPart(Txt(txt::KnightChest))), &chest))
        BurstDebrisAt(chest.x, chest.y, chest.z, 10, 0, 1.0f);
    PlaySound(Txt(txt::KnightFirstDeathCue));
    RestartAnimationCurve();
    Key(170, level);
    // Only the position keys go; the rotation keys stay, unlike in ClearTrackFrom.
    track.ClearPositionKeys();
    track.SetTime(static_cast<float>(frame));
    track.AddPositionTangentKey(0.0f, trackPosition, {5.0f, 0.0f, 0.0f});
    track.AddPositionKey(85.0f, trackPosition + plat::Vec3{60.0f, 10.0f, 0.0f});
    track.AddPositionTangentKey(170.0f, {500.0f, 80.0f, trackPosition.z}, kStill);
    SetState(-2);
}

void EnemyBossKnight::StartSecondLife() {
    AddHitShapes();
    enemykind::SetHitPointsProperty(*this, kHitPoints);
    SetProperty(Txt(txt::CharacterPropertyScore), "20000");
    SetProperty(Txt(txt::EnemyPropertyCountdown), std::to_string(kSecondLifeCountdown));
}

bool EnemyBossKnight::OnKilled() {
    plat::Vec3 chest;
    if (NodeWorld(gGraphicsDevice.GetNode(FindPart(Txt(txt::KnightChest))), &chest))
        BurstDebrisAt(chest.x, chest.y, chest.z, 20, 0, 1.2f);
    if (gGameSession != nullptr) {
        gGameSession->KillAllEnemies(false);
        gGameSession->CancelObjects(-1, true);
    }
    // The shapes stay off until StartSecondLife adds them again, so the Knight has none while it
    // is knocked back.
    ClearHitArea();
    // The count already includes this death, so 1 means that the first life has just ended. This
    // branch returns early and leaves the music, the gauge and the score items alone.
    if (killCount == 1) {
        passCounter = 0;
        SetState(-3);
        EraseCounter(Txt(txt::KnightFlyerBTag));
        // The ids flyer B published name nodes that went with it.
        EraseCounter(Txt(txt::KnightFlyerBRear));
        EraseCounter(Txt(txt::KnightFlyerBNose));
        SetCounter(Txt(txt::KnightDeaths), 1);
        flyerBOut = false;
        if (gGameSession != nullptr)
            gGameSession->SetScriptTime(kFirstDeathTime);
        return true;
    }
    PlaySound(Txt(txt::KnightDeathCue));
    if (gGameSession != nullptr)
        gGameSession->CashInScoreItems();

    std::array<std::int32_t, kBlasts> order{};
    for (std::int32_t i = 0; i < kBlasts; ++i)
        order[static_cast<std::size_t>(i)] = i;
    // Each slot swaps with a random one at or after itself, which shuffles the numbers 0 to 31
    // without losing or repeating one.
    for (std::int32_t i = 0; i < kBlasts; ++i)
        std::swap(order[static_cast<std::size_t>(i)],
                  order[static_cast<std::size_t>(gEffectRandom.NextInt(i, kBlasts - 1))]);
    const std::string blastParts[16] = {
        LegPart(false, 2),        LegPart(false, 4),        LegPart(false, 1),
        LegPart(true, 2),         LegPart(true, 4),         LegPart(true, 1),
        Txt(txt::KnightBlastPointA), Txt(txt::KnightArmA1),  Txt(txt::KnightArmA2),
        Txt(txt::KnightBlastPointB), Txt(txt::KnightArmB1),  Txt(txt::KnightArmB2),
        Txt(txt::KnightHeadB),    Txt(txt::KnightBlastPointC), Txt(txt::KnightChest),
        Txt(txt::KnightWaist)};
    for (std::int32_t e = 0; e < kBlasts; ++e) {
        KnightBlastRecord& record = blasts[static_cast<std::size_t>(e)];
        // Each blast falls inside its own 15-frame slot, so they never share a frame: the first
        // comes at 3 to 12 and the last, 15 * 31 + 3 to 12, at 468 to 477.
        record.frame = 15 * e + gEffectRandom.NextInt(3, 12);
        // The remainder maps 32 numbers onto 16 parts, so each part blasts exactly twice; 5 and 21
        // both pick the first joint of leg A. Keeping the id lets a blast find its part after the
        // piece has left the body.
        record.part = FindPart(blastParts[order[static_cast<std::size_t>(e)] % 16]);
    }
    for (std::int32_t k = 0; k < kPieces; ++k) {
        KnightPieceRecord& piece = pieces[static_cast<std::size_t>(k)];
        piece.node = FindPart(PiecePart(k + 1));
        // The pieces come off in order, at least 60 frames apart: the first by frame 90, the
        // second from 150 on.
        piece.detachFrame = 120 * k + gGameRandom.NextInt(30, 90);
        // The cap matters for the last piece. If it detaches at 450 it would explode at 600, the
        // frame on which the Knight is removed, so it explodes at 599 instead.
        piece.explodeFrame = std::min(piece.detachFrame + 150, kEndFrames - 1);
        // Separate statements fix the order of the three draws; as call arguments they would be
        // evaluated in an unspecified order.
        const float roll = gGameRandom.NextFloat(-0.003f, 0.003f);
        const float pitch = gGameRandom.NextFloat(-0.003f, 0.003f);
        const float yaw = gGameRandom.NextFloat(-0.003f, 0.003f);
        piece.spin = MakeRotationYawPitchRoll(yaw, pitch, roll);
        piece.velocity = kStill;
    }
    SetCounter(Txt(txt::KnightDeaths), 2);
    gVisualManager.SendCommand(Txt(txt::BossDeathCommandA));
    gVisualManager.SendCommand(Txt(txt::BossDeathCommandB));
    if (auto* effects = FindVisualAs<VisualScreenEffects>(txt::VisualNameScreenEffects)) {
        float x = position.x, y = position.y;
        GetPartXY(Txt(txt::KnightChest), &x, &y);
        const float centre[3] = {x, y, 0.5f};
        effects->SetCenter(centre);
    }
    gSoundManager.FadeMusic(600, 10);
    // The death path uses planar coordinates because Update places state -1 with
    // SetPlanarPosition. Starting with planarDelta as the tangent carries the present motion into
    // it.
    const plat::Vec3 planar = GetPlanarPosition();
    ClearTrackFrom(planar, planarDelta);
    track.AddPositionTangentKey(600.0f, {500.0f, 80.0f, planar.z + 150.0f}, kStill);
    track.AddRotationKey(600.0f, Yaw(kPi / 2.0f));
    const float level = SnapToLevel(animationTime);
    RestartAnimationCurve();
    Key(300, level);
    ShowBossGauge(false);
    if (gGameSession != nullptr)
        gGameSession->SetScriptTime(kEndTime);
    return true;
}

void EnemyBossKnight::Leave() {
    if (gGameSession != nullptr) {
        gGameSession->KillAllEnemies(false);
        gGameSession->CancelObjects(-1, true);
        gGameSession->CashInScoreItems();
    }
    ClearHitArea();
    const float level = SnapToLevel(animationTime);
    RestartAnimationCurve();
    Key(120, level);
    gSoundManager.FadeMusic(600, 10);
    const plat::Vec3 planar = GetPlanarPosition();
    ClearTrackFrom(planar, planarDelta);
    track.AddPositionTangentKey(300.0f, {1200.0f, position.y, planar.z + 150.0f}, {3.0f, 0.0f, 0.0f});
    // The half turn is cut into steps of 27 and 63 degrees. A single blend between opposite
    // headings would have no unique shorter way round, so the direction of the turn would not be
    // settled.
    track.AddRotationKey(120.0f, Yaw(kPi / 2.0f));
    track.AddRotationKey(145.0f, Yaw(0.65f * kPi));
    track.AddRotationKey(165.0f, Yaw(kPi));
    track.AddRotationKey(185.0f, Yaw(1.35f * kPi));
    track.AddRotationKey(210.0f, Yaw(1.5f * kPi));
    ShowBossGauge(false);
    SetState(32);
    if (gGameSession != nullptr)
        gGameSession->SetScriptTime(kEndTime);
}

// Plays the schedule that OnKilled drew. Blasts and pieces are matched against the state frame, so
// the function has to run once in every frame or an event is missed.
void EnemyBossKnight::StepDestruction() {
    const std::int32_t f = stateFrames;
    if (auto* effects = FindVisualAs<VisualScreenEffects>(txt::VisualNameScreenEffects)) {
        float x = position.x, y = position.y;
        GetPartXY(Txt(txt::KnightChest), &x, &y);
        const float centre[3] = {x, y, 0.5f};
        effects->SetCenter(centre);
    }
    for (const KnightBlastRecord& record : blasts) {
        if (record.frame != f || gGraphicsDevice.GetNode(record.part) == nullptr)
            continue;
        BurstDebrisAtNode(4, 0, 0.5f, record.part);
        PlaySound(Txt(txt::KnightWreckPopCue));
    }
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        KnightPieceRecord& piece = pieces[k];
        SceneNode* node = gGraphicsDevice.GetNode(piece.node);
        // Outside its window a piece needs no step: before it, the piece still moves with the
        // body.
        if (node == nullptr || f > piece.explodeFrame || f < piece.detachFrame)
            continue;
        if (f == piece.explodeFrame) {
            PlaySound(Txt(txt::KnightPieceBlastCue));
            plat::Vec3 w[3];
            bool found = true;
            for (std::int32_t i = 0; i < 3; ++i) {
                const std::string name = Txt(txt::BossWreckPrefix) + std::to_string(i + 1);
                // The lookup stands before the test of found, so all three points are tried and
                // one miss is enough to skip the debris. The piece is destroyed either way.
                found = NodeWorld(node->FindByName(name.c_str()), &w[i]) && found;
            }
            if (found) {
                // Six steps from 0 to 1 put six bursts on each of the two lines between the three
                // points; the middle point gets one from both.
                for (std::int32_t i = 0; i <= 5; ++i) {
                    const float t = 0.2f * static_cast<float>(i);
                    const plat::Vec3 a = w[0] + (w[1] - w[0]) * t;
                    const plat::Vec3 b = w[1] + (w[2] - w[1]) * t;
                    BurstDebrisAt(a.x, a.y, a.z, 3, 1, 0.45f);
                    BurstDebrisAt(b.x, b.y, b.z, 3, 1, 0.45f);
                }
            }
            // Blast points inside the piece go with it; their ids must not reach a reused slot.
            for (KnightBlastRecord& record : blasts)
                if (Within(gGraphicsDevice.GetNode(record.part), node))
                    record.part = -1;
            // Has to come after the loop above, which climbs parent links that are gone once the
            // tree is destroyed.
            gGraphicsDevice.DestroyNodeTree(node);
            piece.node = -1;
            continue;
        }
        if (f == piece.detachFrame) {
            if (SceneNode* burst = node->FindByName(Txt(txt::KnightPieceBurst)))
                BurstDebrisAtNode(10, 1, 0.7f, burst->GetId());
            PlaySound(Txt(txt::KnightPieceDetachCue));
            // The tuning keys count pieces from 1, while k counts from 0.
            piece.velocity = Tweaks().GetVec3(PieceVelocityKey(static_cast<std::int32_t>(k) + 1));
            plat::Vec3 at;
            // Read before the change of parent and written back after it, so the piece does not
            // jump as it leaves the body.
            NodeWorld(node, &at);
            if (CameraNode* stage = GetStageCamera())
                node->SetParent(stage, true);
            node->SetWorldPosition(at.x, at.y, at.z);
            // The body is pushed in proportion to the speed of the piece. A new piece replaces
            // what is left of the earlier push rather than adding to it.
            deathDrift = {-180.0f * piece.velocity.x, 180.0f * piece.velocity.y, -180.0f * piece.velocity.z};
            continue;
        }
        // Moves first and slows by 1.5 percent after, so the first step has the full tuned speed.
        // Over a full flight of 149 steps the piece covers about 60 times that speed.
        node->Translate(piece.velocity.x, piece.velocity.y, piece.velocity.z, SceneSpace::World);
        piece.velocity = piece.velocity * 0.985f;
        node->SetRotation(plat::quat_multiply(piece.spin, node->GetRotation()));
    }
    deathDrift = deathDrift * 0.97f;
    // Replaces the settling pose from OnKilled 50 frames before its last key. The new key lies at
    // 250 + 420 = 670, past the end at 600, so the pose is still moving when the Knight goes.
    if (f == 250) {
        RestartAt(210.0f);
        Key(420, 220.0f);
    }
    if (f == kEndFrames) {
        PlaySound(Txt(txt::KnightFinalCue));
        SetDead();
    }
}
