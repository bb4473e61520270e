/*
 * Keeps an enemy glued to a visual node that its parent owns. While the parent lives, Update
 * compares the parent's kill counter with the value taken at spawn, checks that the node still
 * exists, copies its transform, and then acts on the state. State 0 keeps the hit circle up to
 * date; state -1 plays the timed end, whose first frame calls Release. Release hands the current
 * screen movement to the craft it spawns, so they start out with the pod's motion.
 */
#include "Game/Character/Enemy/EnemyMothership.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"
#include "Graphics/GraphicsDevice.h"

#include <cmath>
#include <new>

Character* EnemyMothership::Create(const SpawnParameters& params) {
    if (!enemykind::IsChildCommand(params))
        return nullptr;
    // Nothing to ride: a node id that names no node.
    if (gGraphicsDevice.GetNode(enemykind::Number(params, 3, -1)) == nullptr)
        return nullptr;
    return new (std::nothrow) EnemyMothership(params);
}

EnemyMothership::EnemyMothership(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KindMothership));
    enemykind::SetScaleProperty(*this, 1.0f);
    enemykind::SetHitPointsProperty(*this, 1000);
    SetProperty(Txt(txt::CharacterPropertyScore), "1000");
    enemykind::SetBossGauge(*this, true);
    hitShapeAdded = false;
    parentCounterName = params.tokens[3];
    // The counter may already stand above zero, so what counts is a rise from here: spawned at 2,
    // the pod reacts once it reads 3.
    parentCountAtSpawn = enemykind::Counter(parentCounterName);
    released = false;
    followedNode = enemykind::Number(params, 3, -1);
    // A command without w (only difficulty 3 reads it) scatters the pods about the plain heading.
    w = static_cast<float>(enemykind::Number(params, 4, 0));
    SetAnimationTime(0.0f);
    CopyTransformFromNode(followedNode);
    RefreshNode();
}

bool EnemyMothership::Update() {
    if (!released) {
        // Tested before the node, so a parent that dies and loses its node in the same frame still
        // gives the burst. Returning from here keeps Release from running.
        if (parentCountAtSpawn < enemykind::Counter(parentCounterName)) {
            released = true;
            OnKilled();
            BurstDebrisAtNode(2, 1, 2.5f, -1);
            SetDead();
            return true;
        }
        // Leaves with no kill once the bay is gone: a freed node id may come back as someone else's.
        if (gGraphicsDevice.GetNode(followedNode) == nullptr) {
            ClearHitArea();
            SetDead();
            return true;
        }
        CopyTransformFromNode(followedNode);
    }
    const plat::Vec3 at = GetPlanarPosition();
    switch (state) {
    case 0:
        // Once the pod has come nearer than z 50, state 0 rebuilds the circle each frame, even if
        // z grows again. The radius is the planar distance from centre to rim: a rim 30 across and
        // 40 down gives 50.
        if (hitShapeAdded || at.z < 50.0f) {
            ClearHitArea();
            plat::Vec3 rim = at;
            GetPartPlanarPosition(Txt(txt::MothershipRimPart), &rim);
            const auto radius = static_cast<std::int32_t>(std::hypot(at.x - rim.x, at.y - rim.y));
            AddHitShapeAtPart(0, kHitCircle, Txt(txt::MothershipCorePart), radius, 0);
            hitShapeAdded = true;
        }
        break;
    case -1:
        if (stateFrames == 1 && !released)
            Release(at.x, at.y);
        if (stateFrames == 5)
            BurstDebrisAtNode(2, 0, 1.5f, -1);
        if (stateFrames == 10)
            BurstDebrisAtNode(1, 1, 2.5f, -1);
        if (stateFrames > 20)
            SetDead();
        break;
    default:
        break;
    }
    if (position.x < -2000.0f) {
        ClearHitArea();
        SetDead();
    }
    RefreshNode();
    return true;
}

void EnemyMothership::Release(float x, float y) {
    const plat::Vec3 v = GetScreenDelta();
    const std::string& name = Txt(txt::EnemyKillCounterDefault);
    switch (enemykind::Difficulty()) {
    case 2: {
        const float offsets[4][2] = {{50.0f, 50.0f}, {50.0f, -50.0f}, {-50.0f, -50.0f}, {-50.0f, 50.0f}};
        for (const auto& o : offsets) {
            TokenList arguments;
            arguments.AddFloat(x + o[0]).AddFloat(y + o[1]).AddFloat(v.x).AddFloat(v.y);
            arguments.AddString(Txt(txt::FighterAimerTag));
            SpawnAfter(15, Txt(txt::KindFighter), name, arguments);
        }
        break;
    }
    case 3:
        for (int i = 0; i < 8; ++i) {
            const float l1 = gGameRandom.NextFloat(0.4f, 1.2f);
            const float r = gGameRandom.NextFloat(-0.5f, 0.5f);
            // The scatter is centred on -0.5 * w: with w at 1 the angle falls between -1.0 and
            // 0.0.
            const plat::Vec3 push = PolarToVec3(r - 0.5f * w, l1);
            const float l2 = gGameRandom.NextFloat(20.0f, 70.0f);
            const float a = gGameRandom.NextFloat(0.0f, 2.0f);
            const plat::Vec3 at = plat::Vec3{x, y, 0.0f} + PolarToVec3(a, l2);
            TokenList arguments;
            // The order must match what EnemyPod::Create reads for an orb pod: start, velocity,
            // push.
            arguments.AddFloat(at.x).AddFloat(at.y).AddFloat(v.x).AddFloat(v.y).AddFloat(push.x).AddFloat(push.y);
            SpawnAfter(15, Txt(txt::KindPod), name, arguments);
        }
        break;
    default:
        break;
    }
}

bool EnemyMothership::OnKilled() {
    BurstDebrisAtNode(4, 0, 1.5f, -1);
    ClearHitArea();
    PlaySound(Txt(txt::CueMothershipDeath));
    return true;
}
