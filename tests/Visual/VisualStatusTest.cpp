/*
 * Checks the in-game status display, first as state and then as drawing. Setters store values and
 * restart timers, Update advances the timers by one frame, and Draw turns the state into sprites,
 * triangles and polygons on numbered layers. The state tests need no device and compare fields and
 * formulas. The drawing tests record each layer's flushes and read text, positions, colours and
 * order from them, and the last one reads real pixels. Many of them write timers directly to reach
 * a moment without stepping there.
 */
#include "Visual/VisualStatus.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Support/InGameLayerTest.h"
#include "Visual/StageTimelineState.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

void Step(VisualStatus& status, int updates) {
    for (int i = 0; i < updates; ++i) {
        status.Update();
    }
}

// Builds the enemy record a gauge copies from. The default of -1 for livesLeft means that no
// further life is left.
StatusGaugeTarget Enemy(const char* name, std::int32_t hp, std::int32_t maximum,
                        std::int32_t livesLeft = -1) {
    StatusGaugeTarget t;
    t.name = name;
    t.hitPoints = hp;
    t.maximum = maximum;
    t.livesLeftIndex = livesLeft;
    return t;
}

TEST(VisualStatusState, ResetStartsEmptyAndInTheInGameGroup) {
    VisualStatus status;
    EXPECT_EQ(status.groupMask, kVisualGroupInGame);
    EXPECT_EQ(status.panelTexture, -1) << "no device here";
    // Moves the state away from its defaults first, so that the checks after Reset would notice a
    // value left behind.
    status.SetScore(12345);
    status.SetHitPoints(300000);
    status.StartGameOverFade();
    StatusGaugeTarget boss = Enemy("boss", 10, 20, 2);
    status.SetTargetGauge(0, &boss);
    status.ShowBossGauge(1);
    status.ShowTime(100);
    status.SetReplaySpeed(8);
    status.SetFpsState(2);
    Step(status, 3);
    status.Reset();
    EXPECT_EQ(status.frame, 0);
    EXPECT_EQ(status.score, 0);
    EXPECT_EQ(status.hitPoints, 0);
    // Lies before frame 0 and stands for no loss; SetHitPoints puts the same value back.
    EXPECT_EQ(status.lossStart, -500);
    EXPECT_EQ(status.timeValue, -1);
    EXPECT_EQ(status.timeShownFrames, 99999);
    EXPECT_EQ(status.gameOverFade, 0);
    EXPECT_FALSE(status.bossGauge.name.has_value());
    EXPECT_EQ(status.bossGauge.timer, -1);
    EXPECT_EQ(status.bossGauge.livesLeftIndex, -1);
    EXPECT_EQ(status.bossGaugeShown, 0);
    EXPECT_EQ(status.replaySpeed, 1);
    EXPECT_EQ(status.fpsState, 0);
    EXPECT_FLOAT_EQ(status.ringScrollU, 0.5f);
    EXPECT_FLOAT_EQ(status.ringScrollV, 0.5f);
}

TEST(VisualStatusState, GaugesCopyTheEnemyAndKeepOrRestartTheirTimers) {
    VisualStatus status;
    StatusGaugeTarget boss = Enemy("Knight", 500, 1000, 2);
    // The gauge takes the name and numbers at this moment; a later change to the enemy record
    // needs another call to be seen.
    EXPECT_TRUE(status.SetTargetGauge(0, &boss));
    EXPECT_EQ(status.bossGauge.timer, 0);
    EXPECT_EQ(*status.bossGauge.name, "Knight");
    EXPECT_EQ(status.bossGauge.livesLeftIndex, 2);
    status.ShowBossGauge(1);
    Step(status, 40);
    EXPECT_EQ(status.bossGauge.timer, 40);
    // The same or another boss while sliding keeps the slide.
    StatusGaugeTarget other = Enemy("Twin", 80, 100, 0);
    // The contents change at once but the timer stays at 40, so a change of boss does not make the
    // gauge slide in again.
    status.SetTargetGauge(0, &other);
    EXPECT_EQ(status.bossGauge.timer, 40);
    EXPECT_EQ(*status.bossGauge.name, "Twin");
    EXPECT_EQ(status.bossGauge.hitPoints, 80);
    Step(status, 200);
    // The count stops at the end of the slide instead of running on to 240.
    EXPECT_EQ(status.bossGauge.timer, VisualStatus::kBossSlideFrames);
    status.ShowBossGauge(0);
    Step(status, 200);
    // Hiding ends at -1, the value of a gauge that is not shown.
    EXPECT_EQ(status.bossGauge.timer, -1);

    // The hit gauge shows for 180 frames and restarts with any enemy.
    StatusGaugeTarget hit = Enemy("Drone", 30, 60);
    status.SetTargetGauge(1, &hit);
    Step(status, 100);
    // Unlike the boss gauge, a further hit sets the timer back to 0, even for the same enemy.
    status.SetTargetGauge(1, &hit);
    EXPECT_EQ(status.hitGauge.timer, 0);
    Step(status, 180);
    // Frame 180 still counts as shown; the update after it gives -1, and later updates leave it
    // there.
    EXPECT_EQ(status.hitGauge.timer, 180);
    Step(status, 1);
    EXPECT_EQ(status.hitGauge.timer, -1);
    Step(status, 5);
    EXPECT_EQ(status.hitGauge.timer, -1);
}

TEST(VisualStatusState, ClearingAGaugeEmptiesItAndIndexOneAlsoHidesTheBossGauge) {
    VisualStatus status;
    StatusGaugeTarget boss = Enemy("Knight", 500, 1000, 0);
    StatusGaugeTarget hit = Enemy("Drone", 30, 60);
    status.SetTargetGauge(0, &boss);
    status.SetTargetGauge(1, &hit);
    status.ShowBossGauge(1);
    // A null target empties the gauge. For index 0 the shown flag survives, while for index 1 it
    // is cleared along with the hit gauge.
    status.SetTargetGauge(0, nullptr);
    EXPECT_FALSE(status.bossGauge.name.has_value());
    EXPECT_EQ(status.bossGauge.timer, -1);
    EXPECT_EQ(status.bossGaugeShown, 1) << "clearing the boss gauge leaves the flag";
    status.SetTargetGauge(1, nullptr);
    EXPECT_FALSE(status.hitGauge.name.has_value());
    EXPECT_EQ(status.hitGauge.timer, -1);
    EXPECT_EQ(status.bossGaugeShown, 0);
    // Another index than 0 is the hit gauge too.
    status.SetTargetGauge(7, &hit);
    EXPECT_EQ(*status.hitGauge.name, "Drone");
}

TEST(VisualStatusState, TheEmptyBossGaugeRefillsOnlyWithLivesLeft) {
    VisualStatus status;
    // No hit points but one life left: this is the state in which the refill counter runs.
    StatusGaugeTarget boss = Enemy("Knight", 0, 1000, 1);
    status.SetTargetGauge(0, &boss);
    Step(status, 60);
    EXPECT_EQ(status.refillFrames, 60);
    // The refill takes 120 frames, so 60 is 0.5; after 160 the progress is held at 1.
    EXPECT_FLOAT_EQ(status.RefillProgress(), 0.5f);
    Step(status, 100);
    EXPECT_FLOAT_EQ(status.RefillProgress(), 1.0f);
    // Without a life left the next update puts the counter back to 0. A boss that still has hit
    // points, as below, does not start it either, whatever lives it has.
    boss.livesLeftIndex = -1;
    status.SetTargetGauge(0, &boss);
    Step(status, 1);
    EXPECT_EQ(status.refillFrames, 0);
    boss = Enemy("Knight", 5, 1000, 3);
    status.SetTargetGauge(0, &boss);
    Step(status, 5);
    EXPECT_EQ(status.refillFrames, 0);
}

TEST(VisualStatusState, TimeReadoutRestartsOnlyForANewValue) {
    VisualStatus status;
    status.ShowTime(600);
    Step(status, 100);
    // Repeating the value does not restart the display, so a caller may send the same time again
    // and again without keeping the readout on the screen.
    status.ShowTime(600);
    EXPECT_EQ(status.timeShownFrames, 100);
    status.ShowTime(590);
    EXPECT_EQ(status.timeShownFrames, 0);
    EXPECT_EQ(status.timeValue, 590);
    // -1 takes the time away.
    status.ShowTime(-1);
    EXPECT_EQ(status.timeValue, -1);
}

// Records each countdown value and passes it on, so the test sees that ShowPrompt goes through the
// virtual SetCountdown and does not just write the field.
class CountdownSpy : public VisualStatus {
public:
    void SetCountdown(std::int32_t value) override {
        calls.push_back(value);
        VisualStatus::SetCountdown(value);
    }
    std::vector<std::int32_t> calls;
};

TEST(VisualStatusState, PromptTicksOnlyWhileShownAndStartsTheCountdownAtTwenty) {
    CountdownSpy status;
    // With no prompt shown, a tick must not count.
    status.TickPrompt();
    EXPECT_EQ(status.promptFrames, 0);
    status.ShowPrompt(1, 3);
    EXPECT_EQ(status.calls, std::vector<std::int32_t>{20});
    EXPECT_EQ(status.countdown, 20);
    EXPECT_EQ(status.promptValue, 3);
    for (int i = 0; i < 9; ++i) {
        status.TickPrompt();
    }
    EXPECT_EQ(status.promptFrames, 9);
    // The prompt opens over 15 ticks: 9 / 15 = 0.6. After 29 ticks the progress stays at 1.
    EXPECT_NEAR(status.PromptProgress(), 0.6f, 1e-6f);
    for (int i = 0; i < 20; ++i) {
        status.TickPrompt();
    }
    EXPECT_FLOAT_EQ(status.PromptProgress(), 1.0f);
    // Hiding the prompt also clears its tick count, so the next one opens from the start.
    status.ShowPrompt(0, 0);
    status.TickPrompt();
    EXPECT_EQ(status.promptFrames, 0);
}

TEST(VisualStatusState, HitPointsLossAndCountersStoredForCallers) {
    VisualStatus status;
    status.SetHitPoints(150000);
    Step(status, 10);
    // The loss runs for 30 frames from the current frame 10, hence 10 to 40. The hit points
    // themselves drop at once.
    status.SubtractHitPoints(100000, 30);
    EXPECT_EQ(status.hitPoints, 50000);
    EXPECT_EQ(status.lossStart, 10);
    EXPECT_EQ(status.lossEnd, 40);
    status.SubtractHitPoints(100000, 30);
    EXPECT_EQ(status.hitPoints, 0) << "never below 0";
    status.SetHitPoints(200000);
    // Setting hit points outright cancels the loss display.
    EXPECT_EQ(status.lossStart, -500);
    status.Flash();
    Step(status, 20);
    // The flash counts down by one per update: 100 left after 20 means it began at 120, and it
    // stops at 0.
    EXPECT_EQ(status.flashFrames, 100);
    Step(status, 200);
    EXPECT_EQ(status.flashFrames, 0);
}

TEST(VisualStatusState, FormulasAgainstHandWorkedValues) {
    // The panel is faintest with the player in the top right corner, yet (640, 0) still gives 0.1
    // and not 0. Far to the left (200, 20) or well below (350, 200) it has its full opacity.
    const struct {
        float x, y, opacity;
    } panel[] = {
        {600, 20, 1.0f / 6.0f}, {200, 20, 1.0f}, {350, 60, 0.55f},
        {350, 200, 1.0f},       {640, 0, 0.1f},  {450, 30, 0.25f},
    };
    for (const auto& c : panel) {
        EXPECT_NEAR(VisualStatus::PanelOpacity(c.x, c.y), c.opacity, 1e-5f) << c.x << "," << c.y;
    }

    VisualStatus status;
    status.StartGameOverFade();
    // Letter n starts at frame 15 * n and takes 150 frames: for letter 1 at frame 90, (90 - 15) /
    // 150 = 0.5. The upper end is held at 1, but before its start a letter is negative: letter 4
    // at frame 30 gives -30 / 150 = -0.2.
    const struct {
        int frames, letter;
        float progress;
    } letters[] = {
        {0, 0, 0.0f},   {15, 1, 0.0f},  {90, 1, 0.5f},  {165, 1, 1.0f}, {120, 8, 0.0f},
        {195, 8, 0.5f}, {270, 8, 1.0f}, {600, 8, 1.0f}, {30, 4, -0.2f},
    };
    for (const auto& c : letters) {
        status.gameOverFrames = c.frames;
        EXPECT_NEAR(status.GameOverLetterProgress(c.letter), c.progress, 1e-5f)
            << c.frames << " " << c.letter;
    }

    // The boss's share of its maximum, also for a boss without one.
    const struct {
        std::int32_t hp, maximum;
        float f;
    } boss[] = {{250, 1000, 0.25f}, {0, 1000, 0.0f}, {10, 0, 1.0f},
                {0, 0, 0.0f},       {10, -5, 1.0f},  {3000, 1000, 1.0f}};
    for (const auto& c : boss) {
        StatusGaugeTarget b = Enemy("b", c.hp, c.maximum, 0);
        status.SetTargetGauge(0, &b);
        EXPECT_FLOAT_EQ(status.BossFraction(), c.f) << c.hp << "/" << c.maximum;
    }

    // Colour tables clamp what would read past them.
    EXPECT_EQ(VisualStatus::LifeColour(12, true), 0xFFFFFFFFu);
    EXPECT_EQ(VisualStatus::LifeColour(-3, false), 0xFFA00000u);
    EXPECT_EQ(VisualStatus::LifeColour(1, true), 0xFFFF8000u);
    EXPECT_EQ(VisualStatus::UnitColour(9, true), 0xFF60FF60u);
    EXPECT_EQ(VisualStatus::UnitColour(2, false), 0xFFA0643Cu);
}

TEST(VisualStatusState, TheRingScrollAdvancesAndStaysWithinOneTurn) {
    VisualStatus status;
    Step(status, 10);
    // Ten updates add 0.05 and 0.08, so a frame moves the scroll by 0.005 and 0.008. The long run
    // then shows that the values wrap instead of growing.
    EXPECT_NEAR(status.ringScrollU, 0.55f, 1e-5f);
    EXPECT_NEAR(status.ringScrollV, 0.58f, 1e-5f);
    Step(status, 100000);
    EXPECT_GE(status.ringScrollU, 0.0f);
    EXPECT_LT(status.ringScrollU, 1.0f);
    EXPECT_LT(status.ringScrollV, 1.0f);
}

// Drawn with the block font: every glyph is one 8 x 8 sprite whose source gives its character.
class VisualStatusDraw : public InGameLayerTest {
protected:
    void SetUp() override {
        InGameLayerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The textures have to be registered before the status object is made, because it looks
        // them up in its constructor.
        SolidTexture(Txt(txt::StatusPanelTexture), 512, 256, 0xFF000000u);
        SolidTexture(Txt(txt::StatusRingTexture), 256, 256, 0xFFFFFFFFu);
        status = std::make_unique<VisualStatus>();
        ASSERT_GE(status->panelTexture, 0);
        ASSERT_GE(status->ringTexture, 0);
        game.player.exists = true;
        // Mid-screen, away from the top right corner, so the panel is not faded unless a test
        // moves the player.
        game.player.x = 320.0f;
        game.player.y = 240.0f;
    }
    void TearDown() override {
        // The display goes before the base class takes the device down.
        status.reset();
        InGameLayerTest::TearDown();
    }
    void Draw() {
        // Drops earlier flushes so that the checks which follow see one Draw call.
        recording->flushes.clear();
        ClearTo(0xFF000000u);
        ASSERT_TRUE(status->Draw());
    }
    // The text of the sprites of a layer drawn at one angle with one colour (alpha ignored).
    std::string TextOf(RenderLayer layer, std::uint32_t rgb, float angle = 0.0f) const {
        std::vector<Sprite> picked;
        for (const Sprite& s : SpritesOf(layer)) {
            if ((s.colour & 0xFFFFFFu) == (rgb & 0xFFFFFFu) && s.angle == angle) {
                picked.push_back(s);
            }
        }
        return GlyphText(picked);
    }
    // Joins the triangles of the layer's flushes in drawing order, so a fixed index such as t[16]
    // always means the same part of a gauge.
    std::vector<BatchTriangle> TrianglesOf(RenderLayer layer) const {
        std::vector<BatchTriangle> out;
        for (const LayerFlush* f : recording->Of(layer, LayerFlush::Triangles)) {
            out.insert(out.end(), f->triangles.begin(), f->triangles.end());
        }
        return out;
    }
    static int Alpha(std::uint32_t argb) { return static_cast<int>(argb >> 24); }
    // Rounds to the nearest byte: 0.35 * 255 + 0.5 = 89.75 gives 89, which is 0x59.
    static int ByteOf(float alpha) { return static_cast<int>(alpha * 255.0f + 0.5f); }

    std::unique_ptr<VisualStatus> status;
};

TEST_F(VisualStatusDraw, GroupsDrawInOrderIntoTheirOwnLayersAndLeaveThemEmpty) {
    status->SetScore(123456);
    status->SetHitPoints(250000);
    StatusGaugeTarget hit = Enemy("Drone", 30, 60);
    status->SetTargetGauge(1, &hit);
    status->ShowTime(600);
    // Mode 1 adds replay texts, so layer 3333 appears in the sequence as well.
    game.mode = 1;
    Draw();
    const std::vector<std::string> expected = {
        "-1 s",                     // the panel, drawn at once
        "33 s",                     // score, hundredths, label, frames per second
        "333 t",  "333 l", "333 s", // hit-point units, their dividers, numbers and shine
        "33 p",                     // the weapon ring
        "3 t",    "3 s",            // hit gauge bar; its number, name and the countdown readout
        "3333 s",                   // the replay texts
    };
    EXPECT_EQ(recording->Sequence(), expected);
    // Each kind of batch must be empty afterwards, or leftovers would be drawn again with the next
    // flush of that layer.
    for (RenderLayer layer : {33, 333, 3, 3333, 5963}) {
        EXPECT_EQ(gGraphicsDevice.GetSpriteBatch(layer)->GroupCount(), 0) << layer;
        EXPECT_EQ(gGraphicsDevice.GetTriangleBatch(layer)->Count(), 0) << layer;
        EXPECT_EQ(gGraphicsDevice.GetLineBatch(layer)->Count(), 0) << layer;
        EXPECT_TRUE(gGraphicsDevice.GetPolygonBatch(layer)->Commands().empty()) << layer;
    }

    // Game over: the dimming drawn at once, then each letter flushed on its own.
    game.mode = 5;
    status->StartGameOverFade();
    // The last letter arrives at frame 270, so at 400 each letter is on the screen and gives one
    // flush.
    status->gameOverFrames = 400;
    Draw();
    const std::vector<std::string> seq = recording->Sequence();
    // Counting starts at the dimming, which proves that the letters are drawn over it and not
    // under it.
    const auto dim = std::find(seq.begin(), seq.end(), "-1 t");
    ASSERT_NE(dim, seq.end());
    EXPECT_EQ(std::count(dim, seq.end(), "5963 s"), VisualStatus::kGameOverLetters);
    EXPECT_EQ(seq.back(), "5963 s");
}

TEST_F(VisualStatusDraw, ScoreWithHundredthsOnlyWhenThereAreAny) {
    status->SetScore(123456);
    Draw();
    // The last two digits of the score are hundredths: 123456 reads 1234.56. The whole part is
    // white and the hundredths yellow, while the black shadow repeats both and so holds the full
    // text.
    EXPECT_EQ(TextOf(33, 0xFFFFFF), "1234");
    EXPECT_EQ(TextOf(33, 0x000000), "1234.56");
    EXPECT_EQ(TextOf(33, 0xFFFF00), ".56");
    EXPECT_EQ(TextOf(33, 0x00C0FF), Txt(txt::StatusScoreLabel));
    status->SetScore(123400);
    Draw();
    EXPECT_EQ(TextOf(33, 0x000000), "1234");
    EXPECT_EQ(TextOf(33, 0xFFFF00), "");
}

TEST_F(VisualStatusDraw, FramesPerSecondOrItsNotANumberTextTurnedAlongTheEdge) {
    status->SetFps(59.94f);
    Draw();
    EXPECT_EQ(TextOf(33, 0xFFFFFF, 0.5f), "59.9 FPS");
    // A value that is not a number has a text of its own instead of digits.
    status->SetFps(std::numeric_limits<float>::quiet_NaN());
    status->SetFpsState(2);
    Draw();
    EXPECT_EQ(TextOf(33, 0xFF0000, 0.5f), Txt(txt::StatusFpsNaN));
}

TEST_F(VisualStatusDraw, ThePanelFadesOnlyWithThePlayerInTheTopRightCorner) {
    game.player.x = 600.0f;
    game.player.y = 20.0f;
    Draw();
    const auto panel = recording->Of(kDrawnAtOnce, LayerFlush::Sprites);
    ASSERT_EQ(panel.size(), 1u);
    // 0.35 is the panel's normal opacity and 1/6 the factor at (600, 20): 0.0583 * 255 + 0.5 gives
    // 15.
    EXPECT_EQ(Alpha(panel[0]->sprites[0].colour), ByteOf(0.35f / 6.0f));
    EXPECT_FLOAT_EQ(panel[0]->sprites[0].source.width, 244.0f);
    // 396 + 244 = 640: the panel ends at the right edge of the screen.
    EXPECT_FLOAT_EQ(panel[0]->sprites[0].x, 396.0f);
    // The height stays at 20, so moving left is enough to bring back the full opacity.
    game.player.x = 200.0f;
    Draw();
    EXPECT_EQ(Alpha(recording->Of(kDrawnAtOnce, LayerFlush::Sprites)[0]->sprites[0].colour), ByteOf(0.35f));
}

TEST_F(VisualStatusDraw, FiveWholeUnitsLeaveAZeroWidthPartInTheirOwnColour) {
    status->SetHitPoints(500000);
    Draw();
    const std::vector<BatchTriangle> t = TrianglesOf(333);
    // A unit is 100000 hit points. Five whole ones take four triangles each and the remaining part
    // two, even when it has no width, which makes 22.
    ASSERT_EQ(t.size(), 5u * 4u + 2u);
    // Unit i spans 440 + 37 i .. + 37; the first unit's top band starts in the edge colour 1.
    EXPECT_FLOAT_EQ(t[0].v[0].x, 440.0f);
    EXPECT_EQ(t[0].v[0].argb & 0xFFFFFFu, 0xA03C3Cu);
    // The fifth unit begins at triangle 4 * 4 = 16 and at x 440 + 148 = 588.
    EXPECT_FLOAT_EQ(t[16].v[0].x, 440.0f + 4 * 37.0f);
    const BatchTriangle& part = t[20];
    // 440 + 5 * 37 = 625; left and right edge coincide, as nothing is left over.
    EXPECT_FLOAT_EQ(part.v[0].x, 625.0f);
    EXPECT_FLOAT_EQ(part.v[1].x, 625.0f);
    EXPECT_EQ(part.v[0].argb & 0xFFFFFFu, 0x60FF60u) << "centre colour 5";
    EXPECT_EQ(TextOf(333, 0x60FF60), "5.0000");
    EXPECT_EQ(TextOf(333, 0xFF0000), "") << "no warning";
}

TEST_F(VisualStatusDraw, LessThanAUnitShowsThePartInColourOneAndABlinkingWarning) {
    status->SetHitPoints(99999);
    Step(*status, 45);
    Draw();
    const std::vector<BatchTriangle> t = TrianglesOf(333);
    ASSERT_EQ(t.size(), 2u);
    // A unit is 37 pixels for 100000 hit points, so one point is 0.00037 pixels and the part ends
    // just short of 477.
    EXPECT_FLOAT_EQ(t[0].v[1].x, 440.0f + 99999 * 0.00037f);
    EXPECT_EQ(t[0].v[0].argb, 0x59FF6060u) << "centre colour 1 at 0.35";
    // The digits are cut and not rounded: 99999 must not read 1.0000 while the warning is on.
    EXPECT_EQ(TextOf(333, 0xFF6060), "0.9999");
    std::vector<Sprite> warning;
    for (const Sprite& s : SpritesOf(333)) {
        if ((s.colour & 0xFFFFFFu) == 0xFF0000u) {
            warning.push_back(s);
        }
    }
    EXPECT_EQ(GlyphText(warning), Txt(txt::StatusLifeWarning));
    ASSERT_FALSE(warning.empty());
    EXPECT_EQ(Alpha(warning[0].colour), 255) << "frame 45: |sin(pi/2)|";
    // At frame 90 the sine has reached pi. The warning sprites are still sent, but with alpha 0.
    Step(*status, 45);
    Draw();
    for (const Sprite& s : SpritesOf(333)) {
        if ((s.colour & 0xFFFFFFu) == 0xFF0000u) {
            EXPECT_EQ(Alpha(s.colour), 0) << "frame 90: dark";
        }
    }
    // Dead: no hit points drawn at all.
    status->SetHitPoints(-1);
    Draw();
    EXPECT_TRUE(recording->Of(333, LayerFlush::Triangles).empty());
}

TEST_F(VisualStatusDraw, TheShineRunsAcrossTheWholeUnits) {
    status->SetHitPoints(300000);
    Step(*status, 50); // s = 60, w = 111
    Draw();
    std::vector<Sprite> shine;
    for (const Sprite& s : SpritesOf(333)) {
        // The shine is stretched further than the glyphs on this layer, so its scale tells the two
        // apart.
        if (s.scaleY > 1.2f) {
            shine.push_back(s);
        }
    }
    // The texture is cut in two where it wraps: 60 pixels from x 440, then 51 from x 500, together
    // the 111 pixels of three whole units.
    ASSERT_EQ(shine.size(), 2u);
    EXPECT_FLOAT_EQ(shine[0].source.left, 441.0f - 60.0f);
    EXPECT_FLOAT_EQ(shine[0].source.width, 60.0f);
    EXPECT_FLOAT_EQ(shine[0].x, 440.0f);
    EXPECT_FLOAT_EQ(shine[1].source.left, 256.0f);
    EXPECT_FLOAT_EQ(shine[1].source.width, 51.0f);
    EXPECT_FLOAT_EQ(shine[1].x, 500.0f);
}

TEST_F(VisualStatusDraw, TheRingIsAStripDrawnPlainThenTextured) {
    game.player.chargeLevel = 1.0f;
    Draw();
    const auto ring = recording->Of(33, LayerFlush::Polygons);
    ASSERT_EQ(ring.size(), 1u);
    ASSERT_EQ(ring[0]->polygons.size(), 2u);
    EXPECT_EQ(ring[0]->polygons[0].slot, -1);
    EXPECT_EQ(ring[0]->polygons[1].slot, status->ringTexture);
    // A strip of 41 vertices makes 39 triangles. The two passes store 82 vertices one after the
    // other, so v[41] is the first vertex of the second pass.
    EXPECT_EQ(ring[0]->polygons[0].primitiveCount, 39);
    const std::vector<TexturedVertex>& v = ring[0]->vertices;
    ASSERT_EQ(v.size(), 82u);
    // Full charge: pink tint at 0.6, the last vertex at (420, -1), u follows x.
    EXPECT_EQ(v[0].argb, Color(1.0f, 0.5f, 1.0f, 0.6f).ToArgb());
    EXPECT_EQ(v[41].argb, Color(0.0f, 1.0f, 0.0f, 0.6f).ToArgb());
    EXPECT_NEAR(v[40].x, 420.0f, 1e-4f);
    EXPECT_NEAR(v[40].y, -1.0f, 1e-4f);
    EXPECT_NEAR(v[0].x, 440.0f, 1e-4f);
    EXPECT_NEAR(v[0].y, 32.5f, 1e-4f);
    EXPECT_NEAR(v[39].x, 395.0f, 1e-3f);
    // One texture turn covers 256 pixels, and 0.5 is the scroll before any update.
    EXPECT_NEAR(v[0].u, 440.0f / 256.0f + 0.5f, 1e-5f);
    EXPECT_NEAR(v[0].v, 32.5f / 256.0f + 0.5f, 1e-5f);
}

TEST_F(VisualStatusDraw, HitGaugeWidthBaseAndFade) {
    const struct {
        std::int32_t hp, maximum;
        bool bossShown;
        int timer;
        float right, top, alpha;
    } cases[] = {
        {150, 300, false, 0, 50.0f, 470.0f, 0.75f},
        {3000, 6000, false, 10, 319.0f, 470.0f, 0.75f},
        {150, 300, true, 165, 50.0f, 456.0f, 0.375f},
    };
    for (const auto& c : cases) {
        StatusGaugeTarget hit = Enemy("Drone", c.hp, c.maximum);
        status->SetTargetGauge(1, &hit);
        // Written after SetTargetGauge, which would otherwise put the timer back to 0.
        status->hitGauge.timer = c.timer;
        status->bossGaugeShown = c.bossShown ? 1 : 0;
        Draw();
        const std::vector<BatchTriangle> t = TrianglesOf(3);
        ASSERT_GE(t.size(), 4u);
        EXPECT_FLOAT_EQ(t[0].v[0].y, c.top) << c.hp;
        EXPECT_FLOAT_EQ(t[0].v[1].x, c.right) << c.hp;
        EXPECT_EQ(Alpha(t[0].v[0].argb), ByteOf(c.alpha)) << c.hp;
    }
}

TEST_F(VisualStatusDraw, AHugeHitGaugeNameScrollStopsAtTheScreenEdge) {
    // A huge count without a maximum: if the number of name copies followed the hit points, this
    // would give an enormous list of sprites.
    StatusGaugeTarget hit = Enemy("Drone", 2000000000, 0);
    status->SetTargetGauge(1, &hit);
    Draw();
    std::vector<Sprite> names;
    for (const Sprite& s : SpritesOf(3)) {
        if ((s.colour & 0xFFFFFFu) == 0xFFFFFFu) {
            names.push_back(s);
        }
    }
    EXPECT_FALSE(names.empty());
    // Copies start no further right than the screen's edge.
    EXPECT_LT(names.size(), 100u);
}

TEST_F(VisualStatusDraw, BossGaugeLifeBarsAndTheRefill) {
    StatusGaugeTarget boss = Enemy("Knight", 250, 1000, 1);
    status->SetTargetGauge(0, &boss);
    status->ShowBossGauge(1);
    Step(*status, 60);
    Draw();
    std::vector<BatchTriangle> t = TrianglesOf(3);
    // This life over the next one, then the gauge frame fading from 1.
    ASSERT_EQ(t.size(), 4u + 4u + 2u);
    // 250 of 1000 is a quarter of the 640 pixels. The rest, from 160 to the right edge, shows the
    // colour of the life that comes next.
    EXPECT_FLOAT_EQ(t[0].v[1].x, 160.0f);
    EXPECT_EQ(t[0].v[0].argb & 0xFFFFFFu, 0xA0A000u) << "life colour 2 for index 1";
    EXPECT_FLOAT_EQ(t[4].v[0].x, 160.0f);
    EXPECT_FLOAT_EQ(t[4].v[1].x, 640.0f);
    EXPECT_EQ(t[4].v[0].argb & 0xFFFFFFu, 0xA05000u) << "the next life in colour 1";
    EXPECT_EQ(TextOf(3, 0xFFFF00), "250");

    // Empty with a life left: the refill grows from 0.35 to full over 120 frames.
    boss.hitPoints = 0;
    status->SetTargetGauge(0, &boss);
    // Puts the timer at the end of the slide, where the frame no longer draws; what remains are
    // the four triangles of the bar.
    status->bossGauge.timer = VisualStatus::kBossSlideFrames;
    const struct {
        int refill;
        float alpha, top;
    } refills[] = {{0, 0.75f * 0.35f, 466.0f}, {60, 0.75f * 0.675f, 465.5f}, {120, 0.75f, 465.0f}};
    for (const auto& c : refills) {
        status->refillFrames = c.refill;
        Draw();
        t = TrianglesOf(3);
        ASSERT_EQ(t.size(), 4u) << c.refill;
        EXPECT_EQ(Alpha(t[0].v[0].argb), ByteOf(c.alpha)) << c.refill;
        EXPECT_FLOAT_EQ(t[0].v[0].y, c.top) << c.refill;
        EXPECT_FLOAT_EQ(t[0].v[1].x, 640.0f);
    }

    // No lives left: only the frame (while it still shows).
    boss.livesLeftIndex = -1;
    status->SetTargetGauge(0, &boss);
    // Early enough for the frame to show, so its two triangles are what is left once bar and texts
    // are gone.
    status->bossGauge.timer = 80;
    Draw();
    EXPECT_EQ(TrianglesOf(3).size(), 2u);
    EXPECT_TRUE(SpritesOf(3).empty());
}

TEST_F(VisualStatusDraw, ABossWithoutMaximumOrWithManyLivesDrawsWithinTheTables) {
    // Two extremes at once: a maximum of 0, which would divide by zero, and a life index beyond
    // the end of the colours.
    StatusGaugeTarget boss = Enemy("Knight", 500, 0, 11);
    status->SetTargetGauge(0, &boss);
    status->ShowBossGauge(1);
    Step(*status, 120);
    Draw();
    const std::vector<BatchTriangle> t = TrianglesOf(3);
    ASSERT_EQ(t.size(), 4u) << "one life bar, nothing behind it";
    for (const BatchTriangle& tri : t) {
        for (const ColorVertex& v : tri.v) {
            // A division by zero would show up here as an infinite coordinate or one that is not a
            // number.
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
        }
    }
    EXPECT_FLOAT_EQ(t[0].v[1].x, 640.0f) << "full while it has hit points";
    EXPECT_EQ(t[0].v[0].argb & 0xFFFFFFu, 0xFFFFFFu) << "the last life colour";
}

// Stands in for the stage timeline: it is found by name as a visual and asked for its state
// through the second base class.
class FakeTimeline : public Visual, public StageTimelineState {
public:
    std::int32_t GetState() const override { return state; }
    std::int32_t state = 0;
};

TEST_F(VisualStatusDraw, CountdownReadoutAndItsDarkStageSix) {
    status->ShowTime(125);
    // 125 frames are 2 seconds and 5 frames at 60 per second.
    Draw();
    // "2" in font 7, ".08" in font 6 (int(5 x 1.6666666) = 8), right-aligned by the two samples.
    EXPECT_EQ(TextOf(3, 0xFFFFFF), "2.08");
    const std::vector<Sprite> sprites = SpritesOf(3);
    ASSERT_FALSE(sprites.empty());
    EXPECT_FLOAT_EQ(sprites[0].x, 640.0f - 5 * 8.0f);
    EXPECT_FLOAT_EQ(sprites[0].y, 449.0f);
    EXPECT_EQ(TextOf(3, 0x00FF00), Txt(txt::StatusReadoutLabel));

    auto timeline = std::make_unique<FakeTimeline>();
    timeline->name = Txt(txt::StatusTimelineVisual);
    timeline->state = 14;
    FakeTimeline* raw = timeline.get();
    gVisualManager.Add(std::move(timeline));
    // Stages count from 0, so 5 is the sixth. The dark text needs this stage together with state
    // 14; state 13 keeps it white.
    game.stage = 5;
    Draw();
    EXPECT_EQ(TextOf(3, 0x000000), "2.08");
    raw->state = 13;
    Draw();
    EXPECT_EQ(TextOf(3, 0xFFFFFF), "2.08");
    // The timeline belongs to the global manager and would outlive this test; raw is no longer
    // valid afterwards.
    gVisualManager.Remove(Txt(txt::StatusTimelineVisual));

    status->ShowTime(0);
    Draw();
    // A time of 0 is still shown, in red, unlike -1, which clears the readout.
    EXPECT_EQ(TextOf(3, 0xFF4040), "0.00");
    Step(*status, VisualStatus::kReadoutFrames);
    Draw();
    EXPECT_TRUE(SpritesOf(3).empty());
}

TEST_F(VisualStatusDraw, ModeTextsOfReplaysAndTheDemo) {
    game.mode = 1;
    // A number this high comes out as the text StatusDifficulty3 and does not read past the texts.
    game.difficulty = 9;
    game.stage = 2;
    Draw();
    EXPECT_EQ(TextOf(3333, 0xFFFFFF), std::string(Txt(txt::StatusReplayTitle)) + "STAGE 3");
    EXPECT_EQ(TextOf(3333, 0xFFFF80), std::string(Txt(txt::StatusDifficulty3)) + "  ");
    for (const Sprite& s : SpritesOf(3333)) {
        EXPECT_EQ(Alpha(s.colour), ByteOf(0.5f));
    }
    game.mode = 2;
    status->SetReplaySpeed(1);
    Draw();
    EXPECT_EQ(TextOf(3333, 0x80FF80), Txt(txt::StatusReplayLabel));
    // Speed 1 adds nothing to the label, 0 stands for half speed, and 8 is written as a factor.
    status->SetReplaySpeed(0);
    Draw();
    EXPECT_EQ(TextOf(3333, 0x80FF80), std::string(Txt(txt::StatusReplayLabel)) + Txt(txt::StatusSpeedHalf));
    status->SetReplaySpeed(8);
    Draw();
    EXPECT_EQ(TextOf(3333, 0x80FF80), std::string(Txt(txt::StatusReplayLabel)) + "  x8");
    game.mode = 4;
    Draw();
    EXPECT_EQ(TextOf(3333, 0x80FFFF), Txt(txt::StatusReplaySubtitle));
    EXPECT_FLOAT_EQ(SpritesOf(3333)[0].x, 292.0f);
    game.mode = 0;
    Draw();
    EXPECT_TRUE(SpritesOf(3333).empty());
}

TEST_F(VisualStatusDraw, GameOverLettersSlideInOneAfterAnother) {
    game.mode = 5;
    Draw();
    EXPECT_TRUE(recording->Of(kDrawnAtOnce, LayerFlush::Triangles).empty()) << "not before the fade starts";
    status->StartGameOverFade();
    Step(*status, 80);
    Draw();
    // The whole fade lasts 300 frames. The dimming follows this share, up to an opacity of 0.4.
    const float t = 80.0f / 300.0f;
    const auto dim = recording->Of(kDrawnAtOnce, LayerFlush::Triangles);
    ASSERT_EQ(dim.size(), 1u);
    EXPECT_EQ(Alpha(dim[0]->triangles[0].v[0].argb), ByteOf(0.4f * t));
    // Frame 80: letters 0..5 have started (one every 15 frames); letter 1 is (t - 0.05) x 2 of the
    // way in: shrinking from 1.5, coming from 120 pixels right of its place, as opaque as it is in.
    const auto letters = recording->Of(VisualStatus::kLetterLayer, LayerFlush::Sprites);
    // A letter that has not started sends no flush, so 80 / 15 gives the letters 0 to 5.
    ASSERT_EQ(letters.size(), 6u);
    // (80 - 15) / 150 = 0.433 of the way in. That makes the scale 1.283 and puts x at -28 + 68 +
    // 320 = 360.
    const float p = (t - 0.05f) * 2.0f;
    // Each letter is two sprites: index 0 is the shadow, 2 pixels to the right, and index 1 the
    // red face over it.
    const Sprite& red = letters[1]->sprites[1];
    EXPECT_EQ(red.colour & 0xFFFFFFu, 0xFF0000u);
    EXPECT_NEAR(red.scaleX, 1.5f - 0.5f * p, 1e-5f);
    EXPECT_NEAR(red.x, 8.0f * (1 - 4.5f) + (1.0f - p) * 120.0f + 320.0f, 1e-3f);
    EXPECT_NEAR(red.y, 240.0f - 16.0f * (1.5f - 0.5f * p), 1e-3f);
    EXPECT_EQ(Alpha(red.colour), ByteOf(p));
    EXPECT_NEAR(letters[1]->sprites[0].x, red.x + 2.0f, 1e-3f) << "the black shadow first";
    EXPECT_EQ(GlyphText({letters[0]->sprites[1]}), Txt(txt::StatusGameOverLetter0));
}

TEST_F(VisualStatusDraw, ContinuePromptByStartKind) {
    game.mode = 8;
    status->ShowPrompt(1, 2);
    // Replaces the 20 that ShowPrompt has just set.
    status->SetCountdown(7);
    // 15 ticks complete the opening, so the prompt is drawn at its final place.
    for (int i = 0; i < 15; ++i) {
        status->TickPrompt();
    }
    Draw();
    const std::vector<std::string> expected = {"-1 t", "-1 t", "3333 s", "3333 s"};
    const std::vector<std::string> seq = recording->Sequence();
    ASSERT_GE(seq.size(), expected.size());
    // Compared from the end, because the ordinary status display is drawn before the prompt.
    EXPECT_EQ(std::vector<std::string>(seq.end() - 4, seq.end()), expected);
    const auto texts = recording->Of(3333, LayerFlush::Sprites);
    EXPECT_EQ(GlyphText(texts[0]->sprites), std::string(Txt(txt::StatusPromptTitle)) + " 7");
    EXPECT_EQ(GlyphText(texts[1]->sprites), "CREDITS LEFT 2");
    EXPECT_FLOAT_EQ(texts[1]->sprites[0].y, 464.0f);
    // The start kind changes the word for the remaining tries, while the number still comes from
    // ShowPrompt.
    game.startKind = 2;
    Draw();
    EXPECT_EQ(GlyphText(recording->Of(3333, LayerFlush::Sprites)[1]->sprites), "RETRIES LEFT 2");
}

// The status display drawn for real: the score's white digits show in the top-right panel.
TEST_F(VisualStatusDraw, TheScoreShowsOnScreen) {
    status->SetScore(800);
    ClearTo(0xFF808080u);
    // The fixture's Draw is not used here: real pixels need an open scene around the call.
    ASSERT_TRUE(gGraphicsDevice.BeginScene());
    status->Draw();
    gGraphicsDevice.EndScene();
    // "8" in the block font fills rows 2..8 from x 415, its black shadow rows 3..9, both over the
    // (here black) panel drawn at 0.35 from x 396.
    EXPECT_TRUE(RgbNear(Pixel(419, 5), 0xFFFFFFFFu, 8)) << std::hex << Pixel(419, 5);
    EXPECT_TRUE(RgbNear(Pixel(419, 9), 0xFF000000u, 8)) << std::hex << Pixel(419, 9);
    // The black panel at 0.35 leaves 0.65 of the grey: 128 * 0.65 = 83 is 0x53. At x 390, left of
    // the panel, the grey is untouched.
    EXPECT_TRUE(RgbNear(Pixel(405, 5), 0xFF535353u, 8)) << std::hex << Pixel(405, 5);
    EXPECT_TRUE(RgbNear(Pixel(390, 5), 0xFF808080u, 2)) << std::hex << Pixel(390, 5);
}

} // namespace
