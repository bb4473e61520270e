// The second form of the stage-1 middle boss.
#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Enemy/MiddleBoss/EnemyMiddleBoss.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/Stage/VisualSceneGraphFlat.h"

#include <algorithm>

namespace {

// Used both as a zero velocity for keys that come to rest and as a yaw of zero.
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};

VisualSceneGraphFlat* AppearScene() {
    return FindVisualAs<VisualSceneGraphFlat>(txt::MiddleBossAppearScene);
}

} // namespace

// Hands the entrance over to the flat scene: it is anchored to this boss's node and fully opaque,
// while the node itself is hidden with opacity 0. Appear later fades from one to the other.
EnemyMiddleBossStage1B::EnemyMiddleBossStage1B(const SpawnParameters& params) {
    Initialize(params);
    if (VisualSceneGraphFlat* scene = AppearScene()) {
        scene->Activate();
        scene->Show();
        scene->SetAnchorNode(nodeId);
        scene->SetOpacity(1.0f);
        scene->SetTime(0.0f);
        appearHeld = true;
    }
    aimedInterval = enemykind::PerDifficulty<std::int32_t>({120, 100, 80, 45});
    if (SceneNode* node = gGraphicsDevice.GetNode(nodeId))
        node->SetVisible(false);
    opacity = 0.0f;
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::MiddleBossName));
    enemykind::SetBossGauge(*this, true);
    enemykind::SetScaleProperty(*this, 0.3f);
    enemykind::SetHitPointsProperty(*this, 25000);
    SetProperty(Txt(txt::CharacterPropertyScore), "15000");
    // Applied after the hit points are set, so that the first form's damage counts against the
    // full 25000.
    Damage(GetCounter(Txt(txt::MiddleBossDamageCounter)));
    path.AddPositionTangentKeyAt(0.0f, {-50.0f, 300.0f, 2.0f}, {1.0f, 0.0f, 0.0f});
    path.AddPositionTangentKeyAt(180.0f, {500.0f, 240.0f, 0.0f}, kStill);
    path.AddPositionKeyAt(280.0f, {460.0f, 280.0f, -120.0f});
    path.AddRotationKeyAt(0.0f, MakeRotationAxis({0.0f, 0.0f, 1.0f}, 0.5f * 3.14159265f));
    path.SetTime(0.0f);
    SetPlanarPosition(path.GetPosition());
    SetRotation(path.GetRotation());
    yawTrack.AddPositionTangentKeyAt(0.0f, kStill, kStill);
    RefreshNode();
}

EnemyMiddleBossStage1B::~EnemyMiddleBossStage1B() {
    ReleaseAppearScene();
}

void EnemyMiddleBossStage1B::ReleaseAppearScene() {
    if (!appearHeld)
        return;
    // Cleared before the release, so a second call does nothing; both Appear and the destructor
    // may reach here.
    appearHeld = false;
    if (VisualSceneGraphFlat* scene = AppearScene()) {
        scene->SetAnchorNode(-1);
        scene->Hide();
        scene->Deactivate();
    }
}

// Follows the tracks, then runs one state. The usual course is 0 hidden, 1 fading in, 2 the fight,
// 3 a pause, then 4 and 5 in turn for as long as the boss lasts. State 6 is the retreat and -1 the
// wreck.
bool EnemyMiddleBossStage1B::Update() {
    FollowTracks(static_cast<float>(frame), true);
    // Running out of time overrides every state but the wreck. The test for 6 keeps the retreat
    // from being started again on each frame.
    if (state != 6 && !IsKilled() && frame >= kTimeOut)
        SetState(6);
    switch (state) {
    case -1:
        StepWreck();
        break;
    case 0:
        if (stateFrames >= 280) {
            // Becoming visible causes no sudden change, because the opacity is still 0 until
            // Appear raises it.
            if (SceneNode* node = gGraphicsDevice.GetNode(nodeId))
                node->SetVisible(true);
            SetState(1);
        }
        break;
    case 1:
        Appear();
        break;
    case 2:
        Fight();
        break;
    case 3:
        if (stateFrames == enemykind::PerDifficulty<std::int32_t>({240, 180, 120, 60}))
            SetState(4);
        break;
    case 4:
        Reposition();
        // State 4 lasts a single frame, so each new path is drawn just once.
        SetState(5);
        break;
    case 5:
        Fighters();
        // 450 is the time of the last key Reposition sets, so a new path is made as the old one
        // runs out.
        if (stateFrames > 450)
            SetState(4);
        break;
    case 6:
        if (stateFrames == 1) {
            ClearHitArea();
            // Saved because Clear drops the rotation keys as well; it is put back as the only one.
            const plat::Quat turn = path.GetRotation();
            path.Clear();
            path.AddPositionTangentKey(0.0f, pathPosition, pathVelocity);
            path.AddPositionKey(150.0f, {320.0f, 120.0f, 230.0f});
            path.AddPositionTangentKey(300.0f, {-100.0f, 60.0f, 460.0f}, {-5.0f, 0.0f, 0.0f});
            path.AddRotationKey(0.0f, turn);
        }
        break;
    default:
        break;
    }
    if (position.x < -100.0f) {
        // However it leaves, by retreat or by wreck, the script gets the same clock value and can
        // go on.
        if (gGameSession != nullptr)
            gGameSession->SetScriptTime(kSectionEndTime);
        SetDead();
    }
    RefreshNode();
    return true;
}

void EnemyMiddleBossStage1B::Appear() {
    if (stateFrames == 1) {
        const plat::Quat turn = path.GetRotation();
        path.Clear();
        path.AddPositionTangentKey(0.0f, pathPosition, pathVelocity);
        path.AddPositionTangentKey(180.0f, {500.0f, 240.0f, 0.0f}, kStill);
        path.AddRotationKey(0.0f, turn);
    }
    if (appearHeld && stateFrames >= 20) {
        // Rises from 0 at state frame 20 to 160 * 0.00625 = 1 at 180. The scene gets the
        // remainder: at frame 100 both stand at 0.5.
        opacity = static_cast<float>(std::min(stateFrames - 20, 160)) * 0.00625f;
        if (VisualSceneGraphFlat* scene = AppearScene())
            scene->SetOpacity(1.0f - opacity);
    }
    if (stateFrames >= 180) {
        // The time limit counts from the spawn, not from the fight: becoming solid at frame 460
        // leaves 2540.
        SetProperty(Txt(txt::EnemyPropertyCountdown), std::to_string(kTimeOut - frame));
        AddHitSegments(36, 24);
        SetState(2);
        opacity = 1.0f;
        ReleaseAppearScene();
    }
}

void EnemyMiddleBossStage1B::StartFight() {
    const plat::Quat turn = path.GetRotation();
    path.Clear();
    path.AddPositionTangentKey(0.0f, pathPosition, pathVelocity);
    // The first swing goes to the side the boss is already on: from above 240 it reaches 260 after
    // 150 frames, then 220 after 450.
    const float s = position.y > 240.0f ? 1.0f : -1.0f;
    // Twenty rounds of 600 frames make 12000, far more than the 3000 the boss may stay, so the
    // path cannot run out.
    for (std::int32_t k = 0; k < 20; ++k) {
        const auto base = static_cast<float>(k);
        path.AddPositionTangentKey((base + 0.25f) * 600.0f, {500.0f, 240.0f + 20.0f * s, 0.0f}, kStill);
        path.AddPositionTangentKey((base + 0.75f) * 600.0f, {500.0f, 240.0f - 20.0f * s, 0.0f}, kStill);
    }
    path.AddRotationKey(0.0f, turn);
    // A full turn about the vertical axis every 600 frames, one way and then back.
    yawTrack.AddPositionTangentKey(0.0f, kStill, kStill);
    for (std::int32_t e = 1200; e <= 24000; e += 1200) {
        yawTrack.AddPositionTangentKey(static_cast<float>(e - 600), {360.0f, 0.0f, 0.0f}, kStill);
        yawTrack.AddPositionTangentKey(static_cast<float>(e), kStill, kStill);
    }
}

void EnemyMiddleBossStage1B::Fight() {
    if (stateFrames == 1)
        StartFight();
    const std::int32_t d = enemykind::Difficulty();
    if (stateFrames % enemykind::PerDifficulty<std::int32_t>({55, 50, 45, 40}) == 0) {
        const std::string gun = GunPart(gGameRandom.NextInt(1, 8));
        const float lo = enemykind::PerDifficulty<float>({2.5f, 2.8f, 3.2f, 3.5f});
        const float hi = enemykind::PerDifficulty<float>({2.5f, 3.2f, 4.0f, 4.5f});
        const float limit = gGameRandom.NextFloat(lo, hi);
        // Starts at speed 0 and gains 0.15 a frame up to the drawn limit, so a limit of 3 is
        // reached after 20 frames.
        FireBulletFromPart(gun, 241, 1, -1.0f, 0.0f, 0.0f, 0.15f, limit);
        PlaySound(Txt(txt::CueMiddleBossRampShot));
    }
    Launch();
    // The interval shrinks after a shot while the state frame runs on, so the gaps are not equal
    // to it: on difficulty 3 the shots come at 45, 88 and 129, the first multiples of 45, 44 and
    // 43.
    if (d >= 1 && stateFrames % aimedInterval == 0) {
        const std::int32_t type = enemykind::PerDifficulty<std::int32_t>({357, 357, 37, 377});
        FireBulletFromPart(Txt(txt::MiddleBossHub), type, 0, 1.0f, 0.0f, 3.5f, 0.0f, 0.0f);
        PlaySound(Txt(txt::CueMiddleBossAimedShot));
        if (aimedInterval > enemykind::PerDifficulty<std::int32_t>({60, 60, 40, 25}))
            aimedInterval -= d == 1 ? 2 : 1;
    }
    // Hit points are integers: their share is a float, or it would read 0 at once.
    if (maxHitPoints > 0 && static_cast<float>(hitPoints) / static_cast<float>(maxHitPoints) < 0.2f) {
        // Below a fifth of the hit points, under 5000 of 25000, the pause of state 3 is skipped.
        SetState(4);
        BurstDebrisAtNode(8, 1, 1.2f, nodeId);
    } else if (stateFrames > 1400) {
        SetState(3);
    }
}

void EnemyMiddleBossStage1B::Launch() {
    const std::int32_t j = enemykind::PerDifficulty<std::int32_t>({240, 180, 150, 120});
    // Counts the frames since the spawn, not those of the state, and alternates two kinds of
    // launch: with j = 120 the first comes at multiples of 240 and the second halfway between.
    const std::int32_t phase = frame % (2 * j);
    if (phase != 0 && phase != j)
        return;
    const bool easiest = enemykind::Difficulty() == 0;
    TokenList arguments;
    arguments.AddFloat(position.x).AddFloat(position.y).AddFloat(position.z).AddInt(400);
    if (phase == 0) {
        const float c = enemykind::PerDifficulty<float>({-10.0f, -10.0f, -15.0f, -24.0f});
        // Both branches must add the same number of arguments in the same order, because they are
        // told apart by position only.
        arguments.AddInt(easiest ? 400 : -400).AddInt(5).AddInt(480).AddInt(easiest ? 450 : 30).AddInt(0);
        arguments.AddInt(60).AddInt(120).AddFloat(c).AddInt(easiest ? 90 : -90);
    } else {
        const float c = enemykind::PerDifficulty<float>({-10.0f, -10.0f, -15.0f, -30.0f});
        arguments.AddInt(400).AddInt(-5).AddInt(480).AddInt(450).AddInt(0);
        arguments.AddInt(60).AddInt(120).AddFloat(c).AddInt(90);
    }
    Spawn(Txt(txt::KindInterceptor), Txt(txt::EnemyKillCounterDefault), arguments);
    PlaySound(Txt(txt::CueMiddleBossLaunch));
}

void EnemyMiddleBossStage1B::Reposition() {
    path.ClearPositionKeys();
    path.AddPositionTangentKey(0.0f, pathPosition, pathVelocity);
    // Sends the boss to the other half from the player: with the player at y 100 it makes for 300
    // to 400, with the player at 300 for 80 to 180.
    const bool upper = enemykind::PlayerY() < 240.0f;
    const auto draw = [](float ylo, float yhi, float xlo, float xhi) {
        // Separate statements fix the order of the draws, y before x; C++ leaves the order of
        // function arguments open.
        const float y = gGameRandom.NextFloat(ylo, yhi);
        const float x = gGameRandom.NextFloat(xlo, xhi);
        return plat::Vec3{x, y, 0.0f};
    };
    const float lo = upper ? 300.0f : 80.0f;
    const float hi = upper ? 400.0f : 180.0f;
    const plat::Vec3 first = draw(lo, hi, 540.0f, 580.0f);
    // A point drawn and then given up: only its two draws stay.
    draw(upper ? 40.0f : 380.0f, upper ? 100.0f : 440.0f, 440.0f, 440.0f);
    const plat::Vec3 last = draw(lo, hi, 540.0f, 580.0f);
    // Drawn last but flown second. Its y may fall anywhere from 80 to 400, so the boss can cross
    // the player's height on the way.
    const plat::Vec3 middle = draw(80.0f, 400.0f, 560.0f, 600.0f);
    path.AddPositionKey(150.0f, first);
    path.AddPositionKey(300.0f, middle);
    path.AddPositionKey(450.0f, last);
}

void EnemyMiddleBossStage1B::Fighters() {
    // Update leaves this state after frame 450, so difficulty 3 gets 15 pairs, at frames 30 to
    // 450.
    if (stateFrames > 500 || stateFrames % enemykind::PerDifficulty<std::int32_t>({45, 45, 35, 30}) != 0)
        return;
    const plat::Vec3 at = pathPosition;
    for (const float side : {1.0f, -1.0f}) {
        TokenList arguments;
        // One fighter starts 50 above and one 50 below the boss, and the sign of side mirrors the
        // rest of their arguments.
        arguments.AddInt(1).AddFloat(at.x).AddFloat(at.y + 50.0f * side).AddFloat(at.y + 75.0f * side);
        arguments.AddFloat(-2.5f).AddFloat(6.0f * side);
        Spawn(Txt(txt::KindFighter), Txt(txt::EnemyKillCounterDefault), arguments);
    }
    PlaySound(Txt(txt::CueMiddleBossFighters));
}

bool EnemyMiddleBossStage1B::OnKilled() {
    EndFight();
    // The blasts have to be scheduled here, since StepWreck only plays what is already in the
    // list.
    StartWreck();
    return true;
}
