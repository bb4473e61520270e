/*
 * Moves the ship, times its invulnerability and takes it through hit, death and restart. Update
 * applies the stick first, then puts the model and the hit area at the new position, counts the
 * timers down, steps the charge weapon and last moves a dying ship. Die saves the position and
 * sets driftFrame to 1, which hands movement to UpdateDrift until the final explosion; Respawn
 * runs Reset and returns the ship to the saved position. Control hangs on two flags, weaponEnabled
 * and weaponSuspended, which lock stick and weapon together. The weapon does not exist until the
 * first Reset.
 */
#include "Game/Character/Player.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/ChargeWeapon.h"
#include "Game/Character/SceneViews.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MotionTrack.h"
#include "Graphics/SceneNode.h"
#include "Input/InputManager.h"
#include "Visual/BurstParams.h"
#include "Visual/VisualDarkness.h"
#include "Visual/VisualEffects.h"
#include "Visual/VisualNodeMarkers.h"
#include "Visual/VisualPlayerModel.h"
#include "Visual/VisualSceneCamera.h"
#include "Visual/VisualScorePopups.h"
#include "Visual/VisualStatus.h"
#include "Visual/VisualWeapon.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// 0-based stages with a node marker on the ship and with the darkness layer.
constexpr std::int32_t kMarkerStage = 3;
constexpr std::int32_t kDarkStage = 6;

constexpr std::int32_t kInputPort = 1;
constexpr int kChargeButton = 5;
// Stick: nothing within the dead zone, full speed (5 pixels a frame) from 28672 on.
constexpr std::int32_t kDeadZone = 8192;
constexpr std::int32_t kFullTilt = 28672;
// The dead zone is subtracted before this division, so tilts of 8192 to 28672 give 0 to 5 pixels:
// 20480 / 4096 = 5.
constexpr float kTiltPerPixel = 4096.0f;
constexpr std::int32_t kBankLimit = 15;
// An integer divisor: a full bank of 15 falls to 3 and then to 0, so the ship is level after two
// frames.
constexpr std::int32_t kBankDecay = 5;
constexpr float kChargingSlowdown = 0.33333334f;
constexpr float kTrapSlowdown = 0.5f;

constexpr std::int32_t kHitInvulnerability = 180;
constexpr std::int32_t kRespawnInvulnerability = 300;
constexpr float kStartX = 40.0f;
constexpr float kStartY = 240.0f;
constexpr float kSmallBox = 2.0f;
constexpr float kCollectBox = 15.0f;

// Effect modes of the player model: 1 flash, 2 grow, 4 break up.
constexpr std::int32_t kEffectFlash = 1;
constexpr std::int32_t kEffectGrow = 2;
constexpr std::int32_t kEffectBreakUp = 4;

constexpr float kBurstSpeed = 0.7f;
constexpr float kBurstSize = 250.0f;
constexpr std::int32_t kBurstLife = 35;
// Popups of type 4 show a gained life.
constexpr std::int32_t kLifePopupType = 4;
constexpr float kPopupDrift = 0.5f;

// One twentieth, matching Player::kDriftFrames = 20. Change both together, or the drift ends short
// of its full distance or runs past it.
constexpr float kDriftStep = 0.05f;
constexpr std::int32_t kDeathFlashSmall = 30;
constexpr std::int32_t kDeathFlashLarge = 80;
constexpr std::int32_t kRandomLife = -1;
constexpr std::int32_t kDeathDebris = 8;
constexpr float kDeathDebrisScale = 0.02f;
constexpr std::int32_t kDriftDebris = 15;
constexpr float kDriftDebrisScale = 0.05f;

constexpr float kMarkerScale = 0.015f;
constexpr float kMarkerLift = 0.005f;
constexpr float kMarkerSize = 0.8f;

VisualPlayerModel* Model() {
    return FindVisualAs<VisualPlayerModel>(txt::VisualNamePlayerModel);
}

// Gives -1 when the model layer is missing; code that looks the node up with GetNode tests the
// result for null.
std::int32_t ModelNode() {
    const VisualPlayerModel* model = Model();
    return model != nullptr ? model->GetModelNode() : -1;
}

VisualEffects* Effects() {
    return FindVisualAs<VisualEffects>(txt::VisualNameEffects);
}

void ShowHitPoints(std::int32_t hitPoints) {
    if (VisualStatus* status = FindVisualAs<VisualStatus>(txt::VisualNameStatus))
        status->SetHitPoints(hitPoints);
}

// Without a session the result is -1, which matches neither stage constant, so the stage extras
// stay off.
std::int32_t CurrentStage() {
    return gGameSession != nullptr ? gGameSession->stage : -1;
}

// The explosion goes where the model is drawn; without a model there is nowhere to put it.
void ExplodeAtModel(std::int32_t count, float scale) {
    VisualEffects* effects = Effects();
    SceneNode* node = gGraphicsDevice.GetNode(ModelNode());
    if (effects == nullptr || node == nullptr)
        return;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    node->GetWorldPosition(&x, &y, &z);
    effects->EmitExplosion(count, x, y, z, 0, scale);
}

// Pixels per frame for a stick axis beyond the dead zone.
float StickStep(std::int32_t axis) {
    // Call this only for an axis beyond the dead zone: an axis of 0 would give -8192 / 4096 = -2.
    // An axis of -20480 gives 12288 / 4096 = 3, negated to -3.
    const std::int32_t tilt = std::min(std::abs(axis), kFullTilt) - kDeadZone;
    return static_cast<float>(axis < 0 ? -tilt : tilt) / kTiltPerPixel;
}

} // namespace

Player::Player() : score(new ScoreCounter()) {}

Player::~Player() {
    // The ship owns both objects. The weapon may still be null here, which delete accepts.
    delete score;
    delete weapon;
}

bool Player::Update() {
    const std::int32_t stage = CurrentStage();
    if (stage == kMarkerStage)
        UpdateMarker();
    if (stage == kDarkStage) {
        // Lights are this frame's: objects add theirs after the player.
        if (VisualDarkness* darkness = FindVisualAs<VisualDarkness>(txt::VisualTypeDarkness))
            darkness->ClearLights();
    }
    UpdateStick();
    if (countdown > 0)
        --countdown;
    // Move has changed the position, so the model and the hit area are brought to it here. This
    // runs even when the stick is idle.
    PlaceAt(position.x, position.y);
    VisualPlayerModel* model = Model();
    if (model != nullptr)
        model->SetAttitude(bank, nullptr, 0.0f);
    // The end is handled once, on the frame the count goes from 1 to 0: hitFlag is cleared and the
    // model changes effect mode.
    if (invulnerableFrames > 0) {
        --invulnerableFrames;
        if (invulnerableFrames == 0) {
            hitFlag = 0;
            if (model != nullptr)
                model->SetEffectMode(kEffectBreakUp);
        }
    }
    UpdateCharge();
    // Runs after the normal placement and attitude, so that a dying ship's drift position and
    // tumble replace them in the same frame.
    UpdateDrift(stage);
    SetTreeColor(ModelNode(), flashColor[0] * flashIntensity, flashColor[1] * flashIntensity,
                 flashColor[2] * flashIntensity, opacity);
    return true;
}

void Player::UpdateMarker() {
    VisualNodeMarkers* markers = FindVisualAs<VisualNodeMarkers>(txt::MarkerVisualName);
    // markerDone is set only after a marker was added, so a missing layer or model means another
    // try on the next frame. Reset clears it for the next life.
    if (markers == nullptr || IsDead() || markerDone != 0 || Model() == nullptr)
        return;
    const plat::Matrix placement =
        plat::mat_multiply(plat::mat_scaling(kMarkerScale, kMarkerScale, kMarkerScale),
                           plat::mat_translation(0.0f, kMarkerLift, 0.0f));
    markers->AddMarker(ModelNode(), &placement, kMarkerSize);
    markerDone = 1;
}

void Player::UpdateStick() {
    // A locked ship ignores the stick and levels out. Die relies on this, since the stick would
    // otherwise compete with the drift.
    if (!IsWeaponUsable()) {
        bank /= kBankDecay;
        return;
    }
    const InputPort& port = gInputManager.ports[kInputPort];
    const std::int32_t ax = port.axisX;
    const std::int32_t ay = port.axisY;
    // The axes are handled separately, so a full diagonal moves 5 pixels on both. Only the
    // vertical axis banks the ship.
    if (std::abs(ax) > kDeadZone)
        Move(StickStep(ax), 0.0f, true);
    if (std::abs(ay) > kDeadZone) {
        Move(0.0f, StickStep(ay), true);
        UpdateBank(ay < 0 ? -1 : 1);
    } else {
        bank /= kBankDecay;
    }
}

void Player::UpdateCharge() {
    if (weapon == nullptr)
        return;
    const bool usable = IsWeaponUsable();
    const bool held = gInputManager.IsHeld(kChargeButton, kInputPort);
    if (usable && held && weapon->IsChargeState(1))
        weapon->SetChargeState(1);
    // The button press is handled before this step and the release after it, so the weapon is
    // still stepped in the frame of the release. The step also runs while the ship is locked.
    weapon->Step(this);
    if (VisualPlayerModel* model = Model())
        model->FadeGlow(usable && weapon->IsChargeState(2));
    if (!held && usable && weapon->IsChargeState(2))
        weapon->SetChargeState(2);
}

void Player::UpdateDrift(std::int32_t stage) {
    // Zero means no drift. Die starts at 1 and the increment below comes first, so the first step
    // drawn is frame 2 and the last is frame 20.
    if (driftFrame <= 0)
        return;
    ++driftFrame;
    // Eased out: fast at first, the whole distance at the last frame.
    const float p = static_cast<float>(driftFrame) * kDriftStep;
    // At frame 10, p is 0.5 and e is 0.75, so 45 of the 60 pixels are already covered. At frame 20
    // both are 1.
    const float e = 1.0f - (1.0f - p) * (1.0f - p);
    // Drawn from the fixed death position rather than the current one, so steps do not add up. The
    // field limits of Move are not applied here.
    PlaceAt(deathX + e * driftVector.x, deathY + e * driftVector.y);
    VisualPlayerModel* model = Model();
    if (model != nullptr) {
        const plat::Quat turn{deathRotation.x * p, deathRotation.y * p, deathRotation.z * p, deathRotation.w * p};
        model->SetAttitude(bank, &turn, p);
    }
    if (driftFrame < kDriftFrames)
        return;
    // Back to 0 so that the ending below runs once for a death.
    driftFrame = 0;
    if (model != nullptr)
        model->Hide();
    if (stage == kMarkerStage) {
        if (VisualNodeMarkers* markers = FindVisualAs<VisualNodeMarkers>(txt::MarkerVisualName))
            markers->RemoveMarker(ModelNode());
    }
    ForEachSceneView([](VisualSceneCamera& view) { view.HidePlayerStandIn(); });
    if (VisualEffects* effects = Effects()) {
        const auto x = static_cast<std::int32_t>(position.x);
        const auto y = static_cast<std::int32_t>(position.y);
        effects->AddFlash(kDeathFlashSmall, x, y, 0, kRandomLife);
        effects->AddFlash(kDeathFlashLarge, x, y, 0, kRandomLife);
    }
    ExplodeAtModel(kDriftDebris, kDriftDebrisScale);
    PlaySound(Txt(txt::PlayerCueDeath));
}

bool Player::Move(float dx, float dy, bool apply) {
    // Both slowdowns can apply together: a full tilt of 5 pixels becomes 5 / 3 / 2, about 0.83.
    if (IsWeaponUsable() && weapon != nullptr && weapon->IsChargeState(2)) {
        dx *= kChargingSlowdown;
        dy *= kChargingSlowdown;
    }
    if (GetCounter(Txt(txt::KindSlowTrap)) == 1) {
        dx *= kTrapSlowdown;
        dy *= kTrapSlowdown;
    }
    // Without apply the result is true whatever the target: neither the position nor the field
    // limits are looked at.
    if (!apply)
        return true;
    float x = position.x + dx;
    float y = position.y + dy;
    bool inside = true;
    // An axis over the edge is held at the edge while the other keeps its step, so the ship slides
    // along the border.
    if (x < kMinX || x > kMaxX) {
        x = std::clamp(x, kMinX, kMaxX);
        inside = false;
    }
    if (y < kMinY || y > kMaxY) {
        y = std::clamp(y, kMinY, kMaxY);
        inside = false;
    }
    SetPosition3D(x, y, position.z, nullptr);
    return inside;
}

bool Player::PlaceAt(float x, float y) {
    SetXY(x, y);
    // The model has to move before PlaceHitArea, which reads the screen position back from the
    // model's node.
    if (VisualPlayerModel* model = Model())
        model->SetScreenPosition(x, y);
    PlaceHitArea();
    return true;
}

void Player::PlaceHitArea() {
    float x = position.x;
    float y = position.y;
    if (SceneNode* node = gGraphicsDevice.GetNode(ModelNode())) {
        float sx = 0.0f;
        float sy = 0.0f;
        // If the node gives no screen position, the ship's own position stays in use.
        if (node->GetScreenPosition(&sx, &sy, nullptr)) {
            x = sx;
            y = sy;
        }
    }
    hitArea_.UpdateWorld(x, y);
}

// A push in the same direction adds to the bank up to 15 either way. An opposite push drops the
// old bank at once: -12 with direction 1 becomes 1, not -11.
void Player::UpdateBank(std::int32_t direction) {
    if (direction == 0)
        bank /= kBankDecay;
    else if (bank == 0 || (direction > 0) == (bank > 0))
        bank = std::clamp(bank + direction, -kBankLimit, kBankLimit);
    else
        bank = direction;
}

void Player::SetHitBoxSize(std::int32_t mode) {
    // The old shape goes first, so the modes replace each other and an unknown mode leaves the
    // ship without a shape.
    ClearHitArea();
    if (mode == 0)
        AddHitShape(0, kHitBox, -kSmallBox, -kSmallBox, kSmallBox, kSmallBox);
    else if (mode == 1)
        AddHitShape(0, kHitBox, -kCollectBox, -kCollectBox, kCollectBox, kCollectBox);
    PlaceHitArea();
}

void Player::AddHitPoints(std::int32_t amount) {
    const std::int32_t old = hitPoints;
    // Summed in 64 bits so that a large amount is cut to the 32-bit range instead of overflowing.
    const std::int64_t sum = static_cast<std::int64_t>(old) + amount;
    SetHitPoints(static_cast<std::int32_t>(
        std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
    // Compares whole lives before and after: 250000 + 60000 goes from 2 to 3 and celebrates,
    // 210000 + 60000 stays at 2. Division rounds toward zero, so going from -1 to 50000 counts as
    // no gain.
    if (old / kLife < hitPoints / kLife) {
        if (VisualPlayerModel* model = Model()) {
            model->SetEffectMode(kEffectFlash);
            model->SetEffectColor(hitPoints / kLife);
        }
        const plat::Vec3 v = PolarToVec3(gEffectRandom.NextFloat(0.25f, 0.75f), kPopupDrift);
        if (VisualScorePopups* popups = FindVisualAs<VisualScorePopups>(txt::VisualNameScorePopups)) {
            // The two popups drift apart, along v and its opposite.
            popups->Add(position.x, position.y, 0, kLifePopupType, -v.x, -v.y);
            popups->Add(position.x, position.y, 0, kLifePopupType, v.x, v.y);
        }
        PlaySound(Txt(txt::PlayerCueLife));
    }
    ShowHitPoints(hitPoints);
}

bool Player::SetInvulnerable(std::int32_t frames) {
    // Keeps the longer time, so a short grant cannot cut a running one.
    invulnerableFrames = std::max(invulnerableFrames, frames);
    return true;
}

bool Player::OnHit(bool noDamage, float direction) {
    // A hit during invulnerability has no effect at all, so one hit is counted per period.
    if (invulnerableFrames != 0)
        return false;
    if (!noDamage) {
        // May go below zero: 50000 becomes -50000 and IsDead turns true. The death drift is not
        // started here but by Die.
        SetHitPoints(hitPoints - kLife);
        ShowHitPoints(hitPoints);
    }
    invulnerableFrames = std::max(invulnerableFrames, kHitInvulnerability);
    hitFlag = 1;
    if (VisualEffects* effects = Effects()) {
        // Away from what struck the ship.
        BurstParams burst;
        burst.kind = 0;
        burst.x = position.x;
        burst.y = position.y;
        burst.z = 0.0f;
        // Adding 1 is half a turn, in the same units in which Die draws its direction from 0 to 2.
        const plat::Vec3 v = PolarToVec3(direction + 1.0f, kBurstSpeed);
        burst.velocityX = v.x;
        burst.velocityY = v.y;
        burst.velocityZ = v.z;
        burst.size = kBurstSize;
        burst.life = kBurstLife;
        burst.angle = direction + 1.0f;
        effects->AddBurst(&burst);
    }
    // Exactly 0 hit points is still alive, so a ship with 100000 survives one more hit. A fatal
    // hit skips the grow effect, flash and hit sound.
    if (hitPoints >= 0) {
        if (VisualPlayerModel* model = Model()) {
            model->SetEffectMode(kEffectGrow);
            model->SetEffectColor(hitPoints / kLife);
        }
        flashIntensity = 1.0f;
        PlaySound(Txt(txt::PlayerCueHit));
    }
    return true;
}

bool Player::Die(std::int32_t frameCounter) {
    // Forces the dead state even if hit points were left.
    SetHitPoints(-1);
    SetWeaponEnabled(false);
    ShowHitPoints(-1);
    if (weapon != nullptr)
        weapon->SetChargeState(0);
    deathFrame = frameCounter;
    // Used twice: as the origin of the drift and as the place where Respawn puts the ship.
    deathX = position.x;
    deathY = position.y;
    driftFrame = 1;
    PlaySound(Txt(txt::PlayerCueDeath));
    // The drift shapes play; the tumble is only looks.
    driftVector = PolarToVec3(gGameRandom.NextFloat(0.0f, 2.0f), kDriftDistance);
    // Separate statements fix the order of the draws, which function arguments would not. Using
    // the effect generator leaves the sequence of gGameRandom untouched.
    const auto yaw = static_cast<float>(gEffectRandom.NextUnit());
    const auto pitch = static_cast<float>(gEffectRandom.NextUnit());
    const auto roll = static_cast<float>(gEffectRandom.NextUnit());
    deathRotation = MakeRotationYawPitchRoll(yaw, pitch, roll);
    ExplodeAtModel(kDeathDebris, kDeathDebrisScale);
    return true;
}

// Starts a fresh ship with 3 lives (300000) if there is no session. respawnCount and the death
// position are left alone, and Respawn needs both.
bool Player::Reset() {
    maxHitPoints = kMaxHitPoints;
    SetHitPoints(gGameSession != nullptr ? gGameSession->startHitPoints : 3 * kLife);
    bank = 0;
    hitFlag = 0;
    invulnerableFrames = 0;
    weaponEnabled = 1;
    weaponSuspended = 0;
    markerDone = 0;
    if (VisualPlayerModel* model = Model()) {
        model->Reset();
        model->Show();
    }
    PlaceAt(kStartX, kStartY);
    score->Reset();
    // The weapon is replaced, so a pointer taken earlier from Weapon() is no longer valid after
    // Reset.
    delete weapon;
    weapon = ChargeWeapon::Create();
    weapon->ResetShot();
    weapon->SetChargeState(0);
    countdown = 0;
    deathFrame = 0;
    SetHitBoxSize(0);
    // Stops a drift still under way, which would otherwise pull the ship back to its path from the
    // death position.
    driftFrame = 0;
    return true;
}

void Player::Respawn() {
    // Reset clears the suspension, so it is saved here and put back afterwards.
    const std::uint8_t suspended = weaponSuspended;
    Reset();
    // The cap of 99 keeps the count within two decimal digits of the score.
    respawnCount = std::min(respawnCount + 1, kMaxRespawns);
    // The score starts again from 0 and carries the respawn count in its hundredths.
    score->Add(static_cast<std::uint32_t>(respawnCount), -1);
    // Replaces the start position that Reset has just set.
    PlaceAt(deathX, deathY);
    weaponSuspended = suspended;
    ShowHitPoints(hitPoints);
    // A suspended ship gets no invulnerability from the respawn.
    if (weaponSuspended == 0)
        invulnerableFrames = std::max(invulnerableFrames, kRespawnInvulnerability);
    driftFrame = 0;
    flashIntensity = 1.0f;
    if (VisualPlayerModel* model = Model()) {
        model->Show();
        model->SetEffectMode(kEffectGrow);
        model->SetEffectColor(hitPoints / kLife);
    }
    ForEachSceneView([](VisualSceneCamera& view) { view.ShowPlayerStandIn(); });
}

// Enabling and suspending are independent switches: enabling a suspended ship leaves it locked.
// Changing either one, on or off, puts the weapon back to charge state 0.
bool Player::SetWeaponEnabled(bool on) {
    weaponEnabled = on ? 1 : 0;
    ShowWeaponLayer();
    if (weapon != nullptr)
        weapon->SetChargeState(0);
    return true;
}

bool Player::SetWeaponSuspended(bool on) {
    weaponSuspended = on ? 1 : 0;
    ShowWeaponLayer();
    if (weapon != nullptr)
        weapon->SetChargeState(0);
    return true;
}

void Player::ShowWeaponLayer() {
    VisualWeapon* layer = FindVisualAs<VisualWeapon>(txt::VisualNameWeapon);
    if (layer == nullptr)
        return;
    // Shown by the combined state, so both setters can call this after changing their own flag.
    if (IsWeaponUsable())
        layer->Show();
    else
        layer->Hide();
}

PlayerSnapshot Player::TakeSnapshot() const {
    return PlayerSnapshot{hitPoints, countdown, invulnerableFrames, position.x, position.y};
}

// Restores hit points, timers and place only. Score, weapon, bank and a running drift stay as they
// are. PlaceAt is used so that the model and hit area follow.
void Player::RestoreSnapshot(const PlayerSnapshot& snapshot) {
    hitPoints = snapshot.hitPoints;
    countdown = snapshot.countdown;
    invulnerableFrames = snapshot.invulnerableFrames;
    PlaceAt(snapshot.x, snapshot.y);
}
