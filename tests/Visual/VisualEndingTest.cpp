/*
 * Checks the timing rules, the state machine, the loading and the drawing of VisualEnding, from
 * plain functions up to the real archives. The rule tests run tables of cases through static
 * functions and need no object. The state tests share a fixture whose bool picks programme A or B
 * through a pointer; they set time, phase and counters directly, call Update and read the fields
 * back. The drawing tests set the same fields by hand and read pixels after a Draw. The last test
 * opens the default archives and looks there for the credits, typed lines, pictures and page
 * objects.
 */
#include "Visual/VisualEnding.h"

#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTables.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Support/BatchTestDevice.h"
#include "Support/FontTestFiles.h"
#include "Support/GlTestContext.h"
#include "Support/SceneTestDevice.h"
#include "Visual/VisualEndingModel.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

void Advance(VisualEnding& ending, int frames) {
    for (int i = 0; i < frames; ++i)
        ending.Update();
}

// The number of whole frames after which `perFrame` added up passes `limit`.
int FramesToPass(float limit, float perFrame) {
    // Truncating and adding one gives a count past the limit even when the division is exact: 5670
    // / 1.47 is about 3857.1, so the result is 3858.
    return static_cast<int>(limit / perFrame) + 1;
}

TEST(VisualEndingRules, PagesFollowTheProgrammeTime) {
    struct Case {
        float time;
        int page;
    } cases[] = {{0.0f, -1},   {100.0f, -1}, {100.01f, 0}, {999.9f, 0},
                 {1000.1f, 1}, {4600.1f, 5}, {5500.0f, 5}, {9000.0f, 5}};
    // Page n begins just after 100 + 900 n, so 1000.1 is page 1 and 4600.1 is page 5. Exactly 100
    // still gives -1, and later times stay on page 5 instead of counting on.
    for (const Case& c : cases)
        EXPECT_EQ(VisualEnding::PageForTime(c.time), c.page) << "time " << c.time;
}

TEST(VisualEndingRules, StepsPerFrameRoundUpAndStopAtNoSpeed) {
    struct Case {
        float speed;
        int steps;
    } cases[] = {{1.0f, 2}, {3.0f, 4}, {0.5f, 1}, {0.0f, 0}, {-2.0f, 0}};
    // For the positive speeds here the count is the whole part plus one: 0.5 gives 1, 1.0 gives 2
    // and 3.0 gives 4. Zero and negative speeds give no steps.
    for (const Case& c : cases)
        EXPECT_EQ(VisualEnding::StepsPerFrame(c.speed), c.steps) << "speed " << c.speed;
}

TEST(VisualEndingRules, CardsFadeAtTheirEdgesAndTheLastOneStays) {
    // A card's slot starts 1450 after the one before it, the first at 400, so 400 + 1.8 x 1450
    // lies 0.8 into card 1. The g in the notes is the distance from the middle of the slot, here
    // 0.8 - 0.5 = 0.3, and gives the same 0.75 on the way in and on the way out.
    struct Case {
        float time;
        int card;
        float opacity;
    } cases[] = {
        {399.0f, -1, 0.0f},
        {400.0f + 0.02f * 1450.0f, 0, 0.0f}, // g 0.48: not yet shown
        {400.0f + 0.2f * 1450.0f, 0, 0.75f}, // g 0.3
        {400.0f + 0.5f * 1450.0f, 0, 1.0f},
        {400.0f + 1.8f * 1450.0f, 1, 0.75f}, // g 0.3 on the way out
        {400.0f + 2.97f * 1450.0f, 2, 0.0f}, // g 0.47: gone
        {400.0f + 3.97f * 1450.0f, 3, 1.0f}, // the last card does not fade out
        {9000.0f, 3, 1.0f},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so an opacity left unwritten fails even where 0
        // is wanted.
        float e = -1.0f;
        EXPECT_EQ(VisualEnding::CardAt(c.time, &e), c.card) << "time " << c.time;
        EXPECT_NEAR(e, c.opacity, 1e-3f) << "time " << c.time;
    }
}

TEST(VisualEndingRules, TubesFadeNearBothEndsOfTheirCycle) {
    struct Case {
        float radius;
        float alpha;
    } cases[] = {{2.0f, 0.5f}, {3.0f, 0.5f}, {3.1f, 0.3f}, {3.25f, 0.0f},
                 {1.5f, 0.5f}, {1.3f, 0.1f}, {1.25f, 0.0f}};
    // The opacity is twice the distance to the nearer end of the range 1.25 to 3.25, capped at
    // 0.5: radius 3.1 is 0.15 from its end and gives 0.3, radius 1.3 is 0.05 away and gives 0.1.
    // It is 0 at both ends, where the radius jumps, so the jump does not show.
    for (const Case& c : cases)
        EXPECT_NEAR(VisualEnding::TubeAlpha(c.radius), c.alpha, 1e-5f) << "radius " << c.radius;
}

TEST(VisualEndingRules, CreditLinesNeedFourNonEmptyFields) {
    // Empty fields are skipped, not counted, so "-30,,,5,,Art and Sound,0" holds exactly four, and
    // fields after the fourth are ignored. A leading # rejects the line. Reading stops at the
    // first carriage return, which leaves "1,2,Cut" with three fields and makes it fail.
    struct Case {
        const char* line;
        bool ok;
        int x, y;
        const char* text;
        int highlight;
    } cases[] = {
        {"10,20,Director,1\r\n", true, 10, 20, "Director", 1},
        {"-30,,,5,,Art and Sound,0\n", true, -30, 5, "Art and Sound", 0},
        {"1,2,Extra fields,0,9,9", true, 1, 2, "Extra fields", 0},
        {"1,2,Three fields\n", false, 0, 0, "", 0},
        {"#10,20,Commented,1", false, 0, 0, "", 0},
        {"", false, 0, 0, "", 0},
        {"1,2,Cut\rhere,1\n", false, 0, 0, "", 0},
    };
    for (const Case& c : cases) {
        EndingCredit credit;
        ASSERT_EQ(VisualEnding::ParseCreditLine(c.line, credit), c.ok) << c.line;
        // A rejected line is checked for its result alone; what it leaves in the credit is not
        // part of the rule.
        if (!c.ok)
            continue;
        EXPECT_EQ(credit.x, c.x);
        EXPECT_EQ(credit.y, c.y);
        EXPECT_EQ(credit.text, c.text);
        EXPECT_EQ(credit.highlight, c.highlight);
    }
}

TEST(VisualEndingRules, TypedLinesRevealOneAfterAnother) {
    // The lengths are 4, 2 and 3. A line shows its first character on the step that completes the
    // line before: step 4 gives 4 and 1, step 5 fills the second line and step 6 starts the third.
    // Larger counts stop at the full lengths.
    const std::vector<std::string> lines = {"abcd", "ef", "ghi"};
    struct Case {
        int steps;
        std::vector<int> shown;
    } cases[] = {
        {0, {0, 0, 0}}, {3, {3, 0, 0}}, {4, {4, 1, 0}}, {5, {4, 2, 0}}, {6, {4, 2, 1}}, {1000, {4, 2, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisualEnding::TypedLengths(lines, c.steps), c.shown) << "steps " << c.steps;
}

// Without a drawing device: the timing and the programme-B state machine.
class VisualEndingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ending = std::make_unique<VisualEnding>();
        // The ending reads its kind through this pointer, so a test switches programme by changing
        // the bool. The bool is declared before the ending and therefore outlives it.
        ending->endingKind = &secondEnding;
        ending->Reset();
    }
    void TearDown() override {
        // The ending goes first, while the manager and the device are still in place. The manager
        // is global, so a model added by one test has to be removed by name or the next test would
        // find it.
        ending.reset();
        gVisualManager.Remove(Txt(txt::VisualNameEndingModel));
        gGraphicsDevice.Shutdown();
    }
    // Into programme B at a time just past a page start, on its first step.
    void EnterPageAt(int page) {
        // The extra 0.01 is needed because a page starts strictly after its boundary. For page 3
        // the time becomes 2800.01; at speed 1 the update's first step then enters the page and
        // its second step is the first one counted.
        ending->time = 100.0f + 900.0f * static_cast<float>(page) + 0.01f;
        ending->Update();
    }

    bool secondEnding = false;
    std::unique_ptr<VisualEnding> ending;
};

TEST_F(VisualEndingTest, ResetStartsTheProgrammeAndAMissingCreditsFileLeavesItBare) {
    // These fields get values that Reset has to change, so a field it left alone would show.
    ending->time = 77.0f;
    ending->SetSpeed(3.0f);
    ending->phase = 9;
    ending->page = 2;
    ending->Reset();
    EXPECT_EQ(ending->time, 0.0f);
    EXPECT_EQ(ending->speed, 1.0f);
    EXPECT_EQ(ending->phase, 1);
    EXPECT_EQ(ending->page, -1);
    EXPECT_TRUE(ending->credits.empty());
    // -1 stands for a picture that is not loaded; there is no device here to load one.
    EXPECT_EQ(ending->cardImage, -1);
    EXPECT_EQ(ending->atlasImage, -1);
    EXPECT_FALSE(ending->IsFinished());
}

TEST_F(VisualEndingTest, ResetReadsTheCreditsFile) {
    // Two of the five lines must drop out: the # heading and the one with three fields. The last
    // line has doubled commas and must still be read, as in ParseCreditLine.
    FontTestFiles files(
        std::map<std::string, std::string>{{"text\\ending\\credits.txt", "# x,y,text,highlight\r\n"
                                                                         "0,10,STAFF,1\r\n"
                                                                         "120,30,Someone Somewhere,0\r\n"
                                                                         "240,30,Three fields\r\n"
                                                                         "360,,30,,Another One,,0\r\n"}});
    ASSERT_TRUE(files.Ready());
    ending->Reset();
    ASSERT_EQ(ending->credits.size(), 3u);
    EXPECT_EQ(ending->credits[0].text, "STAFF");
    EXPECT_EQ(ending->credits[0].highlight, 1);
    EXPECT_EQ(ending->credits[1].x, 120);
    EXPECT_EQ(ending->credits[2].text, "Another One");
    EXPECT_EQ(ending->credits[2].y, 30);
    // A second reset reads the file afresh rather than adding to the list.
    ending->Reset();
    EXPECT_EQ(ending->credits.size(), 3u);
}

TEST_F(VisualEndingTest, FinishesJustPastTheEndOfItsOwnTime) {
    // Exactly 5670 is still running; the ending finishes only once the time is greater.
    ending->time = 5670.0f;
    EXPECT_FALSE(ending->IsFinished());
    ending->time = 5670.01f;
    EXPECT_TRUE(ending->IsFinished());

    // perFrame is the time one update adds: 1.47 in programme A and 0.73 in programme B,
    // multiplied by the speed, so B at speed 3 gives 2.19.
    struct Case {
        bool second;
        float speed;
        float perFrame;
    } cases[] = {{false, 1.0f, 1.47f}, {false, 3.0f, 4.41f}, {true, 1.0f, 0.73f}, {true, 3.0f, 2.19f}};
    for (const Case& c : cases) {
        secondEnding = c.second;
        ending->Reset();
        // This has to follow Reset, which puts the speed back to 1.
        ending->SetSpeed(c.speed);
        // With 1.47 per frame this is 3858: the time is about 5668 after 3856 frames and about
        // 5674 after 3860.
        const int frames = FramesToPass(5670.0f, c.perFrame);
        // Float sums may land one frame either way; the margin keeps the test about the rule.
        Advance(*ending, frames - 2);
        EXPECT_FALSE(ending->IsFinished()) << "programme " << c.second << " speed " << c.speed;
        Advance(*ending, 4);
        EXPECT_TRUE(ending->IsFinished()) << "programme " << c.second << " speed " << c.speed;
    }
}

TEST_F(VisualEndingTest, PausedTimeStandsStill) {
    // Pausing stops the clock but not the steps of programme B, which later tests use to hold a
    // page in place.
    ending->timePaused = true;
    Advance(*ending, 10);
    EXPECT_EQ(ending->time, 0.0f);
}

TEST_F(VisualEndingTest, TubesGrowAndDropBackWithinTheirCycle) {
    Advance(*ending, 1);
    EXPECT_NEAR(ending->tubes[0].radius, 3.002f, 1e-5f);
    EXPECT_NEAR(ending->tubeScroll[1], 0.008f, 1e-6f);
    // Two thousand updates take the first tube twice round its range of 2. The lower bound has
    // some slack for float sums; the upper one is strict because the radius drops back on reaching
    // it.
    for (int frame = 0; frame < 2000; ++frame) {
        ending->Update();
        for (const EndingTube& t : ending->tubes) {
            ASSERT_GE(t.radius, 1.25f - 1e-4f);
            ASSERT_LT(t.radius, 3.25f);
        }
    }
    // Tube 1 started at 3.0 and has grown 2001 x 0.002: it went round twice.
    EXPECT_NEAR(ending->tubes[0].radius, 3.0f + 2001 * 0.002f - 4.0f, 0.01f);
    // Spinning and scrolling go with the speed.
    const float scroll = ending->tubeScroll[2];
    ending->SetSpeed(3.0f);
    Advance(*ending, 1);
    EXPECT_NEAR(ending->tubeScroll[2] - scroll, -0.015f, 1e-5f);
}

TEST_F(VisualEndingTest, ProgrammeBPhasesRunInStepsOfTheSpeed) {
    secondEnding = true;
    ending->Reset();
    EnterPageAt(1);
    ASSERT_EQ(ending->page, 1);
    EXPECT_EQ(ending->phase, 2);
    // The first frame of the page ran its second step after the page change.
    EXPECT_EQ(ending->phaseFrames, 1);
    // Phase 2 lasts 500 steps: two per frame at speed 1.
    Advance(*ending, 249);
    EXPECT_EQ(ending->phase, 2);
    Advance(*ending, 1);
    EXPECT_EQ(ending->phase, 3);
    // At speed 3 four steps run per frame: phase 3's 150 steps end within 38 frames.
    ending->SetSpeed(3.0f);
    Advance(*ending, 37);
    EXPECT_EQ(ending->phase, 3);
    Advance(*ending, 1);
    EXPECT_EQ(ending->phase, 4);
    // Phase 4 lasts until the next page.
    Advance(*ending, 200);
    // The time is only about 1704 here, short of the start of page 2 at 1900.
    EXPECT_EQ(ending->phase, 4);
    EXPECT_EQ(ending->page, 1);
}

TEST_F(VisualEndingTest, EachPageStartsItsPhaseAndTheLastPhasesWaitForTheNextPage) {
    secondEnding = true;
    ending->Reset();
    // The phase each page starts with, by page number. The numbers left out are phases reached
    // inside a page, such as 3 and 4 on page 1.
    const int expected[] = {1, 2, 5, 13, 17, 18};
    for (int page = 0; page <= 5; ++page) {
        EnterPageAt(page);
        EXPECT_EQ(ending->page, page);
        EXPECT_EQ(ending->phase, expected[page]) << "page " << page;
    }
    // Past 5500 the programme stays on page 5.
    ending->time = 6000.0f;
    Advance(*ending, 5);
    EXPECT_EQ(ending->page, 5);
    EXPECT_EQ(ending->phase, 18);
}

TEST_F(VisualEndingTest, LeavingPhaseFifteenRestartsThePageCounter) {
    secondEnding = true;
    ending->Reset();
    EnterPageAt(3);
    ASSERT_EQ(ending->phase, 13);
    ending->phase = 15;
    // One step short of the end of phase 15: the update's first step reaches 220, enters phase 16
    // and clears both counters. The 5000 makes a page counter that simply ran on easy to tell from
    // one that was cleared.
    ending->phaseFrames = 219;
    ending->pageFrames = 5000;
    ending->timePaused = true;
    Advance(*ending, 1);
    EXPECT_EQ(ending->phase, 16);
    // The second step of the frame already counted.
    EXPECT_EQ(ending->pageFrames, 1);
    EXPECT_EQ(ending->phaseFrames, 1);
}

TEST_F(VisualEndingTest, TheLastPageCarriesOnThePageCounterFromThePhaseCounter) {
    secondEnding = true;
    ending->Reset();
    EnterPageAt(4);
    ending->timePaused = true;
    // The page cannot change while the clock is held, yet 100 frames still add 200 steps to the
    // one counted on entering.
    Advance(*ending, 100);
    const int phaseSteps = ending->phaseFrames;
    ending->timePaused = false;
    // Just below 4600, so the 0.73 added by one update carries the time into page 5.
    ending->time = 100.0f + 900.0f * 5.0f - 0.001f;
    // One frame: the first step enters page 5 after its count, the second counts on.
    Advance(*ending, 1);
    ASSERT_EQ(ending->page, 5);
    // Page 5 takes the phase counter over before that counter is cleared: from 201 the first step
    // makes 202 and the second 203.
    EXPECT_EQ(ending->pageFrames, phaseSteps + 2);
    EXPECT_EQ(ending->phaseFrames, 1);
}

TEST_F(VisualEndingTest, TheEndingModelFadesInOnPageFourAndOutOnPageFive) {
    auto owned = std::make_unique<VisualEndingModel>();
    owned->name = Txt(txt::VisualNameEndingModel);
    // The manager takes ownership on Add, so the plain pointer has to be fetched before the move.
    // It stays usable until TearDown removes the model.
    VisualEndingModel* model = owned.get();
    ASSERT_TRUE(gVisualManager.Add(std::move(owned)));
    secondEnding = true;
    ending->Reset();
    EnterPageAt(3);
    EXPECT_FALSE(model->active);
    EnterPageAt(4);
    EXPECT_TRUE(model->active);
    EXPECT_TRUE(model->shown);
    EXPECT_TRUE(model->alphaRising);
    EXPECT_EQ(model->alphaFrames, 300);
    EnterPageAt(5);
    EXPECT_FALSE(model->alphaRising);
    EXPECT_EQ(model->alphaFrames, 300);
    // Nothing in this test updates the model itself, so this 300 was set by the ending and not
    // reached by counting up.
    EXPECT_EQ(model->alphaFrame, 300);
}

TEST_F(VisualEndingTest, ProgrammeAIgnoresPagesAndAMissingEndingModelIsSkipped) {
    // In programme B this time would belong to page 4.
    ending->time = 4000.0f;
    Advance(*ending, 3);
    EXPECT_EQ(ending->page, -1);
    EXPECT_EQ(ending->phase, 1);
    // Switched without a Reset, because the kind is read through the pointer again during Update.
    // No ending model has been added, and page 4 must still reach phase 17.
    secondEnding = true;
    EnterPageAt(4);
    EXPECT_EQ(ending->phase, 17);
}

// Drawing on a real device; pictures are supplied by the test.
class VisualEndingDrawTest : public BatchTestDevice {
protected:
    void SetUp() override {
        BatchTestDevice::SetUp();
        // If the base class could not bring the device up, no ending is built. TearDown copes, as
        // resetting an empty pointer does nothing.
        if (IsSkipped() || HasFatalFailure())
            return;
        ending = std::make_unique<VisualEnding>();
        ending->endingKind = &secondEnding;
        ending->Reset();
    }
    void TearDown() override {
        // The ending is destroyed while the device still exists.
        ending.reset();
        BatchTestDevice::TearDown();
    }
    // Draws without an Update, so the picture follows from the fields as the test set them.
    void DrawFrame(uint32_t clearArgb) {
        ClearTo(clearArgb);
        ending->Draw();
    }

    bool secondEnding = false;
    std::unique_ptr<VisualEnding> ending;
};

// A card sheet whose four 64-row strips are red, green, blue and white.
std::vector<uint8_t> CardSheet() {
    std::vector<uint8_t> dds = TestDds(512, 256, 1, false, 0xFF000000u);
    const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    // The pixels are the last 512 x 256 x 4 = 524288 bytes, so the size of what precedes them need
    // not be known.
    const size_t header = dds.size() - 512u * 256u * 4u;
    // Dividing the row by 64 picks the strip: row 130 gives 2, which is blue.
    for (uint32_t row = 0; row < 256; ++row)
        for (uint32_t x = 0; x < 512; ++x)
            std::memcpy(&dds[header + (row * 512 + x) * 4], &colours[row / 64], 4);
    return dds;
}

TEST_F(VisualEndingDrawTest, TheLetterboxCoversTopAndBottomBars) {
    DrawFrame(0xFFFFFFFFu);
    EXPECT_TRUE(RgbNear(Pixel(320, 5), 0xFF000000u)) << std::hex << Pixel(320, 5);
    EXPECT_TRUE(RgbNear(Pixel(10, 59), 0xFF000000u));
    EXPECT_TRUE(RgbNear(Pixel(630, 470), 0xFF000000u));
    // Black at row 59 and open at row 61 place the lower edge of the top bar at about row 60.
    EXPECT_TRUE(RgbNear(Pixel(320, 61), 0xFFFFFFFFu, 40)) << std::hex << Pixel(320, 61);
}

TEST_F(VisualEndingDrawTest, TheCardOfTheTimeIsAddedCentredOnTheScreen) {
    files->AddTexture("cards.dds", CardSheet());
    ending->cardImage = gGraphicsDevice.LoadTexture("cards.dds", false);
    ASSERT_GE(ending->cardImage, 0);
    // Card 1 at full opacity: its green strip, 80 rows tall, added onto grey.
    ending->time = 400.0f + 1.5f * 1450.0f;
    DrawFrame(0xFF404040u);
    // The sum saturates: green 0x40 + 0xFF stops at 0xFF, while red and blue stay at 0x40. Centred
    // on 240, the 80 rows end near 200 and 280, so row 150 keeps the clear colour.
    EXPECT_TRUE(RgbNear(Pixel(320, 240), 0xFF40FF40u, 6)) << std::hex << Pixel(320, 240);
    EXPECT_TRUE(RgbNear(Pixel(320, 150), 0xFF404040u, 6)) << std::hex << Pixel(320, 150);
    // Before the first card nothing is added.
    ending->time = 300.0f;
    DrawFrame(0xFF404040u);
    EXPECT_TRUE(RgbNear(Pixel(320, 240), 0xFF404040u, 6)) << std::hex << Pixel(320, 240);
}

TEST_F(VisualEndingDrawTest, PageTwoIsADarkRedFieldWithAGrid) {
    secondEnding = true;
    // Two thirds of the way through page 2, well past the cross-fade at its start. Page and phase
    // are set by hand because no Update runs to derive them from the time.
    ending->time = 100.0f + 900.0f * 2.0f + 600.0f;
    ending->page = 2;
    ending->phase = 5;
    DrawFrame(0xFFFFFFFFu);
    const uint32_t field = Pixel(300, 200);
    EXPECT_TRUE(RgbNear(field, 0xFF300008u, 6)) << std::hex << field;
    EXPECT_FALSE(RgbNear(Pixel(29, 200), field, 6)) << "vertical line at 29";
    EXPECT_FALSE(RgbNear(Pixel(300, 109), field, 6)) << "horizontal line at 109";
    EXPECT_TRUE(RgbNear(Pixel(300, 30), 0xFF000000u));
}

TEST_F(VisualEndingDrawTest, PagesCrossFadeOverTheFirstPartOfAPage) {
    secondEnding = true;
    // Page 2 at 15 % of its length: half of it over half of page 1's white field.
    ending->time = 100.0f + 900.0f * 2.0f + 0.15f * 900.0f;
    ending->page = 2;
    ending->phase = 5;
    DrawFrame(0xFF000000u);
    const uint32_t mixed = Pixel(300, 200);
    EXPECT_FALSE(RgbNear(mixed, 0xFF300008u, 20)) << std::hex << mixed;
    EXPECT_FALSE(RgbNear(mixed, 0xFFFFFFFFu, 20)) << std::hex << mixed;
    // Page 2's field has no green and the screen was cleared to black, so this much green has to
    // come from page 1's white.
    EXPECT_GT((mixed >> 8) & 0xFF, 0x40u) << std::hex << mixed;
}

// The shipped credits, tuning lines, pictures and page objects, from the archives beside the tests.
TEST(VisualEndingShipped, EverythingTheEndingNamesIsInTheDefaultArchives) {
    if (!gPackArchiveSet.IsInitialised() && !gPackArchiveSet.Init(4))
        GTEST_SKIP() << "default archives not built here";
    // The credits file serves as the sign that the ending is there at all; archives without it
    // lead to a skip, not a failure.
    PackFile* probe = pack_open_data(Txt(txt::VisualEndingCreditsFile));
    if (probe == nullptr)
        GTEST_SKIP() << "default archives without the ending";
    pack_close(probe);
    // Done once the archives are open, so that the typed lines can come from them.
    gTweakTables.ReloadAll();
    const TweakTable* lines = gTweakTables.ForSourceFile("VisualEnding.cpp");
    std::vector<std::string> texts;
    for (int i = 0; i < VisualEnding::kTypedLines; ++i) {
        const auto line = lines->strings.find("line" + std::to_string(i));
        EXPECT_NE(line, lines->strings.end()) << "typed line " << i;
        if (line != lines->strings.end())
            texts.push_back(line->second);
    }
    // Without a window the device is still set up, so credits and page objects are checked and
    // only the picture checks are left out.
    if (GlTestContext::Window() == nullptr) {
        ASSERT_TRUE(gGraphicsDevice.Init(640, 480));
    } else {
        gGraphicsDevice.Shutdown();
        ASSERT_NO_FATAL_FAILURE(StartTestDevice(640, 480));
    }
    {
        // The inner scope destroys the ending before the device is shut down at the end of the
        // test.
        VisualEnding ending;
        for (bool english : {true, false}) {
            ending.english = english;
            ending.Reset();
            ASSERT_GE(ending.credits.size(), 10u);
            EXPECT_EQ(ending.credits.front().text, "QUILLFIRE#");
            for (const auto& credit : ending.credits)
                texts.push_back(credit.text);
            // The last entry comes to rest inside the screen once the line stops.
            const float rest = static_cast<float>(ending.credits.back().x) + 900.0f - 5070.0f;
            EXPECT_GT(rest, 0.0f);
            EXPECT_LT(rest, 640.0f);
            if (GlTestContext::Window() == nullptr)
                continue;
            for (TextureSlot slot : {ending.cardImage, ending.atlasImage, ending.pageImage,
                                     ending.spriteImage, ending.sparkImage})
                EXPECT_GE(slot, 0) << "english " << english;
        }
        SceneNode* model = gGraphicsDevice.GetNode(ending.pageModel);
        SceneNode* figure = gGraphicsDevice.GetNode(ending.pageFigure);
        ASSERT_NE(model, nullptr);
        ASSERT_NE(figure, nullptr);
        EXPECT_NE(gGraphicsDevice.GetNode(ending.pageScene), nullptr);
        EXPECT_NE(model->FindByName(Txt(txt::VisualEndingPageModelTurner)), nullptr);
        SceneNode* emitter = figure->FindByName(Txt(txt::VisualEndingFigureEmitter0));
        ASSERT_NE(emitter, nullptr);
        EXPECT_NE(emitter->GetParent(), nullptr);
    }
    // The second ending closes the run through every stage: where its lines count the fronts, they
    // count the stages that ship.
    int stages = 0;
    // Counts up from script 1 and stops at the first that cannot be opened, so a gap in the
    // numbering would cut the count short.
    while (PackFile* script = pack_open_data(FormatString(Txt(txt::ScriptStageEventsFormat), stages + 1).c_str())) {
        pack_close(script);
        ++stages;
    }
    const char* const kCounts[] = {"ZERO", "ONE", "TWO",   "THREE", "FOUR", "FIVE",
                                   "SIX",  "SEVEN", "EIGHT", "NINE",  "TEN"};
    ASSERT_GT(stages, 0);
    // kCounts has words for 0 to 10; a larger count would index past its end.
    ASSERT_LT(stages, 11);
    for (std::string text : texts) {
        // The loop changes its own copy of the text. The cast is needed because toupper is
        // undefined for negative char values.
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::size_t fronts = text.find(" FRONTS");
        if (fronts == std::string::npos)
            continue;
        // Cuts out the word before the match: in "ACROSS SEVEN FRONTS" the match is at 12 and the
        // space before it at 6, so characters 7 to 11 are compared. For a match at 0, fronts - 1
        // would wrap round and search the whole text.
        const std::size_t space = fronts == 0 ? std::string::npos : text.find_last_of(' ', fronts - 1);
        const std::size_t word = space == std::string::npos ? 0 : space + 1;
        EXPECT_EQ(text.substr(word, fronts - word), kCounts[stages]) << text;
    }
    gGraphicsDevice.Shutdown();
    // The archive set is global, so it is put back for the tests that follow.
    ResetArchiveSet(gPackArchiveSet);
}

} // namespace
