/*
 * Makes one of two unrelated enemies, chosen by the stage. The gun pod starts on a ring, flashes
 * in state 0, then alternates between a hop in state 1 and a volley in state 2 until it is killed
 * or leaves the field. The orb pod drifts on a motion record filled from its command, and its
 * OnKilled either leaves an energy orb or, when a shared counter has set it off, just bursts. Both
 * use state -1 for the frames between the kill and SetDead.
 */
#include "Game/Character/Enemy/EnemyPod.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/EnergyOrb.h"
#include "Game/Character/HitShape.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

using enemykind::D;

namespace {

constexpr std::int32_t kOrbPodStage = 3;
constexpr float kPi = std::numbers::pi_v<float>;

// Frames of the flash and of each hop, and of each volley pause.
std::int32_t HopFrames() {
    // The result is used as a divisor in EnemyGunPod::Update, so the 0 of difficulty 0 must not
    // get there; Create turns that case away.
    return D(0, 40, 30, 30);
}
std::int32_t VolleyFrames() {
    return D(0, 20, 15, 15);
}

} // namespace

Character* EnemyPod::Create(const SpawnParameters& params) {
    if (enemykind::Stage() == kOrbPodStage) {
        if (!enemykind::AllowedAtLeast(params, enemykind::Difficulty()))
            return nullptr;
        // Six decimals from token 2: start, velocity, push. A shorter command is a script fault;
        // it makes nothing rather than stopping the game.
        float v[6];
        for (std::size_t i = 0; i < 6; ++i) {
            if (!enemykind::TokenFloat(params, 2 + i, &v[i])) {
                enemykind::LogCommandTooShort(params);
                return nullptr;
            }
        }
        // The six values are spread over nine slots with each z left at 0, because EnemyOrbPod
        // addresses the record by fixed index.
        const OrbPodMotion motion{v[0], v[1], 0.0f, v[2], v[3], 0.0f, v[4], v[5], 0.0f};
        return new (std::nothrow) EnemyOrbPod(params, motion);
    }
    // A gun pod has no flash or hop time on difficulty 0 (it would never wake); the placers never
    // send one there.
    if (enemykind::Difficulty() == 0)
        return nullptr;
    return new (std::nothrow) EnemyGunPod(params);
}

EnemyGunPod::EnemyGunPod(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KindPod));
    enemykind::SetBossGauge(*this, true);
    enemykind::SetScaleProperty(*this, 0.4f);
    enemykind::SetHitPointsProperty(*this, 500);
    SetProperty(Txt(txt::CharacterPropertyScore), "500");
    const auto centreX = static_cast<float>(enemykind::Number(params, 1));
    const auto centreY = static_cast<float>(enemykind::Number(params, 2));
    const auto k = static_cast<float>(enemykind::Number(params, 3));
    // A ring of no pods is read as a ring of one.
    const auto n = static_cast<float>(std::max(enemykind::Number(params, 4), 1));
    // Angles count in half turns. Pod 1 of 4 gets d 1.5: it stands at angle 0.5 on the ring and
    // heads the opposite way, toward the centre. The small amount taken off below makes it pass
    // beside the centre, at 1.47 on difficulty 2.
    const float d = 2.0f * k / n + 1.0f;
    const plat::Vec3 offset = PolarToVec3(d - 1.0f, 160.0f);
    SetXY(centreX + offset.x, centreY + offset.y);
    hopSpeed = 2.2f;
    heading = d - D(0.0f, 0.04f, 0.03f, 0.025f);
    RotateZ(heading * -180.0f);
    SetState(0);
    RefreshNode();
}

bool EnemyGunPod::Update() {
    const std::int32_t hop = HopFrames();
    const std::int32_t s = stateFrames;
    switch (state) {
    case 0:
        flashIntensity = 1.0f - static_cast<float>(frame) / static_cast<float>(hop);
        if (frame == hop) {
            // The shape is added only when the flash has faded to 0, so the pod cannot be hit
            // before that.
            AddHitShapeAtPart(0, kHitCircle, Txt(txt::PodPart), 15, 0);
            SetState(1);
        }
        break;
    case 1:
        RotateY(90.0f / static_cast<float>(hop));
        if (s != hop) {
            const plat::Vec3 step =
                PolarToVec3(heading, hopSpeed) * std::sin(static_cast<float>(s) * kPi / static_cast<float>(hop));
            MoveBy(step.x, step.y, 0.0f);
        } else {
            PlaySound(Txt(txt::CuePodHop));
            SetState(2);
        }
        break;
    case 2:
        // Fires as many bullets as the difficulty number, unless the player's hit flag is set.
        // Adding 1.0 turns them against the heading; on difficulty 3 they leave at 0, 0.05 and 0.1
        // from there.
        if (s == 1 && !enemykind::PlayerHitFlag()) {
            const float spread = D(0.0f, 0.0f, 0.1f, 0.05f);
            for (std::int32_t i = 0; i < enemykind::Difficulty(); ++i)
                FireBulletFromPart(Txt(txt::PodPart), 241, 0, -1.0f, heading + 1.0f + static_cast<float>(i) * spread,
                                   4.0f, 0.0f, 0.0f);
            PlaySound(Txt(txt::CuePodFire));
        }
        if (s == VolleyFrames())
            SetState(1);
        break;
    case -1: {
        // At frame 40 the sine is about 0.95, so the pod is down to an opacity of 0.05 when it is
        // removed.
        const float a = std::sin(static_cast<float>(s) * kPi / 100.0f);
        SetTreeBreakFactor(nodeId, 3.0f * a);
        opacity = 1.0f - a;
        if (s == 40)
            SetDead();
        break;
    }
    default:
        break;
    }
    if (position.x < -150.0f || position.y < -150.0f || position.y >= 630.0f || position.x >= 790.0f)
        SetDead();
    RefreshNode();
    return true;
}

bool EnemyGunPod::OnKilled() {
    ClearHitArea();
    PlaySound(Txt(txt::CuePodDeath));
    return true;
}

EnemyOrbPod::EnemyOrbPod(const SpawnParameters& params, const OrbPodMotion& motionRecord) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KindPod));
    enemykind::SetScaleProperty(*this, 0.3f);
    enemykind::SetBossGauge(*this, false);
    enemykind::SetHitPointsProperty(*this, 50);
    SetProperty(Txt(txt::CharacterPropertyScore), "200");
    AddHitShapeAtPart(kShapeHarmless, kHitCircle, Txt(txt::PodPart), 10, 0);
    motion = motionRecord;
    SetXYZ(motion[0], motion[1], 0.0f);
    // The tumble is a look only: the effects generator.
    RotateX(gEffectRandom.NextFloat(0.0f, 90.0f));
    RotateY(gEffectRandom.NextFloat(0.0f, 90.0f));
    RotateZ(gEffectRandom.NextFloat(0.0f, 90.0f));
    // Drawn from the effects generator too, so the number of pods does not shift the sequence of
    // gGameRandom.
    spinZ = gEffectRandom.NextFloat(0.05f, 0.1f);
    spinY = gEffectRandom.NextFloat(0.05f, 0.1f);
    spinX = gEffectRandom.NextFloat(0.05f, 0.1f);
    burst = false;
    RefreshNode();
}

bool EnemyOrbPod::Update() {
    if (state != -1) {
        // The velocity stays constant while the push fades to half in about 231 frames. In total a
        // push carries the pod about 333 times its first step, so 1.2 adds up to some 400 units.
        MoveBy(motion[3] + motion[6], motion[4] + motion[7], 0.0f);
        for (std::size_t i = 6; i < 9; ++i)
            motion[i] *= 0.997f;
        RotateX(spinX);
        RotateY(spinY);
        RotateZ(spinZ);
        if (enemykind::Counter(Txt(txt::OrbPodBurst)) > 0) {
            // Must be set before Kill, because OnKilled reads it to choose the burst without an
            // orb.
            burst = true;
            Kill();
        }
    } else if (stateFrames == 8) {
        SetDead();
    }
    RefreshNode();
    return true;
}

bool EnemyOrbPod::OnKilled() {
    ClearHitArea();
    enemykind::SetScaleProperty(*this, 0.0f);
    if (burst) {
        PlaySound(Txt(txt::CueOrbPodBurst));
        BurstDebrisAtNode(10, 0, 0.35f, -1);
        SetDead();
        return true;
    }
    EnergyOrbParams orb;
    orb.sourceNode = FindPart(Txt(txt::PodPart));
    orb.duration = 600;
    orb.growFrames = 5;
    orb.radius = 60.0f;
    // Only the constant velocity sets the orb's course; what is left of the push is not passed on.
    XYToPolar(motion[3], motion[4], &orb.travelAngle, &orb.startSpeed);
    orb.ringFactor = 0.001f;
    // If no orb could be made, the pod still dies in the usual way and just adds no child.
    if (EnergyOrb* made = EnergyOrb::Create(orb))
        AddChild(made);
    PlaySound(Txt(txt::CueOrbPodOrb));
    return true;
}
