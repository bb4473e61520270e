/*
 * Builds the fighters and runs their flight, shots and deaths. Create settles the class from the
 * command's last token, its kind tag, the stage and finally a type number, and returns null when a
 * command is declined or lacks values. A numbered type's constructor calls Initialize before
 * SetupCommon, which gives it its properties, hit shapes and starting place. From then on the base
 * Update calls the type's Fly, checks the field's bounds and refreshes the model, in that order.
 * The types move by small state machines built on shared helpers for the approach, the tumble and
 * the shots, with state -1 as the one for a killed craft where a type handles it.
 */
#include "Game/Character/Enemy/EnemyFighter.h"
#include "Game/Character/Enemy/EnemyFighterHoming.h"
#include "Game/Character/Enemy/EnemyFighterLeader.h"
#include "Game/Character/Enemy/EnemyFighterSwooping.h"

#include "Data/NumberText.h"
#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/VisualLookup.h"
#include "Visual/VisualNodeMarkers.h"

#include <array>
#include <new>

namespace {

constexpr std::int32_t kTrackerStage = 5;
constexpr std::int32_t kGunnerMarkerStage = 3;
// Compared with the script time at the moment of a splitter's death: a kill at 7599 is replaced,
// one at 7600 is not.
constexpr std::int32_t kSplitterReplaceBefore = 7600;

// Frames between single shots; 0 fires none.
std::int32_t SingleShotInterval() {
    return enemykind::PerDifficulty<std::int32_t>({0, 15, 7, 3});
}

// Reads tokens first .. first + count - 1; false when one is missing.
bool ReadValues(const SpawnParameters& params, std::size_t count, std::size_t first, FighterValues* values) {
    // FighterValues holds six floats, so count must not go above 6. On a missing token the values
    // read so far stay written, and the caller has to drop the whole set.
    for (std::size_t i = 0; i < count; ++i) {
        if (!enemykind::TokenFloat(params, first + i, &values->v[i]))
            return false;
    }
    return true;
}

// The values of the numbered types start at token 3 (after the type), the aimer's at token 2.
template <class T>
Character* MakeNumbered(const SpawnParameters& params, std::size_t count, std::size_t first = 3) {
    // The constructors receive a complete set of values or are not called at all. A gunner reads
    // six from token 3 on, so its command needs tokens 3 to 8, while the aimer's four are tokens 2
    // to 5. Failed memory gives null, as a command that is too short does.
    FighterValues values;
    if (!ReadValues(params, count, first, &values)) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) T(params, values);
}

} // namespace

// The order of the tests decides. A tag in the last token wins over everything, the aimer's kind
// tag comes next, and on the tracker stage whatever is left becomes a tracker without its type
// number being read. Only the remaining commands reach the switch.
Character* EnemyFighter::Create(const SpawnParameters& params) {
    const std::string& last = enemykind::LastToken(params);
    const std::int32_t difficulty = enemykind::Difficulty();
    if (last == Txt(txt::FighterSwooperTag))
        return EnemyFighterSwooper::Create(params);
    if (last == Txt(txt::FighterLeaderTag)) {
        if (enemykind::Counter(Txt(txt::FighterLeaderStop)) > 0)
            return nullptr;
        // The size is tested before token 1 is read. A leader with the top name appears on
        // difficulty 3 alone; other leaders pass on every difficulty.
        if (params.tokens.size() >= 2 && params.tokens[1] == Txt(txt::FighterLeaderTopName) && difficulty != 3)
            return nullptr;
        return EnemyFighterLeader::Create(params);
    }
    if (last == Txt(txt::FighterCruiserTag))
        return EnemyFighterCruiser::Create(params);
    if (enemykind::KindTag(params) == Txt(txt::FighterAimerTag))
        return enemykind::AllowedAtLeast(params, difficulty) ? MakeNumbered<EnemyFighterAimer>(params, 4, 2)
                                                             : nullptr;
    if (enemykind::Stage() == kTrackerStage) {
        if (enemykind::Counter(Txt(txt::FighterTrackerStop)) != 0)
            return nullptr;
        return new (std::nothrow) EnemyFighterTracker(params);
    }
    if (params.tokens.size() < 3)
        return nullptr;
    switch (ReadLeadingInt(params.tokens[2])) {
    case 0:
        return MakeNumbered<EnemyFighterStraight>(params, 5);
    case 1:
        return MakeNumbered<EnemyFighterWanderer>(params, 5);
    case 2:
        return MakeNumbered<EnemyFighterGunner>(params, 6);
    case 3: {
        if (enemykind::Counter(Txt(txt::FighterHeavyLauncherPresent)) != 0)
            return nullptr;
        FighterValues values;
        // A splitter's command carries nothing but the type, so its values are made here: x 700, a
        // height between 60 and 420, and a leftward speed between -3 and -6. 700 lies inside the
        // off-field limit of 750; a start beyond that would end the craft on its first update.
        values.v[0] = 700.0f;
        values.v[1] = gGameRandom.NextFloat(60.0f, 420.0f);
        values.v[2] = -3.0f * gGameRandom.NextFloat(1.0f, 2.0f);
        return new (std::nothrow) EnemyFighterSplitter(params, values);
    }
    case 4:
        return MakeNumbered<EnemyFighterSweeper>(params, 6);
    default:
        return nullptr;
    }
}

EnemyFighterBase::~EnemyFighterBase() {
    if (!marked_)
        return;
    // The marker visual is looked up again rather than kept as a pointer, so a visual that is no
    // longer found is simply skipped.
    if (auto* markers = FindVisualAs<VisualNodeMarkers>(txt::MarkerVisualName))
        markers->RemoveMarker(nodeId);
}

// Bounds are checked after the move and the model is placed last, so it shows this frame's
// position. The result is true even for a craft that has just left, since leaving is reported
// through SetDead.
bool EnemyFighterBase::Update() {
    Fly();
    LeaveField();
    RefreshNode();
    return true;
}

void EnemyFighterBase::SetupCommon(TextId name, std::int32_t hitPoints, std::int32_t score, bool harmlessTips,
                                   float x, float y) {
    SetProperty(Txt(txt::CharacterPropertyName), Txt(name));
    enemykind::SetBossGauge(*this, false);
    enemykind::SetHitPointsProperty(*this, hitPoints);
    SetProperty(Txt(txt::CharacterPropertyScore), std::to_string(score));
    enemykind::SetScaleProperty(*this, 0.2f);
    // With harmless tips the two long segments carry the harmless id and a circle at the core is
    // added under id 0. Otherwise the segments themselves carry id 0 and there is no circle, as
    // with the wanderer. Either way a craft keeps at least one shape under id 0.
    const std::int32_t tipId = harmlessTips ? kShapeHarmless : 0;
    AddHitShapeBetweenParts(tipId, kHitSegment, Txt(txt::FighterTipA), Txt(txt::FighterTipB), 10);
    AddHitShapeBetweenParts(tipId, kHitSegment, Txt(txt::FighterTipC), Txt(txt::FighterTipD), 10);
    if (harmlessTips)
        AddHitShapeAtPart(0, kHitCircle, Txt(txt::FighterCore), 10, 0);
    SetXY(x, y);
    RotateY(90.0f);
}

// The test reads the position before the move, so the craft still takes one more step on the frame
// that reports success. With speed 5 and level 100, a craft at 100 has not passed and moves to
// 105; the next call returns true and leaves it at 110. A speed of zero takes the downward test.
bool EnemyFighterBase::Approach(float verticalSpeed, float level) {
    const bool passed = verticalSpeed > 0.0f ? position.y > level : position.y < level;
    MoveBy(0.0f, verticalSpeed, 0.0f);
    return passed;
}

// True means the frame is used up and the caller must return without running its own states, which
// therefore start at 2. State 1 only passes on, costing one frame without movement.
bool EnemyFighterBase::EntryStates(float verticalSpeed, float level) {
    switch (state) {
    case -1:
        SetDead();
        return true;
    case 0:
        if (Approach(verticalSpeed, level))
            SetState(1);
        return true;
    case 1:
        SetState(2);
        return true;
    default:
        return false;
    }
}

// The splitter draws these once, in its constructor, and keeps them for life; the wanderer draws
// new ones each time it comes back to state 1.
void EnemyFighterBase::Tumble() {
    tumbleSpin = gGameRandom.NextFloat(-3.0f, 3.0f);
    tumbleDrift = gGameRandom.NextFloat(-1.0f, 1.0f);
}

void EnemyFighterBase::SingleShot(std::int32_t counter, float verticalSpeed) {
    const std::int32_t interval = SingleShotInterval();
    // Difficulty 0 gives an interval of 0, which must be caught before the remainder is taken, as
    // dividing by zero is undefined.
    if (interval == 0 || counter % interval != 0)
        return;
    const float speed = enemykind::PerDifficulty<float>({2.5f, 3.5f, 4.5f, 5.0f});
    // A craft that entered upwards fires down at -0.5, and one that entered downwards fires up at
    // 0.5, so the shots go back towards the side it came from.
    if (verticalSpeed > 0.0f)
        FireBulletFromPart(Txt(txt::FighterTipA), 35, 0, -1.0f, -0.5f, speed, 0.0f, 0.0f);
    else
        FireBulletFromPart(Txt(txt::FighterTipB), 35, 0, -1.0f, 0.5f, speed, 0.0f, 0.0f);
    PlaySound(Txt(txt::CueFighterShot));
}

void EnemyFighterBase::AxisShot(TextId from, TextId other, std::int32_t type, float acceleration, float limit) {
    // The direction runs from the opposite tip to the firing one, so it turns with the craft and
    // points away from it. The bullet starts at speed 0 and gains `acceleration` up to `limit`.
    const float angle = DirectionBetweenParts(Txt(other), Txt(from));
    FireBulletFromPart(Txt(from), type, 1, -1.0f, angle, 0.0f, acceleration, limit);
}

void EnemyFighterBase::CrossVolley() {
    AxisShot(txt::FighterTipA, txt::FighterTipB, 3, 0.05f, 2.0f);
    AxisShot(txt::FighterTipC, txt::FighterTipD, 3, 0.05f, 2.0f);
    AxisShot(txt::FighterTipB, txt::FighterTipA, 3, 0.05f, 2.0f);
    AxisShot(txt::FighterTipD, txt::FighterTipC, 3, 0.05f, 2.0f);
}

bool EnemyFighterBase::BurstVolleyFrame(std::int32_t interval) const {
    const bool onField = position.x > 150.0f && position.y > 0.0f && position.y < 480.0f;
    // Counting from frame 1, an interval of 3 fires on frames 3, 6 and 9, and an interval of 2 on
    // 2, 4, 6 and 8. The position is tested on each of them, so a burst can break off halfway.
    return stateFrames < 10 && stateFrames % interval == 0 && onField;
}

void EnemyFighterBase::LeaveField() {
    // The margin is 50 beyond the field's height of 480 on both sides. It also applies while a
    // craft is flying in, so a start position outside these limits ends it on its first update.
    if (position.x < -50.0f || position.x > 750.0f || position.y < -50.0f || position.y > 530.0f)
        SetDead();
}

void EnemyFighterBase::AddMarker() {
    if (auto* markers = FindVisualAs<VisualNodeMarkers>(txt::MarkerVisualName)) {
        const plat::Matrix placement =
            plat::mat_multiply(plat::mat_scaling(0.24f, 0.27f, 0.24f), plat::mat_translation(0.0f, 0.06f, 0.0f));
        markers->AddMarker(nodeId, &placement, 0.8f);
    }
    marked_ = true;
}

bool EnemyFighterBase::BurstAndLeave() {
    return BurstAway(Txt(txt::CueFighterBurst), 2, 0, 0.5f);
}

// Type 0: down (or up) to its level, then straight across.
EnemyFighterStraight::EnemyFighterStraight(const SpawnParameters& params, const FighterValues& values)
    : startX(values.v[0]), startY(values.v[1]), levelY(values.v[2]), horizontalSpeed(values.v[3]),
      verticalSpeed(values.v[4]) {
    Initialize(params);
    SetupCommon(txt::FighterStraightName, 200, 200, true, startX, startY);
    AddMarker();
    RefreshNode();
}

void EnemyFighterStraight::Fly() {
    // This type sets no state: whether it has arrived is worked out from its height each frame.
    // Vertical movement stops once the level is passed, so the answer stays true. For the same
    // reason the shots count by the craft's whole life, `frame`, and not by state frames.
    const bool passed = verticalSpeed > 0.0f ? position.y > levelY : position.y < levelY;
    if (!passed) {
        MoveBy(0.0f, verticalSpeed, 0.0f);
    } else {
        MoveBy(horizontalSpeed, 0.0f, 0.0f);
        SingleShot(frame, verticalSpeed);
    }
}

bool EnemyFighterStraight::OnKilled() {
    BurstAway(Txt(txt::CueFighterBurst), 3, 0, 0.4f);
    BurstDebrisAtNode(1, 0, 0.8f, nodeId);
    return true;
}

// Type 1: drifts and spins, stopping now and then for a cross volley.
EnemyFighterWanderer::EnemyFighterWanderer(const SpawnParameters& params, const FighterValues& values)
    : startX(values.v[0]), startY(values.v[1]), levelY(values.v[2]), horizontalSpeed(values.v[3]),
      verticalSpeed(values.v[4]) {
    Initialize(params);
    SetupCommon(txt::FighterWandererName, 200, 200, false, startX, startY);
    SetState(0);
    RefreshNode();
}

void EnemyFighterWanderer::FireVolley() {
    CrossVolley();
}

void EnemyFighterWanderer::Fly() {
    switch (state) {
    case -1:
        SetDead();
        break;
    case 0:
        if (Approach(verticalSpeed, levelY))
            SetState(1);
        break;
    case 1:
        Tumble();
        SetState(2);
        break;
    case 2:
        MoveBy(horizontalSpeed, tumbleDrift, 0.0f);
        RotateX(tumbleSpin);
        // Further left than 150 this test fails, so a wanderer flying left makes no more stops and
        // drifts on until the field rule removes it.
        if (stateFrames > 70 && position.x > 150.0f)
            SetState(3);
        break;
    case 3: {
        RotateX(tumbleSpin);
        const std::int32_t difficulty = enemykind::Difficulty();
        // Difficulty 1 gets a single volley on frame 10, and only right of 200; difficulty 0 falls
        // through both branches and spins without firing.
        if (difficulty == 1) {
            if (stateFrames == 10 && position.x > 200.0f) {
                FireVolley();
                PlaySound(Txt(txt::CueWandererVolley));
            }
        } else if (difficulty >= 2) {
            const std::int32_t interval = difficulty == 2 ? 3 : 6;
            if (BurstVolleyFrame(interval)) {
                FireVolley();
                // The cue belongs to the first volley of a burst; the later ones are silent.
                if (stateFrames == interval)
                    PlaySound(Txt(txt::CueWandererVolley));
            }
        }
        // Returning to state 1 rather than 2 is what gives the next leg a fresh spin and drift.
        if (stateFrames > 60)
            SetState(1);
        break;
    }
    default:
        break;
    }
}

bool EnemyFighterWanderer::OnKilled() {
    if (enemykind::Difficulty() == 3) {
        const float base = DirectionBetweenParts(Txt(txt::FighterTipC), Txt(txt::FighterTipD));
        // Eight shots 0.25 apart make a full ring, the last at base + 1.75. Even ones speed up to
        // 1.4 and odd ones to 2.8, so the ring soon parts into a slow and a fast one.
        for (std::int32_t i = 0; i < 8; ++i) {
            const bool even = i % 2 == 0;
            FireBulletFromPart(Txt(txt::FighterCore), even ? 3 : 13, 1, -1.0f, base + 0.25f * static_cast<float>(i),
                               0.0f, 0.05f, even ? 1.4f : 2.8f);
        }
    }
    ClearHitArea();
    PlaySound(Txt(txt::CueWandererBurst));
    BurstDebrisAtNode(2, 0, 0.5f, nodeId);
    return true;
}

// Type 2: flies to a stop, holds for a volley, then goes on.
EnemyFighterGunner::EnemyFighterGunner(const SpawnParameters& params, const FighterValues& values)
    : startX(values.v[0]), startY(values.v[1]), stopX(values.v[2]), levelY(values.v[3]),
      horizontalSpeed(values.v[4]), verticalSpeed(values.v[5]) {
    Initialize(params);
    SetupCommon(txt::FighterGunnerName, 200, 200, true, startX, startY);
    SetState(0);
    if (enemykind::Stage() == kGunnerMarkerStage)
        AddMarker();
    RefreshNode();
}

void EnemyFighterGunner::Fly() {
    if (EntryStates(verticalSpeed, levelY))
        return;
    switch (state) {
    case 2:
        MoveBy(horizontalSpeed, 0.0f, 0.0f);
        // Tested after the move and written for leftward flight: a craft that starts at or left of
        // stopX holds after a single step.
        if (position.x <= stopX)
            SetState(3);
        SingleShot(stateFrames, verticalSpeed);
        break;
    case 3:
        // The hold lasts until frame 61, so six volleys come, on frames 10 to 60. They leave from
        // tips A, C and B; tip D does not fire.
        if (enemykind::Difficulty() >= 2 && stateFrames % 10 == 0) {
            AxisShot(txt::FighterTipA, txt::FighterTipB, 226, 0.1f, 4.0f);
            AxisShot(txt::FighterTipC, txt::FighterTipD, 226, 0.1f, 4.0f);
            AxisShot(txt::FighterTipB, txt::FighterTipA, 226, 0.1f, 4.0f);
            PlaySound(Txt(txt::CueGunnerVolley));
        }
        if (stateFrames > 60)
            SetState(4);
        break;
    case 4:
        MoveBy(horizontalSpeed, 0.0f, 0.0f);
        SingleShot(stateFrames, verticalSpeed);
        break;
    default:
        break;
    }
}

bool EnemyFighterGunner::OnKilled() {
    return BurstAndLeave();
}

// Type 3: crosses in hops from the right; a kill sends two more while the stage is young.
EnemyFighterSplitter::EnemyFighterSplitter(const SpawnParameters& params, const FighterValues& values)
    : startX(values.v[0]), startY(values.v[1]), horizontalSpeed(values.v[2]) {
    Initialize(params);
    SetupCommon(txt::FighterSplitterName, 200, 500, true, startX, startY);
    Tumble();
    SetState(0);
    RefreshNode();
}

void EnemyFighterSplitter::Fly() {
    // States 0, 1 and 2 form a loop of gliding for about 60 frames and then spinning on the spot.
    // As with the wanderer, no stop begins at 150 or further left.
    switch (state) {
    case 0:
        SetState(1);
        break;
    case 1:
        MoveBy(horizontalSpeed, tumbleDrift, 0.0f);
        RotateX(tumbleSpin);
        if (stateFrames > 60 && position.x > 150.0f)
            SetState(2);
        break;
    case 2:
        RotateX(tumbleSpin);
        if (stateFrames > 60)
            SetState(0);
        break;
    case -1: {
        RotateX(tumbleSpin);
        // The wreck lives on for 31 frames. The last debris falls on the same frame as SetDead
        // below, so ending the state earlier would lose it.
        if (stateFrames == 1 || stateFrames == 11 || stateFrames == 21 || stateFrames == 31)
            BurstDebrisAtNode(1, 0, 0.4f, nodeId);
        if (stateFrames == 1)
            ClearHitArea();
        const std::int32_t difficulty = enemykind::Difficulty();
        if (difficulty >= 2) {
            const std::int32_t interval = difficulty == 2 ? 3 : 2;
            if (BurstVolleyFrame(interval)) {
                CrossVolley();
                // Every second volley is heard: with interval 2 the cue plays on frames 4 and 8,
                // with interval 3 on frame 6 alone.
                if (stateFrames % (2 * interval) == 0)
                    PlaySound(Txt(txt::CueSplitterVolley));
            }
        }
        if (stateFrames > 30)
            SetDead();
        break;
    }
    default:
        break;
    }
}

bool EnemyFighterSplitter::OnKilled() {
    if (enemykind::ScriptTime() < kSplitterReplaceBefore) {
        for (int i = 0; i < 2; ++i) {
            TokenList arguments;
            // The type number is the only argument, enough for Create to roll a new start and
            // speed. The replacements are splitters too and send two more each when killed, so
            // their number can double until the script time runs out or Create declines them over
            // the heavy launcher's counter.
            arguments.AddInt(3);
            SpawnAfter(100, Txt(txt::KindFighter), Txt(txt::EnemyKillCounterDefault), arguments);
        }
    }
    PlaySound(Txt(txt::CueFighterBurst));
    BurstDebrisAtNode(1, 0, 0.5f, nodeId);
    return true;
}

// Type 4: drops to its level, then sweeps diagonally, firing along its vertical line.
EnemyFighterSweeper::EnemyFighterSweeper(const SpawnParameters& params, const FighterValues& values)
    : startX(values.v[0]), startY(values.v[1]), driftVerticalSpeed(values.v[2]), levelY(values.v[3]),
      driftHorizontalSpeed(values.v[4]), approachVerticalSpeed(values.v[5]) {
    Initialize(params);
    SetupCommon(txt::FighterSweeperName, 100, 200, true, startX, startY);
    AddMarker();
    RefreshNode();
}

void EnemyFighterSweeper::Fly() {
    if (EntryStates(approachVerticalSpeed, levelY))
        return;
    if (state != 2)
        return;
    MoveBy(driftHorizontalSpeed, driftVerticalSpeed, 0.0f);
    const std::int32_t interval = enemykind::PerDifficulty<std::int32_t>({0, 35, 15, 10});
    // The zero test comes first and keeps difficulty 0 from dividing by zero. With interval 35 the
    // shots come on frames 1, 36, 71 and so on.
    if (interval != 0 && stateFrames % interval == 1) {
        const float s1 = approachVerticalSpeed > 0.0f ? -1.0f : 1.0f;
        const float s2 = approachVerticalSpeed * driftVerticalSpeed > 0.0f ? 1.0f : -1.0f;
        // The two signs combine to fire against the vertical drift. Approach 4 with drift 2 gives
        // s1 = -1 and s2 = 1, so -0.5 from tip A; approach 4 with drift -2 gives -1 and -1, so 0.5
        // from tip B. A drift of zero makes s2 = -1.
        const float angle = 0.5f * s1 * s2;
        const float limit = enemykind::PerDifficulty<float>({0.0f, 3.5f, 4.5f, 5.0f});
        FireBulletFromPart(Txt(angle > 0.0f ? txt::FighterTipB : txt::FighterTipA), 35, 1, -1.0f, angle, 0.0f,
                           0.1f, limit);
        PlaySound(Txt(txt::CueFighterShot));
    }
}

bool EnemyFighterSweeper::OnKilled() {
    return BurstAndLeave();
}
