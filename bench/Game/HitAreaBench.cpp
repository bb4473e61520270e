// Hit tests between the areas the collision passes meet every frame: a player shot against an
// enemy of several shapes, a bullet against the player's box, a circle against a boss polygon.
// The "allocations" counter must stay 0: a test allocates nothing.
#include "Support/AllocationCounter.h"

#include "Game/Character/HitArea.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

HitArea ShotArea(float x, float y) {
    HitArea a;
    a.AddShape(1, kHitBox, -6.0f, -12.0f, 6.0f, 12.0f);
    a.UpdateWorld(x, y);
    return a;
}

HitArea EnemyArea(float x, float y) {
    HitArea a;
    a.AddShape(1, kHitCircle, 0.0f, -20.0f, 18.0f);
    a.AddShape(0, kHitBox, -40.0f, -5.0f, 40.0f, 10.0f);
    a.AddShape(2, kHitSegment, -60.0f, 20.0f, 60.0f, 30.0f, 8.0f);
    const float hull[16] = {x - 30, y + 10, x - 10, y + 40, x + 10, y + 40, x + 30, y + 10,
                            x + 25, y - 20, x + 5,  y - 35, x - 5,  y - 35, x - 25, y - 20};
    const int index = a.AddShape(4, kHitPolygon8);
    a.SetShape(index, 4, kHitPolygon8, false, hull, 16);
    a.UpdateWorld(x, y);
    return a;
}

HitArea BulletArea(float x, float y) {
    HitArea a;
    a.AddShape(0, kHitCircle, 0.0f, 0.0f, 5.0f);
    a.UpdateWorld(x, y);
    return a;
}

void Run(benchmark::State& state, const HitArea& a, const HitArea& b, std::int32_t expected) {
    if (a.HitTest(b, false) != expected) {
        state.SkipWithError("the areas do not meet as this case needs");
        return;
    }
    const std::uint64_t before = AllocationCount();
    std::int64_t tests = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.HitTest(b, false));
        ++tests;
    }
    state.counters["allocations"] = static_cast<double>(AllocationCount() - before);
    state.SetItemsProcessed(tests);
}

// Far apart: every pair ends at the bounding boxes.
void BM_ShotMissesEnemy(benchmark::State& state) {
    Run(state, ShotArea(100.0f, 400.0f), EnemyArea(400.0f, 100.0f), kHitNoId);
}
BENCHMARK(BM_ShotMissesEnemy);

// Inside the hull's bounds beside its slanted edge: the full edge and containment tests run.
void BM_ShotGrazesEnemy(benchmark::State& state) {
    Run(state, ShotArea(432.0f, 72.0f), EnemyArea(400.0f, 100.0f), kHitNoId);
}
BENCHMARK(BM_ShotGrazesEnemy);

// On the hull beside the circle and above the box, past three shapes that miss.
void BM_ShotHitsEnemyHull(benchmark::State& state) {
    Run(state, ShotArea(425.0f, 82.0f), EnemyArea(400.0f, 100.0f), 4);
}
BENCHMARK(BM_ShotHitsEnemyHull);

// A bullet against the player's 4 x 4 box: the commonest test of a frame.
void BM_BulletAgainstPlayerBox(benchmark::State& state) {
    HitArea player;
    player.AddShape(0, kHitBox, -2.0f, -2.0f, 2.0f, 2.0f);
    player.UpdateWorld(320.0f, 400.0f);
    Run(state, BulletArea(330.0f, 395.0f), player, kHitNoId);
}
BENCHMARK(BM_BulletAgainstPlayerBox);

// A whole frame's worth: 2,000 bullets spread over the field against the player.
void BM_BulletFieldAgainstPlayer(benchmark::State& state) {
    HitArea player;
    player.AddShape(0, kHitBox, -2.0f, -2.0f, 2.0f, 2.0f);
    player.UpdateWorld(320.0f, 400.0f);
    std::vector<HitArea> bullets;
    for (int i = 0; i < 2000; ++i)
        bullets.push_back(BulletArea(static_cast<float>((i * 37) % 640), static_cast<float>((i * 53) % 480)));
    const std::uint64_t before = AllocationCount();
    for (auto _ : state)
        for (const HitArea& b : bullets)
            benchmark::DoNotOptimize(b.HitTest(player, false));
    state.counters["allocations"] = static_cast<double>(AllocationCount() - before);
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_BulletFieldAgainstPlayer);

} // namespace
