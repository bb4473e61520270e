// What the screen effects, the darkness, the warning and the title card, banner and caption name
// in the default archives: pictures of the sizes their rectangles assume, in both languages where
// they hold words, the darkness effects with their parameters, the warning's tuning texts, and
// texts that stay on the screen.
#include "App/Settings.h"
#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTables.h"
#include "Graphics/Effect.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Support/FakeGameView.h"
#include "Support/GlTestContext.h"
#include "Support/SceneTestDevice.h"
#include "Visual/VisualBanner.h"
#include "Visual/VisualWarning.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// A picture must have exactly this size in pixels. A new entry in kPictures is enough to have
// another one checked.
struct Picture {
    TextId name;
    int width;
    int height;
};

// Where a picture has a Japanese and an English sheet, both are expected at the same size.
// VisualWarningLinesJa has no English partner in the table.
const Picture kPictures[] = {
    {txt::VisualScreenEffectsGlowPicture, 256, 256}, {txt::VisualScreenEffectsParticlePicture, 32, 32},
    {txt::VisualScreenEffectsRingPicture, 512, 64},  {txt::VisualScreenEffectsFlarePicture, 256, 256},
    {txt::VisualWarningPicture, 512, 512},           {txt::VisualStageTitleSheetJa, 512, 512},
    {txt::VisualStageTitleSheetEn, 512, 512},
    {txt::VisualStageTitleNamesJa, 256, 512},        {txt::VisualStageTitleNamesEn, 256, 512},
    {txt::VisualBannerPictureJa, 512, 64},           {txt::VisualBannerPictureEn, 512, 64},
    {txt::VisualCaptionSheetJa, 512, 512},           {txt::VisualCaptionSheetEn, 512, 512},
    {txt::VisualWarningLinesJa, 512, 1024},
};

// Touching an edge counts as inside: a run that ends at exactly 640 passes.
bool OnScreen(const TextRun& r) {
    return r.left >= 0.0f && r.top >= 0.0f && r.right <= 640.0f && r.bottom <= 480.0f;
}

std::string Describe(const TextRun& r) {
    return "\"" + r.text + "\" (" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// Uses the default data archives and a real device, with a fake standing in for the game. Missing
// archives, a missing darkness effect or no window skip the test, while a device that does not
// start fails it.
class VisualScreenFxData : public ::testing::Test {
protected:
    void SetUp() override {
        // The archive set is global and TearDown leaves it open, so Init is called only if no
        // earlier test has done it.
        if (!gPackArchiveSet.IsInitialised() && !gPackArchiveSet.Init(4))
            GTEST_SKIP() << "default archives not built here";
        // A trial open, because archives can exist without this effect. The file is closed at
        // once, as only its presence matters.
        PackFile* probe = pack_open_data(Txt(txt::VisualDarknessEffectFile));
        if (probe == nullptr)
            GTEST_SKIP() << "default archives without the darkness effect";
        pack_close(probe);
        if (GlTestContext::Window() == nullptr)
            GTEST_SKIP() << "no window";
        // The device is global too, so one left running by an earlier test is shut down first.
        gGraphicsDevice.Shutdown();
        // Assertions inside StartTestDevice end only that function; the macro passes a fatal
        // failure on, so that SetUp stops as well.
        ASSERT_NO_FATAL_FAILURE(StartTestDevice(640, 480));
        // Loads the tuning tables from which the warning test takes its texts by source file name.
        gTweakTables.ReloadAll();
    }
    // GoogleTest calls this even when SetUp has skipped, so these calls must also work when the
    // fixture has started no device.
    void TearDown() override {
        gFontSet.recording = nullptr;
        gFontSet.Clear();
        gGraphicsDevice.Shutdown();
    }

    // The runs of the texts `draw` queues.
    static std::vector<TextRun> Texts(const std::function<void()>& draw) {
        // The font set writes into this local vector through a pointer. Recording has to be
        // switched off before the return, or text drawn later would go to a vector that no longer
        // belongs to this call.
        std::vector<TextRun> runs;
        gFontSet.recording = &runs;
        draw();
        gFontSet.recording = nullptr;
        return runs;
    }

    // Declared before installed, so it is built first and destroyed last, and the installed
    // pointer does not outlive the view.
    FakeGameView game;
    ScopedGameView installed{&game};
};

TEST_F(VisualScreenFxData, EveryPictureIsThereAtItsSize) {
    for (const Picture& p : kPictures) {
        // A negative slot means the load failed. The check is an assertion because the lines after
        // it need a valid slot, and the slot is released in the same round so that the pictures do
        // not pile up.
        const TextureSlot slot = gGraphicsDevice.LoadTextureSharpAlpha(Txt(p.name), true);
        ASSERT_GE(slot, 0) << Txt(p.name);
        const TextureRef ref = gGraphicsDevice.GetTexture(slot);
        EXPECT_EQ(ref.width, p.width) << Txt(p.name);
        EXPECT_EQ(ref.height, p.height) << Txt(p.name);
        gGraphicsDevice.ReleaseTexture(slot);
    }
}

// Each file is registered under a name of its own, so the second does not meet the first. The
// setters' return values are the check; nothing is drawn, so a null mask and sample numbers are
// enough.
TEST_F(VisualScreenFxData, BothDarknessEffectsTakeTheMaskTheAmountAndTheTime) {
    for (TextId file : {txt::VisualDarknessEffectFileBasic, txt::VisualDarknessEffectFile}) {
        const std::string name = std::string("darkness-") + Txt(file);
        gGraphicsDevice.RegisterEffect(name, Txt(file));
        RefPtr<Effect> effect = gGraphicsDevice.GetEffect(name);
        ASSERT_TRUE(effect) << Txt(file);
        EXPECT_TRUE(effect->SetTexture(Txt(txt::VisualDarknessMaskParam), nullptr));
        EXPECT_TRUE(effect->SetFloat(Txt(txt::VisualDarknessAmountParam), 0.5f));
        EXPECT_TRUE(effect->SetVector(Txt(txt::VisualDarknessTimeParam), {1, 0, 0, 0}));
    }
}

TEST_F(VisualScreenFxData, WarningTextsOfEveryStageStayOnTheScreen) {
    // Load returns the number it was asked to fill. The list starts at font 5, so font 6 takes
    // kFonts[1].
    for (int font : {5, 6, 7}) {
        static const TextId kFonts[] = {txt::FontDescription05, txt::FontDescription06, txt::FontDescription07};
        ASSERT_EQ(gFontSet.Load(Txt(kFonts[font - 5]), font), font);
    }
    Settings settings;
    VisualWarning warning;
    // The warning gets its language through this pointer, so a change of settings.english below
    // reaches it without making a new warning.
    warning.settings = &settings;
    const TweakTable* tuning = gTweakTables.ForSourceFile("VisualWarning.cpp");
    for (const bool english : {true, false}) {
        settings.english = english;
        // The game counts stages from 0 and the keys count from 1: stage 0 reads title1, and stage
        // 7 reads subtitleja8.
        for (std::int32_t stage = 0; stage < 8; ++stage) {
            for (const char* key : {"title%d", "subtitle%d", "titleja%d", "subtitleja%d"}) {
                char name[32];
                std::snprintf(name, sizeof name, key, stage + 1);
                EXPECT_FALSE(tuning->GetString(name).empty()) << name;
            }
            game.stage = stage;
            // Frame 100 catches the body text while it is being typed, with at least one line
            // begun. By frame 600 five body lines stand below the four title and subtitle runs,
            // nine in all.
            for (std::int32_t t : {100, 600}) {
                // Phase and frame are set by hand, so one Draw shows that moment without the
                // updates that would lead to it.
                warning.phase = VisualWarning::kShown;
                warning.phaseFrame = t;
                const std::vector<TextRun> runs = Texts([&] { warning.Draw(); });
                // Title and its ghost, subtitle and its ghost, then the body lines typed so far.
                ASSERT_GE(runs.size(), 5u) << "stage " << stage;
                // The exact count is required at frame 600. At 100 the size is compared with
                // itself, so only the minimum above decides.
                EXPECT_EQ(runs.size(), t == 600 ? 9u : runs.size());
                for (const TextRun& r : runs) {
                    EXPECT_TRUE(OnScreen(r)) << "stage " << stage << " t " << t << ": " << Describe(r);
                    // Japanese chosen, every line is Japanese: no ASCII letter in it, and it fits
                    // the picture's row.
                    if (!english) {
                        EXPECT_EQ(r.text.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos)
                            << Describe(r);
                        // A line's width is its number of characters times the cell width, and 512
                        // is the width kPictures gives for the Japanese lines picture.
                        EXPECT_LE(VisualWarning::Characters(r.text) * VisualWarning::kLineCell, 512.0f)
                            << Describe(r);
                    }
                }
                // Runs 0 and 1 are the title's pair and 2 and 3 the subtitle's, so the second run
                // of one pair is compared with the second of the other.
                EXPECT_TRUE(runs[1].bottom <= runs[3].top) << "title above the subtitle";
            }
        }
    }
}

TEST_F(VisualScreenFxData, TheBannersLinesSitInTheBottomBar) {
    ASSERT_EQ(gFontSet.Load(Txt(txt::FontDescription06), 6), 6);
    VisualBanner banner;
    // The banner has its picture as soon as it is made, before any command.
    ASSERT_GE(banner.bannerPicture, 0);
    ASSERT_TRUE(banner.Command({"banner", Txt(txt::VisualKeywordShow), "scene"}));
    for (int i = 0; i < 120; ++i)
        banner.Update();
    std::vector<TextRun> runs = Texts([&] { banner.Draw(); });
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, Txt(txt::VisualBannerCaption));
    EXPECT_TRUE(OnScreen(runs[0])) << Describe(runs[0]);
    // The caption has to start within the lowest 60 of the 480 pixels.
    EXPECT_GE(runs[0].top, 420.0f);

    // The weapon notice shows while the player flies with the weapon suspended.
    ASSERT_TRUE(banner.Command({"banner", Txt(txt::VisualKeywordShow), Txt(txt::VisualBannerFullHeightWord)}));
    struct Case {
        std::int32_t mode;
        bool suspended;
        size_t lines;
    };
    // Draw takes the mode and the suspension from the game each time: no Update runs between the
    // rows, yet the notice comes and goes. Modes 0 and 3 show it while the weapon is suspended,
    // and mode 2 does not.
    const Case cases[] = {{0, true, 1}, {3, true, 1}, {2, true, 0}, {0, false, 0}};
    for (const Case& c : cases) {
        game.mode = c.mode;
        game.player.weaponSuspended = c.suspended;
        runs = Texts([&] { banner.Draw(); });
        ASSERT_EQ(runs.size(), c.lines) << c.mode << " " << c.suspended;
        if (c.lines == 1) {
            EXPECT_EQ(runs[0].text, Txt(txt::VisualBannerWeaponNotice));
            EXPECT_TRUE(OnScreen(runs[0])) << Describe(runs[0]);
        }
    }
}

} // namespace
