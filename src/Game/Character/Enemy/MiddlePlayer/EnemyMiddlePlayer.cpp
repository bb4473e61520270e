/*
 * Runs a boss ship that assembles from drifting pieces, fights through several phases and revives
 * between them until its difficulty's limit is reached. Update dispatches on state: 0 is the
 * entry, 1 to 4 the fight, 5 the revival, 6 the retreat on timeout, and -1 and -2 the death.
 * OnKilled either starts a revival, which ends in LoadNextPhase, or lays the final drift. The
 * handlers set position, bank, opacity and flash; UpdateOrientation then turns the node, and
 * PostUpdate applies the colours and refreshes the hit area. Named counters publish the dash
 * target, release and cancel signals.
 */
#include "Game/Character/Enemy/MiddlePlayer/EnemyMiddlePlayer.h"

#include "Data/GameDirection.h"
#include "Data/RandomGenerator.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TweakTable.h"
#include "Data/TweakTables.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/TrailElementParams.h"
#include "Visual/VisualEffects.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualStatus.h"
#include "Visual/VisualTrails.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <string>
#include <utility>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kRevivalShards = 0xFF40C0FFu;
constexpr float kEntryPieceFrames = 70.0f;
constexpr std::int32_t kRevivalFrames = 30;
constexpr std::int32_t kAfterimageFrames = 45;
constexpr std::int32_t kDeathDriftFrames = 40;
constexpr std::int32_t kDissolveFrames = 40;

} // namespace

// Allocation failure gives a null pointer instead of an exception, so the caller has to check the
// result.
Character* CreateEnemyMiddlePlayer(const SpawnParameters& params) {
    return new (std::nothrow) EnemyMiddlePlayer(params);
}

EnemyMiddlePlayer::EnemyMiddlePlayer(const SpawnParameters& params) {
    Initialize(params);
    Setup();
    RefreshNode();
}

EnemyMiddlePlayer::~EnemyMiddlePlayer() {
    // -1 means no trail is held; UpdateEntry stores it after removing the trail, so this covers a
    // ship destroyed before its entry ends.
    if (trail != -1) {
        if (VisualTrails* trails = FindVisualAs<VisualTrails>(txt::VisualNameTrails))
            trails->RemoveTrail(trail);
    }
    // A looping charge cue must not outlive the only handle that can stop it.
    StopChargeCue();
}

// Retries the lookup until it succeeds and hands out an empty table meanwhile, so callers get a
// valid reference before loading. Once found, the pointer is kept for good, so the table must stay
// at its address.
const TweakTable& EnemyMiddlePlayer::Tweaks() {
    static TweakTable empty;
    static TweakTable* cached = nullptr;
    if (cached == nullptr && TweakTables::IsLoaded())
        cached = gTweakTables.ForSourceFile(Txt(txt::MiddlePlayerTweakSource));
    return cached != nullptr ? *cached : empty;
}

std::string EnemyMiddlePlayer::PiecePart(std::int32_t number) {
    return FormatString(Txt(txt::MiddlePlayerPiecePattern), number);
}

// Phases outside 0 to 4 use the nearest entry. Phase 2 gives number 10 with the second name
// pattern, the same phase at which OnKilled has swapped the shell.
std::string EnemyMiddlePlayer::PhaseName(std::int32_t phase) {
    static constexpr std::int32_t kNumbers[] = {4, 7, 10, 13, 0};
    const std::int32_t number = kNumbers[std::clamp(phase, 0, 4)];
    return FormatString(Txt(phase <= 1 ? txt::MiddlePlayerNameA : txt::MiddlePlayerNameB), number);
}

// Gives the highest phase reached by reviving. At difficulty 0 the first kill is final; at 1 the
// kills in phases 0, 1 and 2 revive and the one in phase 3 is final.
std::int32_t EnemyMiddlePlayer::RevivalLimit(std::int32_t difficulty) {
    static constexpr std::int32_t kLimits[] = {0, 3, 4, 4};
    return kLimits[std::clamp(difficulty, 0, 3)];
}

void EnemyMiddlePlayer::Setup() {
    enemykind::SetHitPointsProperty(*this, kHitPoints);
    enemykind::SetBossGauge(*this, true);
    SetXY(kStartX, kStartY);
    RotateY(90.0f);
    SetAnimationTime(0.0f);
    enemykind::SetScaleProperty(*this, 0.005f);
    moveLatch = phase = bank = 0;
    weaveTimer = 1;
    weaveMode = 0;
    chargeCue = -1;

    TrailElementParams entryTrail;
    entryTrail.nodeA = entryTrail.nodeB = FindPart(Txt(txt::MiddlePlayerCorePart));
    entryTrail.spread = 400.0f;
    entryTrail.count = 85;
    entryTrail.life = 50;
    entryTrail.colour = kWhite;
    entryTrail.size = 1.5f;
    trail = -1;
    if (VisualTrails* trails = FindVisualAs<VisualTrails>(txt::VisualNameTrails))
        trail = trails->AddTrail(&entryTrail);

    // The ship starts fully flashed and fully transparent; UpdateEntry trades one for the other.
    flashIntensity = 1.0f;
    opacity = 0.0f;
    spin = plat::Quat{};
    home = {position.x, position.y, 0.0f};
    SetPart(txt::MiddlePlayerShellPartB, false);
    SetPart(txt::MiddlePlayerPiecesB, false);
    PlaySound(Txt(txt::CueMiddlePlayerEntry));

    std::array<std::int32_t, kPieces> order{};
    for (std::int32_t i = 0; i < kPieces; ++i)
        order[static_cast<std::size_t>(i)] = i;
    // An in-place shuffle: each slot swaps with itself or a later one, so order stays a
    // permutation and no two pieces share a slot.
    for (std::int32_t i = 0; i < kPieces; ++i)
        std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(gGameRandom.NextInt(i, kPieces - 1))]);

    // The holder must be chosen first, because ResetPieces finds the pieces through it.
    UsePieces(txt::MiddlePlayerPiecesA);
    ResetPieces();
    // The draws are made whether or not the model has its pieces, so the game sequence is the same.
    for (std::int32_t i = 0; i < kPieces; ++i) {
        EntryPiece& piece = entryPieces[static_cast<std::size_t>(i)];
        // Slots are ten frames apart, with a little jitter. Slot 3 with a draw of 5.5 gives 35.5,
        // cut to a delay of 35.
        piece.delay = static_cast<std::int32_t>(gGameRandom.NextFloat(3.0f, 8.0f) +
                                                10.0f * static_cast<float>(order[static_cast<std::size_t>(i)]));
        // A full turn counts as 2 here, so neighbours sit about a ninth of a turn apart. Piece 3
        // without jitter gets 0.667, a third of a turn.
        piece.direction = (gGameRandom.NextFloat(-0.2f, 0.2f) + static_cast<float>(i)) * 2.0f / 9.0f;
        piece.radius = gGameRandom.NextFloat(250.0f, 300.0f);
    }
    if (VisualEffects* effects = FindVisualAs<VisualEffects>(txt::VisualNameEffects))
        effects->ShowShell(nodeId, 1, 0.08f);
}

// Callers count pieces from 0 while the part names count from 1. The result is null when the
// holder or the piece is absent, so each use is checked.
SceneNode* EnemyMiddlePlayer::PieceNode(std::int32_t i) const {
    SceneNode* holder = gGraphicsDevice.GetNode(pieces);
    return holder != nullptr ? holder->FindByName(PiecePart(i + 1).c_str()) : nullptr;
}

void EnemyMiddlePlayer::UsePieces(TextId holder) {
    pieces = FindPart(Txt(holder));
    if (SceneNode* node = gGraphicsDevice.GetNode(pieces))
        node->SetVisible(true);
}

// Undoes what earlier effects left behind, such as the enlarged shells of a revival. Zero alpha
// keeps the pieces unseen until a handler fades them in, even though their holder is visible.
void EnemyMiddlePlayer::ResetPieces() {
    for (std::int32_t i = 0; i < kPieces; ++i) {
        if (SceneNode* piece = PieceNode(i)) {
            piece->SetColorRGBA(0.0f, 0.0f, 0.0f, 0.0f, true);
            piece->SetPosition({0.0f, 0.0f, 0.0f});
            piece->SetUniformScale(1.0f);
        }
    }
}

void EnemyMiddlePlayer::HidePieces() {
    if (SceneNode* node = gGraphicsDevice.GetNode(pieces))
        node->SetVisible(false);
}

void EnemyMiddlePlayer::SetPart(TextId part, bool visible) {
    if (SceneNode* node = gGraphicsDevice.GetNode(FindPart(Txt(part))))
        node->SetVisible(visible);
}

// Clearing the handle makes repeated calls harmless, which matters because the timeout, the final
// kill and the destructor can all come here.
void EnemyMiddlePlayer::StopChargeCue() {
    if (chargeCue != -1)
        StopSound(chargeCue);
    chargeCue = -1;
}

bool EnemyMiddlePlayer::Update() {
    path.SetTime(static_cast<float>(frame));
    switch (state) {
    case 0:
        UpdateEntry();
        break;
    case 1:
        UpdateWeave();
        break;
    case 2:
        UpdateApproach();
        break;
    case 3:
        UpdateAfterimage();
        break;
    case 4:
        UpdateRelease();
        break;
    case 5:
        UpdateRevival();
        break;
    case 6:
        UpdateRetreat();
        break;
    case -1:
        UpdateDeathDrift();
        break;
    case -2:
        UpdateDissolve();
        break;
    default:
        break;
    }
    // Checked after the handler, so it sees a state changed in this same update. Release and
    // revival are left to finish.
    if (countdown == 0 && state >= 1 && state <= 3)
        TimeOut();
    SetCounter(Txt(txt::DashPhase), frame);
    UpdateOrientation();
    return true;
}

void EnemyMiddlePlayer::TimeOut() {
    SetState(6);
    // Stays set through the retreat; only LoadNextPhase erases it, and a retreating ship does not
    // get there.
    SetCounter(Txt(txt::DashCancel), 1);
    ClearHitArea();
    HidePieces();
    gVisualManager.SendCommand(Txt(txt::MiddlePlayerEndCommand));
    StopChargeCue();
}

void EnemyMiddlePlayer::UpdateEntry() {
    const float s = static_cast<float>(stateFrames);
    for (std::int32_t i = 0; i < kPieces; ++i) {
        const EntryPiece& entry = entryPieces[static_cast<std::size_t>(i)];
        float t = (s - static_cast<float>(entry.delay)) / kEntryPieceFrames;
        // A piece that has arrived vanishes into the ship.
        if (t <= 0.0f || t > 1.0f)
            t = 0.0f;
        // The sine eases the piece in while its radius shrinks. With a delay of 35, frame 70 gives
        // t 0.5 and rise 0.707, so about 29 percent of the radius is left and alpha is near 0.18.
        const float rise = std::sin(t * kPi / 2.0f);
        if (SceneNode* piece = PieceNode(i)) {
            piece->SetColorRGBA(0.0f, 0.0f, 0.0f, 0.25f * rise, true);
            const plat::Vec3 offset = PolarToVec3(entry.direction, (1.0f - rise) * entry.radius);
            piece->SetScreenXY(position.x + offset.x, position.y + offset.y);
        }
    }
    // Opacity stays 0 up to frame 45 and reaches 1 at frame 180; frame 130 gives 85/135, about
    // 0.63.
    opacity = std::max(0.0f, static_cast<float>(frame - 45) / 135.0f);
    SetFlashColor(1.0f, 1.0f, 1.0f, 1.0f);
    flashIntensity = 1.0f - opacity;
    if (frame == 130) {
        if (VisualEffects* effects = FindVisualAs<VisualEffects>(txt::VisualNameEffects))
            effects->SetShellState(2);
        // The trail is only ended here; its handle is kept until kEntryFrames, when it is removed
        // and cleared.
        if (VisualTrails* trails = FindVisualAs<VisualTrails>(txt::VisualNameTrails))
            trails->EndTrail(trail);
    }
    if (frame == kEntryFrames) {
        if (VisualTrails* trails = FindVisualAs<VisualTrails>(txt::VisualNameTrails))
            trails->RemoveTrail(trail);
        trail = -1;
        HidePieces();
        LoadNextPhase();
    }
}

// Starts the fight for the current phase, after the entry or a revival. The caller must raise
// phase first, since the score and name are read from it; the score keys count from 1.
void EnemyMiddlePlayer::LoadNextPhase() {
    // Adding to the countdown carries unused time into the next phase: 300 frames left become
    // kPhaseFrames + 300.
    SetProperty(Txt(txt::EnemyPropertyCountdown), std::to_string(countdown + kPhaseFrames));
    enemykind::SetHitPointsProperty(*this, kHitPoints);
    // OnKilled cleared the hit area, so each phase has to add its own core circle again.
    AddHitShapeAtPart(0, kHitCircle, Txt(txt::MiddlePlayerCorePart), 12, -1);
    const std::int32_t score = Tweaks().GetInt(FormatString(Txt(txt::MiddlePlayerScoreKey), phase + 1));
    SetProperty(Txt(txt::CharacterPropertyScore), std::to_string(score));
    SetProperty(Txt(txt::CharacterPropertyName), PhaseName(phase));
    SetState(1);
    EraseCounter(Txt(txt::DashCancel));
    weaveTimer = 0;
    weaveMode = 0;
}

void EnemyMiddlePlayer::UpdateWeave() {
    const std::int32_t asked = Steer();
    // Dashers come when Steer asks for them, or without being asked once two kills are counted and
    // the state has run 60 frames.
    if (asked == 2 || (killCount >= 2 && stateFrames >= 60)) {
        SpawnDashers();
        SetState(2);
    } else if (asked == 3) {
        SetState(3);
    }
    SpawnDrones();
    EraseCounter(Txt(txt::DashRelease));
}

// Unlike the other fighting states, this one leaves the release counter alone and publishes the
// ship's position as the target, with fractions cut off.
void EnemyMiddlePlayer::UpdateApproach() {
    const std::int32_t asked = Steer();
    // Steer's answer is used directly as the next state, so its numbers must match the cases in
    // Update.
    if (asked == 3 || asked == 4)
        SetState(asked);
    SpawnDrones();
    SetCounter(Txt(txt::DashTargetX), static_cast<std::int32_t>(position.x));
    SetCounter(Txt(txt::DashTargetY), static_cast<std::int32_t>(position.y));
}

// Fades the pieces out one after another, five frames apart. Piece 4 starts at 2.5, is clamped to
// full until frame 15 and is gone at 25; piece 8 would last until 45, when the state ends. Steer
// is not called here.
void EnemyMiddlePlayer::UpdateAfterimage() {
    for (std::int32_t i = 0; i < kPieces; ++i) {
        const float c = std::clamp(0.5f - 0.1f * static_cast<float>(stateFrames) + 0.5f * static_cast<float>(i),
                                   0.0f, 1.0f);
        if (SceneNode* piece = PieceNode(i))
            piece->SetColorRGBA(0.0f, 0.0f, 0.0f, 0.13f * c, true);
    }
    if (enemykind::Difficulty() == 3)
        SpawnDrones();
    EraseCounter(Txt(txt::DashRelease));
    if (stateFrames >= kAfterimageFrames) {
        HidePieces();
        SetState(1);
    }
}

void EnemyMiddlePlayer::UpdateRelease() {
    std::int32_t asked = Steer();
    // An answer of 4 means stay, so turning it into 1 after 30 frames forces the return to
    // weaving.
    if (asked == 4 && stateFrames >= 30)
        asked = 1;
    if (asked == 1 || asked == 3)
        SetState(asked);
    SpawnDrones();
    EraseCounter(Txt(txt::DashRelease));
}

// Halfway, at frame 15, alpha is about 0.18 and shell 3 is at four times its size; at the end
// alpha is 0 and that shell is at seven. Shell 0 keeps its size throughout.
void EnemyMiddlePlayer::UpdateRevival() {
    const float t = static_cast<float>(stateFrames) / static_cast<float>(kRevivalFrames);
    // Four ghost shells spread and fade; the other pieces stay clear.
    for (std::int32_t i = 0; i < 4; ++i) {
        if (SceneNode* piece = PieceNode(i)) {
            piece->SetColorRGBA(0.0f, 0.0f, 0.0f, 0.25f * std::cos(t * kPi / 2.0f), true);
            piece->SetUniformScale(1.0f + 2.0f * static_cast<float>(i) * t);
        }
    }
    if (stateFrames >= kRevivalFrames) {
        ++phase;
        HidePieces();
        LoadNextPhase();
    }
}

void EnemyMiddlePlayer::UpdateRetreat() {
    if (stateFrames == 1) {
        path.AddPositionTangentKey(0.0f, {position.x, position.y, 0.0f}, {screenDelta.x, screenDelta.y, 0.0f});
        // v points from the ship to the screen centre with length 120, so the middle key lies 120
        // short of the centre on the ship's own side. From (80, 240) that is (200, 240).
        const plat::Vec3 v = PolarToVec3(DirectionTo(position.x, position.y, 320.0f, 240.0f), 120.0f);
        path.AddPositionKey(200.0f, {320.0f - v.x, 240.0f - v.y, kViewToDepth});
        path.AddPositionTangentKey(300.0f, {320.0f, 240.0f, 1000.0f}, {0.0f, 0.0f, 5.0f});
    }
    if (stateFrames >= kRetreatFrames) {
        SetDead();
        if (gGameSession != nullptr)
            gGameSession->SetScriptTime(kScriptTimeAtEnd);
    }
    UpdateBank(0);
    // Fades with depth: z 400 gives 0.6, and the last key's z of 1000 gives 0, so the ship
    // vanishes as it arrives.
    opacity = 1.0f - 0.001f * position.z;
    SetPlanarPosition(path.GetPosition());
}

// Follows the path laid by FinalKill, whose last key at 40 matches kDeathDriftFrames, so the burst
// comes as the ship stops.
void EnemyMiddlePlayer::UpdateDeathDrift() {
    const plat::Vec3 at = path.GetPosition();
    SetXY(at.x, at.y);
    if (stateFrames < kDeathDriftFrames)
        return;
    PlaySound(Txt(txt::CueMiddlePlayerBurst));
    SetState(-2);
    const auto x = static_cast<std::int32_t>(position.x);
    const auto y = static_cast<std::int32_t>(position.y);
    if (VisualEffects* effects = FindVisualAs<VisualEffects>(txt::VisualNameEffects)) {
        effects->EmitShards(200, x, y, kWhite);
        for (const std::int32_t size : {100, 50, 30})
            effects->AddFlash(size, x, y, 0, -1);
    }
    gVisualManager.SendCommand(Txt(txt::MiddlePlayerEndCommand));
}

void EnemyMiddlePlayer::UpdateDissolve() {
    // The sine would peak at frame 50, but the state ends at 40, where v is about 0.95: the parts
    // are almost fully spread and opacity is near 0.05.
    const float v = std::sin(static_cast<float>(stateFrames) * kPi / 100.0f);
    SetTreeBreakFactor(nodeId, 120.0f * v);
    opacity = 1.0f - v;
    if (stateFrames >= kDissolveFrames)
        SetDead();
}

bool EnemyMiddlePlayer::PostUpdate() {
    if (countdown >= 0) {
        if (VisualStatus* status = FindVisualAs<VisualStatus>(txt::VisualNameStatus))
            status->ShowTime(countdown);
    }
    // Each update keeps nine tenths of the flash, so after ten updates about 35 percent is left
    // unless a handler sets it again.
    flashIntensity *= 0.9f;
    const float r = flashColor[0] * flashIntensity;
    const float g = flashColor[1] * flashIntensity;
    const float b = flashColor[2] * flashIntensity;
    if (gGraphicsDevice.GetNode(nodeId) != nullptr) {
        SetTreeColor(FindPart(Txt(txt::MiddlePlayerShellPartB)), r, g, b, opacity);
        SetTreeColor(FindPart(Txt(txt::MiddlePlayerShellPartA)), r, g, b, opacity);
    }
    UpdateHitArea();
    return true;
}

bool EnemyMiddlePlayer::OnKilled() {
    ClearHitArea();
    SetCounter(Txt(txt::DashCancel), 1);
    // phase still holds the phase just lost; UpdateRevival raises it later, so the tests below are
    // against the old value.
    if (phase >= RevivalLimit(enemykind::Difficulty())) {
        FinalKill();
        return true;
    }
    if (VisualEffects* effects = FindVisualAs<VisualEffects>(txt::VisualNameEffects))
        effects->EmitShards(100, static_cast<std::int32_t>(position.x), static_cast<std::int32_t>(position.y),
                            kRevivalShards);
    if (phase == 1) {
        SetPart(txt::MiddlePlayerShellPartA, false);
        SetPart(txt::MiddlePlayerShellPartB, true);
    }
    // The choice follows the old phase, so the kill that ends phase 1 still shows pieces from the
    // first set although the shell has already been swapped.
    UsePieces(phase <= 1 ? txt::MiddlePlayerPiecesA : txt::MiddlePlayerPiecesB);
    ResetPieces();
    SetState(5);
    PlaySound(Txt(txt::CueMiddlePlayerRevival));
    return true;
}

void EnemyMiddlePlayer::FinalKill() {
    // The drift leads toward the centre line.
    const float sign = position.y > 240.0f ? 1.0f : -1.0f;
    const float d = gGameRandom.NextFloat(-0.1f, 0.3f) * sign;
    const plat::Vec3 v = PolarToVec3(d, 120.0f);
    // v has length 120, so the drift starts at a speed of 6 and eases to a stop 120 units away at
    // key 40.
    path.AddPositionTangentKey(0.0f, {position.x, position.y, 0.0f}, v * 0.05f);
    path.AddPositionTangentKey(40.0f, {position.x + v.x, position.y + v.y, v.z}, {0.0f, 0.0f, 0.0f});
    // The tumble is only for show, so it draws from the effect generator and leaves the game's
    // random sequence untouched.
    const float roll = gEffectRandom.NextFloat(0.0f, 1.0f);
    const float pitch = gEffectRandom.NextFloat(0.0f, 1.0f);
    const float yaw = gEffectRandom.NextFloat(0.0f, 1.0f);
    spin = MakeRotationYawPitchRoll(yaw, pitch, roll);
    if (gGameSession != nullptr) {
        gGameSession->KillAllEnemies(false);
        gGameSession->CancelObjects(-1, true);
        gGameSession->CancelObjects(-1, false);
    }
    StopChargeCue();
    PlaySound(Txt(txt::CueMiddlePlayerFinal));
    if (gGameSession != nullptr)
        gGameSession->SetScriptTime(kScriptTimeAtEnd);
}

void EnemyMiddlePlayer::UpdateOrientation() {
    SceneNode* node = gGraphicsDevice.GetNode(nodeId);
    if (node == nullptr)
        return;
    // Turns the ship to match the line of sight through its screen position. At x 560, 240 from
    // the centre, a is exactly an eighth of pi, or 22.5 degrees; at the centre both angles are 0.
    const float k = std::tan(kPi / 8.0f);
    const float a = std::atan2((position.x - 320.0f) * k / 240.0f, 1.0f);
    const float b = std::atan2((position.y - 240.0f) * k / 240.0f, 1.0f);
    node->SetWorldRotationAngles(0.0f, a - kPi / 2.0f, -b);
    node->RotatePitch(std::sin(a) * std::sin(b));
    node->RotateYaw(kPi);
    // bank is held within 15 either way, which makes the roll at most 45 degrees.
    node->RotateRoll(static_cast<float>(bank) * -kPi / 60.0f);
    plat::Quat q{};
    if (state == -1 || state == -2) {
        // Scaled, not normalised: the tumble swells as it goes.
        const float f = 0.025f * static_cast<float>(stateFrames);
        q = {spin.x * f, spin.y * f, spin.z * f, spin.w * f};
    } else if (state == 6) {
        float dir = 0.0f;
        XYToPolar(planarDelta.x, planarDelta.z, &dir, nullptr);
        // Wraps the direction so the ship turns the shorter way: 1.5 becomes -0.5. The turn builds
        // up over 120 frames.
        if (dir > 1.0f)
            dir -= 2.0f;
        const float m = std::min(static_cast<float>(stateFrames) / 120.0f, 1.0f);
        q = MakeRotationYawPitchRoll(-kPi * m * dir, 0.0f, 0.0f);
    }
    node->SetRotation(plat::quat_multiply(q, node->GetRotation()));
}

// A step of 0 levels the ship quickly, since integer division takes 15 to 3 and then to 0. A step
// against the current bank flips it at once: 12 with a step of -1 becomes -1, not 11.
void EnemyMiddlePlayer::UpdateBank(std::int32_t step) {
    if (step == 0)
        bank /= 5;
    if ((step > 0 && bank < 0) || (step < 0 && bank > 0))
        bank = step;
    else
        bank = std::clamp(bank + step, -15, 15);
}
