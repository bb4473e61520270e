/*
 * Runs a two-rotor machine that flies in along a path, drifts with the scrolling floor and turns
 * the player's hits into its own fire. The animation time serves as the rotors' charge: OnShot
 * sets a higher target, Update plays the curve towards it, and above kFiringCharge it calls Volley
 * at a pace set by difficulty. When hits stop, Update winds the charge down again. In state -1 the
 * rotors drift apart until Explode or the left edge ends the machine, and Leave takes it off the
 * session counter once.
 */
#include "Game/Character/Enemy/EnemyTwinRotor.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTables.h"
#include "Game/Character/AttackObject.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Graphics/SceneSpace.h"
#include "Visual/VisualTrackedModels.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// The numbers sit in tokens 1 to 5: x, start y, end y, the start tangent in y and the arrival
// frame.
constexpr std::size_t kNumbers = 5;
constexpr std::int32_t kChargedShot = 1;
constexpr float kTwoPi = 6.2831853f;
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};

struct Rotor {
    TextId rotor;
    TextId hub;
    TextId tips[EnemyTwinRotor::kBladeTips];
};

constexpr Rotor kRotors[2] = {
    {txt::TwinRotorPartA, txt::TwinRotorHubA,
     {txt::TwinRotorTipA1, txt::TwinRotorTipA2, txt::TwinRotorTipA3, txt::TwinRotorTipA4}},
    {txt::TwinRotorPartB, txt::TwinRotorHubB,
     {txt::TwinRotorTipB1, txt::TwinRotorTipB2, txt::TwinRotorTipB3, txt::TwinRotorTipB4}},
};

VisualTrackedModels* Floor() {
    return FindVisualAs<VisualTrackedModels>(txt::VisualTypeTrackedModels);
}

// Each machine adds 1 in its constructor and takes it back through Leave; without a session
// nothing is counted.
void CountMachines(std::int32_t n) {
    if (gGameSession != nullptr)
        gGameSession->counters.Add(Txt(txt::ScoutTwinRotorCount), n);
}

} // namespace

Character* EnemyTwinRotor::Create(const SpawnParameters& params) {
    if (params.tokens.size() < 2 + kNumbers) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    // The machine lives in the floor's scene; without the floor it has nowhere to be.
    const VisualTrackedModels* floor = Floor();
    if (floor == nullptr || gGraphicsDevice.GetNode(floor->GetMainNode()) == nullptr)
        return nullptr;
    return new (std::nothrow) EnemyTwinRotor(params);
}

EnemyTwinRotor::EnemyTwinRotor(const SpawnParameters& params) {
    Initialize(params);
    enemykind::SetCommonProperties(*this, Txt(txt::KindCraftLauncher), 300, 2000, 3.25f);
    const auto number = [&params](std::size_t n) { return static_cast<float>(enemykind::Number(params, n)); };
    // An arrival at or before the start would never be reached.
    arrivalFrame = std::max(1, enemykind::Number(params, 5));
    path.SetTime(0.0f);
    path.AddRotationKeyAt(0.0f, plat::Quat{0.0f, 0.0f, 0.0f, 1.0f});
    path.AddPositionTangentKeyAt(0.0f, {number(1), number(2), 700.0f}, {0.0f, number(4), -6.0f});
    // It comes in from depth 700 and stops at depth 0 with a zero tangent; x is the same in both
    // keys, so any sideways motion comes from the scroll in Update.
    path.AddPositionTangentKeyAt(static_cast<float>(arrivalFrame), {number(1), number(3), 0.0f}, kStill);
    SetState(0);
    if (const VisualTrackedModels* floor = Floor()) {
        SceneNode* own = gGraphicsDevice.GetNode(nodeId);
        SceneNode* carrier = gGraphicsDevice.GetNode(floor->GetMainNode());
        if (own != nullptr && carrier != nullptr)
            own->SetParent(carrier, false);
    }
    SetPlanarPosition(path.GetPositionAt(0.0f));
    SetRotation(path.GetRotationAt(0.0f));
    SetAnimationTime(0.0f);
    // The charge starts at 0, and with no further key it stays there until a shot adds one.
    AddAnimationKey(0, 0.0f, 0.0f);
    rotorA = FindPart(Txt(kRotors[0].rotor));
    rotorB = FindPart(Txt(kRotors[1].rotor));
    CountMachines(1);
    RefreshNode();
}

EnemyTwinRotor::~EnemyTwinRotor() {
    Leave();
}

// Explode, the left edge and the destructor all come here; the flag makes sure that the counter
// drops by one only.
void EnemyTwinRotor::Leave() {
    if (counted)
        return;
    counted = true;
    CountMachines(-1);
}

// Each rotor gets a spoke from hub to tip and an edge from tip to tip, with the modulo joining the
// last tip to the first. These are armour; only the core circle goes in under shape kind 0, and a
// wreck is built without it.
void EnemyTwinRotor::AddHitShapes(bool withCore) {
    for (const Rotor& rotor : kRotors) {
        const std::string hub = Txt(rotor.hub);
        for (std::int32_t k = 0; k < kBladeTips; ++k) {
            const std::string tip = Txt(rotor.tips[k]);
            const std::string next = Txt(rotor.tips[(k + 1) % kBladeTips]);
            AddHitShapeBetweenParts(kShapeArmour, kHitSegment, hub, tip, static_cast<std::int32_t>(kBladeWidth));
            AddHitShapeBetweenParts(kShapeArmour, kHitSegment, tip, next, static_cast<std::int32_t>(kBladeWidth));
        }
    }
    if (withCore)
        AddHitShapeAtPart(0, kHitCircle, Txt(txt::TwinRotorCore), static_cast<std::int32_t>(kCoreRadius), 0);
}

bool EnemyTwinRotor::Update() {
    path.SetTime(static_cast<float>(frame));
    plat::Vec3 p = path.GetPosition();
    const plat::Quat r = path.GetRotation();
    float scroll = 0.0f;
    if (const TweakTable* defaults = gTweakTables.DefaultTable())
        scroll = defaults->GetFloat(Txt(txt::ScrollSpeedKey));
    // The path itself knows nothing of the floor's motion, so the scroll so far is taken off: at
    // 0.5 a frame, frame 200 lies 100 units further left.
    p.x -= static_cast<float>(frame) * scroll;

    if (state == -1) {
        SetPlanarPosition(p);
        const float lift = enemykind::D(0.0f, 0.003f, 0.003f, 0.002f);
        const float sink = enemykind::D(0.0f, 0.005f, 0.0f, 0.0f);
        if (SceneNode* a = gGraphicsDevice.GetNode(rotorA))
            a->Translate(0.0f, lift, sink, SceneSpace::World);
        if (SceneNode* b = gGraphicsDevice.GetNode(rotorB))
            b->Translate(0.0f, -lift, sink, SceneSpace::World);
        // The wreck lasts 1, 60 or 180 frames by difficulty. At the highest the count is so long
        // that in practice the left edge ends it.
        if (stateFrames == enemykind::D(1, 60, 180, 99999))
            Explode();
    } else {
        if (state == 0 && stateFrames == arrivalFrame) {
            SetState(1);
            AddHitShapes(true);
        }
        UpdateAnimation();
        const float q = GetAnimationTime();
        const float q0 = previousCharge;
        // Counts the frames in which the charge does not rise. Only OnShot clears the count, so
        // the equality test starts one wind-down per pause in the hits; at difficulty 0 there is
        // none.
        if (q - q0 <= 0.0f) {
            idleFrames += 1;
            if (idleFrames == kIdleLimit && enemykind::Difficulty() >= 1) {
                RestartAnimationCurve();
                // Starting from no more than kFiringCharge cuts the volleys off at once, since
                // they need a charge above it.
                AddAnimationKey(0, std::min(q, kFiringCharge), 0.0f);
                AddAnimationKey(kWindDownFrames, 0.0f, 0.0f);
                if (q > 5.0f)
                    PlaySound(Txt(txt::CueTwinRotorWindDown));
            }
        }
        if (q == 0.0f && q0 > 0.0f)
            PlaySound(Txt(txt::CueTwinRotorStop));
        // At difficulty 1, 2 and 3 a volley comes every 8, 6 or 5 frames; at 0 the interval is
        // 9999, and Volley fires no bullets there anyway.
        if (q > kFiringCharge && stateFrames % enemykind::D(9999, 8, 6, 5) == 1)
            Volley();
        // Must follow the tests above, which compare this frame's charge with the last one.
        previousCharge = q;
        SetPlanarPosition(p);
        SetRotation(r);
    }
    if (position.x < kLeftEdge) {
        SetDead();
        Leave();
    }
    RefreshNode();
    return true;
}

void EnemyTwinRotor::Volley() {
    volleys += 1;
    const std::int32_t d = enemykind::Difficulty();
    const float f = static_cast<float>(frame);
    const float v = static_cast<float>(volleys);
    // Drawn once before the loop, so both bullets of a pair share it and their angles stay exactly
    // 1.0 apart.
    const float spread = d == 3 ? gGameRandom.NextFloat(-0.05f, 0.05f) : 0.0f;
    for (std::int32_t i = 0; i < 2 && d >= 1; ++i) {
        const float half = static_cast<float>(i);
        switch (d) {
        case 1:
            FireBulletFromPart(Txt(txt::TwinRotorCore), 316, 0, -1.0f, 0.3f * std::sin(kTwoPi * f / 56.0f) + half,
                               2.2f, 0.0f, 0.0f);
            break;
        case 2:
            // The swing narrows as volleys add up: its factor is 3.125 on the first volley and
            // 0.125 on the 25th.
            FireBulletFromPart(Txt(txt::TwinRotorCore), 316, 0, 0.0f,
                               0.25f * std::sin(kTwoPi * f / 45.0f) / (0.08f * v) + half, 2.4f, 0.0f, 0.0f);
            break;
        default:
            FireBulletFromPart(Txt(txt::TwinRotorCore), 316, 0, 0.0f, spread + half,
                               2.0f + gGameRandom.NextFloat(0.0f, 0.01f * v), 0.0f, 0.0f);
            break;
        }
    }
    PlaySound(Txt(txt::CueTwinRotorFire));
}

void EnemyTwinRotor::Explode() {
    for (const Rotor& rotor : kRotors) {
        SceneNode* blade = gGraphicsDevice.GetNode(FindPart(Txt(rotor.rotor)));
        SceneNode* hub = gGraphicsDevice.GetNode(FindPart(Txt(rotor.hub)));
        if (blade == nullptr || hub == nullptr)
            continue;
        plat::Vec3 a{};
        plat::Vec3 b{};
        blade->GetWorldPosition(&a.x, &a.y, &a.z);
        hub->GetWorldPosition(&b.x, &b.y, &b.z);
        for (std::int32_t k = 0; k < 6; ++k) {
            const float t = static_cast<float>(k);
            BurstDebrisAt(a.x + 0.1f * t * (b.x - a.x), a.y + 0.2f * t * (b.y - a.y), a.z + 0.2f * t * (b.z - a.z), 3,
                          0, 1.0f - 0.1f * t);
        }
    }
    PlaySound(Txt(txt::CueTwinRotorBlast));
    Leave();
    SetDead();
}

void EnemyTwinRotor::OnShot(Character* shot) {
    const auto* attack = dynamic_cast<const AttackObject*>(shot);
    // A shot that is not an AttackObject, or is null, counts as a plain hit.
    const bool charged = attack != nullptr && attack->GetShotKind() == kChargedShot;
    const float q = GetAnimationTime();
    RestartAnimationCurve();
    // While the charge is falling, the new target counts from where it is now. Otherwise it counts
    // from the last target, so quick hits add up before the rotors get there: at difficulty 2, a
    // plain hit on a target of 30 makes it 31.5.
    const float base = q < previousCharge ? q : chargeTarget;
    chargeTarget = base + (charged ? enemykind::D(10.0f, 20.0f, 30.0f, 100.0f) : enemykind::D(0.5f, 0.8f, 1.5f, 5.0f));
    AddAnimationKey(charged ? enemykind::D(15, 30, 60, 60) : enemykind::D(3, 5, 10, 15), chargeTarget, 0.0f);
    idleFrames = 0;
    if (q < kFiringCharge)
        PlaySound(Txt(txt::CueTwinRotorWindUp));
}

bool EnemyTwinRotor::OnKilled() {
    PlaySound(Txt(txt::CueTwinRotorDeath));
    // Clears core and armour together and has to come before AddHitShapes below, which puts back
    // the armour alone. SetDead is not called here, so the wreck stays in play.
    ClearHitArea();
    BurstDebrisAtNode(10, 0, 0.4f, nodeId);
    if (SceneNode* core = gGraphicsDevice.GetNode(FindPart(Txt(txt::TwinRotorCore))))
        core->SetVisible(false);
    if (enemykind::Difficulty() >= 2) {
        // The wreck keeps stopping the player's shots until it leaves.
        AddHitShapes(false);
        SetHitPoints(1);
    }
    return true;
}
