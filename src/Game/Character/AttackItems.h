#pragma once
// The score items attack objects leave along their way or when they end: at the truncated
// position, without velocity, as score items. Every such drop goes through here.
#include <cstdint>
#include <vector>

struct AttackItemDrop {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t worth = 0;
};

void DropAttackItem(float x, float y, std::int32_t worth);

// Drops are also appended to the log while one is set (null stops it); tests read what fell.
void SetAttackItemLog(std::vector<AttackItemDrop>* log);

// True for a point inside the field 0..640 x 0..480, borders included.
bool InsideField(float x, float y);
