// The pictures that carry words come in two languages; a game loaded with a language draws every
// one of them from that language's sheet and none from the other's, on the system screens and on
// the in-game layers alike.
#include "App/Settings.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/Path.h"
#include "ScreensRig.h"
#include "Visual/VisualBanner.h"
#include "Visual/VisualCaption.h"
#include "Visual/VisualEnding.h"
#include "Visual/VisualGameStart.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualMessageBox.h"
#include "Visual/VisualPauseMenu.h"
#include "Visual/VisualReplaySelect.h"
#include "Visual/VisualStageTitle.h"
#include "Visual/VisualSystemBG.h"
#include "Visual/VisualTitle.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

namespace {

// One picture to check: the visual that draws it, how to read its texture slot, and the text ids
// of its two files. The slot reader takes a plain Visual, so rows for different visual classes fit
// in one table.
struct SheetCase {
    const char* what;
    TextId visualName;
    std::function<TextureSlot(Visual*)> slot;
    TextId japanese;
    TextId english;
};

// Turns a pointer to a texture member into a reader that works on any Visual. If the visual is
// missing or of another class the cast gives null and the reader answers -1, which the caller
// reports as no sheet loaded instead of reading a wrong object.
template <class V>
std::function<TextureSlot(Visual*)> SlotOf(TextureSlot V::*field) {
    return [field](Visual* v) {
        auto* typed = dynamic_cast<V*>(v);
        return typed != nullptr ? typed->*field : TextureSlot{-1};
    };
}

// Pictures that must be loaded as soon as the rig has loaded. A visual with several worded
// pictures has a row for each, as the game-start screen does with its items, summary and
// descriptions.
const SheetCase kSheets[] = {
    {"title menu", txt::VisualNameTitle, SlotOf(&VisualTitle::menuTexture), txt::VisualTitleMenuFileJa,
     txt::VisualTitleMenuFileEn},
    {"screen titles", txt::VisualNameSystemBG, SlotOf(&VisualSystemBG::titleStripTexture),
     txt::VisualSystemBGTitlesJa, txt::VisualSystemBGTitlesEn},
    {"game-start items", txt::VisualNameGameStart, SlotOf(&VisualGameStart::itemTexture),
     txt::VisualGameStartItemPictureJa, txt::VisualGameStartItemPictureEn},
    {"game-start summary", txt::VisualNameGameStart, SlotOf(&VisualGameStart::summaryTexture),
     txt::VisualGameStartSummaryPictureJa, txt::VisualGameStartSummaryPictureEn},
    {"game-start descriptions", txt::VisualNameGameStart, SlotOf(&VisualGameStart::descriptionTexture),
     txt::VisualGameStartTextPictureJa, txt::VisualGameStartTextPictureEn},
    {"results pictures", txt::VisualNameMessageBox, SlotOf(&VisualMessageBox::pictureTexture),
     txt::VisualMessageBoxPicturesJa, txt::VisualMessageBoxPicturesEn},
    {"stage names", txt::VisualNameStageTitle, SlotOf(&VisualStageTitle::nameSheet), txt::VisualStageTitleNamesJa,
     txt::VisualStageTitleNamesEn},
    {"banner picture", txt::VisualNameBanner, SlotOf(&VisualBanner::bannerPicture), txt::VisualBannerPictureJa,
     txt::VisualBannerPictureEn},
    {"captions", txt::VisualNameCaption, SlotOf(&VisualCaption::captionSheet), txt::VisualCaptionSheetJa,
     txt::VisualCaptionSheetEn},
    {"pause labels", txt::VisualNamePauseMenu, SlotOf(&VisualPauseMenu::labelTexture), txt::PauseMenuLabelsJa,
     txt::PauseMenuLabelsEn},
    {"replay descriptions", txt::VisualNameReplaySelect, SlotOf(&VisualReplaySelect::descriptionTexture),
     txt::VisualReplaySelectDescriptionsJa, txt::VisualReplaySelectDescriptionsEn},
};

// The ending loads its pictures when its scene starts it.
const SheetCase kEndingSheets[] = {
    {"ending cards", txt::VisualNameEnding, SlotOf(&VisualEnding::cardImage), txt::VisualEndingCardsJa,
     txt::VisualEndingCardsEn},
    {"ending pages", txt::VisualNameEnding, SlotOf(&VisualEnding::pageImage), txt::VisualEndingPagesJa,
     txt::VisualEndingPagesEn},
};

// The parameter is true for English and false for Japanese. Each language gets a fresh fixture,
// and so opens and closes the device for itself.
class ScreenLanguages : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Open answers an empty string on success and otherwise the reason, which becomes the skip
        // message. A skip in SetUp keeps the test body from running, but TearDown still does, so
        // Close is also called after a failed Open.
        const std::string skip = screens_.Open(640, 480);
        if (!skip.empty()) {
            GTEST_SKIP() << skip;
        }
    }
    void TearDown() override { screens_.Close(); }

    ScreensDevice screens_;
};

// The file a slot's texture was read from, under the name the device's cache keeps it by (loading
// the file again would only hand out another slot for the same texture).
std::string LoadedFrom(TextureSlot slot) {
    return gGraphicsDevice.PeekTexture(slot).name;
}

// Takes a pointer and a count so that tables of different lengths can share it. A failed ASSERT
// ends this call and leaves the remaining rows unchecked, but the calling test carries on.
void ExpectFromChosenSheets(const SheetCase* sheets, size_t count, bool english) {
    for (size_t i = 0; i < count; ++i) {
        const SheetCase& sheet = sheets[i];
        SCOPED_TRACE(sheet.what);
        Visual* visual = gVisualManager.Find(Txt(sheet.visualName));
        ASSERT_NE(visual, nullptr);
        const TextureSlot drawn = sheet.slot(visual);
        // Checked before the name lookup, so a negative slot is not passed on to the device.
        ASSERT_GE(drawn, 0) << "no sheet loaded";
        const TextId chosen = english ? sheet.english : sheet.japanese;
        const TextId other = english ? sheet.japanese : sheet.english;
        // The expected path is lowercased to match the form in which the loaded name is kept.
        EXPECT_EQ(LoadedFrom(drawn), plat::PathLower(Txt(chosen)));
        // Not implied by the check above: if both ids led to the same file, that one would pass in
        // either language and only this one would fail.
        EXPECT_NE(LoadedFrom(drawn), plat::PathLower(Txt(other)));
    }
}

TEST_P(ScreenLanguages, EveryPictureOfWordsComesFromTheChosenLanguagesSheet) {
    const bool english = GetParam();
    ScreensRig rig;
    // Set before Load, because the sheets are chosen while the visuals load.
    rig.game.GetSettings().english = english;
    ASSERT_TRUE(rig.Load());
    ExpectFromChosenSheets(kSheets, std::size(kSheets), english);
    // The ending's sheets are checked only after its scene has been entered and ticked once, since
    // they are not loaded with the rest.
    ASSERT_TRUE(rig.game.SwitchScene(3));
    rig.Ticks(1);
    ExpectFromChosenSheets(kEndingSheets, std::size(kEndingSheets), english);
}

// Bool() supplies false and then true; the name function makes the two runs show up as Japanese
// and English rather than as bare indices.
INSTANTIATE_TEST_SUITE_P(BothLanguages, ScreenLanguages, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "English" : "Japanese");
                         });

} // namespace
