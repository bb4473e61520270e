#pragma once
// The frame every unit of the formation boss shares: it reports its hit points to its wave's
// counter, rides the turntable seat it was spawned on, and kills itself when its time is up. The
// boss hears of a unit's death through the unit's instance name, its kill counter.
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/Enemy/EnemyKind.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

namespace formation {

// Display name and seat: the tokens every unit reads.
inline constexpr std::size_t kUnitTokens = 4;

// A new unit of the class, or null (said in the log) when the command lacks the tokens it reads.
template <class T> Character* CreateUnit(const SpawnParameters& params) {
    if (params.tokens.size() < kUnitTokens) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) T(params);
}

std::int32_t Count(TextId counter);
void SetCount(TextId counter, std::int32_t value);
// A new launcher mode from 1 to `highest`, drawn until it differs from the current one.
std::int32_t DrawNewMode(std::int32_t highest);

} // namespace formation

class FormationUnit : public Enemy {
public:
    std::int32_t GetSeat() const { return seat; }
    std::int32_t GetLimit() const { return limit; }

protected:
    FormationUnit(const SpawnParameters& params, TextId waveHp, std::int32_t hitPoints, std::int32_t score,
                  std::int32_t limit);

    // The first steps of every frame: the hit-point report and, unless `ride` is false, the seat.
    void StartFrame(bool ride = true);
    // The last: the self-destruct outside the death state, and the node.
    void EndFrame();
    // The end of a fighter: cue, debris at its seat, gone at once.
    bool EndFighter();
    static std::string Text(TextId id) { return Txt(id); }

    std::int32_t seat = -1;

private:
    TextId waveHp;
    std::int32_t limit;
};
