/*
 * The frame code brackets a unit's own step: StartFrame adds its hit points to the wave counter
 * and sets it on its seat, and EndFrame applies the time limit and refreshes the node last.
 */
#include "Game/Character/Enemy/Formation/FormationUnit.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Game/GameSession.h"

namespace formation {

std::int32_t Count(TextId counter) {
    return enemykind::Counter(Txt(counter));
}

void SetCount(TextId counter, std::int32_t value) {
    Character::SetCounter(Txt(counter), value);
}

std::int32_t DrawNewMode(std::int32_t highest) {
    // With a single mode, a current mode of 1 would match every draw and the loop below would
    // never end.
    if (highest < 2)
        return 1;
    const std::int32_t current = Count(txt::LauncherMode);
    // A mode outside the range cannot repeat, so one draw does.
    std::int32_t mode = gGameRandom.NextInt(1, highest);
    while (mode == current)
        mode = gGameRandom.NextInt(1, highest);
    return mode;
}

} // namespace formation

FormationUnit::FormationUnit(const SpawnParameters& params, TextId waveHp, std::int32_t hitPoints,
                             std::int32_t score, std::int32_t limit)
    : waveHp(waveHp), limit(limit) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), params.tokens.size() > 2 ? params.tokens[2] : std::string());
    SetProperty(Txt(txt::EnemyPropertyHitGauge), Txt(txt::EnemyFlagOn));
    SetProperty(Txt(txt::CharacterPropertyScore), std::to_string(score));
    enemykind::SetHitPointsProperty(*this, hitPoints);
    seat = enemykind::Number(params, 2, -1);
    SetState(0);
}

void FormationUnit::StartFrame(bool ride) {
    if (gGameSession != nullptr)
        gGameSession->counters.Add(Txt(waveHp), hitPoints);
    if (ride) {
        CopyTransformFromNode(seat);
        // The parts are read this frame: they must already stand on the seat.
        RefreshNode();
    }
}

void FormationUnit::EndFrame() {
    // State -1 is left out so that a unit already in its death state is not killed again on each
    // frame past the limit.
    if (state != -1 && frame >= limit)
        Kill();
    RefreshNode();
}

bool FormationUnit::EndFighter() {
    PlaySound(Txt(txt::UnitDeathCue));
    plat::Vec3 at;
    // Only the debris needs the seat node; without it the fighter still goes.
    if (enemykind::NodeWorldPosition(seat, &at))
        BurstDebrisAt(at.x, at.y, at.z, 10, 0, 0.75f);
    SetDead();
    return true;
}
