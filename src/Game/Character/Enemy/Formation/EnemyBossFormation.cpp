/*
 * Runs the boss fight as a numbered state machine around the turntable: states 1, 4, 7 and 10
 * fight a wave, 2, 5 and 8 wait before the turn, and 3, 6 and 9 let the table turn and then seat
 * the next wave. The boss follows its units through named counters for hit points and kills, so
 * the names used when spawning and when counting must agree. Enough kills end a wave through Kill,
 * and OnKilled picks the next state from killCount. After the last life FinalDeath lays out the
 * burst area, and state -1 plays the bursts frame by frame.
 */
#include "Game/Character/Enemy/Formation/EnemyBossFormation.h"

#include "Data/RandomGenerator.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/GameSession.h"
#include "Game/TokenList.h"
#include "Game/VisualLookup.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Platform/Log.h"
#include "Sound/SoundManager.h"
#include "Visual/Stage/FormationSeats.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualScreenEffects.h"
#include "Visual/VisualStatus.h"

#include <new>


namespace {

std::int32_t Count(TextId counter) {
    return enemykind::Counter(Txt(counter));
}

std::string UnitName(TextId format, std::int32_t index) {
    return FormatString(Txt(format), 49 + index);
}

// View-space position of the named node under the root; false without either.
bool RootPart(std::int32_t root, TextId name, plat::Vec3* out) {
    SceneNode* node = gGraphicsDevice.GetNode(root);
    return node != nullptr && enemykind::NodeWorldPosition(node->FindIdByName(Txt(name)), out);
}

} // namespace

// Null when the allocation fails, because the nothrow form of new is used.
Character* CreateEnemyBossFormation(const SpawnParameters& params) {
    return new (std::nothrow) EnemyBossFormation(params);
}

EnemyBossFormation::EnemyBossFormation(const SpawnParameters& params) {
    Initialize(params);
    Setup();
    RefreshNode();
}

EnemyBossFormation::~EnemyBossFormation() {
    // The base releases the boss's own node, never a turntable model's.
    nodeId = ownNode;
    partCache_.clear();
}

// Looked up by name on each call instead of being kept, so no stale pointer can outlive the
// visual. Null when the name is not found or belongs to another type; callers must check.
FormationSeats* EnemyBossFormation::Turntable() const {
    return dynamic_cast<FormationSeats*>(gVisualManager.Find(Txt(txt::FormationTurntable)));
}

void EnemyBossFormation::Setup() {
    const std::int32_t difficulty = enemykind::Difficulty();
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::FormationBossName));
    enemykind::SetScaleProperty(*this, 1.0f);
    SetProperty(Txt(txt::CharacterPropertyScore), "50000");
    SetProperty(Txt(txt::EnemyPropertyKeepOnStage), Txt(txt::EnemyFlagOn));
    FormationSeats* seats = Turntable();
    if (seats == nullptr)
        log_notice(Txt(txt::FormationNoTurntable), Txt(txt::FormationTurntable));
    // Saved even without a turntable, because the restore below and the destructor both copy
    // ownNode back into nodeId.
    ownNode = nodeId;
    if (seats != nullptr) {
        seats->Prepare(difficulty == 0);
        // The shield edges follow the seat models: they are found under each model as if it were
        // the boss's own.
        for (std::int32_t i = 0; i < 4; ++i) {
            nodeId = seats->GetModelNode(i);
            // Parts found under the previous model must be forgotten each time nodeId changes, or
            // the edge names would resolve to the wrong seat model.
            partCache_.clear();
            AddHitShapeBetweenParts(kShapeArmour, kHitSegment, Txt(txt::ShieldEdgeA), Txt(txt::ShieldEdgeB), 10);
        }
    }
    nodeId = ownNode;
    partCache_.clear();
    // Indexed by killCount, the number of lives already lost: after the second loss the next wave
    // takes entry 2, 13000. On difficulty 0 the third loss is final, so the 0 in the last entry is
    // not reached.
    lifeHitPoints = {10000, 10000, 13000, difficulty == 0 ? 0 : 14000};
    SetProperty(Txt(txt::EnemyPropertyLives), difficulty == 0 ? "3" : "4");
    enemykind::SetHitPointsProperty(*this, 10000);
    SetState(0);
    ShowOnGauge();
    ShowSecondGauge(true);
}

void EnemyBossFormation::ShowOnGauge() {
    if (VisualStatus* status = FindVisualAs<VisualStatus>(txt::VisualNameStatus)) {
        const StatusGaugeTarget target = GaugeTarget();
        status->SetTargetGauge(0, &target);
    }
}

void EnemyBossFormation::ShowSecondGauge(bool on) {
    if (VisualStatus* status = FindVisualAs<VisualStatus>(txt::VisualNameStatus))
        status->ShowBossGauge(on ? 1 : 0);
}

// Taking the sum also clears it, so the units' next reports start from nothing instead of piling
// onto the old total. State 0 has no units yet and shows the first life in full; states 9, 10 and
// -1 fall through to the wave 3 counter.
std::int32_t EnemyBossFormation::ReadHitPoints() {
    TextId counter = txt::Wave3Hp;
    switch (state) {
    case 0:
        return lifeHitPoints[0];
    case 1:
    case 2:
        counter = txt::Wave0Hp;
        break;
    case 3:
    case 4:
    case 5:
        counter = txt::Wave1Hp;
        break;
    case 6:
    case 7:
    case 8:
        counter = txt::Wave2Hp;
        break;
    default:
        break;
    }
    const std::int32_t value = Count(counter);
    EraseCounter(Txt(counter));
    return value;
}

// The sum is read before Act because Act may change the state, which selects the counter. It is
// stored after Act and before the gauge is refreshed, so the gauge gets this frame's value.
bool EnemyBossFormation::Update() {
    const std::int32_t value = ReadHitPoints();
    Act();
    SetHitPoints(value);
    ShowOnGauge();
    RefreshNode();
    return true;
}

// Raises the signal for two frames per period: 1 on the frame that divides evenly, 2 on the next,
// then erased. With a period of 2400 that is 1 at frame 2400, 2 at 2401 and gone at 2402. The
// cycle counter goes up by one each time and is not cleared here.
void EnemyBossFormation::Pulse(TextId signal, TextId cycles, std::int32_t period) {
    if (Count(signal) == 1)
        SetCounter(Txt(signal), 2);
    else
        EraseCounter(Txt(signal));
    if (stateFrames % period == 0) {
        SetCounter(Txt(signal), 1);
        SetCounter(Txt(cycles), Count(cycles) + 1);
    }
}

// The test is for equality, so the number passed must match exactly what SpawnWave seats: 5, 3, 5
// and 6 for waves 0 to 3. Change a wave there and its total in Act must change too.
void EnemyBossFormation::EndWaveWhen(std::int32_t killed, std::int32_t units) {
    if (killed == units)
        Kill();
}

void EnemyBossFormation::Act() {
    const std::int32_t f = stateFrames;
    switch (state) {
    case 0:
        if (f == kEntryFrames) {
            SetState(1);
            SpawnWave(0);
            SetProperty(Txt(txt::EnemyPropertyCountdown), "3600");
        }
        break;
    case 1:
        Pulse(txt::Wave0Signal, txt::Wave0Cycles, 2400);
        EndWaveWhen(Count(txt::Wave0Fighters), 5);
        break;
    case 2:
    case 5:
    case 8:
        if (f == 1)
            SetProperty(Txt(txt::EnemyPropertyCountdown), "0");
        // The state changes on the same frame, so the cue and the turn start once per wave.
        if (f >= kTurnFrame) {
            PlaySound(Txt(txt::FormationTurnCue));
            if (FormationSeats* seats = Turntable())
                seats->StartTurn();
            SetState(state + 1);
        }
        break;
    case 3:
    case 6:
    case 9: {
        // The new wave waits until frame 125 of this state, giving the table time to turn before
        // units take their seats.
        if (f < kReseatFrame)
            break;
        SetState(state + 1);
        // Waves count from 0, so the number of lives lost is also the number of the next wave:
        // after the first loss killCount is 1 and wave 1 is seated.
        SpawnWave(killCount);
        static constexpr const char* kCountdowns[3] = {"3000", "3600", "4800"};
        // Keeps both array lookups in range; killCount 2, for example, gives countdown "3600" and
        // 13000 hit points.
        if (killCount >= 1 && killCount <= 3) {
            SetProperty(Txt(txt::EnemyPropertyCountdown), kCountdowns[killCount - 1]);
            enemykind::SetHitPointsProperty(*this, lifeHitPoints[static_cast<std::size_t>(killCount)]);
        }
        break;
    }
    case 4:
        EndWaveWhen(Count(txt::Wave1Launcher) + Count(txt::Wave1Fighters), 3);
        break;
    case 7:
        Pulse(txt::Wave2Signal, txt::Wave2Cycles, 3000);
        EndWaveWhen(Count(txt::Wave2Fighters) + Count(txt::Wave2Beamers) + Count(txt::Wave2Guard), 5);
        break;
    case 10:
        EndWaveWhen(Count(txt::Wave3WingA) + Count(txt::Wave3WingB) + Count(txt::Wave3Leaders), 6);
        break;
    case -1:
        DeathBursts();
        break;
    default:
        break;
    }
}

// Clears the field of enemies and objects before moving on, so nothing left from the lost wave
// carries into the turn. The cases must agree with the number of lives set in Setup.
bool EnemyBossFormation::OnKilled() {
    if (gGameSession != nullptr) {
        gGameSession->KillAllEnemies(false);
        gGameSession->CancelObjects(-1, true);
    }
    switch (killCount) {
    case 1:
        SetState(2);
        break;
    case 2:
        SetState(5);
        break;
    case 3:
        // Difficulty 0 has three lives, so its third loss is the end; the others go on to the turn
        // before wave 3.
        if (enemykind::Difficulty() >= 1)
            SetState(8);
        else
            FinalDeath();
        break;
    case 4:
        FinalDeath();
        break;
    default:
        break;
    }
    return true;
}

void EnemyBossFormation::FinalDeath() {
    ClearHitArea();
    if (gGameSession != nullptr)
        gGameSession->CashInScoreItems();
    gVisualManager.SendCommand(Txt(txt::BossDeathCommandA));
    gVisualManager.SendCommand(Txt(txt::FormationDeathCommand));
    FormationSeats* seats = Turntable();
    const std::int32_t root = seats != nullptr ? seats->GetModelNode(-1) : -1;
    float x = 0.0f;
    float y = 0.0f;
    if (enemykind::NodeScreenPosition(root, &x, &y)) {
        if (auto* effects = FindVisualAs<VisualScreenEffects>(txt::VisualNameScreenEffects)) {
            const float centre[3] = {x - 250.0f, y, 0.5f};
            effects->SetCenter(centre);
        }
    }
    plat::Vec3 u;
    plat::Vec3 v;
    // The edges are stored relative to the origin so that BurstPoint can scale them. If a later
    // lookup fails, the origin may already be written, and the other branch sets it again.
    if (RootPart(root, txt::WreckOrigin, &burstOrigin) && RootPart(root, txt::WreckEdgeU, &u) &&
        RootPart(root, txt::WreckEdgeV, &v)) {
        burstEdgeU = u - burstOrigin;
        burstEdgeV = v - burstOrigin;
    } else {
        // Without the wreck points the bursts gather at the boss's own place.
        enemykind::NodeWorldPosition(nodeId, &burstOrigin);
        // With both edges zero, each point BurstPoint returns is the origin itself.
        burstEdgeU = burstEdgeV = {0.0f, 0.0f, 0.0f};
    }
    // These values put the first burst on frame 1 of the death state: 1 / 12 is 0 and 1 % 12 is 1.
    burstStep = 0;
    burstOffset = 1;
    gSoundManager.FadeMusic(600, 50);
    ShowSecondGauge(false);
    if (gGameSession != nullptr)
        gGameSession->SetScriptTime(kEndTime);
}

// Picks a random point in the parallelogram spanned by the two edges. Draws of 0.5 and 0.25 give
// the origin plus a quarter of edge U plus half of edge V.
plat::Vec3 EnemyBossFormation::BurstPoint() {
    const auto u = static_cast<float>(gEffectRandom.NextFloat(0.0f, 1.0f));
    const auto v = static_cast<float>(gEffectRandom.NextFloat(0.0f, 1.0f));
    return burstOrigin + burstEdgeU * v + burstEdgeV * u;
}

void EnemyBossFormation::DeathBursts() {
    const std::int32_t f = stateFrames;
    // One burst falls in each window of 12 frames, at a random offset within it. After the burst
    // on frame 1 the step is 1; an offset of 7 then puts the next on frame 19. The offset has to
    // stay below 12, since the step advances only when a burst happens and a missed window would
    // end the series.
    if (f / 12 == burstStep && f % 12 == burstOffset) {
        burstOffset = gEffectRandom.NextInt(1, 11);
        ++burstStep;
        const plat::Vec3 p = BurstPoint();
        const float strength = gEffectRandom.NextFloat(0.3f, 0.5f);
        const std::int32_t count = gEffectRandom.NextInt(4, 10);
        BurstDebrisAt(p.x, p.y, p.z, count, 0, strength);
        PlaySound(Txt(txt::FormationBurstCue));
    }
    if (f != kFinalFrame)
        return;
    for (std::int32_t i = 0; i < 200; ++i) {
        const plat::Vec3 p = BurstPoint();
        // The first 100 points get a full burst as well as the single piece of debris that all 200
        // emit.
        if (i < 100) {
            const float strength = gEffectRandom.NextFloat(0.3f, 0.4f);
            const std::int32_t count = gEffectRandom.NextInt(4, 8);
            BurstDebrisAt(p.x, p.y, p.z, count, 0, strength);
        }
        EmitDebrisAt(0.4f, {gEffectRandom.NextFloat(-0.06f, -0.02f), 0.0f, 0.0f}, p);
    }
    PlaySound(Txt(txt::FormationFinalCue));
    gVisualManager.SendCommand(Txt(txt::FormationFinalCommand));
    SetDead();
    if (FormationSeats* seats = Turntable())
        seats->BreakApart();
}

// Seats are numbered across the whole fight and used once: 0 to 4 for wave 0, 5 to 7 for wave 1, 8
// to 12 for wave 2 and 13 to 18 for wave 3.
void EnemyBossFormation::SpawnWave(std::int32_t wave) {
    FormationSeats* seats = Turntable();
    // Without the turntable the units wait off the field until their time runs out.
    const auto seat = [seats](std::int32_t s) { return seats != nullptr ? seats->GetSeatNode(s) : -1; };
    // The instance text given to Spawn is the same one Act passes to Count for this wave, which
    // ties a unit to its kill counter. The seat is hidden once its unit has been spawned.
    const auto place = [&](TextId kind, TextId instance, std::int32_t s, TokenList args) {
        Spawn(Txt(kind), Txt(instance), args);
        if (seats != nullptr)
            seats->HideSeat(s);
    };
    switch (wave) {
    case 0:
        for (std::int32_t i = 0; i < 5; ++i) {
            TokenList args;
            args.AddString(UnitName(txt::Wave0NameFormat, i)).AddInt(seat(i)).AddString(Txt(txt::TagFighterA));
            place(txt::KindFormationFighter, txt::Wave0Fighters, i, args);
        }
        break;
    case 1: {
        TokenList launcher;
        launcher.AddString(Txt(txt::LauncherName)).AddInt(seat(7));
        place(txt::KindFormationLauncher, txt::Wave1Launcher, 7, launcher);
        for (std::int32_t i = 0; i < 2; ++i) {
            TokenList args;
            // Wave 1 fighters take their index as an extra number between the seat and the tag;
            // the order of the tokens matters.
            args.AddString(UnitName(txt::Wave1NameFormat, i)).AddInt(seat(5 + i)).AddInt(i).AddString(
                Txt(txt::TagFighterB));
            place(txt::KindFormationFighter, txt::Wave1Fighters, 5 + i, args);
        }
        break;
    }
    case 2: {
        for (std::int32_t i = 0; i < 2; ++i) {
            TokenList args;
            args.AddString(UnitName(txt::Wave2FighterNameFormat, i)).AddInt(seat(8 + i)).AddString(
                Txt(txt::TagFighterC));
            place(txt::KindFormationFighter, txt::Wave2Fighters, 8 + i, args);
        }
        TokenList guard;
        guard.AddString(Txt(txt::GuardName)).AddInt(seat(10));
        place(txt::KindFormationGuard, txt::Wave2Guard, 10, guard);
        for (std::int32_t i = 0; i < 2; ++i) {
            TokenList args;
            args.AddString(UnitName(txt::Wave2BeamerNameFormat, i)).AddInt(seat(11 + i));
            place(txt::KindFormationBeamer, txt::Wave2Beamers, 11 + i, args);
        }
        break;
    }
    case 3: {
        for (std::int32_t i = 0; i < 4; ++i) {
            TokenList args;
            args.AddString(UnitName(txt::Wave3FighterNameFormat, i)).AddInt(seat(13 + i)).AddString(
                Txt(txt::TagFighterD));
            // Seats 13 and 14 form wing A, 15 and 16 wing B.
            place(txt::KindFormationFighter, i < 2 ? txt::Wave3WingA : txt::Wave3WingB, 13 + i, args);
        }
        for (std::int32_t j = 0; j < 2; ++j) {
            TokenList args;
            // A leader is given the counter name of its wing: the one on seat 17 gets wing A, the
            // one on seat 18 wing B.
            args.AddString(UnitName(txt::Wave3LeaderNameFormat, j)).AddInt(seat(17 + j)).AddString(
                Txt(j == 0 ? txt::Wave3WingA : txt::Wave3WingB));
            place(txt::KindFormationLeader, txt::Wave3Leaders, 17 + j, args);
        }
        break;
    }
    default:
        break;
    }
}
