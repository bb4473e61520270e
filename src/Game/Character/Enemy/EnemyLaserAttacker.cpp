// The attackers that ride a middle escort's mounts: the laser they share, the rider of every stage
// but index 2, and the stage-index-2 rider whose death answers for the escort's mode.
#include "Game/Character/Enemy/EnemyAttacker.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"

#include <algorithm>
#include <new>
#include <numbers>
#include <utility>

namespace {

// Compared strictly, so the fade begins once the firing state has passed frame 90.
constexpr float kFireFrames = 90.0f;

} // namespace

// Aims the new laser along the line from tail to nose as it stands now, then hands it to the
// holder. Callers check first that no laser is held. Only the top difficulty adds a bend, and only
// when the player is on the side that belongs to the position index.
void AttackerLaser::Make(Enemy& owner, std::int32_t positionIndex, float bendRate, const std::string& chargeCue) {
    BendingLaserParams params;
    params.startAngle = owner.DirectionBetweenParts(Txt(txt::AttackerTail), Txt(txt::AttackerNose));
    params.chargeFrames = enemykind::PerDifficulty<std::int32_t>({90, 80, 60, 45});
    float noseX = 0.0f;
    float noseY = 0.0f;
    // The nose position is looked up only on difficulty 3; if the lookup fails, no bend is set and
    // the laser is still made.
    if (enemykind::Difficulty() == 3 && owner.GetPartXY(Txt(txt::AttackerNose), &noseX, &noseY)) {
        const float playerY = enemykind::PlayerY();
        float length = 0.0f;
        float bend = 0.0f;
        if (positionIndex == 1 && playerY < noseY) {
            length = noseY - playerY;
            bend = 0.5f;
        } else if (positionIndex == 2 && playerY > noseY) {
            length = playerY - noseY;
            bend = -0.5f;
        }
        // A zero bend means neither case applied. With index 2, the nose at y 100 and the player
        // at y 300, the length is 200, so the bend distances are 20 and 220 and the angles -0.5
        // and 0.
        if (bend != 0.0f) {
            params.bendCount = 2;
            params.bendDistances = {20.0f, length + 20.0f};
            params.bendAngles = {bend, 0.0f};
            params.bendDelay = 5.0f;
            params.bendRate = bendRate;
        }
    }
    params.trailNodeB = owner.FindPart(Txt(txt::AttackerChargePort));
    params.trailSpread = 100;
    params.trailLife = 20;
    params.trailCount = 50;
    params.trailSize = 1.0f;
    held.Make(owner, owner.FindPart(Txt(txt::AttackerNose)), params, chargeCue);
}

// Moves the held laser on by its own state: fires it when charged, fades it after its firing time,
// drops it when finished. True comes back only from the call that drops it, which lets a caller
// count finished lasers.
bool AttackerLaser::Drive(Enemy& owner, const std::string& fireCue) {
    BendingLaser* laser = held.Get();
    if (laser == nullptr)
        return false;
    switch (laser->GetState()) {
    case BendingLaser::kCharged:
        held.Fire(owner, fireCue);
        return false;
    case BendingLaser::kFiring:
        if (static_cast<float>(laser->GetStateFrames()) > kFireFrames)
            held.FadeAndStop(owner, 30);
        return false;
    default:
        return DropFinished(owner);
    }
}

bool AttackerLaser::DropFinished(Enemy& owner) {
    BendingLaser* laser = held.Get();
    if (laser == nullptr || laser->GetState() != BendingLaser::kFinished)
        return false;
    held.Drop(owner, true);
    return true;
}

// The escort's name is token 3, the mount node token 4 (argument 3) and the position index token 6
// (argument 5). Token 5 is left to the escorted rider. A command without a mount gives node -1.
EnemyLaserRider::EnemyLaserRider(const SpawnParameters& params, const char* score) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KindAttacker));
    enemykind::SetHitPointsProperty(*this, 300);
    SetProperty(Txt(txt::CharacterPropertyScore), score);
    escortName = params.tokens.size() > 3 ? params.tokens[3] : std::string();
    mountNode = enemykind::Number(params, 3, -1);
    positionIndex = enemykind::Number(params, 5);
    RefreshNode();
}

EnemyLaserRider::~EnemyLaserRider() {
    // The holder needs its owner for the drop, so it happens in the destructor body, before
    // members and base are torn down.
    laser.held.Drop(*this, true);
}

// False means the rider has just been marked dead, and both Update methods then return at once
// without touching laser, state or node.
bool EnemyLaserRider::RideMount() {
    float x = 0.0f;
    float y = 0.0f;
    // Leaves with no kill once its mount is gone: a freed node id may come back as someone else's.
    if (!enemykind::NodeScreenPosition(mountNode, &x, &y)) {
        ClearHitArea();
        SetDead();
        return false;
    }
    CopyTransformFromNode(mountNode);
    return true;
}

// The escort speaks through counters named by its own name plus a suffix. Exactly 1 means yes; any
// other count, or no session, means no.
bool EnemyLaserRider::EscortSays(TextId suffix) const {
    return enemykind::Counter(escortName + Txt(suffix)) == 1;
}

// Setting detached stops the riding branch of Update, so a release is handled once. The first path
// key takes the present position and movement, so the flight carries on from the mount's motion.
// The position is returned for the caller to lay the next key from; the caller also sets the
// state.
plat::Vec3 EnemyLaserRider::LeaveMount() {
    detached = true;
    path.SetTime(static_cast<float>(frame));
    const plat::Vec3 p = GetPlanarPosition();
    path.AddPositionTangentKey(0.0f, p, GetPlanarDelta());
    return p;
}

bool EnemyLaserRider::Burst(TextId cue) {
    SetDead();
    PlaySound(Txt(cue));
    BurstDebrisAtNode(10, 1, 0.35f, nodeId);
    return true;
}

EnemyLaserAttacker::EnemyLaserAttacker(const SpawnParameters& params) : EnemyLaserRider(params, "500") {}

// State 0 waits for the escort to engage and state 1 fires lasers from the mount. A release in
// either leads to state 2, a flight along the path, and then to state 3, the armed retreat.
bool EnemyLaserAttacker::Update() {
    if (detached) {
        path.SetTime(static_cast<float>(frame));
        // In state 3 Retreat moves the craft step by step from where it is; placing it on the path
        // again would undo those steps.
        if (state != 3)
            SetPlanarPosition(path.GetPosition());
    } else {
        if (!RideMount())
            return true;
        if (EscortSays(txt::EscortWithdrawSuffix) && laser.held.Get() != nullptr)
            laser.held.FadeAndStop(*this, 30);
        if (EscortSays(txt::EscortReleaseSuffix))
            BreakAway();
    }
    // Runs in every state, since a laser let go at the break-away may finish after state 1, where
    // Drive is no longer called.
    laser.DropFinished(*this);
    switch (state) {
    case 0:
        if (EscortSays(txt::EscortEngagedSuffix))
            SetState(1);
        break;
    case 1:
        laser.Drive(*this, Txt(txt::CueLaserAttackerFire));
        // Chances come at state frames 1, 151, 301 and so on, and one that finds a laser still
        // held is passed over. On difficulty 0, 90 frames of charge and 90 of fire run past 151,
        // so the second laser waits for 301.
        if (stateFrames % 150 == 1 && laser.held.Get() == nullptr)
            laser.Make(*this, positionIndex, 15.0f, Txt(txt::CueLaserAttackerCharge));
        break;
    case 2:
        Aim();
        // The 50 matches the time of the path key laid by BreakAway; hit shapes are added as the
        // path flight ends.
        if (stateFrames == 50) {
            EnemyAttacker::AddHitShapes(*this);
            SetState(3);
        }
        break;
    case 3:
        Aim();
        Retreat();
        break;
    default:
        break;
    }
    if (position.x < -150.0f || position.x > 800.0f || position.y < -150.0f || position.y > 630.0f) {
        ClearHitArea();
        SetDead();
    }
    RefreshNode();
    return true;
}

void EnemyLaserAttacker::BreakAway() {
    SetState(2);
    if (BendingLaser* held = laser.held.Get()) {
        // Its escort destroyed, the laser goes with it; otherwise it is let down.
        if (enemykind::Counter(escortName) == 1)
            held->Vanish();
        else
            held->Stop();
        laser.held.FadeAndStop(*this, 30);
    }
    const plat::Vec3 p = LeaveMount();
    // The direction is drawn from 0.5 to 1.0 with the player at a greater y, otherwise from 1.0 to
    // 1.5, and the distance from 80 to 100.
    const float d = enemykind::PlayerY() > position.y ? gGameRandom.NextFloat(0.5f, 1.0f)
                                                      : gGameRandom.NextFloat(1.0f, 1.5f);
    const float r = gGameRandom.NextFloat(80.0f, 100.0f);
    // The same 1.2 is the end key's tangent length, so Retreat takes over at the speed the path
    // ends with. Change both together.
    retreatSpeed = 1.2f;
    const plat::Vec3 away = PolarToVec3(d, r);
    path.AddPositionTangentKey(50.0f, {p.x + away.x, p.y + away.y, p.z + away.z}, PolarToVec3(d, 1.2f));
}

// One angle, turned a little on each call, steers the model, a laser still held, the bullets and
// the retreat course. The turn rate given rises from 0.01 to 0.02 with difficulty.
void EnemyLaserAttacker::Aim() {
    const float t = DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY());
    aim += TurnStep(aim, t, enemykind::PerDifficulty<float>({0.01f, 0.012f, 0.015f, 0.02f}));
    if (BendingLaser* held = laser.held.Get())
        held->SetAngle(aim);
    EnemyAttacker::Face(*this, aim, std::numbers::pi_v<float>);
}

void EnemyLaserAttacker::Retreat() {
    // With a period of 9999 the two lower difficulties get a single volley at state frame 1.
    // Difficulty 2 fires at 1 and 21, difficulty 3 at 1, 11, 21, 31 and 41, after which the volley
    // cap stops them.
    const std::int32_t every = enemykind::PerDifficulty<std::int32_t>({9999, 9999, 20, 10});
    if (stateFrames % every == 1 && volleys < enemykind::PerDifficulty<std::int32_t>({1, 1, 2, 5})) {
        const std::string nose = Txt(txt::AttackerNose);
        const float s = enemykind::PerDifficulty<float>({5.0f, 6.0f, 7.0f, 7.0f});
        const std::int32_t k = enemykind::PerDifficulty<std::int32_t>({3, 5, 7, 10});
        const float step = enemykind::PerDifficulty<float>({0.5f, 0.5f, 0.2f, 0.2f});
        // One lead bullet, then k more on the same line, each slower by step, so the volley
        // stretches into a string. On difficulty 2 the lead has speed 7.0 and the seven behind it
        // 6.8 down to 5.6.
        FireBulletFromPart(nose, 242, 0, -1.0f, aim, s, 0.0f, 0.0f);
        for (std::int32_t j = 1; j <= k; ++j)
            FireBulletFromPart(nose, 225, 0, -1.0f, aim, s - static_cast<float>(j) * step, 0.0f, 0.0f);
        PlaySound(Txt(txt::CueLaserAttackerVolley));
        ++volleys;
    }
    // Raised before the move, so the first step is 1.25; the cap of 10 is reached after about 176
    // updates.
    retreatSpeed = std::min(retreatSpeed + 0.05f, 10.0f);
    float dx = 0.0f;
    float dy = 0.0f;
    // The course hangs on the aim, so it curves as the craft keeps turning towards the player.
    PolarToXY(aim + 1.0f, retreatSpeed, &dx, &dy);
    MoveBy(dx, dy, 0.0f);
}

bool EnemyLaserAttacker::OnKilled() {
    return Burst(txt::CueLaserAttackerBurst);
}

EnemyLaserAttackerEscorted::EnemyLaserAttackerEscorted(const SpawnParameters& params)
    : EnemyLaserRider(params, "1000") {
    // Token 5. A command without it gets 0, which is a live mode in React and not a neutral one.
    reactionMode = enemykind::Number(params, 4);
}

// States run 0, 1, then 3 and 4 after the release, and last 2. State 2 has no case of its own:
// aiming and firing stop and the path alone carries the craft out.
bool EnemyLaserAttackerEscorted::Update() {
    if (detached) {
        path.SetTime(static_cast<float>(frame));
        SetPlanarPosition(path.GetPosition());
    } else {
        if (!RideMount())
            return true;
        if (EscortSays(txt::EscortReleaseSuffix))
            Release();
    }
    if (laser.DropFinished(*this))
        ++laserCount;
    switch (state) {
    case 0:
        if (EscortSays(txt::EscortEngagedSuffix))
            SetState(1);
        break;
    case 1:
        if (laser.Drive(*this, Txt(txt::CueEscortedLaserFire)))
            ++laserCount;
        // laserCount goes up as lasers finish, here or in the drop above, so after two no third is
        // made. The 150-frame slots work as in the plain rider.
        if (stateFrames % 150 == 1 && laser.held.Get() == nullptr && laserCount < 2)
            laser.Make(*this, positionIndex, 10.0f, Txt(txt::CueEscortedLaserCharge));
        break;
    case 3:
        // For the first 20 frames after the release the craft only follows its path. Then it takes
        // its hit shapes and the starting half-width of the tail's bullet pairs, which Attack
        // narrows.
        if (stateFrames == 20) {
            Aim();
            EnemyAttacker::AddHitShapes(*this);
            spread = enemykind::PerDifficulty<float>({0.0f, 0.0f, 0.7f, 0.5f});
            SetState(4);
        }
        break;
    case 4:
        Aim();
        Attack();
        if (stateFrames > 300)
            SetState(2);
        break;
    default:
        break;
    }
    // The counter may stay at 1 over many updates; the IsKilled test keeps Kill from being called
    // again.
    if (enemykind::Counter(Txt(txt::EscortRemoveAll)) == 1 && !IsKilled())
        Kill();
    // A free craft is removed only past the left limit, so its path may swing beyond the right
    // edge. A riding one has limits on both sides with more room on the left: at x -200 it stays,
    // while a free one goes.
    if ((detached && position.x < -150.0f) || (!detached && (position.x > 800.0f || position.x < -450.0f))) {
        ClearHitArea();
        SetDead();
    }
    RefreshNode();
    return true;
}

void EnemyLaserAttackerEscorted::Release() {
    SetState(3);
    if (BendingLaser* held = laser.held.Get()) {
        // The laser vanishes on every release, whereas the plain rider asks first whether its
        // escort was destroyed.
        held->Vanish();
        laser.held.FadeAndStop(*this, 30);
    }
    const plat::Vec3 p = LeaveMount();
    // The plain attacker's weave from its 30-frame key on, from where it was let go.
    const float y = p.y + static_cast<float>(gGameRandom.NextInt(-80, 80));
    // The weave's start is given as a frame number, not a delay: released at frame 500, it begins
    // at 530, at a height drawn within 80 of the present one.
    EnemyAttacker::AddWeave(path, static_cast<float>(frame) + 30.0f, y);
}

void EnemyLaserAttackerEscorted::Aim() {
    EnemyAttacker::TurnTowardPlayer(*this, facing);
    if (BendingLaser* held = laser.held.Get())
        held->SetAngle(facing);
    EnemyAttacker::Face(*this, facing, 4.0f);
}

void EnemyLaserAttackerEscorted::Attack() {
    const std::int32_t f = stateFrames;
    const std::int32_t difficulty = enemykind::Difficulty();
    const std::string nose = Txt(txt::AttackerNose);
    // Periods count from the start of state 4. The two lower difficulties fire one bullet plus as
    // many slower ones as the difficulty number: none on 0, one at speed 4.0 on 1.
    if (f % enemykind::PerDifficulty<std::int32_t>({90, 80, 70, 50}) == 0) {
        if (difficulty <= 1) {
            FireBulletFromPart(nose, 242, 0, -1.0f, facing, 5.0f, 0.0f, 0.0f);
            for (std::int32_t i = 0; i < difficulty; ++i)
                FireBulletFromPart(nose, 225, 0, -1.0f, facing, 4.0f - 0.4f * static_cast<float>(i), 0.0f, 0.0f);
            PlaySound(Txt(txt::CueAttackerVolley));
        } else if (f > 40) {
            // The first bullet keeps the exact facing; the 3 or 5 after it get a slight random
            // angle. Each has its own limit between about 11.5 and 12.5, so the group draws apart
            // instead of flying as one.
            FireBulletFromPart(nose, 44, 1, -1.0f, facing, 3.0f, 0.5f, 12.0f + gGameRandom.NextFloat(-0.5f, 0.5f));
            const std::int32_t more = difficulty == 2 ? 3 : 5;
            for (std::int32_t i = 0; i < more; ++i) {
                const float limit = 12.0f + gGameRandom.NextFloat(-0.5f, 0.5f);
                const float angle = facing + gGameRandom.NextFloat(-0.01f, 0.01f);
                FireBulletFromPart(nose, 44, 1, -1.0f, angle, 3.0f, 0.5f, limit);
            }
            PlaySound(Txt(txt::CueEscortedStream));
        }
    }
    // The frame test holds back the first pair until frame 30 on difficulty 2 and 24 on difficulty
    // 3. On the lower two no pair is fired and the spread stays at 0.
    if (f % enemykind::PerDifficulty<std::int32_t>({100, 90, 10, 4}) == 0 && f > 20) {
        if (difficulty >= 2) {
            const std::string tail = Txt(txt::AttackerTail);
            FireBulletFromPart(tail, 4, 1, -1.0f, facing - spread, 6.0f, 0.0f, 0.0f);
            FireBulletFromPart(tail, 4, 1, -1.0f, facing + spread, 6.0f, 0.0f, 0.0f);
            PlaySound(Txt(txt::CueEscortedSpread));
        }
        const float floor = enemykind::PerDifficulty<float>({0.0f, 0.0f, 0.075f, 0.005f});
        const float step = enemykind::PerDifficulty<float>({0.0f, 0.0f, 0.07f, 0.002f});
        // Narrowed after each pair, so the first uses the full starting value. Difficulty 2 goes
        // 0.7, 0.63, 0.56 and onwards; difficulty 3 loses 0.002 a pair, and its 70 pairs up to
        // frame 300 only bring 0.5 to about 0.36.
        spread = spread > floor ? spread - step : floor;
    }
}

bool EnemyLaserAttackerEscorted::OnKilled() {
    Burst(txt::CueAttackerBurst);
    // React is called from here alone, so a rider that loses its mount or passes the limits sets
    // off nothing.
    React();
    return true;
}

// Passes the death on by mode, and only while the mode's group counter reads exactly 3. Modes
// without a case, 1 among them, do nothing.
void EnemyLaserAttackerEscorted::React() {
    switch (reactionMode) {
    case 0:
        if (enemykind::Counter(Txt(txt::EscortSwarmHold)) <= 1 &&
            enemykind::Counter(Txt(txt::GuardGroupCounter0)) == 3) {
            const std::string name = Txt(txt::ReinforcementEscortName);
            for (const std::int32_t d : {110, 210})
                for (const auto& [delay, row] : {std::pair{d, 160}, std::pair{d, 320}, std::pair{d + 30, 240}}) {
                    TokenList arguments;
                    arguments.AddInt(row);
                    SpawnAfter(delay, Txt(txt::KindEscort), name, arguments);
                }
        }
        break;
    case 2:
        if (enemykind::Counter(Txt(txt::GuardGroupCounter2)) == 3)
            SetCounter(Txt(txt::EscortEngageFlag3), 1);
        break;
    case 3:
        if (enemykind::Counter(Txt(txt::GuardGroupCounter3)) == 3)
            SetCounter(Txt(txt::EscortEngageFlag4), 1);
        break;
    case 4:
        if (enemykind::Counter(Txt(txt::GuardGroupCounter4)) == 3) {
            const std::string name = Txt(txt::EscortDeathSwarmName);
            const std::string tag = Txt(txt::SwarmSpawnedByEnemyTag);
            // Twelve delays, from 100 to 265 in steps of 15, on two rows make 24 spawns. The
            // argument list is built anew for each, since its Add calls append.
            for (std::int32_t d = 100; d <= 265; d += 15)
                for (const std::int32_t row : {60, 420}) {
                    TokenList arguments;
                    arguments.AddInt(1).AddInt(row).AddString(tag);
                    SpawnAfter(d, Txt(txt::KindSwarm), name, arguments);
                }
        }
        break;
    default:
        break;
    }
}
