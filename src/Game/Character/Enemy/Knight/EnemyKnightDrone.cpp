/*
 * Steps a small craft through four states, 0 to 3, each left when its own frame count runs out.
 * The constructor lays out the whole glide as a two-key track, which Update reads every frame and
 * applies up to state 2. From state 3 on, the stored velocity moves the craft instead. That
 * velocity is worked out once, from the player's position at the end of state 1, and is not
 * corrected afterwards.
 */
#include "Game/Character/Enemy/Knight/EnemyKnightDrone.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Enemy/Knight/KnightMinion.h"
#include "Game/GameSession.h"

#include <cmath>

using enemykind::D;

Character* CreateEnemyKnightDrone(const SpawnParameters& params) {
    // Name, the launch point's node id and the direction; the drone starts where the launch point
    // is, so without one it has nowhere to start.
    float x = 0.0f, y = 0.0f;
    // The position found here only decides whether to build the drone; the constructor looks the
    // node up again for itself.
    if (!enemykind::NodeScreenPosition(enemykind::Number(params, 1, -1), &x, &y))
        return nullptr;
    return knight::CreateWithTokens<EnemyKnightDrone>(params, 4);
}

EnemyKnightDrone::EnemyKnightDrone(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KnightDroneName));
    SetProperty(Txt(txt::CharacterPropertyScore), "200");
    enemykind::SetBossGauge(*this, true);
    enemykind::SetHitPointsProperty(*this, 30);
    enemykind::SetScaleProperty(*this, 0.6f);
    mount = enemykind::Number(params, 1, -1);
    // Read from the text: the integer arguments would lose the fraction.
    enemykind::TokenFloat(params, 3, &launchDirection);
    float x = 0.0f, y = 0.0f;
    if (enemykind::NodeScreenPosition(mount, &x, &y))
        SetXY(x, y);
    const plat::Vec3 v = PolarToVec3(launchDirection, 2.2f);
    if (gGameSession != nullptr)
        gGameSession->DropScoreItem(std::trunc(GetX()), std::trunc(GetY()), 55, v.x * 0.5f, v.y * 0.5f, true, false,
                                    false);
    track.SetTime(0.0f);
    const plat::Vec3 start{GetX(), GetY(), 0.0f};
    track.AddPositionTangentKey(0.0f, start, v);
    // At 2.2 pixels a frame for 30 frames the glide ends 66 pixels out, and the zero tangent
    // brings the craft to rest there.
    track.AddPositionTangentKey(30.0f, start + v * 30.0f, {0.0f, 0.0f, 0.0f});
    velocity = {0.0f, 0.0f, 0.0f};
    RotateY(90.0f);
    // Directions count in half turns, so 0.5 becomes 90 degrees.
    RotateX(launchDirection * 180.0f);
    RefreshNode();
    SetState(0);
}

bool EnemyKnightDrone::Update() {
    track.SetTime(static_cast<float>(frame));
    const plat::Vec3 at = track.GetPosition();
    const std::int32_t f = stateFrames;
    switch (state) {
    case 0:
        if (f > 30) {
            AddHitShapeBetweenParts(kShapeHarmless, kHitSegment, Txt(txt::KnightPodRear), Txt(txt::KnightPodNose), 8);
            AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::KnightPodNose), Txt(txt::KnightPodFin), 8);
            SetState(1);
        }
        break;
    case 1:
        RotateX(15.0f);
        if (f > D(60, 50, 40, 30)) {
            const float toPlayer = DirectionTo(GetX(), GetY(), enemykind::PlayerX(), enemykind::PlayerY());
            velocity = PolarToVec3(toPlayer, D(6.0f, 7.5f, 15.0f, 15.0f));
            // Drops the spin gathered in state 1, so the two turns below start from a known pose
            // and leave the nose on the ram's heading.
            ResetRotation();
            RotateY(90.0f);
            RotateX(toPlayer * 180.0f);
            SetState(2);
        }
        break;
    case 2:
        if (f > D(8, 5, 3, 2)) {
            SetState(3);
            PlaySound(Txt(txt::DroneLaunchCue));
        }
        break;
    case 3: {
        // Speed builds over ten frames: half at f = 5, full from f = 10.
        const float ramp = f < 10 ? 0.1f * static_cast<float>(f) : 1.0f;
        MoveBy(velocity.x * ramp, velocity.y * ramp, velocity.z * ramp);
        if (enemykind::Difficulty() >= 2)
            FireBulletFromPart(Txt(txt::KnightPodRear), 0, 1, 1.0f, 0.0f, 0.0f, 0.05f, 6.0f);
        break;
    }
    default:
        break;
    }
    // Tests the state as the switch has left it: on the frame that enters state 3 the track no
    // longer places the craft, and the velocity first moves it one frame later.
    if (state >= 0 && state <= 2)
        SetXYZ(at.x, at.y, kGlideDepth);
    if (GetX() > 740.0f || GetX() < -100.0f || GetY() > 530.0f || GetY() < -100.0f)
        SetDead();
    RefreshNode();
    return true;
}

bool EnemyKnightDrone::OnKilled() {
    PlaySound(Txt(txt::DroneDeathCue));
    BurstDebrisAtNode(5, 0, 0.3f, -1);
    ClearHitArea();
    SetDead();
    return true;
}
