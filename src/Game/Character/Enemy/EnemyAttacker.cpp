/*
 * Turns a spawn command into the enemy it calls for, and flies the plain attacker along a weaving
 * key path. The creator sorts commands by their tags, and one that matches no tag becomes the
 * plain attacker. That attacker lays its whole flight in the constructor; Update samples it by
 * frame, while the state number switches from approach to aimed fire and then to the leaving
 * flight. The static helpers for shapes, weave and aim work on whatever enemy or path they are
 * handed, so they depend on no attacker instance.
 */
#include "Game/Character/Enemy/EnemyAttacker.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Enemy/EnemyPathRaider.h"
#include "Game/Character/HitShape.h"

#include <new>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegreesPerRadian = 57.29578f;
// A rider's command: name, marker, escort name, mount, class value, position index, tag.
constexpr std::size_t kRiderTokens = 7;

} // namespace

Character* EnemyAttacker::Create(const SpawnParameters& params) {
    if (params.tokens.size() > 2) {
        const std::string& raider = enemykind::KindTag(params);
        if (raider == Txt(txt::PathRaiderTag) || raider == Txt(txt::PathRaiderHeavyTag)) {
            // A raider that is switched off or not allowed ends here with null; it does not fall
            // through and become a plain attacker.
            if (enemykind::Counter(Txt(txt::PathRaiderEnable)) <= 0 ||
                !enemykind::AllowedAtLeast(params, enemykind::Difficulty()))
                return nullptr;
            if (raider == Txt(txt::PathRaiderTag))
                return new (std::nothrow) EnemyPathRaider(params);
            return new (std::nothrow) EnemyPathRaiderHeavy(params);
        }
        if (enemykind::LastToken(params) == Txt(txt::LaserAttackerTag)) {
            // The escorts always send the mount and the index; a shorter command has nothing to ride.
            if (params.tokens.size() < kRiderTokens) {
                enemykind::LogCommandTooShort(params);
                return nullptr;
            }
            if (enemykind::Stage() == 2)
                return new (std::nothrow) EnemyLaserAttackerEscorted(params);
            return new (std::nothrow) EnemyLaserAttacker(params);
        }
    }
    // Commands of two tokens or fewer skip the tag tests and land here. The allocation does not
    // throw, so null can mean a refused command or a lack of memory.
    return new (std::nothrow) EnemyAttacker(params);
}

void EnemyAttacker::AddHitShapes(Enemy& attacker) {
    const std::string body = Txt(txt::AttackerBody);
    attacker.AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::AttackerNose), Txt(txt::AttackerTail), 8);
    for (const TextId fin : {txt::AttackerFinA, txt::AttackerFinB, txt::AttackerFinC})
        attacker.AddHitShapeBetweenParts(kShapeHarmless, kHitSegment, body, Txt(fin), 8);
    attacker.AddHitShapeAtPart(0, kHitCircle, body, 15, 0);
}

void EnemyAttacker::TurnTowardPlayer(const Enemy& attacker, float& facing) {
    const float t = DirectionTo(attacker.GetX(), attacker.GetY(), enemykind::PlayerX(), enemykind::PlayerY());
    facing += TurnStep(facing, t, 0.001f);
    // A facing of 1.0005 becomes -0.9995, the same direction. One correction by 2 is enough only
    // while a single step stays below a full turn.
    if (facing > 1.0f)
        facing -= 2.0f;
    else if (facing <= -1.0f)
        facing += 2.0f;
}

void EnemyAttacker::AddWeave(MotionTrack& path, float start, float y) {
    // The first swing heads for the middle row and each later one turns back. From y 200 with
    // draws of 10, 20 and 0 the rows are 250, 190 and 230, and the exit key stays on 230.
    float s = y < 240.0f ? 1.0f : -1.0f;
    path.AddPositionKeyAt(start + 30.0f, {550.0f, y, 0.0f});
    const float times[3] = {120.0f, 210.0f, 300.0f};
    const float xs[3] = {620.0f, 550.0f, 620.0f};
    for (int i = 0; i < 3; ++i) {
        y += static_cast<float>(gGameRandom.NextUpTo(30) + 40) * s;
        s = -s;
        path.AddPositionKeyAt(start + times[i], {xs[i], y, 0.0f});
    }
    path.AddPositionTangentKeyAt(start + 450.0f, {-200.0f, y, 0.0f}, {-3.0f, 0.0f, 0.0f});
}

void EnemyAttacker::Face(Enemy& attacker, float facing, float radiansPerHalfTurn) {
    // The pose is rebuilt from zero, so repeated calls do not add up. A facing of 0.5 at pi
    // radians per half-turn yaws by 90 degrees.
    attacker.ResetRotation();
    attacker.RotateY(90.0f);
    attacker.RotateZ(-90.0f);
    attacker.RotateY(facing * radiansPerHalfTurn * kDegreesPerRadian);
}

EnemyAttacker::EnemyAttacker(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KindAttacker));
    enemykind::SetHitPointsProperty(*this, 300);
    SetProperty(Txt(txt::CharacterPropertyScore), "1000");
    // This row holds only until the first Update, which takes the position from the path and its
    // drawn row.
    SetXY(700.0f, static_cast<float>(enemykind::Number(params, 1)));
    AddHitShapes(*this);
    const auto y = static_cast<float>(gGameRandom.NextUpTo(320) + 80);
    path.AddPositionTangentKeyAt(0.0f, {700.0f, y, 0.0f}, {-1.5f, 0.0f, 0.0f});
    AddWeave(path, 0.0f, y);
    enemykind::SetScaleProperty(*this, 0.4f);
    RotateY(90.0f);
    RotateZ(-90.0f);
    facing = 0.0f;
    RefreshNode();
}

bool EnemyAttacker::Update() {
    path.SetTime(static_cast<float>(frame));
    SetPositionVec(path.GetPosition());
    if (frame == 50)
        SetState(1);
    // Tested before the state branches, so this same frame already follows the rotation keys and
    // fires nothing. The first key is the current pose, which keeps the model from jumping.
    if (frame == 300) {
        SetState(2);
        path.AddRotationKey(0.0f, GetRotation());
        path.AddRotationKey(20.0f, MakeRotationYawPitchRoll(kPi / 2.0f, 0.0f, -kPi / 2.0f));
    }
    if (state == 2)
        SetRotation(path.GetRotation());
    if (state == 1) {
        TurnTowardPlayer(*this, facing);
        // Four radians per half-turn: the model swings further than it aims.
        Face(*this, facing, 4.0f);
        // With a period of 90 the volleys fall on state frames 10, 100 and 190.
        if (stateFrames % enemykind::PerDifficulty<std::int32_t>({90, 80, 70, 50}) == 10) {
            const std::string nose = Txt(txt::AttackerNose);
            FireBulletFromPart(nose, 242, 0, -1.0f, facing, 5.0f, 0.0f, 0.0f);
            // The extra shots share the lead shot's facing but step down from its 5.0: three of
            // them get 4.0, 3.6 and 3.2.
            const std::int32_t n = enemykind::PerDifficulty<std::int32_t>({0, 1, 3, 5});
            for (std::int32_t i = 0; i < n; ++i)
                FireBulletFromPart(nose, 225, 0, -1.0f, facing, 4.0f - 0.4f * static_cast<float>(i), 0.0f, 0.0f);
            PlaySound(Txt(txt::CueAttackerVolley));
        }
    }
    // The right limit lies beyond the entry at x 700, and the path ends at x -200, well past the
    // left one.
    if (position.x < -50.0f || position.x > 800.0f)
        SetDead();
    RefreshNode();
    return true;
}

bool EnemyAttacker::OnKilled() {
    SetDead();
    PlaySound(Txt(txt::CueAttackerBurst));
    BurstDebrisAtNode(10, 1, 0.35f, nodeId);
    return true;
}
