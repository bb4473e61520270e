#include "Game/Character/Enemy/EnemyHeavyLauncher.h"

#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

#include <cmath>
#include <new>
#include <numbers>
#include <utility>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};

plat::Quat Facing() {
    return MakeRotationYawPitchRoll(kPi / 2.0f, 0.0f, 0.0f);
}

CameraNode* AnchorCamera() {
    return gGraphicsDevice.FindCamera(Txt(txt::LauncherAnchorCamera));
}

// The anchor node's id, -1 when the stage has no such camera or node.
std::int32_t FindAnchor() {
    CameraNode* camera = AnchorCamera();
    if (camera == nullptr)
        return -1;
    SceneNode* node = camera->FindByName(Txt(txt::LauncherAnchorNode));
    return node != nullptr ? node->GetId() : -1;
}

} // namespace

Character* CreateEnemyHeavyLauncher(const SpawnParameters& params) {
    if (!enemykind::AllowedAtLeast(params, enemykind::Difficulty()))
        return nullptr;
    if (params.tokens.size() > 1 && params.tokens[1] == Txt(txt::HeavyLauncherRidingName)) {
        // Without its anchor it would hang where it was made, out of reach, holding its children.
        const std::int32_t anchor = FindAnchor();
        if (anchor < 0) {
            enemykind::LogCommandTooShort(params);
            return nullptr;
        }
        return new (std::nothrow) EnemyHeavyLauncher(params, anchor);
    }
    // The crossing class needs its height.
    if (enemykind::TokensBeforeDifficultyTag(params) < 3) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) EnemyHeavyLauncherB(params);
}

std::string EnemyHeavyLauncherBase::BayPart(std::int32_t n) {
    return FormatString(Txt(txt::LauncherBayPartPattern), n);
}

std::string EnemyHeavyLauncherBase::MountPart(std::int32_t n) {
    return FormatString(Txt(txt::LauncherMountPartPattern), n);
}

void EnemyHeavyLauncherBase::SetLauncherProperties(float scale) {
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::HeavyLauncherName));
    enemykind::SetScaleProperty(*this, scale);
    enemykind::SetHitPointsProperty(*this, 10000);
    SetProperty(Txt(txt::CharacterPropertyScore), "12000");
    enemykind::SetBossGauge(*this, true);
}

void EnemyHeavyLauncherBase::SpawnChild(TextId kind, const std::string& site, std::int32_t w) {
    TokenList arguments;
    arguments.AddText(Txt(txt::EnemyChildMarker)).AddString(GetKillCounterName());
    arguments.AddInt(FindPart(site)).AddInt(w);
    Spawn(Txt(kind), Txt(txt::EnemyKillCounterDefault), arguments);
}

void EnemyHeavyLauncherBase::AddHitSegments() {
    AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::MiddleEscortGun), Txt(txt::MiddleEscortTail), 50);
    AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::LauncherKeelPartA), Txt(txt::LauncherKeelPartB), 20);
}

void EnemyHeavyLauncherBase::StepDeathGlide(const plat::Vec3& p, const plat::Vec3& v, const plat::Quat& r) {
    const std::int32_t f = stateFrames;
    if (f == 1) {
        path.Clear();
        path.AddPositionTangentKey(0.0f, p, v);
        path.AddPositionTangentKey(900.0f, {-2100.0f, 50.0f, 0.0f}, {-1.0f, 0.0f, 0.0f});
        path.AddPositionTangentKey(1200.0f, {-4000.0f, 50.0f, 0.0f}, {-10.0f, 0.0f, 0.0f});
        path.AddRotationKey(0.0f, r);
        path.AddRotationKey(450.0f, MakeRotationYawPitchRoll(0.8f * kPi, 0.2f * kPi, 0.0f));
    }
    if (f % 30 == 0 && f < 400)
        BurstDebrisAtNode(3, 1, 1.0f, nodeId);
    if (f % 45 == 0 && f > 400)
        BurstDebrisAtNode(1, 1, 3.0f, nodeId);
}

EnemyHeavyLauncher::EnemyHeavyLauncher(const SpawnParameters& params, std::int32_t anchor) {
    Initialize(params);
    SetLauncherProperties(6.0f);
    riding = true;
    path.SetTime(0.0f);
    anchorNode = anchor;
    CopyTransformFromNode(anchorNode);
    for (std::int32_t n = 1; n <= 8; ++n)
        SpawnChild(txt::KindMothership, BayPart(n), n <= 4 ? -1 : 1);
    SetAnimationTime(0.0f);
    RefreshNode();
}

EnemyHeavyLauncher::~EnemyHeavyLauncher() {
    SetCounter(Txt(txt::FighterHeavyLauncherPresent), 0);
    EndLasers();
}

void EnemyHeavyLauncher::EndLasers() {
    for (LaserSlot& slot : lasers) {
        if (TrackLaser* laser = slot.laser.Get())
            laser->SetDead();
        StopSound(slot.sound);
    }
    lasers.clear();
}

float EnemyHeavyLauncher::Brightness(std::int32_t age) {
    constexpr float kRamp = 0.0111111114f;
    if (age < 90)
        return static_cast<float>(age) * kRamp;
    if (age < 320)
        return 1.0f;
    if (age < 410)
        return 1.0f - static_cast<float>(age - 320) * kRamp;
    return 0.0f;
}

bool EnemyHeavyLauncher::Update() {
    if (riding) {
        // A scene that has gone (or lost its node) releases the launcher where it stands.
        if (gGraphicsDevice.GetNode(anchorNode) == nullptr)
            anchorNode = -1;
        CopyTransformFromNode(anchorNode);
    } else {
        path.SetTime(static_cast<float>(frame));
        SetPlanarPosition(path.GetPosition());
        SetRotation(path.GetRotation());
    }
    const plat::Vec3 p = GetPlanarPosition();
    const plat::Vec3 v = riding ? planarDelta : path.GetVelocity();
    const plat::Quat r = GetRotation();
    switch (state) {
    case 0: {
        const CameraNode* camera = AnchorCamera();
        if (riding && (anchorNode < 0 || camera == nullptr || camera->GetTime() > kDepartureTime))
            Depart(p, v, r);
        break;
    }
    case 1:
        if (p.z < 50.0f) {
            AddHitSegments();
            SetState(2, 0);
        }
        break;
    case 2:
        if (stateFrames == 1)
            SetCounter(Txt(txt::FighterHeavyLauncherPresent), 1);
        Volley(p);
        KeepLasers();
        break;
    case kDeathState:
        if (stateFrames == 1)
            SetCounter(Txt(txt::FighterHeavyLauncherPresent), 0);
        StepDeathGlide(p, v, r);
        if (stateFrames == 200)
            EndLasers();
        break;
    default:
        break;
    }
    DropFinishedLasers();
    if (position.x < -4000.0f) {
        ClearHitArea();
        EndLasers();
        SetDead();
    }
    RefreshNode();
    return true;
}

void EnemyHeavyLauncher::Depart(const plat::Vec3& p, const plat::Vec3& v, const plat::Quat& r) {
    path.SetTime(static_cast<float>(frame));
    path.Clear();
    path.AddPositionTangentKey(0.0f, p, v);
    path.AddPositionTangentKey(788.0f, {785.88269f, 110.228424f, 49.7233887f}, {0.241075f, 0.165905f, -0.853827f});
    path.AddPositionTangentKey(900.0f, {800.0f, 120.0f, 0.0f}, kStill);
    path.AddPositionKey(2000.0f, {-700.0f, 80.0f, 0.0f});
    path.AddPositionKey(2600.0f, {-700.0f, 360.0f, 0.0f});
    path.AddPositionTangentKey(3000.0f, {-1000.0f, 360.0f, 0.0f}, {-5.0f, 0.0f, 0.0f});
    path.AddRotationKey(0.0f, r);
    path.AddRotationKey(500.0f, Facing());
    path.AddRotationKey(4000.0f, Facing());
    riding = false;
    SetState(1, 0);
}

void EnemyHeavyLauncher::Volley(const plat::Vec3& p) {
    const std::int32_t n = enemykind::D(2, 4, 6, 8);
    const std::int32_t t = enemykind::D(120, 90, 75, 50);
    const std::int32_t c = enemykind::ScriptTime() - kVolleyClock;
    const std::int32_t k = c / t;
    if (c != k * t || k < 1 || k > n)
        return;
    plat::Vec3 tail;
    // The lasers come from the emitter part; a model without it fires none.
    if (!GetPartPositionVec(Txt(txt::MiddleEscortTail), &tail))
        return;
    const float dx = tail.x - p.x;
    const float dy = tail.y - p.y;
    const float e = k % 2 == 0 ? 1.0f : -1.0f;
    for (const std::int32_t j : {-k, k}) {
        const float share = static_cast<float>(j) / static_cast<float>(n);
        const float s = j < 0 ? -1.0f : 1.0f;
        LaserSlot slot;
        slot.start = {dx - 250.0f * std::fabs(share), dy + 50.0f * s, 0.0f};
        slot.bend = 400.0f * e * share;
        TrackLaserParams& record = slot.record;
        record.anchor = gGraphicsDevice.GetNode(nodeId) != nullptr ? nodeId : -1;
        record.startTime = 0.0f;
        record.length = 100.0f;
        record.segments = 24;
        record.headColour = record.tailColour = Color(1.0f, 1.0f, 0.8f, 1.0f);
        record.width = 16.0f;
        record.hitWidth = 8.0f;
        record.hitFraction = 0.0f;
        record.itemCount = 60;
        record.itemWorth = 33;
        record.followAnchor = 1;
        TrackLaser* laser = TrackLaser::Create(record);
        if (laser == nullptr)
            continue;
        AddChild(laser);
        slot.laser = laser;
        slot.sound = PlaySound(Txt(txt::CueHeavyLauncherLaser));
        lasers.push_back(std::move(slot));
    }
}

void EnemyHeavyLauncher::KeepLasers() {
    for (LaserSlot& slot : lasers) {
        const std::int32_t a = ++slot.age;
        const float brightness = Brightness(a);
        TrackLaserParams& record = slot.record;
        record.headColour = record.tailColour = Color(1.0f, 1.0f, 0.8f, brightness);
        // Only a bright laser hurts.
        record.hitFraction = brightness > 0.7f ? 1.0f : 0.0f;
        const plat::Vec3& s = slot.start;
        record.track.Clear();
        record.track.AddPositionTangentKeyAt(0.0f, s, {0.0f, s.y > 0.0f ? 5.0f : -5.0f, 0.0f});
        record.track.AddPositionTangentKeyAt(100.0f, {s.x + 1000.0f, s.y - slot.bend, s.z}, {2.0f, 0.0f, 0.0f});
        if (TrackLaser* laser = slot.laser.Get()) {
            laser->SetHeadTime(100);
            laser->SetParams(record);
        }
        if (a >= 320 && record.hitFraction < 0.01f)
            FadeSound(slot.sound, 60, 0);
    }
}

void EnemyHeavyLauncher::DropFinishedLasers() {
    std::erase_if(lasers, [this](LaserSlot& slot) {
        TrackLaser* laser = slot.laser.Get();
        // A laser the session has already deleted is as good as finished.
        if (laser != nullptr && laser->GetState() != TrackLaser::kFinished)
            return false;
        if (laser != nullptr)
            laser->SetDead();
        StopSound(slot.sound);
        return true;
    });
}

bool EnemyHeavyLauncher::OnKilled() {
    for (LaserSlot& slot : lasers) {
        if (TrackLaser* laser = slot.laser.Get()) {
            laser->Vanish();
            StopSound(slot.sound);
        }
    }
    ClearHitArea();
    SetState(kDeathState, 0);
    PlaySound(Txt(txt::CueHeavyLauncherDeath));
    return true;
}

EnemyHeavyLauncherB::EnemyHeavyLauncherB(const SpawnParameters& params) {
    Initialize(params);
    SetLauncherProperties(4.0f);
    const auto height = static_cast<float>(enemykind::Number(params, 1));
    path.SetTime(0.0f);
    path.AddPositionTangentKeyAt(0.0f, {1500.0f, height, 0.0f}, {-2.0f, 0.0f, 0.0f});
    path.AddRotationKeyAt(0.0f, Facing());
    path.AddRotationKeyAt(3000.0f, Facing());
    for (std::int32_t i = 0; i < 4; ++i) {
        const std::int32_t w = i < 2 ? -1 : 1;
        SpawnChild(txt::KindMothership, BayPart(2 * i + 1), w);
        SpawnChild(txt::KindBeamFrigate, MountPart(i + 1), w);
    }
    SetAnimationTime(0.0f);
    SetPlanarPosition(path.GetPosition());
    SetRotation(path.GetRotation());
    RefreshNode();
}

bool EnemyHeavyLauncherB::Update() {
    path.SetTime(static_cast<float>(frame));
    const plat::Vec3 p = path.GetPosition();
    const plat::Vec3 v = path.GetVelocity();
    SetPlanarPosition(p);
    SetRotation(path.GetRotation());
    if (state == 0 && p.z < 50.0f) {
        AddHitSegments();
        SetState(2, 0);
    } else if (state == kDeathState) {
        StepDeathGlide(p, v, GetRotation());
    }
    if (position.x < -4000.0f) {
        ClearHitArea();
        SetDead();
    }
    RefreshNode();
    return true;
}

bool EnemyHeavyLauncherB::OnKilled() {
    ClearHitArea();
    SetState(kDeathState, 0);
    PlaySound(Txt(txt::CueHeavyLauncherDeath));
    return true;
}
