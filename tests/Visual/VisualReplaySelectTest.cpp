/*
 * Checks the replay selection screen against a fake scene whose public fields stand for the game's
 * state. The rule tests call the screen's calculations directly, while the drawing tests clear the
 * target to black, draw, and read back single pixels or recorded text runs. The screen reads the
 * scene through a pointer, so a test changes a field and draws again to see the effect. Update
 * advances the glow and the frame count; the band tests skip it, which keeps the band at its frame
 * 0 strength.
 */
#include "Visual/VisualReplaySelect.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Support/BatchTestDevice.h"
#include "Support/FontTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The replay scene as the screen reads it.
class FakeScene : public VisualReplaySelect::Source {
public:
    FakeScene() {
        replay.hasHeader = true;
        replay.outcome = 0;
    }
    int MenuCursor() const override { return cursor; }
    int SectionOffset() const override { return section; }
    bool ReplayLoaded() const override { return loaded; }
    int SubState() const override { return subState; }
    int SubStateFrames() const override { return subStateFrames; }
    // Hands over the whole summary as it stands, so edits made to replay between two draws show in
    // the second one.
    void DescribeLoadedReplay(ReplaySummary& summary) const override { summary = replay; }
    bool English() const override { return true; }
    // The difficulty indexes the four-entry table directly, so tests must stay within 0 to 3.
    int DefaultRateA(int d) const override { return rateA[d]; }
    int DefaultRateB(int d) const override { return rateB[d]; }
    int ProgramMinorVersion() const override { return 1; }

    // Sections keep the order they are added in, and the section field is an offset from the first
    // of them, not a stage number.
    void AddSection(int stage) {
        ReplaySummary::Section s;
        s.stage = stage;
        replay.sections.push_back(s);
    }

    int cursor = 0;
    int section = 0;
    bool loaded = false;
    // In state 1 the menu and band are drawn; 0 holds both back and 2 turns the band yellow.
    int subState = 1;
    int subStateFrames = 0;
    ReplaySummary replay;
    int rateA[4] = {10000, 10000, 15000, 25000};
    int rateB[4] = {20000, 10000, 7000, 4000};
};

TEST(VisualReplaySelectRules, RunSettingsCountAsChangedOnlyAwayFromTheDefaults) {
    FakeScene scene;
    VisualReplaySelect screen(&scene);
    struct Case {
        int difficulty, rateA, rateB, hitPoints, options;
        bool changed;
        const char* what;
    };
    // Each changed row departs from the defaults in one value only. Difficulty 3 defaults to a
    // rate B of 4000, so 7000 counts as changed there although it is difficulty 2's default.
    const Case cases[] = {
        {2, 15000, 7000, 300000, 0, false, "defaults of difficulty 2"},
        {2, 15000, 6666, 300000, 0, false, "rate B 6666 counts as default"},
        {0, 20000, 20000, 300000, 0, true, "rate A away from its default"},
        {3, 25000, 7000, 300000, 0, true, "rate B away from its default"},
        {1, 10000, 10000, 400000, 0, true, "start hit points"},
        {1, 10000, 10000, 300000, 4, true, "flags word"},
    };
    for (const Case& c : cases) {
        ReplaySummary& h = scene.replay;
        h.difficulty = c.difficulty;
        h.scoreRateA = c.rateA;
        h.scoreRateB = c.rateB;
        h.startHitPoints = c.hitPoints;
        h.runOptions = c.options;
        EXPECT_EQ(screen.RunSettingsChanged(scene.replay), c.changed) << c.what;
    }
}

TEST(VisualReplaySelectRules, BandPulsesBetweenAFifthAndSevenTwentiethsEvery180Frames) {
    EXPECT_NEAR(VisualReplaySelect::BandAlpha(0), 0.35f, 1e-6f);
    // The half period is the low point: the pulse swings 0.15 either side of 0.2, passing the
    // middle at frame 45.
    EXPECT_NEAR(VisualReplaySelect::BandAlpha(90), 0.05f, 1e-5f);
    EXPECT_NEAR(VisualReplaySelect::BandAlpha(45), 0.2f, 1e-5f);
    EXPECT_NEAR(VisualReplaySelect::BandAlpha(180), 0.35f, 1e-5f);
    // Covers two full periods, with a tolerance for rounding at the extremes.
    for (int f = 0; f < 360; ++f) {
        ASSERT_GE(VisualReplaySelect::BandAlpha(f), 0.05f - 1e-5f);
        ASSERT_LE(VisualReplaySelect::BandAlpha(f), 0.35f + 1e-5f);
    }
}

TEST(VisualReplaySelectRules, GlowFollowsTheCursorAndResetClearsIt) {
    FakeScene scene;
    VisualReplaySelect screen(&scene);
    scene.cursor = 1;
    // Each update adds 1/15 to the item under the cursor, so ten updates give about 0.667.
    for (int i = 0; i < 10; ++i) {
        screen.Update();
    }
    EXPECT_NEAR(screen.itemGlow[1], 10.0f / 15.0f, 1e-5f);
    EXPECT_EQ(screen.itemGlow[0], 0.0f);
    scene.cursor = 2;
    // Twenty updates exceed the fifteen a full glow needs and let item 1 fade out completely, so
    // both clamps are reached and exact comparison holds.
    for (int i = 0; i < 20; ++i) {
        screen.Update();
    }
    EXPECT_EQ(screen.itemGlow[1], 0.0f) << "clamped at 0";
    EXPECT_EQ(screen.itemGlow[2], 1.0f) << "clamped at 1";
    EXPECT_EQ(screen.frameCounter, 30);
    screen.Reset();
    EXPECT_EQ(screen.frameCounter, 0);
    EXPECT_EQ(screen.itemGlow[2], 0.0f);
}

// Drawn on a black 640 x 480 screen without the backdrop, so only the screen's own band and
// description remain.
class VisualReplaySelectDrawTest : public BatchTestDevice {
protected:
    void SetUp() override {
        BatchTestDevice::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be tested again
        // here before the device is used.
        if (IsSkipped()) {
            return;
        }
        TextTable::Unscramble();
        // With an all-white picture, a description pixel on black shows the strip's glow and
        // nothing else.
        SolidTexture(Txt(txt::VisualReplaySelectDescriptionsEn), 256, 512, 0xFFFFFFFFu);
        screen = std::make_unique<VisualReplaySelect>(&scene);
        ClearTo(0xFF000000u);
    }
    void TearDown() override {
        // The screen is released before the device is torn down; after a skip the pointer is null
        // and reset does nothing.
        screen.reset();
        BatchTestDevice::TearDown();
    }
    // Appends consecutive stages, so (6, 2) adds stages 6 and 7; a second call would extend the
    // list, not replace it.
    void LoadReplay(int firstStage, int sections) {
        scene.loaded = true;
        for (int i = 0; i < sections; ++i) {
            scene.AddSection(firstStage + i);
        }
    }
    void DrawFresh() {
        // The band and strips are blended, so an uncleared earlier drawing would alter the next
        // reading.
        ClearTo(0xFF000000u);
        screen->Draw();
    }

    // Declared before the screen so that it is destroyed after it, since the screen holds its
    // address.
    FakeScene scene;
    std::unique_ptr<VisualReplaySelect> screen;
};

TEST_F(VisualReplaySelectDrawTest, BandLightsTheChosenSectionsRowWhiteThenYellow) {
    LoadReplay(1, 3);
    scene.section = 2; // row 1 + 2 = 3: y 225..265
    DrawFresh();
    // 0.35 * 255 is 89.25, rounded to 89, so the white band reads 0x595959 and the yellow one,
    // without blue, 0x595900.
    const int lit = static_cast<int>(std::lround(0.35 * 255));
    EXPECT_TRUE(RgbNear(Pixel(430, 245), static_cast<std::uint32_t>(lit * 0x010101), 3))
        << std::hex << Pixel(430, 245);
    EXPECT_TRUE(RgbNear(Pixel(430, 215), 0x000000, 1)) << "the row above stays dark";
    EXPECT_TRUE(RgbNear(Pixel(250, 245), 0x000000, 1)) << "left of the band";
    EXPECT_TRUE(RgbNear(Pixel(610, 245), 0x000000, 1)) << "right of the band";

    scene.subState = 2;
    DrawFresh();
    EXPECT_TRUE(RgbNear(Pixel(430, 245), static_cast<std::uint32_t>(lit * 0x010100), 3))
        << std::hex << Pixel(430, 245);
}

TEST_F(VisualReplaySelectDrawTest, NoBandWithoutAReplayOrWhileTheScreenOpens) {
    // Rows are 40 high and row 0 starts at y 105, so y 125 is its middle.
    DrawFresh();
    EXPECT_TRUE(RgbNear(Pixel(430, 125), 0x000000, 1)) << std::hex << Pixel(430, 125);

    LoadReplay(0, 1);
    // With a replay now loaded, only the sub-state can keep the band away.
    scene.subState = 0;
    DrawFresh();
    EXPECT_TRUE(RgbNear(Pixel(430, 125), 0x000000, 1)) << "the menu and band wait for the opening";
    scene.subState = 1;
    DrawFresh();
    EXPECT_FALSE(RgbNear(Pixel(430, 125), 0x000000, 1));
}

// The last stage has its row like the others, the lowest of the grid: y 385..425.
TEST_F(VisualReplaySelectDrawTest, BandLightsTheLastStagesRow) {
    LoadReplay(6, 2);
    // Stage 6 plus offset 1 is row 7, and 105 + 7 * 40 gives its top, 385.
    scene.section = 1;
    DrawFresh();
    const int lit = static_cast<int>(std::lround(0.35 * 255));
    EXPECT_TRUE(RgbNear(Pixel(430, 405), static_cast<std::uint32_t>(lit * 0x010101), 3))
        << std::hex << Pixel(430, 405);
    EXPECT_TRUE(RgbNear(Pixel(430, 375), 0x000000, 1)) << "the seventh stage's row stays dark";
    EXPECT_TRUE(RgbNear(Pixel(430, 430), 0x000000, 1)) << "below the grid";
}

TEST_F(VisualReplaySelectDrawTest, DescriptionSlidesInAsItsItemGlows) {
    scene.cursor = 0;
    DrawFresh();
    EXPECT_TRUE(RgbNear(Pixel(100, 407), 0x000000, 1)) << "no glow yet: invisible";

    for (int i = 0; i < 15; ++i) {
        screen->Update();
    }
    DrawFresh();
    // Item 0's 177 x 14 strip at (28, 400), fully lit.
    EXPECT_TRUE(RgbNear(Pixel(100, 407), 0xFFFFFF, 3)) << std::hex << Pixel(100, 407);
    EXPECT_TRUE(RgbNear(Pixel(29, 401), 0xFFFFFF, 3));
    EXPECT_TRUE(RgbNear(Pixel(26, 407), 0x000000, 1));
    EXPECT_TRUE(RgbNear(Pixel(100, 416), 0x000000, 1)) << "item 0's strip is 14 rows high";

    // Item 1's strip is two lines high; half glowing it sits 15 pixels to the right, half bright.
    LoadReplay(0, 1);
    scene.cursor = 1;
    // Also clears item 0's full glow, so its strip cannot disturb the readings for item 1.
    screen->Reset();
    for (int i = 0; i < 8; ++i) {
        screen->Update();
    }
    DrawFresh();
    const float g = 8.0f / 15.0f;
    // Eight updates give a glow of 0.533, which leaves a shift of 14 and a left edge near x = 42;
    // the brightness is 136, or 0x888888.
    const int x0 = static_cast<int>((1.0f - g) * 30.0f + 28.0f);
    const std::uint32_t half = static_cast<std::uint32_t>(std::lround(g * 255)) * 0x010101u;
    EXPECT_TRUE(RgbNear(Pixel(x0 + 50, 425), half, 4)) << std::hex << Pixel(x0 + 50, 425);
    EXPECT_TRUE(RgbNear(Pixel(x0 - 2, 425), 0x000000, 1));
}

// The particulars in a font whose every glyph is a solid 8 x 8 block, so that a line's colour can
// be read where its text lies.
class VisualReplaySelectParticularsTest : public VisualReplaySelectDrawTest {
protected:
    void SetUp() override {
        VisualReplaySelectDrawTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The picture holds 16 x 8 cells of 8 x 8, enough for the 95 characters from ' ' to '~'.
        SolidTexture("data\\font\\block.dds", 128, 64, 0xFFFFFFFFu);
        FontTestFiles fonts(std::map<std::string, std::string>{
            {"font\\block.xelf", "#? XELF/1.1\nfile: data\\font\\block.dds\nheight: 8\nwidth: 8\n"
                                 "fixed: ' ', '~', 0, 0, 16\n"}});
        ASSERT_TRUE(fonts.Ready());
        ASSERT_EQ(gFontSet.Load("data\\font\\block.xelf", 4), 4);
        LoadReplay(0, 1);
        // Difficulty 1 with the header's default rates: the run settings are the defaults.
        scene.replay.difficulty = 1;
        scene.subState = 0; // no menu: only the particulars are drawn
    }
    void TearDown() override {
        // The font set is global, so it is emptied before the next test and while the device still
        // exists.
        gFontSet.Clear();
        VisualReplaySelectDrawTest::TearDown();
    }
    // The version line of the short panel: "PL1.000n" ends near x = 210 at y = 243 + 15 + 8.
    std::uint32_t VersionPixel() { return Pixel(150, 270); }
    // The lives line of the tall panel: one digit right below x = 210 at y = 180 + 15 + 128.
    std::uint32_t LivesPixel() { return Pixel(206, 327); }
};

TEST_F(VisualReplaySelectParticularsTest, VersionLineTurnsRedForAnotherMinorVersion) {
    scene.replay.major = 1;
    scene.replay.minor = 1;
    DrawFresh();
    EXPECT_TRUE(RgbNear(VersionPixel(), 0xCCCCCC, 3)) << std::hex << VersionPixel();
    scene.replay.minor = 5;
    DrawFresh();
    EXPECT_TRUE(RgbNear(VersionPixel(), 0xFF8080, 3)) << std::hex << VersionPixel();
}

TEST_F(VisualReplaySelectParticularsTest, ChangedRunSettingsShowTheTallPanelWithGreenLives) {
    ReplaySummary& h = scene.replay;
    h.minor = 1;
    DrawFresh();
    EXPECT_TRUE(RgbNear(LivesPixel(), 0x000000, 1)) << "default settings: no lives line";

    // One changed setting is enough for the tall panel. Its top is at 180 instead of 243, which
    // moves the version reading from y 270 to 207.
    h.startHitPoints = 400000;
    DrawFresh();
    EXPECT_TRUE(RgbNear(LivesPixel(), 0x80FF00, 3)) << std::hex << LivesPixel();
    EXPECT_TRUE(RgbNear(Pixel(150, 207), 0xCCCCCC, 3)) << "the version line moves up with the panel";

    h.startHitPoints = 300000;
    // Difficulty 1 defaults to 10000, so 6666 is accepted beyond difficulty 2 as well.
    h.scoreRateB = 6666;
    DrawFresh();
    EXPECT_TRUE(RgbNear(LivesPixel(), 0x000000, 1)) << "rate B 6666 is a default";
}

TEST_F(VisualReplaySelectParticularsTest, EachBestStandsBesideTheLabelTheRecordsUse) {
    // A run without a continue: its best with continues is 0, as the records' CONTINUED column
    // keeps it; the labels say which best is which.
    scene.replay.minor = 1;
    // Scores are shown divided by 100: the bests as whole numbers, the final score with two
    // decimals.
    scene.replay.bestNoRespawn = 414600;
    scene.replay.bestWithRespawn = 0;
    scene.replay.finalScore = 414600;
    std::vector<TextRun> runs;
    gFontSet.recording = &runs;
    DrawFresh();
    // Recording must stop before runs goes out of scope, or the global font set would keep a
    // dangling pointer.
    gFontSet.recording = nullptr;
    auto lineOf = [&](const std::string& text) {
        // Whole strings are compared, which keeps "4146" apart from "4146.00"; the first match
        // supplies the height.
        for (const TextRun& r : runs) {
            if (r.text == text) {
                return r.top;
            }
        }
        // This failure does not end the test, but it is already recorded, so two missing lines
        // that both return -1 cannot pass as aligned.
        ADD_FAILURE() << "no line " << text;
        return -1.0f;
    };
    EXPECT_EQ(lineOf("Best (no continue)"), lineOf("4146"));
    EXPECT_EQ(lineOf("Best (continued)"), lineOf("0"));
    EXPECT_EQ(lineOf("Final score"), lineOf("4146.00"));
}

} // namespace
