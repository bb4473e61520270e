// One frame of the enemy-side list at bullet-hell sizes: every bullet steps (move, sprite cell,
// hit-shape rewrite, motion, off-screen test, touch test against the player's box) and queues its
// sprite, as the session's object pass and the bullet layer do. Families and motion modes are
// mixed; the bullets are kept on the field so the count stays put. The time per frame should grow
// in step with the count (compare the per-bullet rate across sizes), and "allocations" (per
// frame) must stay 0 once the batches have their room.
#include "FieldFrames.h"

#include "Game/Character/EnemyBullet.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr std::int32_t kTypes[] = {3,   13,  23,  33,   43,   203,  223,  233, 243,
                                   313, 373, 403, 1003, 1013, 1033, 1043, 1053};
constexpr std::int32_t kLayers[] = {15, 16};

// The session's player and rules for the run of one benchmark, put back afterwards.
class BulletField {
public:
    explicit BulletField(int count) {
        session_ = gGameSession;
        savedPlayer_ = session_->player;
        savedSpawning_ = session_->spawningEnabled;
        savedDifficulty_ = session_->difficulty;
        // Birth items are the session's business, not this frame's.
        session_->spawningEnabled = 0;
        session_->difficulty = 3;
        player_ = std::make_unique<Player>();
        player_->ClearHitArea();
        player_->AddHitShape(0, kHitBox, -2.0f, -2.0f, 2.0f, 2.0f);
        player_->SetXY(320.0f, 240.0f);
        session_->player = player_.get();

        ImageTable& images = gGraphicsDevice.GetImageTable();
        for (int id = 100; id < 730; ++id)
            images[id] = TextureRegion(0, 0.0f, 0.0f, 16.0f, 16.0f);

        const std::size_t typeCount = sizeof kTypes / sizeof kTypes[0];
        bullets_.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const std::int32_t type = kTypes[static_cast<std::size_t>(i) % typeCount];
            const std::int32_t mode = i % 4;
            const float x = 40.0f + static_cast<float>((i * 37) % 560);
            const float y = 40.0f + static_cast<float>((i * 53) % 400);
            const float angle = mode == 2 ? 0.7f : static_cast<float>(i % 200) * 0.01f;
            const float speed = mode == 2 ? -0.4f : 0.5f + static_cast<float>(i % 5) * 0.3f;
            bullets_.push_back(
                std::make_unique<EnemyBullet>(nullptr, x, y, type, mode, angle, speed, 0.02f, 2.5f, 32.0f));
        }
    }

    ~BulletField() {
        session_->player = savedPlayer_;
        session_->spawningEnabled = savedSpawning_;
        session_->difficulty = savedDifficulty_;
        for (const std::int32_t layer : kLayers)
            gGraphicsDevice.GetSpriteBatch(layer)->Clear();
        gGraphicsDevice.GetImageTable().clear();
    }

    // The object pass and the layer's queueing; the layer then draws and clears its batches.
    std::int64_t Frame() {
        std::int64_t touches = 0;
        for (const auto& b : bullets_) {
            touches += b->Step() ? 1 : 0;
            KeepOnField(*b);
        }
        for (const auto& b : bullets_)
            b->Draw2D();
        for (const std::int32_t layer : kLayers)
            gGraphicsDevice.GetSpriteBatch(layer)->Clear();
        return touches;
    }

private:
    static void KeepOnField(EnemyBullet& b) {
        float x = b.GetX();
        float y = b.GetY();
        if (x < 10.0f || x > 630.0f)
            x = x < 10.0f ? x + 600.0f : x - 600.0f;
        if (y < 10.0f || y > 470.0f)
            y = y < 10.0f ? y + 440.0f : y - 440.0f;
        if (x != b.GetX() || y != b.GetY())
            b.SetXY(x, y);
    }

    GameSession* session_ = nullptr;
    Player* savedPlayer_ = nullptr;
    std::uint8_t savedSpawning_ = 1;
    std::int32_t savedDifficulty_ = 0;
    std::unique_ptr<Player> player_;
    std::vector<std::unique_ptr<EnemyBullet>> bullets_;
};

void BM_BulletFrame(benchmark::State& state) {
    if (gGameSession == nullptr) {
        state.SkipWithError("no game session");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    BulletField field(count);
    RunFieldFrames(state, field, count);
}
BENCHMARK(BM_BulletFrame)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace
