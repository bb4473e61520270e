/*
 * Gives the layers a game whose answers the test decides. A test fills the fields, installs the
 * object through ScopedGameView and runs a layer, whose reads come back from those fields and
 * whose draw calls leave counts and arguments behind to check. The values are read again at each
 * call, so a test may change them between frames. Nothing here steps a game or resets the counts.
 */
#pragma once
// A game the in-game layers can read without a game session: every value is a public field, the
// draw calls of the object lists run the given functions and count, and the score-item sprites come
// from a list. ScopedGameView installs one for a test's duration. FakeStageTimeline stands in for
// the stage-timeline visual a stage script makes.
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Visual/GameView.h"
#include "Visual/StageTimelineState.h"
#include "Visual/Visual.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class FakeGameView : public GameView {
public:
    std::int32_t Mode() const override { return mode; }
    std::int32_t Stage() const override { return stage; }
    std::int32_t ScriptTime() const override { return scriptTime; }
    std::int32_t FrameCounter() const override { return frameCounter; }
    std::int32_t Difficulty() const override { return difficulty; }
    std::int32_t StartKind() const override { return startKind; }
    std::int32_t ScoreRateB() const override { return scoreRateB; }
    std::int32_t ModelOption() const override { return modelOption; }
    std::int32_t RunFlag() const override { return runFlag; }
    // A name that was never set reads as 0, and the lookup does not add it to the map.
    std::int32_t Counter(const std::string& name) const override {
        const auto it = counters.find(name);
        return it != counters.end() ? it->second : 0;
    }
    GamePlayerView Player() const override { return player; }
    std::int64_t ItemScore() const override { return itemScore; }
    std::int32_t MenuCursor() const override { return menuCursor; }
    std::int32_t MenuLevel() const override { return menuLevel; }
    void ReplaySections(std::int32_t* current, std::int32_t* count) const override {
        *current = sectionIndex;
        *count = sectionCount;
    }

    // The count goes up even with no function set; calling an empty std::function would throw,
    // hence the test before the call. The other two draw calls work the same way.
    void DrawEnemies() override {
        ++enemiesDrawn;
        if (drawEnemies)
            drawEnemies();
    }
    void DrawPlayerShots() override {
        ++playerShotsDrawn;
        if (drawPlayerShots)
            drawPlayerShots();
    }
    void DrawEnemyObjects() override {
        ++enemyObjectsDrawn;
        if (drawEnemyObjects)
            drawEnemyObjects();
    }
    // Appends to what the caller already has in the list and hands out the sprites as they were
    // set: the colours and weights are noted but not applied, and each call overwrites those of
    // the call before.
    void CollectItemSprites(std::uint32_t scoreColour, std::uint32_t energyColour, float spriteWeight,
                            float markerWeight, std::vector<Sprite>& out) override {
        ++itemSpritesCollected;
        lastScoreColour = scoreColour;
        lastEnergyColour = energyColour;
        lastSpriteWeight = spriteWeight;
        lastMarkerWeight = markerWeight;
        out.insert(out.end(), itemSprites.begin(), itemSprites.end());
    }

    std::int32_t mode = 0;
    std::int32_t stage = 0;
    std::int32_t scriptTime = 0;
    std::int32_t frameCounter = 0;
    std::int32_t difficulty = 0;
    std::int32_t startKind = 1;
    std::int32_t scoreRateB = 10000;
    std::int32_t modelOption = 0;
    std::int32_t runFlag = 0;
    std::map<std::string, std::int32_t> counters;
    GamePlayerView player;
    std::int64_t itemScore = 0;
    std::int32_t menuCursor = 0;
    std::int32_t menuLevel = 0;
    std::int32_t sectionIndex = 0;
    std::int32_t sectionCount = 0;

    std::function<void()> drawEnemies;
    std::function<void()> drawPlayerShots;
    std::function<void()> drawEnemyObjects;
    std::vector<Sprite> itemSprites;

    int enemiesDrawn = 0;
    int playerShotsDrawn = 0;
    int enemyObjectsDrawn = 0;
    int itemSpritesCollected = 0;
    std::uint32_t lastScoreColour = 0;
    std::uint32_t lastEnergyColour = 0;
    float lastSpriteWeight = 0.0f;
    float lastMarkerWeight = 0.0f;
};

// Holds a plain pointer and owns neither view, so the installed view must outlive this object.
// Nested scopes have to end in reverse order, or a view that is already gone could be put back.
class ScopedGameView {
public:
    explicit ScopedGameView(GameView* view) : previous_(GetGameView()) { SetGameView(view); }
    ~ScopedGameView() { SetGameView(previous_); }
    ScopedGameView(const ScopedGameView&) = delete;
    ScopedGameView& operator=(const ScopedGameView&) = delete;

private:
    GameView* previous_;
};

class FakeStageTimeline : public Visual, public StageTimelineState {
public:
    explicit FakeStageTimeline(std::int32_t s) : state(s) { name = Txt(txt::VisualNameStageTimeline); }
    std::int32_t GetState() const override { return state; }
    // Read at each GetState, so a test can change it after making the object.
    std::int32_t state;
};
