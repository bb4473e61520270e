#pragma once
// Boxes on a uniform grid over the field and the margins around it, for finding which of many
// boxes may meet a given one without testing them all. Entries are numbered in the order they
// are added, and a search lists them in that order, so a pass over what it finds visits pairs in
// the order a pass over everything would.
#include "Game/Character/HitShape.h"

#include <cstdint>
#include <vector>

class HitGrid {
public:
    // Room for this many entries, filed in this many cells in all, so that frames up to that load
    // allocate nothing.
    void Reserve(std::size_t entries, std::size_t filings);
    // No entries; the room stays for the next frame.
    void Clear();
    // A new entry with the next number; it is searched on its own until the next Build.
    std::uint32_t Add(const HitBounds& box);
    // A new box for an entry; it is searched on its own until the next Build.
    void Move(std::uint32_t entry, const HitBounds& box);
    // Files every entry into the cells its box covers.
    void Build();
    // Appends to `out` the entries numbered `first` or more whose boxes meet `box`, in ascending order.
    void Find(const HitBounds& box, std::uint32_t first, std::vector<std::uint32_t>& out);

    std::uint32_t Size() const { return static_cast<std::uint32_t>(boxes_.size()); }
    const HitBounds& Box(std::uint32_t entry) const { return boxes_[entry]; }

private:
    struct CellRange {
        int x0, y0, x1, y1;
    };
    // False when the box is too wide, or not finite, to be filed in cells.
    static bool CellsOf(const HitBounds& box, CellRange* range);
    void Look(std::uint32_t entry, const HitBounds& box, std::uint32_t first, std::vector<std::uint32_t>& out);

    std::vector<HitBounds> boxes_;
    // Per entry: 1 while it is searched on its own (added or moved since the build, or too wide).
    std::vector<std::uint8_t> apart_;
    std::vector<std::uint32_t> apartList_;
    // Cell c holds cellEntries_[cellStart_[c] .. cellStart_[c + 1]).
    std::vector<std::uint32_t> cellStart_;
    std::vector<std::uint32_t> cellEntries_;
    // The search that last listed each entry, so an entry in several cells is listed once.
    std::vector<std::uint32_t> seen_;
    std::uint32_t search_ = 0;
};
