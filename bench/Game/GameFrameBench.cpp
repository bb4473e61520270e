// One whole game frame, headless: GameSession::Update with 200 enemies (half of them hit by 3-8
// shapes anchored at parts of their node trees), 100 player shots, 2,000 enemy bullets and 500
// score items, times the argument (the field grows denser, not wider). The lists are topped up
// between frames (untimed), so every frame has the full load. Targets on one core: at most 0.5 ms
// per frame as it is, 4 ms with every list four times as long (x_target_* is the time over it).
#include "Support/AllocationCounter.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/AttackObject.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/EnemyBullet.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

constexpr int kEnemies = 200;
constexpr int kShots = 100;
constexpr int kBullets = 2000;
constexpr int kItems = 500;
constexpr double kTargetMs = 0.5;
constexpr double kFourTimesTargetMs = 4.0;
constexpr float kDepth = 2.5f;

// Sways about its place and never dies; with parts, its shapes hang on them.
class SwayingEnemy : public Enemy {
public:
    SwayingEnemy(int index, CameraNode* camera) {
        const float x = 200.0f + static_cast<float>((index * 37) % 400);
        const float y = 30.0f + static_cast<float>((index * 53) % 420);
        SetXY(x, y);
        SetProperty(Txt(txt::CharacterPropertyHitPoints), "1000000000");
        const int parts = index % 2 == 0 ? 3 + (index / 2) % 6 : 0;
        if (parts == 0 || camera == nullptr) {
            AddHitShape(0, kHitBox, -12.0f, -12.0f, 12.0f, 12.0f);
            return;
        }
        nodeId = gGraphicsDevice.CreateNode();
        SceneNode* root = gGraphicsDevice.GetNode(nodeId);
        root->SetParent(camera, false);
        root->SetScreenPositionAtDepth(x, y, kDepth, false);
        for (int p = 0; p < parts; ++p) {
            std::string name = "p";
            name += std::to_string(p);
            SceneNode* part = gGraphicsDevice.GetNode(gGraphicsDevice.CreateNode());
            part->SetName(name.c_str());
            part->SetParent(root, false);
            const float turn = static_cast<float>(p) * 6.2831853f / static_cast<float>(parts);
            part->SetScreenPositionAtDepth(x + 20.0f * std::cos(turn), y + 20.0f * std::sin(turn), kDepth, false);
            AddHitShapeAtPart(0, kHitCircle, name, 8, 0);
        }
    }
    bool Update() override {
        MoveBy(std::sin(static_cast<float>(frame) * 0.05f) * 0.5f, 0.0f, 0.0f);
        return true;
    }
};

// A player attack object of a kind that pierces: it stays in the list while it hits.
class HoveringShot : public AttackObject {
public:
    explicit HoveringShot(int index) {
        SetXY(200.0f + static_cast<float>((index * 71) % 400), 30.0f + static_cast<float>((index * 29) % 420));
        AddHitShape(0, kHitBox, -6.0f, -12.0f, 6.0f, 12.0f);
    }
    void Vanish() override { SetDead(); }
    std::int32_t GetShotKind() const override { return 2; }
    std::int32_t GetPower() const override { return 1; }
};

class GameFrame {
public:
    explicit GameFrame(int times)
        : enemies_(kEnemies * times), shots_(kShots * times), bullets_(kBullets * times), items_(kItems * times),
          previous_(gGameSession) {
        gGameSession = &session_;
        gGraphicsDevice.Init(640, 480);
        camera_ = gGraphicsDevice.GetCamera(gGraphicsDevice.CreateCamera());
        session_.player = new Player();
        session_.player->Reset();
        // A hit bullet would only start the hit pause; the frame measured is the play frame.
        session_.player->invulnerableFrames = 1 << 30;
        session_.mode = GameMode::Play;
        session_.running = 1;
        for (int i = 0; i < enemies_; ++i)
            session_.enemies.push_back(new SwayingEnemy(i, camera_));
        session_.spawningEnabled = 0;
        for (int i = 0; i < bullets_; ++i) {
            const float x = 60.0f + static_cast<float>((i * 37) % 560);
            const float y = 20.0f + static_cast<float>((i * 53) % 440);
            session_.enemyObjects.push_back(
                new EnemyBullet(nullptr, x, y, 3 + 10 * (i % 5), 0, 1.0f, 0.0f, 0.0f, 0.0f, 32.0f));
        }
        session_.spawningEnabled = 1;
        TopUp();
    }
    ~GameFrame() {
        session_.ClearObjects(false);
        gGameSession = previous_;
        gGraphicsDevice.Shutdown();
    }
    GameFrame(const GameFrame&) = delete;
    GameFrame& operator=(const GameFrame&) = delete;

    // Shots and items lost in a frame are replaced.
    void TopUp() {
        for (int i = static_cast<int>(session_.playerShots.size()); i < shots_; ++i)
            session_.playerShots.push_back(new HoveringShot(i));
        for (int i = static_cast<int>(session_.scoreItems.size()); i < items_; ++i) {
            const float x = 100.0f + static_cast<float>((i * 41) % 500);
            const float y = 20.0f + static_cast<float>((i * 67) % 440);
            session_.DropScoreItem(x, y, 10 + (i % 7) * 400, 0.0f, 0.0f, true, false, true);
        }
    }
    int Frame() { return session_.Update(); }
    bool Loaded() const {
        return Count(session_.enemies) == enemies_ && Count(session_.playerShots) == shots_ &&
               Count(session_.enemyObjects) == bullets_ && Count(session_.scoreItems) == items_;
    }

private:
    template <class List>
    static int Count(const List& list) {
        return static_cast<int>(list.size());
    }

    int enemies_;
    int shots_;
    int bullets_;
    int items_;
    GameSession* previous_;
    GameSession session_;
    CameraNode* camera_ = nullptr;
};

void BM_GameFrame(benchmark::State& state) {
    const auto times = static_cast<int>(state.range(0));
    GameFrame game(times);
    if (!game.Loaded()) {
        state.SkipWithError("the lists do not hold the load");
        return;
    }
    std::uint64_t allocations = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        game.TopUp();
        const std::uint64_t before = AllocationCount();
        state.ResumeTiming();
        benchmark::DoNotOptimize(game.Frame());
        state.PauseTiming();
        allocations += AllocationCount() - before;
        ++frames;
        state.ResumeTiming();
    }
    state.counters["allocations"] = static_cast<double>(allocations) / static_cast<double>(frames);
    const bool fourTimes = times == 4;
    const double target = fourTimes ? kFourTimesTargetMs : kTargetMs;
    // The time per frame over the target (a rate, so the counter is divided by the time per frame).
    state.counters[fourTimes ? "x_target_4ms" : "x_target_0.5ms"] = benchmark::Counter(
        static_cast<double>(frames) * target * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GameFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace
