#pragma once
// What the formation boss needs of the turntable its units sit on: the stage visual that carries
// the seat models implements this, and the boss finds it by name and skips it when missing.
#include <cstdint>

class FormationSeats {
public:
    virtual ~FormationSeats() = default;
    // Scene-node id of seat model 0 to 3; -1 gives the root node.
    virtual std::int32_t GetModelNode(std::int32_t index) const = 0;
    // Scene-node id of seat 0 to 18; -1 for another index.
    virtual std::int32_t GetSeatNode(std::int32_t index) const = 0;
    // The unit seated there takes the seat's place.
    virtual void HideSeat(std::int32_t index) = 0;
    // A quarter turn of the root unless one is running.
    virtual void StartTurn() = 0;
    // Hangs the root in the scene; `withoutLastWave` hides the six seats of the last wave.
    virtual void Prepare(bool withoutLastWave) = 0;
    virtual void BreakApart() = 0;
};
