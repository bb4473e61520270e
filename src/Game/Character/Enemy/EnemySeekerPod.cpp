#include "Game/Character/Enemy/EnemySeekerPod.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"

#include <cmath>
#include <new>
#include <numbers>

Character* EnemySeekerPod::Create(const SpawnParameters& params) {
    const std::string& last = enemykind::LastToken(params);
    if (last != Txt(txt::SeekerPodTag) && enemykind::Counter(last) != 1)
        return nullptr;
    return new (std::nothrow) EnemySeekerPod(params);
}

EnemySeekerPod::EnemySeekerPod(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KindSeekerPod));
    enemykind::SetHitPointsProperty(*this, 100);
    SetProperty(Txt(txt::CharacterPropertyScore), "300");
    const bool easy = enemykind::Difficulty() == 0;
    SetXY(700.0f, gGameRandom.NextFloat(20.0f, 460.0f));
    RotateX(gGameRandom.NextFloat(0.0f, 180.0f));
    RotateY(gGameRandom.NextFloat(0.0f, 180.0f));
    RotateZ(gGameRandom.NextFloat(0.0f, 180.0f));
    const float s = easy ? gGameRandom.NextFloat(0.0f, 0.0f) : gGameRandom.NextFloat(0.6f, 0.75f);
    enemykind::SetScaleProperty(*this, s);
    AddHitShapeAtPart(0, kHitCircle, Txt(txt::SeekerPodCore), static_cast<std::int32_t>(s * 50.0f), 0);
    AddHitShapeAtPart(kShapeHarmless, kHitCircle, Txt(txt::SeekerPodCore), static_cast<std::int32_t>(s * 75.0f), 0);
    speed = easy ? gGameRandom.NextFloat(0.0f, 0.0f) : gGameRandom.NextFloat(5.0f, 7.0f);
    release = enemykind::LastToken(params) != Txt(txt::EnemyKillCounterDefault);
    RefreshNode();
}

bool EnemySeekerPod::Update() {
    MoveBy(-speed, 0.0f, 0.0f);
    if (position.x < -50.0f)
        SetDead();
    if (state == -1) {
        enemykind::BreakApart(*this, 2.0f, std::numbers::pi_v<float> / 100.0f);
        if (stateFrames == kBreakFrames)
            SetDead();
    }
    RefreshNode();
    return true;
}

bool EnemySeekerPod::OnKilled() {
    ClearHitArea();
    PlaySound(Txt(txt::CueSeekerPodDeath));
    if (!release)
        return true;
    const std::int32_t lo = enemykind::D(0, 100, 200, 300);
    const std::int32_t hi = enemykind::D(0, 299, 499, 699);
    for (std::int32_t i = 0;; ++i) {
        // A fresh draw decides each further seeker.
        const std::int32_t v = gGameRandom.NextInt(lo, hi);
        if (i >= v / 100)
            break;
        const std::int32_t h = i == 0 ? 0 : gGameRandom.NextInt(3000, 17000);
        TokenList arguments;
        arguments.AddFloat(position.x).AddFloat(position.y).AddInt(h);
        Spawn(Txt(txt::KindSeeker), Txt(txt::EnemyKillCounterDefault), arguments);
    }
    return true;
}
