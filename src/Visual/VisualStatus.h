#pragma once
// The in-game status display: score, hit points, the weapon ring, frames per second, the enemy
// gauges, the countdown readout and the texts of the special game modes. The game sets what it
// shows through the operations below; the display reads only the player's position and charge,
// the mode, difficulty, stage and start kind through the game view, and the stage timeline's state.
#include "Graphics/RenderLayer.h"
#include "Graphics/TextureRef.h"
#include "Visual/NumberText.h"
#include "Visual/Visual.h"

#include <cstdint>
#include <optional>
#include <string>

// What a gauge copies of an enemy when it is given one.
struct StatusGaugeTarget {
    std::string name;
    std::int32_t hitPoints = 0;
    std::int32_t maximum = 0;
    // Lives less kill count less 1.
    std::int32_t livesLeftIndex = -1;
};

class VisualStatus : public Visual {
public:
    // The enemy a gauge shows.
    struct TargetGauge {
        // No name: the gauge is empty.
        std::optional<std::string> name;
        std::int32_t hitPoints = 0;
        std::int32_t maximum = 0;
        // Hit gauge: frames since it was given, -1 hidden. Boss gauge: slide counter -1..120.
        std::int32_t timer = -1;
        std::int32_t livesLeftIndex = -1;
    };

    // Batches of the three groups: panel and ring, hit points, gauges and countdown, mode texts,
    // game-over letters.
    static constexpr RenderLayer kPanelLayer = 33;
    static constexpr RenderLayer kHitPointLayer = 333;
    static constexpr RenderLayer kGaugeLayer = 3;
    static constexpr RenderLayer kModeLayer = 3333;
    static constexpr RenderLayer kLetterLayer = 5963;
    static constexpr std::int32_t kHitGaugeFrames = 180;
    static constexpr std::int32_t kBossSlideFrames = 120;
    static constexpr std::int32_t kReadoutFrames = 240;
    static constexpr int kGameOverLetters = 9;

    VisualStatus();
    ~VisualStatus() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;

    // Hundredths.
    void SetScore(std::int64_t value);
    void SetHitPoints(std::int32_t value);
    void StartGameOverFade();
    // Not below 0; the loss interval is kept for callers.
    void SubtractHitPoints(std::int32_t amount, std::int32_t frames);
    void Flash();
    // Index 0 the boss gauge, any other the hit gauge; null empties the gauge (index 1 also hides
    // the boss gauge). A boss gauge already sliding keeps its slide; the hit gauge shows again for
    // 180 frames.
    bool SetTargetGauge(std::int32_t index, const StatusGaugeTarget* target);
    void SetModeFlag(std::uint8_t value);
    void ShowBossGauge(std::uint8_t value);
    // Also sets the countdown to 20.
    void ShowPrompt(std::uint8_t shown, std::int32_t value);
    virtual void SetCountdown(std::int32_t value);
    // A new value shows for 240 frames; the value already shown keeps its remaining time.
    void ShowTime(std::int32_t frames);
    void TickPrompt();
    // Frames per second, which may be not-a-number.
    void SetFps(float value) { fps = value; }
    // 0 white, 1 yellow, 2 red.
    void SetFpsState(std::int32_t value) { fpsState = value; }
    // 0 half speed, 1, 2 or 8.
    void SetReplaySpeed(std::int32_t value) { replaySpeed = value; }

    // The groups Draw runs, in its order.
    void DrawScorePanel();
    void DrawHitPoints(float alpha);
    void DrawWeaponGauge(float alpha);
    void DrawTargetGauges();
    void DrawModeTexts();

    // Opacity of the score panel for a player at (x, y): it fades only in the top-right corner.
    static float PanelOpacity(float x, float y);
    // Colours of hit-point units 0..5 and boss lives 0..7; indexes outside are clamped to the table.
    static std::uint32_t UnitColour(int index, bool centre);
    static std::uint32_t LifeColour(int index, bool centre);
    // Fraction of the boss's hit points left, 0..1; a boss without a positive maximum reads full
    // while it has hit points.
    float BossFraction() const;
    // 0..1 over the 120 frames the empty boss gauge refills.
    float RefillProgress() const;
    // Letter k of the game-over text: how far it has come in, 0..1 (below 0 not started yet).
    float GameOverLetterProgress(int k) const;
    // 0..1 over the first 15 frames of the continue prompt.
    float PromptProgress() const;

    std::int32_t frame = 0;
    std::int64_t score = 0;
    std::int32_t hitPoints = 0;
    std::int32_t lossStart = -500;
    std::int32_t lossEnd = -500;
    std::int32_t flashFrames = 0;
    std::int32_t timeValue = -1;
    std::int32_t timeShownFrames = 99999;
    std::uint8_t gameOverFade = 0;
    std::int32_t gameOverFrames = 0;
    std::uint8_t modeFlag = 0;
    std::uint8_t promptShown = 0;
    std::int32_t promptFrames = 0;
    std::int32_t promptValue = 0;
    std::uint8_t invDestColorBlend = 0;
    std::int32_t countdown = 0;
    TextureSlot panelTexture = -1;
    TextureSlot ringTexture = -1;
    std::int32_t replaySpeed = 1;
    float ringScrollU = 0.5f;
    float ringScrollV = 0.5f;
    float fps = 0.0f;
    TargetGauge hitGauge;
    TargetGauge bossGauge;
    std::int32_t refillFrames = 0;
    std::uint8_t bossGaugeShown = 0;
    std::int32_t fpsState = 0;

private:
    // The readout's colour: black while stage 6's timeline is in state 14, else white.
    std::uint32_t ReadoutColour() const;
    void DrawHitGauge(float alpha);
    void DrawBossGauge(float alpha);
    void DrawReadout(float alpha);
    bool ReadoutShown() const;
    bool BossGaugeDrawn() const;
    static float ReadoutLeft();
    // The top of the replay and demonstration labels along the bottom.
    static float ModeLabelY();
    // Where the readout's texts begin: its label's left edge when the label goes before the seconds.
    static float ReadoutTextLeft();
    // Whether the gauges draw their numbers and names this frame.
    bool gaugeTexts_ = true;
    NumberText<long long> scoreText_;
    NumberText<int> hundredthsText_;
    NumberText<double> fpsText_;
    NumberText<int> livesText_;
    NumberText<std::int32_t> lifeFractionText_;
    void DrawGameOver();
    void DrawPrompt();
};
