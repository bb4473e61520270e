/*
 * Compares the hit grid with a plain scan of the same boxes. A seeded generator supplies boxes of
 * mixed kinds; they go into both a list and the grid, changes are made to both in step, and each
 * search must return what the scan returns. Entry numbers are list positions, so the two must
 * receive additions in the same order.
 */
#include "Game/HitGrid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

std::vector<std::uint32_t> EveryMeeting(const std::vector<HitBounds>& boxes, const HitBounds& box,
                                        std::uint32_t first) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t e = first; e < boxes.size(); ++e)
        if (BoundsMeet(box, boxes[e]))
            out.push_back(e);
    return out;
}

class Boxes {
public:
    HitBounds Next() {
        // Kinds 0 to 3 each come up about once in 16 draws; the other twelve give small boxes with
        // a corner within 900 of the origin on each axis.
        const int kind = static_cast<int>(Draw() % 16);
        if (kind == 0)
            return kWholeHitPlane;
        if (kind == 1)
            return kEmptyHitBounds;
        // Far outside the field, filed in its border cells.
        const float reach = kind == 2 ? 20000.0f : 900.0f;
        const float x = Uniform(-reach, reach);
        const float y = Uniform(-reach, reach);
        // Now and then wider than the grid files in cells.
        const float w = kind == 3 ? Uniform(300.0f, 900.0f) : Uniform(0.0f, 60.0f);
        const float h = kind == 3 ? Uniform(300.0f, 900.0f) : Uniform(0.0f, 60.0f);
        return {x, y, x + w, y + h};
    }

private:
    std::uint32_t Draw() {
        // Unsigned wraparound keeps the sequence the same on each run; dropping 8 bits leaves 24,
        // which a float holds exactly and Uniform divides by 2^24.
        seed_ = seed_ * 1664525u + 1013904223u;
        return seed_ >> 8;
    }
    float Uniform(float low, float high) {
        return low + (high - low) * static_cast<float>(Draw()) / 16777216.0f;
    }
    std::uint32_t seed_ = 7;
};

// The grid lists what a test of every box would, in entry order, from any first entry, after
// moves and additions as well as right after a build.
TEST(HitGrid, FindsWhatEveryBoxWouldInEntryOrder) {
    Boxes source;
    HitGrid grid;
    std::vector<HitBounds> boxes;
    for (int frame = 0; frame < 6; ++frame) {
        grid.Clear();
        boxes.clear();
        for (int i = 0; i < 300; ++i) {
            boxes.push_back(source.Next());
            grid.Add(boxes.back());
        }
        grid.Build();
        for (int step = 0; step < 200; ++step) {
            if (step % 3 == 0) {
                // The multiplier makes the moves jump about the list: at step 3 there are 301
                // boxes, and 23757 % 301 picks entry 279.
                const auto e = static_cast<std::uint32_t>(step * 7919 % boxes.size());
                boxes[e] = source.Next();
                grid.Move(e, boxes[e]);
            }
            if (step % 50 == 0) {
                boxes.push_back(source.Next());
                grid.Add(boxes.back());
            }
            const HitBounds box = source.Next();
            const auto first = static_cast<std::uint32_t>(step % 4 == 0 ? 0 : step % 290);
            // Find appends to its output, so the entry already there is skipped in the comparison.
            std::vector<std::uint32_t> found{999999};
            grid.Find(box, first, found);
            const std::vector<std::uint32_t> all = EveryMeeting(boxes, box, first);
            ASSERT_EQ(std::vector<std::uint32_t>(found.begin() + 1, found.end()), all)
                << "frame " << frame << " step " << step;
        }
    }
}

TEST(HitGrid, EmptyGridFindsNothing) {
    HitGrid grid;
    grid.Clear();
    grid.Build();
    std::vector<std::uint32_t> found;
    grid.Find({0, 0, 10, 10}, 0, found);
    grid.Find(kWholeHitPlane, 0, found);
    EXPECT_TRUE(found.empty());
}

} // namespace
