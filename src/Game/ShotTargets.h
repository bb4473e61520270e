#pragma once
// The enemies as the shots pass sees them: their hit areas' boxes on a grid, so that each shot is
// tested only against the enemies whose boxes meet its own. The boxes are brought up to date
// whenever an enemy may have moved, changed its shapes or joined the list since they were taken,
// so leaving out the others never changes what the pass finds.
#include "Game/HitGrid.h"
#include "Game/ObjectList.h"

#include <cstdint>
#include <vector>

class Enemy;

class ShotTargets {
public:
    ShotTargets();

    // Takes every enemy's box as its next test would see it.
    void Begin(const ObjectList<Enemy>& enemies);
    // Takes the boxes again when something they depend on changed since; true when it did.
    bool Refresh(const ObjectList<Enemy>& enemies);
    // Room for the candidates of one search, so that the pass allocates nothing up to that load.
    static constexpr std::size_t kReserved = 1024;

    // Appends the numbers (list positions) from `first` on of the enemies whose boxes meet `box`, in
    // list order.
    void Find(const HitBounds& box, std::uint32_t first, std::vector<std::uint32_t>& out);

    std::uint32_t Size() const { return static_cast<std::uint32_t>(enemies_.size()); }
    Enemy* At(std::uint32_t i) const { return enemies_[i]; }

private:
    struct Stamp {
        std::uint64_t placements = 0;
        std::uint64_t shapes = 0;
        std::uint64_t moves = 0;
        std::size_t count = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp Now(const ObjectList<Enemy>& enemies);
    void Take(Enemy* enemy);

    HitGrid grid_;
    std::vector<Enemy*> enemies_;
    ObjectList<Enemy>::const_iterator last_;
    Stamp stamp_;
};
