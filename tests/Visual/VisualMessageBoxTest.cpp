/*
 * Steps the message box through its states without graphics and reads its values back, then draws
 * it on a black screen and samples pixels. The state tests use the global text table and visual
 * manager, so the table is unscrambled before a name is read and a registered box is removed
 * again. The drawing tests share a fixture that supplies white sheets before the box is built and
 * steers it through overrides for backdrop, settings and ranking switch. The last test opens the
 * shipped archives and checks that the sheets are big enough for the cells cut from them.
 */
#include "Visual/VisualMessageBox.h"

#include "App/Settings.h"
#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/FontSet.h"
#include "Support/BatchTestDevice.h"
#include "Support/ShippedArchiveFolder.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualSystemBG.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(VisualMessageBoxStateTest, TheStripSlidesInOnceAndPanelsOpenOverTenFrames) {
    VisualMessageBox box;
    EXPECT_EQ(box.State(), 0);
    EXPECT_FLOAT_EQ(box.TitleStripValue(), 0.0f);
    // Eleven updates put the strip at 11 / 55 = 0.2. The 45 further down make 56, one more than
    // the ramp needs, so the value has to stop at 1 and not reach 56 / 55.
    for (int i = 0; i < 11; ++i) {
        box.Update();
    }
    EXPECT_EQ(box.FrameCounter(), 11);
    EXPECT_NEAR(box.TitleStripValue(), 11.0f / 55.0f, 1e-6f);
    for (int i = 0; i < 45; ++i) {
        box.Update();
    }
    EXPECT_FLOAT_EQ(box.TitleStripValue(), 1.0f);

    box.SetState(2);
    EXPECT_EQ(box.StateFrames(), 0);
    EXPECT_FLOAT_EQ(box.TitleStripValue(), 1.0f) << "the strip stays in later states";
    // A row holds the frames spent in state 2, the state a panel opens at and the visibility
    // expected. A panel of the current state opens by frames / 10: 4 frames give 0.4, and 200 stay
    // clamped at 1. One that opens at state 1 is already full, and those of states 3 and 6 are
    // still at 0.
    const struct {
        int frames;
        int opensAt;
        float v;
    } cases[] = {
        {0, 2, 0.0f}, {4, 2, 0.4f}, {10, 2, 1.0f}, {200, 2, 1.0f}, {4, 1, 1.0f}, {4, 3, 0.0f}, {4, 6, 0.0f},
    };
    for (const auto& c : cases) {
        box.SetState(2);
        for (int i = 0; i < c.frames; ++i) {
            box.Update();
        }
        EXPECT_NEAR(box.PanelVisibility(c.opensAt), c.v, 1e-6f)
            << c.frames << " frames, opens at " << c.opensAt;
    }
}

TEST(VisualMessageBoxStateTest, AnnouncementsStayLitUntilTheNextReset) {
    VisualMessageBox box;
    box.SetState(5);
    box.SetText("SERVER REPLIED 500");
    box.QueueAnnouncement(0);
    box.QueueAnnouncement(6);
    // -1 and kAnnouncements lie just outside the valid range 0 to kAnnouncements - 1. Both must be
    // ignored without lighting another entry, which the loop checks by expecting only 0 and 6.
    box.QueueAnnouncement(-1);
    box.QueueAnnouncement(VisualMessageBox::kAnnouncements);
    for (int n = 0; n < VisualMessageBox::kAnnouncements; ++n) {
        EXPECT_EQ(box.IsAnnounced(n), n == 0 || n == 6) << n;
    }
    box.SetState(6);
    EXPECT_TRUE(box.IsAnnounced(0)) << "a state change keeps them";
    box.Reset();
    EXPECT_EQ(box.State(), 0);
    EXPECT_EQ(box.StateFrames(), 0);
    EXPECT_EQ(box.Text(), "");
    for (int n = 0; n < VisualMessageBox::kAnnouncements; ++n) {
        EXPECT_FALSE(box.IsAnnounced(n)) << n;
    }
}

TEST(VisualMessageBoxStateTest, NewRecordsOfTheSettingsReachTheRegisteredBox) {
    TextTable::Unscramble();
    auto owned = std::make_unique<VisualMessageBox>();
    owned->name = Txt(txt::VisualNameMessageBox);
    // Taken before ownership moves to the manager, and valid only until Remove at the end of the
    // test. The settings are never handed the box, so the announcements have to arrive through its
    // registration.
    VisualMessageBox* box = owned.get();
    ASSERT_TRUE(gVisualManager.Add(std::move(owned)));
    Settings settings;
    settings.gameMode = 2;
    settings.UpdateBestStage(4);
    settings.MarkEndingSeen(true);
    // Marking the ending a second time must still leave 5, the other ending announcement, dark.
    settings.MarkEndingSeen(true);
    EXPECT_TRUE(box->IsAnnounced(3));
    EXPECT_TRUE(box->IsAnnounced(6));
    EXPECT_FALSE(box->IsAnnounced(5));
    EXPECT_FALSE(box->IsAnnounced(0));
    // Clears announcement 3, so that the check below can tell whether the repeated stage 4 lights
    // it again. Equalling the best stage is not a record.
    box->Reset();
    settings.UpdateBestStage(4);
    EXPECT_FALSE(box->IsAnnounced(3)) << "no new record, nothing announced";
    gVisualManager.Remove(Txt(txt::VisualNameMessageBox));
}

TEST(VisualMessageBoxStateTest, RecordPlacesAndColours) {
    // The number's left edge moves left as digits are added: 434 for one digit, 429 for two, 425
    // for three. The values 9, 10, 99 and 100 sit on both sides of each change.
    EXPECT_FLOAT_EQ(VisualMessageBox::LevelNumberX(2), 434.0f);
    EXPECT_FLOAT_EQ(VisualMessageBox::LevelNumberX(9), 434.0f);
    EXPECT_FLOAT_EQ(VisualMessageBox::LevelNumberX(10), 429.0f);
    EXPECT_FLOAT_EQ(VisualMessageBox::LevelNumberX(99), 429.0f);
    EXPECT_FLOAT_EQ(VisualMessageBox::LevelNumberX(100), 425.0f);

    // Endings without an announcement give -1, a number that QueueAnnouncement ignores.
    EXPECT_EQ(VisualMessageBox::EndingAnnouncement(0), -1);
    EXPECT_EQ(VisualMessageBox::EndingAnnouncement(1), 5);
    EXPECT_EQ(VisualMessageBox::EndingAnnouncement(2), 6);
    EXPECT_EQ(VisualMessageBox::EndingAnnouncement(3), 6);
    EXPECT_EQ(VisualMessageBox::EndingAnnouncement(4), -1);

    // Base (0.2, 0.7, 1) at sine 0; white at the top of the sine; below the base, clamped, when
    // the sine is negative.
    EXPECT_EQ(VisualMessageBox::PulseColor(0), 0x33B3FFu);
    // The sine has a period of 150 frames and is back at 0 after 75. Its peak falls at 37.5 and
    // its trough at 112.5, so 38 and 113 below are the whole frames next to them, hence the small
    // tolerances.
    EXPECT_EQ(VisualMessageBox::PulseColor(75), 0x33B3FFu);
    const std::uint32_t top = VisualMessageBox::PulseColor(38);
    EXPECT_GE(top & 0xFF, 0xFEu);
    EXPECT_GE((top >> 16) & 0xFF, 0xFEu);
    // A channel swings around its base by its distance to white. At the trough red is 0.2 - 0.8,
    // clamped to 0, green is 0.7 - 0.3 = 0.4 or 0x66, and blue, already at 1, does not move.
    const std::uint32_t low = VisualMessageBox::PulseColor(113);
    EXPECT_EQ((low >> 16) & 0xFF, 0u) << std::hex << low;
    EXPECT_NEAR(static_cast<int>((low >> 8) & 0xFF), 0x66, 1) << std::hex << low;
    EXPECT_EQ(low & 0xFF, 0xFFu) << std::hex << low;
}

// Drawn on a black screen at 640 x 480 with white picture and icon sheets.
class VisualMessageBoxDrawTest : public BatchTestDevice {
protected:
    void SetUp() override {
        BatchTestDevice::SetUp();
        // A skip in the base class only leaves its own SetUp, so this one has to return as well
        // before it creates textures.
        if (IsSkipped()) {
            return;
        }
        TextTable::Unscramble();
        // The sheets must exist before the box is constructed, because its texture indices are
        // checked right afterwards. Being white, they let a sampled pixel show the tint and
        // opacity directly.
        ASSERT_GE(SolidTexture(Txt(txt::VisualMessageBoxPicturesEn), 256, 512, 0xFFFFFFFFu), 0);
        ASSERT_GE(SolidTexture(Txt(txt::VisualMessageBoxPicturesJa), 256, 512, 0xFFFFFFFFu), 0);
        ASSERT_GE(SolidTexture(Txt(txt::VisualMessageBoxIcons), 512, 256, 0xFFFFFFFFu), 0);
        background = std::make_unique<VisualSystemBG>();
        box = std::make_unique<VisualMessageBox>();
        ASSERT_GE(box->pictureTexture, 0);
        ASSERT_GE(box->iconTexture, 0);
        box->backgroundOverride = background.get();
        box->settings = &settings;
        box->rankingSwitchOverride = 1;
        ClearTo(0xFF000000u);
    }
    void TearDown() override {
        // The box holds a plain pointer to the backdrop, so it goes first, and both go before the
        // base class tears down.
        box.reset();
        background.reset();
        BatchTestDevice::TearDown();
    }
    // Clears only after the updates, so the pixels come from this one Draw. A failed assertion
    // here leaves Show but not the calling test.
    void Show(int state, int frames) {
        box->SetState(state);
        for (int i = 0; i < frames; ++i) {
            box->Update();
        }
        ClearTo(0xFF000000u);
        ASSERT_TRUE(box->Draw());
    }
    static int Red(std::uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); }

    Settings settings;
    std::unique_ptr<VisualSystemBG> background;
    std::unique_ptr<VisualMessageBox> box;
};

TEST_F(VisualMessageBoxDrawTest, UpdateTellsTheBackdropToShowTheBoxTitle) {
    // Update alone hands the strip's value to the backdrop; no Draw is needed. Eleven frames give
    // 0.2 as in the state test.
    for (int i = 0; i < 11; ++i) {
        box->Update();
    }
    EXPECT_EQ(background->panelStyle, 1);
    EXPECT_NEAR(background->styleValue, 11.0f / 55.0f, 1e-6f);
}

TEST_F(VisualMessageBoxDrawTest, TheSaveQuestionFadesInWithItsPanel) {
    // State 1: the header panel is not open yet; its picture spans x 428..602 at y 140.
    Show(1, 20);
    EXPECT_LT(Red(Pixel(515, 140)), 0x20) << std::hex << Pixel(515, 140);
    // Five of the ten opening frames give visibility 0.5, so white over black comes out near 0x80.
    Show(2, 5);
    const int half = Red(Pixel(515, 140));
    EXPECT_NEAR(half, 0x80, 0x14) << std::hex << Pixel(515, 140);
    Show(2, 20);
    EXPECT_GT(Red(Pixel(515, 140)), 0xF0) << std::hex << Pixel(515, 140);
}

// The answers to both questions are the language's own words, cut from its sheet (no font holds
// Japanese): the one under the cursor bright, the other dimmer.
TEST_F(VisualMessageBoxDrawTest, AnswersArePicturesFromTheLanguagesSheet) {
    struct Case {
        int state;
        float y;
    };
    // The registration panel stands 40 pixels above its usual place (over the closing panel).
    for (const Case& c : {Case{2, 155.0f}, Case{3, 250.0f}}) {
        for (int choice : {0, 1}) {
            box->results.choice = choice;
            std::vector<TextRun> runs;
            // The recorder points at a local vector, so it must be set back to null before that
            // vector goes out of scope.
            gFontSet.recording = &runs;
            Show(c.state, 20);
            gFontSet.recording = nullptr;
            std::vector<TextRun> answers;
            for (const TextRun& r : runs) {
                // Cut pictures are recorded with a negative font; a run with a real font in this
                // band would mean the answers were written as text.
                EXPECT_TRUE(r.font < 0 || r.top < c.y - 10.0f || r.top > c.y + 20.0f)
                    << "a font's text in the answers' line: " << r.text;
                if (r.text == "results answer") {
                    answers.push_back(r);
                }
            }
            ASSERT_EQ(answers.size(), 2u) << "state " << c.state;
            EXPECT_FLOAT_EQ(answers[0].left, 470.0f);
            EXPECT_FLOAT_EQ(answers[1].left, 540.0f);
            for (const TextRun& a : answers) {
                EXPECT_FLOAT_EQ(a.top, c.y);
                EXPECT_FLOAT_EQ(a.right - a.left, 60.0f);
                EXPECT_FLOAT_EQ(a.bottom - a.top, 17.0f);
            }
            EXPECT_GT(answers[choice].alpha, answers[1 - choice].alpha);
            // The sample points are the middles of the answers: 470 + 30 and 540 + 30 across, and
            // 8 down in a height of 17.
            const int chosenX = choice == 0 ? 500 : 570;
            const int otherX = choice == 0 ? 570 : 500;
            const int y = static_cast<int>(c.y) + 8;
            EXPECT_GT(Red(Pixel(chosenX, y)), Red(Pixel(otherX, y))) << "state " << c.state;
        }
    }
}

TEST_F(VisualMessageBoxDrawTest, TheRegistrationPanelNeedsTheSwitch) {
    // The upload question's picture is centred on (515, 235), in the panel raised above the closing one.
    Show(3, 20);
    EXPECT_GT(Red(Pixel(515, 235)), 0xF0) << std::hex << Pixel(515, 235);
    box->rankingSwitchOverride = 0;
    Show(3, 20);
    EXPECT_LT(Red(Pixel(515, 235)), 0x20) << std::hex << Pixel(515, 235);
}

TEST_F(VisualMessageBoxDrawTest, RecordIconsKeepTheirPlacesAndNewRecordsPulse) {
    settings.level = 1;
    settings.bestStage[0] = 0;
    // Only difficulty 1 has a record, so its icon must stay in the second place and not move up
    // into the empty first one.
    settings.bestStage[1] = 3;
    settings.bestStage[2] = 0;
    settings.bestStage[3] = 0;
    // Frame 38: the pulse is at its brightest, nearly white.
    for (int i = 0; i < 38; ++i) {
        box->Update();
    }
    // Announcement 2 is the one that makes difficulty 1's icon pulse.
    box->QueueAnnouncement(2);
    ClearTo(0xFF000000u);
    ASSERT_TRUE(box->Draw());
    // Icons are 33 x 33 from (451 + 32 i, 389): only difficulty 1's at x 483.
    EXPECT_LT(Red(Pixel(425, 405)), 0x20) << "level 1 shows no icon";
    EXPECT_LT(Red(Pixel(460, 415)), 0x20) << "difficulty 0 leaves its place empty";
    EXPECT_GT(Red(Pixel(500, 415)), 0xC0) << "pulsing white, " << std::hex << Pixel(500, 415);

    // Drops the announcement, so the icon returns to its base tint. Level 2, unlike level 1, also
    // shows a level icon.
    box->Reset();
    settings.level = 2;
    ClearTo(0xFF000000u);
    ASSERT_TRUE(box->Draw());
    // Base tint (0.2, 0.7, 1) at alpha 0.85 over the panel.
    EXPECT_NEAR(Red(Pixel(500, 415)), 0x2B, 0x10) << std::hex << Pixel(500, 415);
    EXPECT_NEAR(Red(Pixel(425, 415)), 0x2B, 0x10) << "the level icon, " << std::hex << Pixel(425, 415);
}

// Every cell the screen cuts lies inside the shipped sheets: the pictures reach x 176 and the
// answers y 316, the fourth difficulty icon x 288.
TEST(VisualMessageBoxShippedTest, SheetsHoldEveryCell) {
    ShippedArchiveFolder folder;
    if (!folder.Available()) {
        GTEST_SKIP() << "default archives not built";
    }
    TextTable::Unscramble();
    {
        PackArchiveSet set;
        ASSERT_TRUE(set.Init(4));
        const struct {
            TextId name;
            std::uint32_t width;
            std::uint32_t height;
        } sheets[] = {{txt::VisualMessageBoxPicturesJa, 176, 316},
                      {txt::VisualMessageBoxPicturesEn, 176, 316},
                      {txt::VisualMessageBoxIcons, 288, 190}};
        for (const auto& sheet : sheets) {
            PackFile* file = set.Open(Txt(sheet.name));
            ASSERT_NE(file, nullptr) << Txt(sheet.name);
            unsigned char header[20] = {};
            // Twenty bytes are enough: the height is stored at byte 12 and the width after it at
            // 16, so no pixels are read.
            EXPECT_EQ(pack_read(header, 1, sizeof header, file), static_cast<std::int64_t>(sizeof header));
            pack_close(file);
            std::uint32_t height = 0;
            std::uint32_t width = 0;
            std::memcpy(&height, header + 12, 4);
            std::memcpy(&width, header + 16, 4);
            EXPECT_GE(width, sheet.width) << Txt(sheet.name);
            EXPECT_GE(height, sheet.height) << Txt(sheet.name);
        }
    }
}

} // namespace
