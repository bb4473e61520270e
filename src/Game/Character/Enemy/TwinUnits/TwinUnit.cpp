/*
 * Carries units mounted on a boss rig from their spawn tokens to their own death. A barrel's
 * facing, measured between two rig parts, goes to Gatekeep, which opens or closes the unit and
 * keeps the value for the next comparison. ReadyToFire, AfterFiring and RearmAndTimeOut then move
 * an open unit between states 1 and 2. Named counters carry deaths, hit points, losses and
 * time-outs in and out of the unit.
 */
#include "Game/Character/Enemy/TwinUnits/TwinUnit.h"

#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

#include <cmath>

namespace {

constexpr float kFireRightEdge = 550.0f;
constexpr std::int32_t kFirstFireFrame = 30;

} // namespace

std::string TwinCounter(TextId format, std::int32_t n) {
    return FormatString(Txt(format), n);
}

// Dividing the x-y length by the full length gives c from 0 to 1: a step of (3, 0, -4) gives 3 / 5
// = 0.6 with a depthStep of -4.
TwinUnit::Facing TwinUnit::MeasureFacing(const plat::Vec3& base, const plat::Vec3& tip) {
    const plat::Vec3 d = tip - base;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    Facing facing;
    facing.depthStep = d.z;
    // A barrel of no length faces nowhere.
    if (length > 0.0f)
        facing.c = std::sqrt(d.x * d.x + d.y * d.y) / length;
    return facing;
}

void TwinUnit::SetupUnit(const SpawnParameters& params, TextId namePrefix, std::int32_t score) {
    SetProperty(Txt(txt::CharacterPropertyScore), std::to_string(score));
    SetProperty(Txt(txt::EnemyPropertyHitGauge), Txt(txt::EnemyFlagOn));
    bossName = params.tokens.size() > 3 ? params.tokens[3] : std::string();
    // The count at spawn is the baseline for FollowMount, so that boss deaths from before this
    // unit existed do not kill it.
    bossDeathsAtSpawn = enemykind::Counter(bossName);
    mountNode = enemykind::Number(params, 3, -1);
    group = enemykind::Number(params, 4, 1);
    mountIndex = enemykind::Number(params, 5, 1);
    open = fired = 0;
    previousFacing = 0.0f;
    SetProperty(Txt(txt::CharacterPropertyName), FormatString(Txt(txt::UnitNameFormat), Txt(namePrefix), mountIndex));
}

bool TwinUnit::FollowMount() {
    CopyTransformFromNode(mountNode);
    if (enemykind::Counter(bossName) <= bossDeathsAtSpawn)
        return false;
    Kill();
    return true;
}

void TwinUnit::ReportHitPoints() const {
    const std::string counter = Txt(group == 1 ? txt::TwinGroup1Health : txt::TwinGroup2Health);
    // Adding lets the units of one group sum into the same counter; any group other than 1 goes to
    // the second.
    SetCounter(counter, GetCounter(counter) + hitPoints);
}

TwinUnit::Facing TwinUnit::BarrelFacing(TextId base, TextId tip) {
    SceneNode* from = gGraphicsDevice.GetNode(FindPart(Txt(base)));
    SceneNode* to = gGraphicsDevice.GetNode(FindPart(Txt(tip)));
    if (from == nullptr || to == nullptr)
        return {};
    return MeasureFacing(from->GetPositionVec(SceneSpace::View), to->GetPositionVec(SceneSpace::View));
}

void TwinUnit::Gatekeep(const Facing& facing, const Gate& gate) {
    // An unchanged c counts as not turning in. previousFacing must be stored after this test, or c
    // would be compared with itself.
    const bool turningIn = facing.depthStep < 0.0f && facing.c > previousFacing;
    const float away = 1.0f - std::fabs(facing.c);
    if (turningIn && away < gate.openBelow && open == 0) {
        AddHitShapeAtPart(0, kHitCircle, Txt(gate.weakPoint), gate.radius, 0);
        SetState(1);
        open = 1;
    } else if (!turningIn && away > gate.closeAbove && open != 0) {
        ClearHitArea();
        SetState(0);
        open = fired = 0;
    }
    previousFacing = facing.c;
}

bool TwinUnit::ReadyToFire() const {
    return open != 0 && fired == 0 && frame > kFirstFireFrame && position.x < kFireRightEdge && state == 1 &&
           killed == 0;
}

void TwinUnit::AfterFiring() {
    SetState(2);
    fired = 1;
}

void TwinUnit::RearmAndTimeOut() {
    // The boss's turn period and move time: a unit fires once per turn that shows it.
    const std::int32_t period = enemykind::D(300, 250, 205, 165);
    const std::int32_t move = enemykind::D(240, 200, 165, 135);
    // Both sides are multiplied by 4 to stay in integers: the wait is period plus 3/4 of move, so
    // 300 and 240 need 300 + 180 = 480 frames.
    if (open != 0 && stateFrames * 4 >= period * 4 + move * 3) {
        SetState(1);
        fired = 0;
    }
    TimeOutBy(frame, txt::TwinGroup1TimedOut);
}

void TwinUnit::TimeOutBy(std::int32_t frames, TextId counter) {
    // The killed test keeps a dead unit from setting the counter or being killed again.
    if (frames >= kTimeOut && killed == 0) {
        SetCounter(Txt(counter), 1);
        Kill();
    }
}

void TwinUnit::CountLoss(TextId lostFormat) const {
    const std::string counter = TwinCounter(lostFormat, mountIndex);
    SetCounter(counter, GetCounter(counter) + 1);
}
