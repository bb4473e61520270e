#pragma once
// What the in-game layers read of the running game. The game session implements it and installs
// itself with SetGameView; the layers never see game classes. With no game installed the layers
// draw nothing that depends on it.
#include "Graphics/Sprite.h"

#include <cstdint>
#include <string>
#include <vector>

// The player as the layers see it; valid only when `exists` is set.
struct GamePlayerView {
    bool exists = false;
    float x = 0.0f;
    float y = 0.0f;
    // Screen movement of the last frame.
    float dx = 0.0f;
    float dy = 0.0f;
    // Units of 100,000 per life; below 0 the player is dead.
    std::int32_t hitPoints = 0;
    bool weaponSuspended = false;
    // Charge level of the held ball, 0..1.
    float chargeLevel = 0.0f;
    // Position of the held charge ball; valid when `hasHeldShot` is set.
    bool hasHeldShot = false;
    float heldShotX = 0.0f;
    float heldShotY = 0.0f;
};

class GameView {
public:
    virtual ~GameView() = default;

    // The session's GameMode value.
    virtual std::int32_t Mode() const = 0;
    // 0-based stage and the stage-script clock in frames.
    virtual std::int32_t Stage() const = 0;
    virtual std::int32_t ScriptTime() const = 0;
    // Frames of play (advances in the play modes only).
    virtual std::int32_t FrameCounter() const = 0;
    virtual std::int32_t Difficulty() const = 0;
    // How the run was started: 0 demo, 1 new game, 2 stage practice, 3 or 4 replay.
    virtual std::int32_t StartKind() const = 0;
    // Second score rate of the run, 10000 = 1.0.
    virtual std::int32_t ScoreRateB() const = 0;
    // Bits 0..1 of the run options (the player model's look).
    virtual std::int32_t ModelOption() const = 0;
    // Run flag byte of the run.
    virtual std::int32_t RunFlag() const = 0;
    // A named counter of the run; 0 when absent.
    virtual std::int32_t Counter(const std::string& name) const = 0;
    virtual GamePlayerView Player() const = 0;
    // Category-2 (items) subtotal of the player's score, in hundredths.
    virtual std::int64_t ItemScore() const = 0;
    // Pause menu state: cursor row and level (1 while the quit confirmation shows).
    virtual std::int32_t MenuCursor() const = 0;
    virtual std::int32_t MenuLevel() const = 0;
    // Current section index and section count of the replay being played back.
    virtual void ReplaySections(std::int32_t* current, std::int32_t* count) const = 0;

    // Each object of the list queues its own 2-D and 3-D drawing, in list order.
    virtual void DrawEnemies() = 0;
    virtual void DrawPlayerShots() = 0;
    virtual void DrawEnemyObjects() = 0;
    // Appends one sprite per sprite-drawn score item, in list order.
    virtual void CollectItemSprites(std::uint32_t scoreColour, std::uint32_t energyColour, float spriteWeight,
                                    float markerWeight, std::vector<Sprite>& out) = 0;
};

// The installed game, or null.
GameView* GetGameView();
void SetGameView(GameView* view);
