/*
 * Runs the launcher's cycle of shut, opening, open and closing, and sends out units while it is
 * open. LauncherMode chooses what is launched, and Wave1Attack tells the fighters beside it when
 * to attack: they fire while the hatch is shut or opening and rest while it is open or closing.
 * The constructor sets both counters so the fighters have a mode from the start. After a kill,
 * OnKilled removes the hit area and Wreck plays the bursts and smoke.
 */
#include "Game/Character/Enemy/Formation/EnemyFormationLauncher.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Game/TokenList.h"

using enemykind::D;
using formation::Count;

Character* CreateEnemyFormationLauncher(const SpawnParameters& params) {
    return formation::CreateUnit<EnemyFormationLauncher>(params);
}

EnemyFormationLauncher::EnemyFormationLauncher(const SpawnParameters& params)
    : FormationUnit(params, txt::Wave1Hp, 5000, 5000, 3000) {
    Armour(true);
    // Difficulty 0 draws from 1 to 3 because mode 4 has a launch limit of 0 there.
    formation::SetCount(txt::LauncherMode,
                        enemykind::Difficulty() == 0 ? gGameRandom.NextInt(1, 3) : gGameRandom.NextInt(1, 4));
    formation::SetCount(txt::Wave1Attack, 1);
    RefreshNode();
}

std::int32_t EnemyFormationLauncher::LaunchY(std::int32_t count, std::int32_t limit, std::int32_t spacing) {
    // Centres the launches on height 240, first one largest. With limit 4 and spacing 80 the
    // heights are 360, 280, 200 and 120; with limit 1 the only launch is at 240.
    return 240 - (2 * count - limit + 1) * spacing / 2;
}

void EnemyFormationLauncher::Armour(bool on) {
    // The old shape has to go first, or the armoured and the open segment would both be present.
    ClearHitArea();
    AddHitShapeBetweenParts(on ? kShapeArmour : 0, kHitSegment, Text(txt::LauncherHitA), Text(txt::LauncherHitB),
                            10);
}

bool EnemyFormationLauncher::Update() {
    StartFrame();
    const std::int32_t f = stateFrames;
    // The hatch pose is worked out before the second switch can change the state, so it belongs to
    // the same state as f. Half a unit per frame takes it from 0 to 30 in the 60 frames of opening
    // and back again in closing. State -1 leaves hatchTime alone, so a wreck keeps its last pose.
    switch (state) {
    case 0:
        hatchTime = 0.0f;
        break;
    case 1:
        hatchTime = static_cast<float>(f) * 0.5f;
        break;
    case 2:
        hatchTime = 30.0f;
        break;
    case 3:
        hatchTime = 30.0f - static_cast<float>(f) * 0.5f;
        break;
    default:
        break;
    }
    SetAnimationTime(hatchTime);
    switch (state) {
    case 0:
        // Losing both fighters cuts the shut phase short.
        if (f >= 80 || Count(txt::Wave1Fighters) == 2) {
            SetState(1);
            launchCount = 0;
        }
        break;
    case 1:
        if (f == 1)
            PlaySound(Text(txt::HatchOpenCue));
        // The armour is off from the first frame of opening and returns only when closing is
        // finished.
        Armour(false);
        if (f >= 60) {
            formation::SetCount(txt::Wave1Attack, 0);
            SetState(2);
        }
        break;
    case 2:
        Launch();
        if (f > 85)
            SetState(3);
        break;
    case 3:
        if (f == 1)
            PlaySound(Text(txt::HatchCloseCue));
        if (f >= 60) {
            // The mode is replaced only after the open phase, so Launch works with one mode
            // throughout, and the fighters find the new one when Wave1Attack returns to 1.
            formation::SetCount(txt::LauncherMode, formation::DrawNewMode(enemykind::Difficulty() == 0 ? 3 : 4));
            formation::SetCount(txt::Wave1Attack, 1);
            Armour(true);
            SetState(0);
        }
        break;
    case -1:
        Wreck();
        break;
    default:
        break;
    }
    EndFrame();
    return true;
}

void EnemyFormationLauncher::Launch() {
    const std::int32_t f = stateFrames;
    const std::int32_t port = FindPart(Text(txt::LaunchPort));
    const std::string unnamed = Text(txt::UnnamedInstance);
    switch (Count(txt::LauncherMode)) {
    case 1:
        if (f == 5) {
            TokenList args;
            args.AddInt(port).AddString(Text(txt::EnemyPropertyKeepOnStage));
            Spawn(Text(txt::KindTrailMissile), unnamed, args);
            PlaySound(Text(txt::MissileLaunchCue));
        }
        break;
    case 2:
        // A remainder of 1 makes the first launch fall on frame 1 of the open phase; on difficulty
        // 0 the next ones follow at frames 11, 21 and so on.
        if (f % D(10, 8, 6, 5) == 1) {
            TokenList args;
            args.AddInt(port).AddString(Text(txt::EnemyPropertyKeepOnStage));
            Spawn(Text(txt::KindSwarm), unnamed, args);
            PlaySound(Text(txt::SwarmLaunchCue));
        }
        break;
    case 3: {
        // On difficulty 2 this gives four frigates, at frames 1, 11, 21 and 31. launchCount also
        // picks the height, so it is raised only after the spawn.
        const std::int32_t limit = D(1, 2, 4, 6);
        if (f % D(30, 20, 10, 5) != 1 || launchCount >= limit)
            break;
        const float x = gGameRandom.NextFloat(400.0f, 450.0f);
        const std::int32_t y = LaunchY(launchCount, limit, D(80, 120, 80, 60));
        const float angle = -DirectionTo(x, static_cast<float>(y), enemykind::PlayerX(), enemykind::PlayerY()) +
                            gGameRandom.NextFloat(0.05f, -0.05f);
        TokenList args;
        args.AddInt(4).AddFloat(x).AddInt(y).AddFloat(angle).AddInt(port).AddString(Text(txt::FrigateAngleTag));
        Spawn(Text(txt::KindBeamFrigate), unnamed, args);
        ++launchCount;
        PlaySound(Text(txt::FrigateLaunchCue));
        break;
    }
    case 4: {
        if (f % D(50, 40, 30, 20) != 1 || launchCount >= D(0, 1, 2, 3))
            break;
        const float x = gGameRandom.NextFloat(400.0f, 450.0f);
        std::int32_t y = static_cast<std::int32_t>(enemykind::PlayerY());
        // Difficulty 1 sends its single gunship at the player's height. Difficulty 2 uses heights
        // 340 and 140, difficulty 3 uses 390, 240 and 90.
        if (enemykind::Difficulty() >= 2)
            y = enemykind::Difficulty() == 2 ? LaunchY(launchCount, 2, 200) : LaunchY(launchCount, 3, 150);
        TokenList args;
        args.AddInt(port).AddFloat(x).AddInt(y);
        Spawn(Text(txt::KindHeavyGunship), unnamed, args);
        ++launchCount;
        PlaySound(Text(txt::GunshipLaunchCue));
        break;
    }
    default:
        break;
    }
}

void EnemyFormationLauncher::Wreck() {
    const std::int32_t f = stateFrames;
    // Bursts fall on frames 1, 16, 31, 46, 61 and 76, and f / 15 + 1 raises their first argument
    // from 1 to 6. The large blast follows at frame 80.
    if (f < 80 && f % 15 == 1) {
        BurstDebrisAtNode(f / 15 + 1, 0, gEffectRandom.NextFloat(0.8f, 1.0f), nodeId);
        PlaySound(Text(txt::LauncherBurstCue));
    }
    const plat::Vec3 drift{-0.02f, 0.0f, 0.0f};
    if (f >= 31) {
        if (const std::int32_t smoke = FindPart(Text(txt::LauncherSmokeA)); smoke != -1)
            EmitDebrisAtNode(0.2f, drift, smoke);
    }
    if (f >= 71) {
        if (const std::int32_t smoke = FindPart(Text(txt::LauncherSmokeB)); smoke != -1)
            EmitDebrisAtNode(0.2f, drift, smoke);
    }
    if (f == 80) {
        BurstDebrisAtNode(5, 1, 1.3f, nodeId);
        PlaySound(Text(txt::LauncherBlastCue));
    }
    // The first loss in wave 2 removes the wreck; until then it goes on smoking.
    if (Count(txt::Wave2Fighters) + Count(txt::Wave2Beamers) + Count(txt::Wave2Guard) != 0)
        SetDead();
}

bool EnemyFormationLauncher::OnKilled() {
    ClearHitArea();
    BurstDebrisAtNode(5, 1, 1.1f, nodeId);
    PlaySound(Text(txt::LauncherBlastCue));
    return true;
}
