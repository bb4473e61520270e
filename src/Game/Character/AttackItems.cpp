/*
 * Drops score items at whole-pixel positions, and can record each drop in a log the caller
 * supplies.
 */
#include "Game/Character/AttackItems.h"

#include "Game/GameSession.h"

namespace {

std::vector<AttackItemDrop>* gItemLog = nullptr;

// Truncation toward zero that stays defined for positions far outside the int range.
std::int32_t Truncate(float v) {
    // NaN fails this comparison too and ends up as -2000000000, so the cast below stays within
    // range.
    if (!(v > -2.0e9f))
        return v > 0.0f ? 2000000000 : -2000000000;
    if (!(v < 2.0e9f))
        return 2000000000;
    return static_cast<std::int32_t>(v);
}

} // namespace

void DropAttackItem(float x, float y, std::int32_t worth) {
    const auto ix = Truncate(x);
    const auto iy = Truncate(y);
    // Logging comes before the session check, so drops are recorded even without a session.
    if (gItemLog != nullptr)
        gItemLog->push_back({ix, iy, worth});
    if (gGameSession != nullptr)
        gGameSession->DropScoreItem(static_cast<float>(ix), static_cast<float>(iy), worth, 0.0f, 0.0f, true, false,
                                    false);
}

void SetAttackItemLog(std::vector<AttackItemDrop>* log) {
    // The vector is not owned; reset the log before destroying it.
    gItemLog = log;
}

bool InsideField(float x, float y) {
    return x >= 0.0f && x <= 640.0f && y >= 0.0f && y <= 480.0f;
}
