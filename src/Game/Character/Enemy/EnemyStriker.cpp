/*
 * Moves two gunship classes along keyed paths and fires from their gun part at fixed moments. The
 * path runs on the frame count since spawning, while the states run on frames since the last state
 * change, so key times and state lengths must be changed together. In both classes the aim is
 * taken once and then kept, so later volleys do not follow the player. The hit shapes come from
 * one shared method, but the swinging mode adds them only after its turn.
 */
#include "Game/Character/Enemy/EnemyStriker.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"

#include <new>

namespace {

constexpr std::int32_t kSmallStage = 5;
constexpr float kNotAimed = -1.0f;
// Both removal frames equal the time of the last path key, so a striker disappears just as it
// reaches the end of its path off screen.
constexpr std::int32_t kEnteringRemoval = 240;
constexpr std::int32_t kSwingingRemoval = 440;

// Frames between the striker's volleys.
std::int32_t VolleyInterval() {
    return enemykind::D(15, 14, 12, 11);
}

// Mode 0 fires only into the upper left quarter: from straight left to straight up. A player
// straight below (exactly 1.5) is left where it is.
float UpperLeft(float direction) {
    // A half-turn scale with 0 at left, 0.5 up, 1 right and 1.5 down. A player at 1.7, below left,
    // gives 0; one at 0.9, above right, gives 0.5; 0.3 stays as it is.
    if (direction > 1.5f)
        return 0.0f;
    if (direction > 0.5f && direction < 1.5f)
        return 0.5f;
    return direction;
}

} // namespace

// Null means either that the difficulty tag bars this spawn or that the allocation failed; the
// caller cannot tell which.
Character* EnemyStriker::Create(const SpawnParameters& params) {
    const std::int32_t difficulty = enemykind::Difficulty();
    if (enemykind::Stage() == kSmallStage) {
        if (!enemykind::AllowedExactly(params, difficulty))
            return nullptr;
        return new (std::nothrow) EnemyStrikerSmall(params);
    }
    if (!enemykind::AllowedAtLeast(params, difficulty))
        return nullptr;
    return new (std::nothrow) EnemyStriker(params);
}

// The first three segments close a triangle between the two hull parts and the gun; the fourth is
// a separate, thicker one.
void EnemyStriker::AddHitShapes(Enemy& striker) {
    const std::string gun = Txt(txt::StrikerGunPart);
    const std::string hull1 = Txt(txt::GunshipHullPart1);
    const std::string hull2 = Txt(txt::GunshipHullPart2);
    striker.AddHitShapeBetweenParts(0, kHitSegment, hull2, hull1, 8);
    striker.AddHitShapeBetweenParts(0, kHitSegment, hull1, gun, 8);
    striker.AddHitShapeBetweenParts(0, kHitSegment, hull2, gun, 8);
    striker.AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::StrikerSegmentPart2), Txt(txt::StrikerSegmentPart1),
                                    15);
}

EnemyStriker::EnemyStriker(const SpawnParameters& params) {
    Initialize(params);
    enemykind::SetCommonProperties(*this, Txt(txt::KindStriker), 150, 400, 0.55f);
    RotateY(0.0f);
    RotateY(-90.0f);
    mode = enemykind::Number(params, 1);
    aim = 0.0f;
    row = static_cast<float>(enemykind::Number(params, 2));
    path.SetTime(0.0f);
    if (mode == 0) {
        // The keys match the states of UpdateEntering: 60 frames of approach, 40 frames of slow
        // drift from 480 to 440 while it fires, then the run off the left edge by frame 240.
        path.AddPositionTangentKeyAt(0.0f, {700.0f, row, 0.0f}, {-3.0f, 0.0f, 0.0f});
        path.AddPositionTangentKeyAt(60.0f, {480.0f, row, 0.0f}, {-1.0f, 0.0f, 0.0f});
        path.AddPositionTangentKeyAt(100.0f, {440.0f, row, 0.0f}, {-1.0f, 0.0f, 0.0f});
        path.AddPositionTangentKeyAt(240.0f, {-60.0f, row, 0.0f}, {-5.0f, 0.0f, 0.0f});
        AddHitShapes(*this);
    } else {
        // The first stretch stays at depth 450 until frame 140. The craft then comes forward to
        // depth 0 by frame 250 while state 1 turns it round, creeps right for 80 frames and leaves
        // on the right by frame 440.
        path.AddPositionTangentKeyAt(0.0f, {1000.0f, 500.0f, 450.0f}, {-5.0f, 0.0f, 0.0f});
        path.AddPositionTangentKeyAt(140.0f, {200.0f, 500.0f, 450.0f}, {-5.0f, 0.0f, 0.0f});
        path.AddPositionTangentKeyAt(250.0f, {30.0f, 460.0f, 0.0f}, {1.2f, 0.0f, 0.0f});
        path.AddPositionTangentKeyAt(290.0f, {70.0f, row, 0.0f}, {1.2f, 0.0f, 0.0f});
        path.AddPositionTangentKeyAt(330.0f, {110.0f, row, 0.0f}, {1.2f, 0.0f, 0.0f});
        path.AddPositionTangentKeyAt(440.0f, {700.0f, row, 0.0f}, {5.0f, 0.0f, 0.0f});
    }
    SetState(0);
    SetPlanarPosition(path.GetPositionAt(0.0f));
    RefreshNode();
}

bool EnemyStriker::Update() {
    path.SetTime(static_cast<float>(frame));
    SetPlanarPosition(path.GetPosition());
    if (mode == 0)
        UpdateEntering();
    else if (mode == 1)
        UpdateSwinging();
    // Other modes only follow their path, as no script uses them.
    RefreshNode();
    return true;
}

void EnemyStriker::UpdateEntering() {
    const std::int32_t s = stateFrames;
    switch (state) {
    case 0:
        // The approach goes straight to state 3, where the shooting takes place. The aim must be
        // set here because the volleys only read it.
        if (s == 60) {
            SetState(3);
            aim = UpperLeft(DirectionFromPart(Txt(txt::StrikerGunPart), enemykind::PlayerX(), enemykind::PlayerY()));
        }
        break;
    case 3:
        if (s == 40)
            SetState(4);
        // The remainder test fires on the first frame of each interval: with 12 on difficulty 2
        // that is 1, 13, 25 and 37. Difficulty 0 does not shoot.
        if (s % VolleyInterval() == 1 && enemykind::Difficulty() >= 1) {
            Volley();
            if (enemykind::Difficulty() == 3) {
                // Three extra bullets share one line at speeds 3.5, 4.1 and 4.7, so they draw
                // apart as they fly.
                for (int i = 0; i < 3; ++i)
                    FireBulletFromPart(Txt(txt::StrikerGunPart), 222, 0, kNotAimed, aim,
                                       3.5f + 0.6f * static_cast<float>(i), 0.0f, 0.0f);
            }
            PlaySound(Txt(txt::CueStrikerVolley));
        }
        break;
    default:
        break;
    }
    if (frame == kEnteringRemoval)
        SetDead();
}

void EnemyStriker::UpdateSwinging() {
    const std::int32_t s = stateFrames;
    switch (state) {
    case 0:
        if (s == 140)
            SetState(1);
        break;
    case 1:
        // 110 steps of this size add up to -180 degrees, which turns the craft to face right. A
        // change to the step or to the 110 must keep that product.
        RotateY(-1.6363636f);
        if (s == 110) {
            // Up to this frame the swinging striker carries none of these hit shapes.
            AddHitShapes(*this);
            SetState(2);
        }
        break;
    case 2:
        if (s == 40) {
            SetState(3);
            const float d = DirectionFromPart(Txt(txt::StrikerGunPart), enemykind::PlayerX(), enemykind::PlayerY());
            // The craft sits in the lower left corner, so the aim is held between straight up
            // (0.5) and straight right (1.0).
            aim = d < 0.5f ? 0.5f : (d > 1.0f ? 1.0f : d);
        }
        break;
    case 3:
        // State 3 is only a pause here: the aim is fixed at its start, and the volleys follow 40
        // frames later in state 4.
        if (s == 40)
            SetState(4);
        break;
    case 4:
        if (s % VolleyInterval() == 1 && s < 40 && enemykind::Difficulty() >= 1) {
            Volley();
            PlaySound(Txt(txt::CueStrikerVolley));
        }
        break;
    default:
        break;
    }
    if (frame == kSwingingRemoval)
        SetDead();
}

void EnemyStriker::Volley() {
    const std::int32_t n = enemykind::D(1, 1, 3, 5);
    const float speed = enemykind::D(2.6f, 2.8f, 3.0f, 3.2f);
    // With n = 3, k runs 1, 0, -1 and gives aim - 0.04, aim and aim + 0.04. The fan is centred
    // only for odd n.
    for (std::int32_t k = n / 2; k >= n / 2 - n + 1; --k)
        FireBulletFromPart(Txt(txt::StrikerGunPart), 223, 0, kNotAimed, aim - 0.04f * static_cast<float>(k), speed,
                           0.0f, 0.0f);
}

bool EnemyStriker::OnKilled() {
    return BurstAway(Txt(txt::CueStrikerDeath), 5, 0, 0.5f);
}

EnemyStrikerSmall::EnemyStrikerSmall(const SpawnParameters& params) {
    Initialize(params);
    enemykind::SetCommonProperties(*this, Txt(txt::KindStriker), 20, 200, 0.4f);
    RotateY(-90.0f);
    const auto row = static_cast<float>(enemykind::Number(params, 1));
    // The path stops at frame 70 on purpose; Update adds the way out once it knows where the
    // player is.
    path.SetTime(0.0f);
    path.AddPositionTangentKeyAt(0.0f, {700.0f, row, 0.0f}, {-3.0f, 0.0f, 0.0f});
    path.AddPositionTangentKeyAt(30.0f, {580.0f, row, 0.0f}, {-1.0f, 0.0f, 0.0f});
    path.AddPositionTangentKeyAt(70.0f, {540.0f, row, 0.0f}, {-1.0f, 0.0f, 0.0f});
    // On difficulty 0 the limit is below the starting speed and the acceleration is negative, so
    // shots slow down; on the others they speed up towards the limit.
    shotSpeed = enemykind::D(3.0f, 2.0f, 2.5f, 2.0f);
    shotLimit = enemykind::D(2.0f, 3.0f, 4.0f, 5.0f);
    EnemyStriker::AddHitShapes(*this);
    SetState(0);
    SetPlanarPosition(path.GetPositionAt(0.0f));
    RefreshNode();
}

bool EnemyStrikerSmall::Update() {
    path.SetTime(static_cast<float>(frame));
    SetPlanarPosition(path.GetPosition());
    // This must not exceed 30, because state 0 ends at that frame and is the only one that takes
    // the aim.
    const std::int32_t aimFrame = enemykind::D(30, 30, 15, 1);
    switch (state) {
    case 0:
        if (stateFrames == aimFrame)
            aim = DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY());
        if (stateFrames == 30)
            SetState(1);
        break;
    case 1:
        if (stateFrames == 40) {
            // Away from the player's row: down when below it, else up (level leaves upwards).
            const float y = position.y;
            if (y - enemykind::PlayerY() > 0.0f)
                path.AddPositionTangentKeyAt(240.0f, {-60.0f, y + 50.0f, 0.0f}, {-5.0f, -1.0f, 0.0f});
            else
                path.AddPositionTangentKeyAt(240.0f, {-60.0f, y - 50.0f, 0.0f}, {-5.0f, 1.0f, 0.0f});
            SetState(2);
        }
        break;
    default:
        break;
    }
    const std::int32_t m = enemykind::D(9, 8, 8, 8);
    // Starting at aimFrame keeps volleys from using an aim not yet taken. On difficulty 1 they
    // come at frames 33, 41, 49, 57 and 65.
    if (frame >= aimFrame && frame < 70 && frame % m == 1) {
        const std::int32_t c = enemykind::D(2, 2, 3, 4);
        const float r = enemykind::D(0.05f, 0.04f, 0.05f, 0.1f);
        const float acceleration = enemykind::D(-0.1f, 0.1f, 0.15f, 0.05f);
        for (std::int32_t i = 0; i < c; ++i)
            FireBulletFromPart(Txt(txt::StrikerGunPart), 314, 1, kNotAimed, aim + gGameRandom.NextFloat(-r, r),
                               shotSpeed, acceleration, shotLimit);
        const float growth = enemykind::D(0.4f, 0.3f, 0.18f, 0.15f);
        // Both values rise together, so their gap stays the same. On difficulty 1 the first volley
        // starts at 2.0 with limit 3.0, the second at 2.3 with limit 3.3.
        shotSpeed += growth;
        shotLimit += growth;
        PlaySound(Txt(txt::CueStrikerSmallVolley));
    }
    if (frame == kEnteringRemoval)
        SetDead();
    RefreshNode();
    return true;
}

bool EnemyStrikerSmall::OnKilled() {
    return BurstAway(Txt(txt::CueStrikerSmallDeath), 5, 0, 0.5f);
}
