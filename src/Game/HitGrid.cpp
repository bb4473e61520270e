/*
 * Finds which of many boxes overlap a given one by filing entry numbers under the grid cells their
 * boxes cover. Added or moved boxes join a separate list that a search scans besides the cells, so
 * results stay right between builds. Build refiles everything into one flat array indexed by cell
 * starts. Find looks at each candidate once by stamping it with the search's number, then sorts
 * what it appended. Clear or Build has to run before the first Find, since they size the table of
 * starts.
 */
#include "Game/HitGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// The field with a margin of four cells; what lies further out is filed in the border cells.
constexpr float kCellSize = 32.0f;
constexpr float kOriginX = -128.0f;
constexpr float kOriginY = -128.0f;
// With 32-unit cells the columns span x from -128 to 768 and the rows y from -128 to 608.
constexpr int kColumns = 28;
constexpr int kRows = 23;
constexpr int kCells = kColumns * kRows;
// A box over more cells than this (a large boss) is searched on its own.
constexpr int kMostCellsFiled = 48;

// Clamps while still in float, because casting a float beyond int's range is undefined. With
// origin -128, 40 gives 5.25 and so cell 5, while -300 gives -6 after the floor and ends in cell
// 0.
int CellIndex(float v, float origin, int count) {
    const float cell = std::floor((v - origin) / kCellSize);
    return static_cast<int>(std::clamp(cell, 0.0f, static_cast<float>(count - 1)));
}

bool IsFinite(const HitBounds& b) {
    return std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) && std::isfinite(b.maxY);
}

bool IsEmpty(const HitBounds& b) {
    return b.minX > b.maxX || b.minY > b.maxY;
}

} // namespace

void HitGrid::Reserve(std::size_t entries, std::size_t filings) {
    boxes_.reserve(entries);
    apart_.reserve(entries);
    apartList_.reserve(entries);
    seen_.reserve(entries);
    cellEntries_.reserve(filings);
    cellStart_.reserve(kCells + 1);
}

void HitGrid::Clear() {
    boxes_.clear();
    apart_.clear();
    apartList_.clear();
    seen_.clear();
    cellEntries_.clear();
    cellStart_.assign(kCells + 1, 0);
}

std::uint32_t HitGrid::Add(const HitBounds& box) {
    const std::uint32_t entry = Size();
    boxes_.push_back(box);
    apart_.push_back(1);
    apartList_.push_back(entry);
    seen_.push_back(search_);
    return entry;
}

void HitGrid::Move(std::uint32_t entry, const HitBounds& box) {
    boxes_[entry] = box;
    if (apart_[entry] != 0)
        return;
    // The entry also stays in its old cells until the next Build; Look reads the new box, and the
    // stamp keeps it from being listed twice.
    apart_[entry] = 1;
    apartList_.push_back(entry);
    // Many moved boxes cost every search more than filing them again does.
    if (apartList_.size() > 32 + boxes_.size() / 8)
        Build();
}

bool HitGrid::CellsOf(const HitBounds& box, CellRange* range) {
    if (!IsFinite(box))
        return false;
    range->x0 = CellIndex(box.minX, kOriginX, kColumns);
    range->x1 = CellIndex(box.maxX, kOriginX, kColumns);
    range->y0 = CellIndex(box.minY, kOriginY, kRows);
    range->y1 = CellIndex(box.maxY, kOriginY, kRows);
    return true;
}

void HitGrid::Build() {
    cellStart_.assign(kCells + 1, 0);
    apartList_.clear();
    const std::uint32_t count = Size();
    // Counts first, then each cell's start, then the entries in number order.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::uint32_t e = 0; e < count; ++e) {
            const HitBounds& box = boxes_[e];
            CellRange r{};
            // An empty box meets nothing and is filed nowhere.
            const bool filed = IsEmpty(box) ||
                               (CellsOf(box, &r) && (r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1) <= kMostCellsFiled);
            if (pass == 0) {
                apart_[e] = filed ? 0 : 1;
                if (!filed)
                    apartList_.push_back(e);
            }
            if (!filed || IsEmpty(box))
                continue;
            for (int y = r.y0; y <= r.y1; ++y) {
                for (int x = r.x0; x <= r.x1; ++x) {
                    const int c = y * kColumns + x;
                    if (pass == 0)
                        ++cellStart_[static_cast<std::size_t>(c) + 1];
                    else
                        cellEntries_[cellStart_[static_cast<std::size_t>(c)]++] = e;
                }
            }
        }
        if (pass == 0) {
            // Counts of 2 and 1 in the first two cells stand as 0, 2, 1 and become the starts 0,
            // 2, 3. Filling turns them into 2, 3, and the shift below restores 0, 2, 3.
            for (int c = 0; c < kCells; ++c)
                cellStart_[static_cast<std::size_t>(c) + 1] += cellStart_[static_cast<std::size_t>(c)];
            cellEntries_.resize(cellStart_[kCells]);
        }
    }
    // The filling moved each start to the next cell's.
    for (int c = kCells; c > 0; --c)
        cellStart_[static_cast<std::size_t>(c)] = cellStart_[static_cast<std::size_t>(c) - 1];
    cellStart_[0] = 0;
}

void HitGrid::Look(std::uint32_t entry, const HitBounds& box, std::uint32_t first, std::vector<std::uint32_t>& out) {
    if (entry < first || seen_[entry] == search_)
        return;
    seen_[entry] = search_;
    if (BoundsMeet(box, boxes_[entry]))
        out.push_back(entry);
}

void HitGrid::Find(const HitBounds& box, std::uint32_t first, std::vector<std::uint32_t>& out) {
    // When the counter wraps to 0, old stamps could equal new numbers, so they are wiped first.
    if (++search_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0u);
        search_ = 1;
    }
    const std::size_t from = out.size();
    CellRange r{};
    if (!CellsOf(box, &r)) {
        // A box with an infinite or NaN edge has no cell range, so entries are tested one by one,
        // already in ascending order.
        for (std::uint32_t e = first; e < Size(); ++e)
            Look(e, box, first, out);
        return;
    }
    if (IsEmpty(box))
        return;
    for (int y = r.y0; y <= r.y1; ++y) {
        for (int x = r.x0; x <= r.x1; ++x) {
            const auto c = static_cast<std::size_t>(y * kColumns + x);
            for (std::uint32_t i = cellStart_[c]; i < cellStart_[c + 1]; ++i)
                Look(cellEntries_[i], box, first, out);
        }
    }
    for (const std::uint32_t e : apartList_)
        Look(e, box, first, out);
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
}
