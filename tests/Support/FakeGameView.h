#pragma once
// A game as the in-game layers read it through GameView: fields the test sets, nothing drawn.
#include "Visual/GameView.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class FakeGameView : public GameView {
public:
    std::int32_t Mode() const override { return mode; }
    std::int32_t Stage() const override { return stage; }
    std::int32_t ScriptTime() const override { return 0; }
    std::int32_t FrameCounter() const override { return 0; }
    std::int32_t Difficulty() const override { return difficulty; }
    std::int32_t StartKind() const override { return startKind; }
    std::int32_t ScoreRateB() const override { return rateB; }
    std::int32_t ModelOption() const override { return 0; }
    std::int32_t RunFlag() const override { return 0; }
    std::int32_t Counter(const std::string& name) const override {
        const auto it = counters.find(name);
        return it == counters.end() ? 0 : it->second;
    }
    GamePlayerView Player() const override { return player; }
    std::int64_t ItemScore() const override { return itemScore; }
    std::int32_t MenuCursor() const override { return menuCursor; }
    std::int32_t MenuLevel() const override { return menuLevel; }
    void ReplaySections(std::int32_t* current, std::int32_t* count) const override {
        *current = section;
        *count = sections;
    }
    void DrawEnemies() override {}
    void DrawPlayerShots() override {}
    void DrawEnemyObjects() override {}
    void CollectItemSprites(std::uint32_t, std::uint32_t, float, float, std::vector<Sprite>&) override {}

    std::int32_t mode = 0;
    std::int32_t stage = 0;
    std::int32_t difficulty = 0;
    std::int32_t startKind = 1;
    std::int32_t rateB = 10000;
    std::int64_t itemScore = 0;
    std::map<std::string, std::int32_t> counters;
    GamePlayerView player;
    std::int32_t menuCursor = 0;
    std::int32_t menuLevel = 0;
    std::int32_t section = 0;
    std::int32_t sections = 0;
};
