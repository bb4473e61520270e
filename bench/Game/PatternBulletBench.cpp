// One frame of a boss pattern at bullet-hell sizes: pattern bullets of the expanding kinds 0..4,
// half of them held, while the boss writes one of the pattern counters every frame (so the
// counters are resolved anew each frame, once for all bullets). Each bullet steps and queues its
// sprite. The time per frame should grow in step with the count, and "allocations" (per frame)
// must stay at 1 once the batches have their room: the boss's counter write, whose map entry is
// made anew; the bullets themselves allocate nothing.
#include "FieldFrames.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/PatternBullet.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kLayers[] = {15, 16};

class PatternField {
public:
    explicit PatternField(int count) : turn_(Txt(txt::PatternCounterTurnA)) {
        session_ = gGameSession;
        savedPlayer_ = session_->player;
        savedSpawning_ = session_->spawningEnabled;
        session_->spawningEnabled = 0;
        player_ = std::make_unique<Player>();
        player_->ClearHitArea();
        player_->AddHitShape(0, kHitBox, -2.0f, -2.0f, 2.0f, 2.0f);
        player_->SetXY(320.0f, 470.0f);
        session_->player = player_.get();
        session_->counters.Set(Txt(txt::PatternCounterScale), 100000);
        session_->counters.Set(Txt(txt::PatternCounterAnchorX), 32000000);
        session_->counters.Set(Txt(txt::PatternCounterAnchorY), 20000000);

        ImageTable& images = gGraphicsDevice.GetImageTable();
        for (int id = 100; id < 730; ++id)
            images[id] = TextureRegion(0, 0.0f, 0.0f, 16.0f, 16.0f);

        bullets_.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const float angle = static_cast<float>(i % 200) * 0.01f;
            // Slow enough to stay on the field for the whole run.
            const float speed = 0.0001f * static_cast<float>(1 + i % 7);
            auto b = std::make_unique<PatternBullet>(nullptr, 320.0f, 200.0f, 13, 0, angle, speed, 0.0f, 0.0f,
                                                     64.0f, i % 5, 0);
            if (i % 2 == 0)
                b->Freeze();
            bullets_.push_back(std::move(b));
        }
    }

    ~PatternField() {
        session_->player = savedPlayer_;
        session_->spawningEnabled = savedSpawning_;
        session_->counters.Clear();
        for (const std::int32_t layer : kLayers)
            gGraphicsDevice.GetSpriteBatch(layer)->Clear();
        gGraphicsDevice.GetImageTable().clear();
    }

    std::int64_t Frame() {
        // The boss turns its held pattern a little every frame.
        session_->counters.Set(turn_, ++frame_ % 2 == 0 ? 10 : -10);
        std::int64_t touches = 0;
        for (const auto& b : bullets_)
            touches += b->Step() ? 1 : 0;
        for (const auto& b : bullets_)
            b->Draw2D();
        for (const std::int32_t layer : kLayers)
            gGraphicsDevice.GetSpriteBatch(layer)->Clear();
        return touches;
    }

private:
    GameSession* session_ = nullptr;
    Player* savedPlayer_ = nullptr;
    std::uint8_t savedSpawning_ = 1;
    std::unique_ptr<Player> player_;
    std::vector<std::unique_ptr<PatternBullet>> bullets_;
    const std::string turn_;
    std::int32_t frame_ = 0;
};

void BM_PatternBulletFrame(benchmark::State& state) {
    if (gGameSession == nullptr) {
        state.SkipWithError("no game session");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    PatternField field(count);
    RunFieldFrames(state, field, count);
}
BENCHMARK(BM_PatternBulletFrame)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace
