/*
 * Sails a warship along a scene course while four turrets fire bursts and up to four muzzles each
 * release one bending laser. Update follows the course, advances the sinking, then serves the
 * lasers already out before it lets turrets and new lasers act. Turret and LaserSlot keep their
 * progress between frames, and a slot's used flag outlives its laser, so no slot charges twice.
 * Retreat and sinking block new attacks, but KeepLasers still runs, so that held lasers get ended
 * and dropped.
 */
#include "Game/Character/Enemy/EnemyLaserBattleship.h"

#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"

#include <new>

namespace {

constexpr std::size_t kCourseToken = 2;
constexpr std::size_t kAngleToken = 4;
constexpr float kNotAimed = -1.0f;

} // namespace

// The size test comes first, so tokens[2] is read only from a list of five or more. A short
// command and an unknown course both end up as a negative course and take the same exit.
Character* EnemyLaserBattleship::Create(const SpawnParameters& params) {
    // Without its course, side and angle the ship has nowhere to sail and nothing to aim.
    const std::int32_t course =
        params.tokens.size() > kAngleToken ? FindCourseNode(params.tokens[kCourseToken]) : -1;
    if (course < 0) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) EnemyLaserBattleship(params, course);
}

std::string EnemyLaserBattleship::MuzzlePart(std::int32_t side, std::int32_t j) {
    return FormatString(Txt(side == 0 ? txt::BattleshipMuzzleFormatB : txt::BattleshipMuzzleFormatA), j + 1);
}

EnemyLaserBattleship::EnemyLaserBattleship(const SpawnParameters& params, std::int32_t course) {
    Initialize(params);
    SetUpHull(txt::LaserBattleshipNameText, 2500, 5000, course);
    // Number counts from the instance name, so index 2 is token 3, the side.
    side = enemykind::Number(params, 2);
    enemykind::TokenFloat(params, kAngleToken, &laserAngle);
    RefreshNode();
}

EnemyLaserBattleship::~EnemyLaserBattleship() {
    ReleaseLasers();
}

void EnemyLaserBattleship::ReleaseLasers() {
    for (LaserSlot& slot : slots)
        slot.laser.Drop(*this, true);
}

bool EnemyLaserBattleship::Update() {
    // When the course step reports false, the rest of the frame is skipped, lasers and sinking
    // included.
    if (!FollowCourse(HullPart(4)))
        return true;
    if (state == -1) {
        SinkStep(kBlasts, 3, 0.12f, 0.18f);
        if (stateFrames == kSinkFrames) {
            BurstDebrisNear(0.0f, 0.0f, 0.0f, 10, 1, 0.3f);
            PlaySound(Txt(txt::CueBattleshipFinalBlast));
            SetDead();
        }
    }
    const bool retreat = GetCounter(Txt(txt::BattleshipRetreat)) == 1;
    if (retreat)
        ClearHitArea();
    // Runs outside the attack test, so a laser already charged still fires and fades after the
    // attack counter drops to 0.
    KeepLasers(retreat);
    if (GetCounter(Txt(txt::BattleshipAttack)) != 0 && !retreat && state != -1) {
        for (std::size_t i = 0; i < turrets.size(); ++i)
            StepTurret(i);
        // Difficulty 0 tries slot 0 only, difficulty 3 all four; the bound of 4 keeps j inside
        // slots.
        for (std::int32_t j = 0; j <= enemykind::Difficulty() && j < 4; ++j)
            MakeLaser(j);
    }
    RefreshNode();
    return true;
}

void EnemyLaserBattleship::KeepLasers(bool retreat) {
    const std::int32_t longest = enemykind::D(120, 180, 240, 240);
    for (LaserSlot& slot : slots) {
        BendingLaser* laser = slot.laser.Get();
        if (laser == nullptr) {
            // Cleared away with the stage: its cue goes with it.
            slot.laser.Drop(*this, true);
            continue;
        }
        switch (laser->GetState()) {
        case BendingLaser::kCharged:
            slot.laser.Fire(*this, Txt(txt::CueBattleshipLaserFire));
            break;
        case BendingLaser::kFiring:
            if (laser->GetStateFrames() > longest || position.x < 0.0f || retreat)
                slot.laser.FadeAndStop(*this, 30);
            break;
        case BendingLaser::kFinished:
            slot.laser.Drop(*this, true);
            break;
        default:
            break;
        }
    }
}

// Phase 0 waits for the turret to come into view, 1 fires a burst, 2 pauses, and 3 is spent and
// falls to the default case.
void EnemyLaserBattleship::StepTurret(std::size_t i) {
    static constexpr TextId kTurrets[4] = {txt::BattleshipTurretPart1, txt::BattleshipTurretPart2,
                                           txt::BattleshipTurretPart3, txt::BattleshipTurretPart4};
    const std::string part = Txt(kTurrets[i]);
    Turret& t = turrets[i];
    ++t.frames;
    switch (t.phase) {
    case 0: {
        float x = 0.0f, y = 0.0f;
        if (GetPartXY(part, &x, &y) && x < 620.0f && y > 0.0f && y < 480.0f) {
            t.phase = 1;
            t.frames = 0;
        }
        break;
    }
    case 1: {
        // Aimed once per burst, so all its shots keep one direction even if the player moves.
        if (t.frames == 1)
            t.aim = DirectionFromPart(part, enemykind::PlayerX(), enemykind::PlayerY());
        const std::int32_t every = enemykind::D(50, 15, 12, 6);
        // A burst lasts 41 frames. With a period of 15 it shoots at frames 1, 16 and 31; with 6 it
        // shoots seven times, from 1 to 37. Difficulty 0 runs the same phases without bullets.
        if (t.frames % every == 1 && enemykind::Difficulty() >= 1) {
            FireBulletFromPart(part, 222, 0, kNotAimed, t.aim, enemykind::D(3.0f, 3.5f, 4.5f, 4.8f), 0.0f, 0.0f);
            PlaySound(Txt(txt::CueBattleshipTurret));
        }
        if (t.frames > 40) {
            ++t.bursts;
            t.phase = t.bursts >= kBursts ? 3 : 2;
            t.frames = 0;
        }
        break;
    }
    case 2:
        if (t.frames > 15) {
            t.phase = 1;
            t.frames = 0;
        }
        break;
    default:
        break;
    }
}

void EnemyLaserBattleship::MakeLaser(std::int32_t j) {
    LaserSlot& slot = slots[static_cast<std::size_t>(j)];
    const std::string muzzle = MuzzlePart(side, j);
    float x = 0.0f, y = 0.0f;
    // Also retried each attacking frame until the muzzle is found left of x 640.
    if (slot.used || slot.laser.Get() != nullptr || !GetPartXY(muzzle, &x, &y) || x >= 640.0f)
        return;
    const std::int32_t d = enemykind::Difficulty();
    const float s = side == 0 ? -1.0f : 1.0f;
    BendingLaserParams& p = slot.params;
    p.startAngle = laserAngle;
    p.width = d >= 2 ? 10.0f : 5.0f;
    p.chargeFrames = 20;
    p.colour = PackColorRGB(96, 224, 192);
    p.bendCount = d >= 1 ? 1 : 0;
    // The guard above lets this run once per slot, so each list gets a single bend; a second pass
    // would append another. Slots 0 to 3 bend at 40, 60, 80 and 100.
    p.bendDistances.push_back(40.0f + 20.0f * static_cast<float>(j));
    // The bend follows the ship's axis, turned by 0.1 half-turns (18 degrees) to the side's own
    // direction.
    p.bendAngles.push_back(DirectionBetweenParts(Txt(txt::BattleshipAxisPart1), Txt(txt::BattleshipAxisPart2)) +
                           0.1f * s);
    p.bendDelay = enemykind::D(999.0f, 40.0f, 25.0f, 25.0f);
    p.bendRate = enemykind::D(0.0f, 2.8f, 4.2f, 4.5f);
    p.trailSpread = 15;
    p.trailLife = 12;
    p.trailCount = 55;
    p.trailSize = 0.15f;
    // Only the first laser sounds its charge; the cue stays with the slot so that firing ends it.
    slot.laser.Make(*this, FindPart(muzzle), p, j == 0 ? Txt(txt::CueBattleshipLaserCharge) : std::string());
    slot.used = true;
}

bool EnemyLaserBattleship::OnKilled() {
    ClearHitArea();
    // The slots keep their vanishing lasers; KeepLasers or the destructor drops them later.
    for (LaserSlot& slot : slots)
        if (BendingLaser* laser = slot.laser.Get())
            laser->Vanish();
    BurstDebrisAtNode(10, 1, 0.2f, -1);
    PlaySound(Txt(txt::CueBattleshipDeath));
    ScheduleWreck(kBlasts, 5, 20, kSinkFrames);
    return true;
}
