/*
 * Keeps a beam weapon firing in a loop while its unit lives, and throws the unit about as a wreck
 * once it is destroyed. Both variants hold references to weapon objects added as children, poll
 * them every frame, and make a new one on the frame after the old one is released. On a kill the
 * weapon is told to vanish but stays referenced, so the wreck branch of Update can remove it when
 * it reports finished. The shared base then sets the drift and spin that Wreck applies until the
 * final blast.
 */
#include "Game/Character/Enemy/Formation/EnemyFormationBeamer.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"

#include <algorithm>
#include <cmath>

using enemykind::D;
using formation::Count;

namespace {

// Tangent of the straight run out of the barrel, 3 units per unit of track time. It matches the
// key spacing below: 900 over 300, and 60 over 20.
const plat::Vec3 kBack{-3.0f, 0.0f, 0.0f};

} // namespace

// Any difficulty other than 1 or 2 gets variant A.
Character* CreateEnemyFormationBeamer(const SpawnParameters& params) {
    const std::int32_t d = enemykind::Difficulty();
    if (d == 1 || d == 2)
        return formation::CreateUnit<EnemyFormationBeamerB>(params);
    return formation::CreateUnit<EnemyFormationBeamerA>(params);
}

// Wave2Hp is the counter the boss reads as its own hit points in states 6 to 8.
FormationBeamer::FormationBeamer(const SpawnParameters& params)
    : FormationUnit(params, txt::Wave2Hp, 2500, 3000, 3600) {
    AddHitShapeAtPart(0, kHitCircle, Text(txt::BarrelTipA), 50, 0);
}

// The hit area goes first, so the wreck can no longer be hit. Both variants call this after
// telling their weapons to vanish.
bool FormationBeamer::OnKilled() {
    ClearHitArea();
    driftX = -4.0f;
    driftY = gGameRandom.NextFloat(0.5f, -0.5f);
    spinY = gGameRandom.NextFloat(0.5f, -0.5f);
    spinX = gGameRandom.NextFloat(0.5f, -0.5f);
    BurstDebrisAtNode(5, 0, 0.5f, nodeId);
    PlaySound(Text(txt::BeamerBlastCue));
    return true;
}

bool FormationBeamer::Wreck() {
    MoveBy(driftX, driftY, 0.0f);
    RotateX(spinX);
    RotateY(spinY);
    // The backward drift of -4 weakens by 0.09 a frame, so after 45 steps it is +0.05 and the
    // wreck starts to move the other way.
    driftX += 0.09f;
    if (stateFrames <= 75)
        return false;
    BurstDebrisAtNode(5, 1, 0.75f, nodeId);
    PlaySound(Text(txt::BeamerBlastCue));
    SetDead();
    return true;
}

// Beamer A.

EnemyFormationBeamerA::EnemyFormationBeamerA(const SpawnParameters& params) : FormationBeamer(params) {
    RefreshNode();
}

EnemyFormationBeamerA::~EnemyFormationBeamerA() {
    for (auto& laser : lasers) {
        if (BendingLaser* held = laser.Get())
            held->SetDead();
        laser.Reset();
    }
    for (auto& laser : retired)
        if (BendingLaser* held = laser.Get())
            held->SetDead();
    StopCue();
}

// A cue of -1 means none is held, so calling this twice is harmless.
void EnemyFormationBeamerA::StopCue() {
    if (cue != -1)
        StopSound(cue);
    cue = -1;
}

// Divides the height to cover by the climb per unit of length, then adds the 35 that runs before
// the first bend. If dy were 0.5, a player 100 above the muzzle would give 200 + 35 = 235. When
// the player is not on that side, the smaller of the muzzle's distances to 0 and 480 is used
// instead. Smaller y is up.
float EnemyFormationBeamerA::SecondBend(bool up, float muzzleY, float playerY) {
    const float dy = PolarToVec3(up ? 0.35f : -0.35f, 1.0f).y;
    const bool playerThatSide = up ? playerY < muzzleY : playerY > muzzleY;
    if (playerThatSide)
        return std::fabs((muzzleY - playerY) / dy) + 35.0f;
    return std::fabs(std::min(480.0f - muzzleY, muzzleY) / dy) + 35.0f;
}

void EnemyFormationBeamerA::MakeLasers() {
    const bool bent = enemykind::Difficulty() == 3;
    BendingLaserParams base;
    base.startAngle = 0.0f;
    base.growth = bent ? 45.0f : 30.0f;
    base.width = bent ? 9.0f : 8.0f;
    base.colour = 0xFFFF4020u;
    base.trailNodeB = FindPart(Text(txt::BeamerChargePart));
    base.trailSpread = 120;
    base.trailLife = 25;
    base.trailCount = 60;
    const std::string barrel = Text(txt::BarrelBaseA);
    const std::int32_t node = FindPart(barrel);
    float mx = 0.0f;
    float my = 0.0f;
    GetPartXY(barrel, &mx, &my);
    // Difficulty 3 fires a mirrored pair, one bending up and one down; otherwise there is a single
    // straight laser.
    const std::int32_t count = bent ? 2 : 1;
    for (std::int32_t i = 0; i < count; ++i) {
        BendingLaserParams params = base;
        if (bent) {
            const float s = i == 0 ? 1.0f : -1.0f;
            params.bendCount = 2;
            params.bendAngles = {s * 0.35f, 0.0f};
            params.bendDistances = {35.0f, SecondBend(i == 0, my, enemykind::PlayerY())};
            params.bendDelay = 10.0f;
            params.bendRate = 2.5f;
        }
        ObjectRef<BendingLaser>& slot = lasers[static_cast<std::size_t>(i)];
        // Update only waits for slot 0 to empty, so slot 1 may still hold a running laser. Moving
        // its reference to the retired list keeps it polled until it finishes.
        if (slot.Get() != nullptr)
            retired.push_back(slot);
        slot.Reset();
        // If creation fails the slot stays empty, and for slot 0 Update tries again on the next
        // frame.
        if (BendingLaser* laser = BendingLaser::Create(node, params)) {
            AddChild(laser);
            slot = laser;
        }
    }
    cue = PlaySound(Text(txt::BeamerChargeCue));
}

// Fires charged lasers and removes finished ones. With `alive` false it only removes, so a wreck
// cannot start a new shot.
void EnemyFormationBeamerA::PollLasers(bool alive) {
    for (auto& slot : lasers) {
        BendingLaser* laser = slot.Get();
        if (laser == nullptr)
            continue;
        if (alive && stateFrames == D(4500, 4500, 4500, 900))
            laser->Stop();
        if (alive && laser->GetState() == BendingLaser::kCharged) {
            StopCue();
            cue = PlaySound(Text(txt::BeamerFireCue));
            laser->Fire();
        } else if (laser->GetState() == BendingLaser::kFinished) {
            if (alive)
                StopCue();
            laser->SetDead();
            slot.Reset();
        }
    }
    // The iterator moves on only when an entry is kept, since erase already returns the next one.
    // Entries whose laser no longer exists are dropped too.
    for (auto it = retired.begin(); it != retired.end();) {
        BendingLaser* laser = it->Get();
        if (laser != nullptr && laser->GetState() != BendingLaser::kFinished) {
            ++it;
            continue;
        }
        if (laser != nullptr)
            laser->SetDead();
        it = retired.erase(it);
    }
}

bool EnemyFormationBeamerA::Update() {
    if (state == -1) {
        StartFrame(false);
        PollLasers(false);
        // The last wreck frame marks the unit dead, so a cue still playing is stopped here.
        if (Wreck())
            StopCue();
    } else {
        StartFrame();
        if (lasers[0].Get() == nullptr)
            MakeLasers();
        else
            PollLasers(true);
    }
    EndFrame();
    return true;
}

bool EnemyFormationBeamerA::OnKilled() {
    for (auto& slot : lasers)
        if (BendingLaser* laser = slot.Get())
            laser->Vanish();
    for (auto& slot : retired)
        if (BendingLaser* laser = slot.Get())
            laser->Vanish();
    return FormationBeamer::OnKilled();
}

// Beamer B.

EnemyFormationBeamerB::EnemyFormationBeamerB(const SpawnParameters& params) : FormationBeamer(params) {
    ReadMuzzle();
    // The first chain flies this straight path until Steer rebuilds the track. The track and the
    // angle outlive a chain, so a later one starts along the last aim.
    track.AddPositionTangentKeyAt(0.0f, muzzle, kBack);
    track.AddPositionTangentKeyAt(300.0f, muzzle + plat::Vec3{-900.0f, 0.0f, 0.0f}, kBack);
    RefreshNode();
}

EnemyFormationBeamerB::~EnemyFormationBeamerB() {
    if (BulletChain* held = chain.Get())
        held->SetDead();
    chain.Reset();
}

void EnemyFormationBeamerB::ReadMuzzle() {
    float x = 0.0f;
    float y = 0.0f;
    GetPartXY(Text(txt::BarrelBaseA), &x, &y);
    muzzle = {x, y, 0.0f};
}

bool EnemyFormationBeamerB::Update() {
    if (state == -1) {
        StartFrame(false);
        if (BulletChain* held = chain.Get(); held != nullptr && held->GetState() == BulletChain::kFinished) {
            held->SetDead();
            chain.Reset();
        }
        Wreck();
        EndFrame();
        return true;
    }
    StartFrame();
    // Also the retry path: if no chain could be made, the reference stays empty and this runs
    // again next frame.
    if (chain.Get() == nullptr) {
        chainParams.tailTime = 0.0f;
        chainParams.windowEnd = 300.0f;
        chainParams.ribbonLead = 300.0f;
        chainParams.spacing = D(35.0f, 35.0f, 30.0f, 30.0f);
        chainParams.headSpeed = 1.0f;
        chainParams.ribbonSamples = 50;
        chainParams.ribbonColour = Color(0.3f, 0.9f, 0.3f, 0.2f);
        chainParams.ribbonWidth = 2.0f;
        chainParams.bulletType = 21;
        ReadMuzzle();
        chainParams.path = track;
        if (BulletChain* made = BulletChain::Create(chainParams)) {
            AddChild(made);
            chain = made;
        }
    } else {
        Steer();
    }
    EndFrame();
    return true;
}

// Needs a live chain, which Update checks before calling. The level adds the wave's kill counters
// to the cycles the boss counts every 3000 frames. It scales both the turn step and the head
// speed: level 0 gives no turn step and speed 1.0, level 3 gives speed 1.15.
void EnemyFormationBeamerB::Steer() {
    BulletChain* held = chain.Get();
    const std::int32_t level =
        Count(txt::Wave2Cycles) + Count(txt::Wave2Guard) + Count(txt::Wave2Beamers) + Count(txt::Wave2Fighters);
    // Aimed from the bend 60 in front of the muzzle, because that is where the path turns toward
    // the player.
    const float target = DirectionTo(muzzle.x - 60.0f, muzzle.y, enemykind::PlayerX(), enemykind::PlayerY());
    chainAngle += TurnStep(chainAngle, target, D(0.0001f, 0.0001f, 0.00015f, 0.00015f) * static_cast<float>(level));
    const plat::Vec3 bend = muzzle + plat::Vec3{-60.0f, 0.0f, 0.0f};
    const plat::Vec3 along = PolarToVec3(chainAngle, 3.0f);
    track.Clear();
    track.AddPositionTangentKeyAt(0.0f, muzzle, kBack);
    track.AddPositionTangentKeyAt(20.0f, bend, kBack);
    // Two keys at the same place, 0.1 apart in time and with different tangents, make a sharp
    // corner where a single key would round it off. The last leg covers 840 in 279.9, which keeps
    // the pace at about 3.
    track.AddPositionTangentKeyAt(20.1f, bend, along);
    track.AddPositionTangentKeyAt(300.0f, bend + PolarToVec3(chainAngle, 840.0f), along);
    chainParams.path = track;
    chainParams.headSpeed = 1.0f + 0.05f * static_cast<float>(level);
    held->SetParams(chainParams);
    // Letting go of a finished chain makes Update build the next one on the following frame.
    if (held->GetState() == BulletChain::kFinished) {
        held->SetDead();
        chain.Reset();
    }
}

bool EnemyFormationBeamerB::OnKilled() {
    if (BulletChain* held = chain.Get())
        held->Vanish();
    return FormationBeamer::OnKilled();
}
