/*
 * Gives a warship its hull, carries it along a scene node's course and plays its sinking.
 * SetUpHull must run first, since it stores the node that FollowCourse copies. On a kill,
 * ScheduleWreck draws the blast times and the final tilt once, and SinkStep then plays them back
 * frame by frame. Ending the wreck is left to the caller.
 */
#include "Game/Character/Enemy/EnemyBattleship.h"

#include "Data/RandomGenerator.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

#include <numeric>
#include <utility>
#include <vector>

std::int32_t EnemyBattleship::FindCourseNode(const std::string& name) {
    CameraNode* camera = gGraphicsDevice.FindCamera(Txt(txt::StageSceneCamera));
    if (camera == nullptr)
        return -1;
    SceneNode* node = camera->FindByName(name.c_str());
    return node != nullptr ? node->GetId() : -1;
}

std::string EnemyBattleship::HullPart(std::int32_t n) {
    static constexpr TextId kHull[8] = {txt::BattleshipHullPart1, txt::BattleshipHullPart2, txt::BattleshipHullPart3,
                                        txt::BattleshipHullPart4, txt::BattleshipHullPart5, txt::BattleshipHullPart6,
                                        txt::BattleshipHullPart7, txt::BattleshipHullPart8};
    // Parts count from 1 while the table counts from 0; a number outside 1 to 8 gives an empty
    // name.
    return n >= 1 && n <= 8 ? Txt(kHull[n - 1]) : std::string();
}

std::string EnemyBattleship::BlastPart(std::int32_t n) {
    return FormatString(Txt(txt::BattleshipBlastFormat), n);
}

void EnemyBattleship::SetUpHull(TextId name, std::int32_t hitPoints, std::int32_t score, std::int32_t course) {
    SetProperty(Txt(txt::CharacterPropertyName), Txt(name));
    enemykind::SetHitPointsProperty(*this, hitPoints);
    SetProperty(Txt(txt::CharacterPropertyScore), std::to_string(score));
    enemykind::SetBossGauge(*this, true);
    std::vector<std::string> outline;
    for (std::int32_t n = 1; n <= 8; ++n)
        outline.push_back(HullPart(n));
    AddHitPolygonAtParts(0, kHitAnchoredPolygon, outline);
    AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::BattleshipAxisPart2), Txt(txt::BattleshipAxisPart1), 25);
    courseNode = course;
    CopyTransformFromNode(courseNode);
}

bool EnemyBattleship::FollowCourse(const std::string& removalPart) {
    CopyTransformFromNode(courseNode);
    // The course is copied first, so the part is measured where it stands this frame.
    plat::Vec3 at = position;
    GetPartPositionVec(removalPart, &at);
    if (ScreenToPlanar(at).x < -250.0f) {
        SetDead();
        return false;
    }
    return true;
}

void EnemyBattleship::ScheduleWreck(std::size_t count, std::int32_t lo, std::int32_t hi, std::int32_t sinkFrames) {
    std::array<std::int32_t, kBlasts> order{};
    std::iota(order.begin(), order.end(), 0);
    // Each slot swaps with itself or a later one, so every blast part appears exactly once in the
    // order.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(kBlasts); ++i)
        std::swap(order[static_cast<std::size_t>(i)],
                  order[static_cast<std::size_t>(gGameRandom.NextInt(i, static_cast<std::int32_t>(kBlasts) - 1))]);
    for (std::size_t n = 0; n < count && n < kBlasts; ++n) {
        blasts[n].node = FindPart(BlastPart(order[n]));
        // With a draw of 4, blast 3 goes off at state frame 79. Slots from `count` up are not
        // touched, so SinkStep needs the same count.
        blasts[n].frame = 25 * static_cast<std::int32_t>(n) + gGameRandom.NextInt(lo, hi);
    }
    // The two rotation keys are offsets from this time, so it has to be set before they are added.
    path.SetTime(static_cast<float>(frame));
    const plat::Quat before = GetRotation();
    path.AddRotationKey(0.0f, before);
    const auto turn = [] {
        const std::int32_t sign = 1 - 2 * static_cast<std::int32_t>(gGameRandom.NextUpTo(1));
        return static_cast<float>(sign * gGameRandom.NextInt(10, 15));
    };
    // The ship is tilted only to read off the end pose, 10 to 15 degrees either way on each axis,
    // and then put back so that the wreck starts without a jump.
    RotateX(turn());
    RotateY(turn());
    RotateZ(turn());
    path.AddRotationKey(static_cast<float>(sinkFrames), GetRotation());
    SetRotation(before);
}

void EnemyBattleship::SinkStep(std::size_t count, std::int32_t debris, float lo, float hi) {
    path.SetTime(static_cast<float>(frame));
    SetRotation(path.GetRotation());
    for (std::size_t n = 0; n < count && n < kBlasts; ++n) {
        // The scan goes on after a match, because two blasts may share a frame when the draw range
        // is wide enough.
        if (blasts[n].frame != stateFrames)
            continue;
        PlaySound(Txt(txt::CueBattleshipBlast));
        // The strength comes from the effect generator, so the burst's own draw here does not
        // advance the game generator.
        BurstDebrisAtNode(debris, 0, gEffectRandom.NextFloat(lo, hi), blasts[n].node);
    }
}
