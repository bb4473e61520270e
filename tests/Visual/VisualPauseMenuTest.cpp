/*
 * Checks the pause menu from its state up to what it draws. SetOpen sets a flag, Update moves the
 * open step towards it between 0 and 8, and Draw sizes the box and labels by that step. RowsFor
 * turns mode, menu level and section into labels with disabled flags, and RowY places them. The
 * drawing tests run Draw against a recording and compare order, layers, positions and colours; the
 * label sheet follows the language setting when Reset runs. The last test measures the shipped
 * sheets.
 */
#include "Visual/VisualPauseMenu.h"

#include "App/Settings.h"
#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Platform/Image.h"
#include "Platform/Path.h"
#include "Support/InGameLayerTest.h"
#include "Support/ShippedArchiveFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Menu = VisualPauseMenu;

TEST(VisualPauseMenuState, TheOpenStepFollowsTheFlagOneStepAFrame) {
    Menu menu;
    EXPECT_EQ(menu.groupMask, 0);
    EXPECT_EQ(menu.GetOpenStep(), 0);
    EXPECT_FALSE(menu.IsOpen());
    menu.SetOpen(true, false);
    EXPECT_TRUE(menu.IsOpen());
    // Ten Updates go two past the end, which shows the step stopping at 8 here and at 0 in the
    // closing loop.
    for (int i = 1; i <= 10; ++i) {
        menu.Update();
        EXPECT_EQ(menu.GetOpenStep(), std::min(i, 8)) << i;
    }
    menu.SetOpen(false, false);
    for (int i = 1; i <= 10; ++i) {
        menu.Update();
        EXPECT_EQ(menu.GetOpenStep(), std::max(8 - i, 0)) << i;
    }
    menu.SetOpen(true, false);
    menu.Update();
    menu.Update();
    // The second argument asks for the change at once. Closing obeys it and drops from step 2
    // straight to 0, while opening still needs its Updates.
    menu.SetOpen(false, true);
    EXPECT_EQ(menu.GetOpenStep(), 0);
    menu.SetOpen(true, true);
    EXPECT_EQ(menu.GetOpenStep(), 0) << "opening at once still opens step by step";
    // This brings the step to 1, so Reset has both a step and an open flag to clear.
    menu.Update();
    menu.Reset();
    EXPECT_EQ(menu.GetOpenStep(), 0);
    EXPECT_FALSE(menu.IsOpen());
}

TEST(VisualPauseMenuState, RowsByModeWithTheDisabledSectionRows) {
    // labels lists the sheet's label numbers from top to bottom: 1 is resume, 2 quit, 3 next
    // section, 4 retry or restart, 5 previous section. disabled runs parallel to it.
    struct Case {
        const char* what;
        std::int32_t mode, level, section, sections;
        int title;
        std::vector<int> labels;
        std::vector<bool> disabled;
    };
    // In mode 2 the next row is disabled on the last section (index 2 of 3) and the previous row
    // on the first (index 0). A single section is first and last together, so both are disabled.
    // Level 1 takes precedence over the mode: the confirmation case has mode 2 and still gets its
    // own title and two rows.
    const Case cases[] = {
        {"play", 0, 0, 0, 0, Menu::kTitle, {1, 2}, {false, false}},
        {"practice", 3, 0, 0, 0, Menu::kTitle, {1, 4, 2}, {false, false, false}},
        {"replay, one section", 2, 0, 0, 1, Menu::kTitle, {1, 3, 4, 5, 2}, {false, true, false, true, false}},
        {"replay, middle", 2, 0, 1, 3, Menu::kTitle, {1, 3, 4, 5, 2}, {false, false, false, false, false}},
        {"replay, last", 2, 0, 2, 3, Menu::kTitle, {1, 3, 4, 5, 2}, {false, true, false, false, false}},
        {"replay, first", 2, 0, 0, 3, Menu::kTitle, {1, 3, 4, 5, 2}, {false, false, false, true, false}},
        {"confirmation", 2, 1, 0, 3, Menu::kConfirmTitle, {8, 7}, {false, false}},
        {"leaving", 6, 0, 0, 0, Menu::kTitle, {1, 2}, {false, false}},
    };
    for (const Case& c : cases) {
        const Menu::Rows rows = Menu::RowsFor(c.mode, c.level, c.section, c.sections);
        EXPECT_EQ(rows.title, c.title) << c.what;
        std::vector<int> labels;
        std::vector<bool> disabled;
        for (const Menu::Row& r : rows.rows) {
            labels.push_back(r.label);
            disabled.push_back(r.disabled);
        }
        EXPECT_EQ(labels, c.labels) << c.what;
        EXPECT_EQ(disabled, c.disabled) << c.what;
    }
}

TEST(VisualPauseMenuState, RowsSitEighteenPixelsApartAroundTheMiddle) {
    // Row -1 is the title, which has a height of its own. The others count from 1 and are centred
    // on y 249: row k of n sits at 249 + 18 * (k - (n + 1) / 2), with the half kept. Row 1 of 3 is
    // at 249 - 18 = 231, and row 1 of 2 at 249 - 9 = 240.
    EXPECT_FLOAT_EQ(Menu::RowY(-1, 5), 192.0f);
    EXPECT_FLOAT_EQ(Menu::RowY(1, 2), 240.0f);
    EXPECT_FLOAT_EQ(Menu::RowY(2, 2), 258.0f);
    EXPECT_FLOAT_EQ(Menu::RowY(1, 3), 231.0f);
    EXPECT_FLOAT_EQ(Menu::RowY(3, 3), 267.0f);
    EXPECT_FLOAT_EQ(Menu::RowY(1, 5), 213.0f);
    EXPECT_FLOAT_EQ(Menu::RowY(5, 5), 285.0f);
    EXPECT_FLOAT_EQ(Menu::LabelWidth(4, false), 95.0f);
    EXPECT_FLOAT_EQ(Menu::LabelWidth(5, true), 133.0f);
}

class VisualPauseMenuDraw : public InGameLayerTest {
protected:
    void SetUp() override {
        InGameLayerTest::SetUp();
        // Neither a skip nor a fatal failure in the base set-up stops this function, so both are
        // asked about before any texture is made.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Both sheets and the language have to be in place before Reset, which picks the sheet for
        // the current language.
        SolidTexture(Txt(txt::PauseMenuLabelsEn), 512, 512, 0xFFFFFFFFu);
        SolidTexture(Txt(txt::PauseMenuLabelsJa), 512, 512, 0xFFFFFFFFu);
        settings.english = true;
        menu = std::make_unique<Menu>();
        menu->settings = &settings;
        menu->Reset();
    }
    // Members are destroyed only after TearDown, so the menu is dropped by hand to go before the
    // base class cleans up.
    void TearDown() override {
        menu.reset();
        InGameLayerTest::TearDown();
    }
    // Runs that many Updates from the present step, so the menu ends at the given step only if it
    // was closed before.
    void OpenTo(int step) {
        menu->SetOpen(true, false);
        for (int i = 0; i < step; ++i) {
            menu->Update();
        }
    }
    void Draw() {
        // Without this the flushes of an earlier Draw would be counted with the new ones.
        recording->flushes.clear();
        ASSERT_TRUE(menu->Draw());
    }
    // The labels drawn at once, in order.
    std::vector<Sprite> Labels() const {
        // A label goes out in a flush of its own, so the first sprite of each flush is enough. A
        // selected label takes two entries in the result.
        std::vector<Sprite> out;
        for (const LayerFlush* f : recording->Of(kDrawnAtOnce, LayerFlush::Sprites)) {
            out.push_back(f->sprites[0]);
        }
        return out;
    }
    static int Alpha(std::uint32_t argb) { return static_cast<int>(argb >> 24); }

    Settings settings;
    std::unique_ptr<Menu> menu;
};

TEST_F(VisualPauseMenuDraw, NothingWhileClosedThenTheBoxOpensOverTheDimmedScreen) {
    Draw();
    EXPECT_TRUE(recording->flushes.empty());
    OpenTo(1);
    Draw();
    // An entry is the layer number and the kind of batch, t for triangles and s for sprites, with
    // -1 for what is drawn at once. The box comes before the labels that lie on it.
    std::vector<std::string> expected = {"33334 t"};
    // Title, resume (both selected, so twice each) and quit drawn at once, then the side captions.
    for (int i = 0; i < 2 + 2 + 1; ++i) {
        expected.push_back("-1 s");
    }
    expected.push_back("33333 s");
    EXPECT_EQ(recording->Sequence(), expected);
    const auto triangles = recording->Of(Menu::kTriangleLayer, LayerFlush::Triangles);
    const std::vector<BatchTriangle>& t = triangles[0]->triangles;
    ASSERT_EQ(t.size(), 8u);
    // Dimmed at 0.4 already; the dark box 30 pixels wide at 0.85 / 8; the end strips over it.
    EXPECT_EQ(t[0].v[0].argb, 0x66000000u);
    EXPECT_FLOAT_EQ(t[0].v[1].x, 640.0f);
    EXPECT_FLOAT_EQ(t[2].v[0].x, 305.0f);
    EXPECT_FLOAT_EQ(t[2].v[1].x, 335.0f);
    EXPECT_EQ(Alpha(t[2].v[0].argb), 27);
    EXPECT_FLOAT_EQ(t[4].v[0].x, 305.0f);
    // The strips are 13 pixels wide and lie against the two ends of the box, which leaves 322 -
    // 318 = 4 pixels between them at this step.
    EXPECT_FLOAT_EQ(t[4].v[1].x, 318.0f);
    EXPECT_FLOAT_EQ(t[6].v[0].x, 322.0f);
    EXPECT_FLOAT_EQ(t[6].v[1].x, 335.0f);
    // Draw has to empty the batches it filled, or its shapes would still be waiting at the layer's
    // next flush.
    for (RenderLayer layer : {Menu::kTriangleLayer, Menu::kSpriteLayer}) {
        EXPECT_EQ(gGraphicsDevice.GetTriangleBatch(layer)->Count(), 0);
        EXPECT_EQ(gGraphicsDevice.GetSpriteBatch(layer)->GroupCount(), 0);
    }
}

TEST_F(VisualPauseMenuDraw, LabelsGrowWithTheBoxAndTheSelectedOneIsDrawnTwice) {
    game.mode = 3;
    // The cursor counts rows from 0, so 1 is retry. Step 4 of 8 gives the box and labels half
    // their full width.
    game.menuCursor = 1;
    OpenTo(4);
    Draw();
    const std::vector<Sprite> labels = Labels();
    // Title (selected, twice), resume, retry (selected, twice), quit.
    ASSERT_EQ(labels.size(), 6u);
    const float t = 0.5f;
    // The two copies of a selected label sit one pixel to either side of its place, the lower
    // right one first and the upper left one over it. The title's place is y 192, hence 193 and
    // 191; row 2 of 3 is at (320, 249), hence (321, 250) and (319, 248).
    EXPECT_FLOAT_EQ(labels[0].y, 193.0f);
    EXPECT_FLOAT_EQ(labels[1].y, 191.0f);
    EXPECT_EQ(labels[1].colour, Color(1.0f, 1.0f, 0.3f, 1.0f).ToArgb());
    EXPECT_FLOAT_EQ(labels[1].scaleX, t * 1.05f);
    EXPECT_FLOAT_EQ(labels[2].x, 320.0f);
    EXPECT_FLOAT_EQ(labels[2].y, 231.0f);
    // Opening stretches a label in width only: an unselected one has 0.5 * 0.95 across, while its
    // height is already at 0.95.
    EXPECT_FLOAT_EQ(labels[2].scaleX, t * 0.95f);
    EXPECT_FLOAT_EQ(labels[2].scaleY, 0.95f);
    EXPECT_EQ(Alpha(labels[2].colour), Alpha(Color(1, 1, 1, 0.75f).ToArgb()));
    EXPECT_FLOAT_EQ(labels[3].x, 321.0f);
    EXPECT_FLOAT_EQ(labels[3].y, 250.0f);
    EXPECT_FLOAT_EQ(labels[4].x, 319.0f);
    EXPECT_FLOAT_EQ(labels[4].y, 248.0f);
    EXPECT_EQ(labels[4].colour, 0xFFFFFFFFu);
    // Label 4 (retry) on the English sheet: (0, 414)-(129, 429), pivot at its middle.
    EXPECT_FLOAT_EQ(labels[4].source.top, 414.0f);
    EXPECT_FLOAT_EQ(labels[4].source.width, 129.0f);
    EXPECT_FLOAT_EQ(labels[4].source.height, 15.0f);
    EXPECT_FLOAT_EQ(labels[4].source.pivotX, 64.5f);
    EXPECT_FLOAT_EQ(labels[4].source.pivotY, 8.0f);

    // The two side captions, stretched to the box's height and turned along its edges.
    const auto captions = recording->Of(Menu::kSpriteLayer, LayerFlush::Sprites);
    ASSERT_EQ(captions.size(), 1u);
    const std::vector<Sprite>& c = captions[0]->sprites;
    // Both captions share one flush: sprites 0 to n - 1 are the left one and sprite n starts the
    // right one.
    const std::size_t n = std::string(Txt(txt::PauseMenuSideCaption)).size();
    ASSERT_EQ(c.size(), 2 * n);
    EXPECT_FLOAT_EQ(c[0].angle, -0.5f);
    EXPECT_FLOAT_EQ(c[0].x, 261.0f);
    EXPECT_FLOAT_EQ(c[0].y, 300.0f);
    // Letters 8 pixels wide are scaled so that n of them fill the 120 pixels from y 180 to 300.
    // The left caption starts at the bottom and the right one at the top, each one pixel inside
    // the box edges at 260 and 380.
    EXPECT_FLOAT_EQ(c[0].scaleX, 120.0f / (8.0f * static_cast<float>(n)));
    EXPECT_FLOAT_EQ(c[n].angle, 0.5f);
    EXPECT_FLOAT_EQ(c[n].x, 379.0f);
    EXPECT_FLOAT_EQ(c[n].y, 180.0f);
}

TEST_F(VisualPauseMenuDraw, ASingleReplaySectionDrawsBothSectionRowsGrey) {
    game.mode = 2;
    game.sectionIndex = 0;
    game.sectionCount = 1;
    game.menuCursor = 0;
    OpenTo(8);
    Draw();
    const std::vector<Sprite> labels = Labels();
    // Title twice, resume twice, then next, restart, previous, quit once each.
    ASSERT_EQ(labels.size(), 8u);
    // The mask drops the alpha, so the compares look at the hue alone.
    const std::uint32_t grey = Color(0.55f, 0.55f, 0.6f, 1.0f).ToArgb() & 0xFFFFFFu;
    EXPECT_EQ(labels[4].colour & 0xFFFFFFu, grey) << "next section";
    EXPECT_EQ(labels[5].colour & 0xFFFFFFu, 0xFFFFFFu) << "restart";
    EXPECT_EQ(labels[6].colour & 0xFFFFFFu, grey) << "previous section";
    // Quit is row 5 of 5, at 249 + 2 * 18 = 285.
    EXPECT_FLOAT_EQ(labels[7].y, 285.0f);
}

TEST_F(VisualPauseMenuDraw, TheSheetFollowsTheLanguageWithoutTakingSlots) {
    const TextureSlot english = menu->labelTexture;
    ASSERT_GE(english, 0);
    // Counted while the English sheet is held. Repeated Resets must reuse its slot, and a change
    // of language must release it, or the count would grow.
    const std::size_t slots = gGraphicsDevice.TextureSlotCount();
    for (int i = 0; i < 20; ++i) {
        menu->Reset();
    }
    EXPECT_EQ(menu->labelTexture, english);
    EXPECT_EQ(gGraphicsDevice.TextureSlotCount(), slots);
    settings.english = false;
    menu->Reset();
    EXPECT_GE(menu->labelTexture, 0);
    EXPECT_FALSE(menu->labelsEnglish);
    EXPECT_EQ(gGraphicsDevice.TextureSlotCount(), slots) << "the English slot was given back";
    // Textures go by their lower-case path, so the expected name is lowered too.
    EXPECT_EQ(gGraphicsDevice.GetTexture(menu->labelTexture).name,
              plat::PathLower(Txt(txt::PauseMenuLabelsJa)));
    // Japanese widths: the confirmation title is 100 wide.
    game.menuLevel = 1;
    OpenTo(8);
    Draw();
    const std::vector<Sprite> labels = Labels();
    ASSERT_FALSE(labels.empty());
    EXPECT_FLOAT_EQ(labels[0].source.width, 100.0f);
}

// Each label of the shipped sheets lies inside its strip and its language's width, where the menu
// cuts it.
TEST(VisualPauseMenuShippedTest, LabelsFitTheirStrips) {
    ShippedArchiveFolder folder;
    if (!folder.Available()) {
        GTEST_SKIP() << "default archives not built";
    }
    TextTable::Unscramble();
    PackArchiveSet set;
    ASSERT_TRUE(set.Init(4));
    for (bool english : {false, true}) {
        const char* name = Txt(english ? txt::PauseMenuLabelsEn : txt::PauseMenuLabelsJa);
        PackFile* file = set.Open(name);
        ASSERT_NE(file, nullptr) << name;
        std::vector<unsigned char> bytes;
        unsigned char buffer[4096];
        // pack_read returns how much it read. Appending just that much keeps old buffer bytes out
        // after a short last block, and 0 or less ends the loop.
        for (std::int64_t n; (n = pack_read(buffer, 1, sizeof buffer, file)) > 0;) {
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        pack_close(file);
        plat::ImageLoadRequest request;
        request.mipLevels = 1;
        request.format = plat::ImageFormat::A8R8G8B8;
        plat::Image image;
        ASSERT_TRUE(plat::image_load(bytes.data(), bytes.size(), request, image)) << name;
        // The scan indexes the pixel array directly, so the height is made sure of first.
        ASSERT_GE(image.Height(), 512u);
        const auto alphaAt = [&](int x, int y) {
            // A pixel takes four bytes, and A8R8G8B8 is stored low byte first, which puts alpha at
            // offset 3.
            return image.levels[0].pixels[(static_cast<std::size_t>(y) * image.Width() + x) * 4 + 3];
        };
        for (int label = 0; label < Menu::kLabelCount; ++label) {
            const int top = 350 + 16 * label;
            const int width = static_cast<int>(Menu::LabelWidth(label, english));
            int inside = 0;
            int outside = 0;
            // Scans the label's 15 rows, one row above and below, and 8 columns past its width.
            // For label 4, rows 414 to 428 are inside, while 413 and 429 are outside.
            for (int y = top - 1; y <= top + 15; ++y) {
                for (int x = 0; x < width + 8; ++x) {
                    // Alpha up to 16 counts as empty, so a faint edge passes. More than 20 solid
                    // pixels inside show that the strip is not blank, and a single one outside
                    // fails, as the menu would cut it off.
                    const bool within = y >= top && y < top + 15 && x < width;
                    (within ? inside : outside) += alphaAt(x, y) > 16 ? 1 : 0;
                }
            }
            EXPECT_GT(inside, 20) << name << " label " << label;
            EXPECT_EQ(outside, 0) << name << " label " << label;
        }
    }
}

} // namespace
