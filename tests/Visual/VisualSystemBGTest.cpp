/*
 * Checks the system backdrop in three ways: pure arithmetic for the title strip, pixels read back
 * after drawing onto a known colour, and the contents of sprite, triangle and line batches that
 * are queued but not drawn. The fixtures build on each other: the base starts a test device, the
 * next adds a fresh backdrop and a grey clear, and the replay fixture adds batches with helpers
 * that turn coordinates back into rows and stages. The last test starts the device itself and uses
 * the packed archives, so it skips when these or a window are absent.
 */
#include "Visual/VisualSystemBG.h"

#include "Data/PackArchiveSet.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/LineBatch.h"
#include "Graphics/SceneNode.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Platform/GlDevice.h"
#include "Support/BatchTestDevice.h"
#include "Support/GlTestContext.h"
#include "Support/SceneTestDevice.h"
#include "Support/ShippedModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace {

// The expected x is 640 - width + 200 * (1 - sqrt(value)), and alpha is 0.3 * value. For style 2
// at 0.25 the root is 0.5, so the strip sits 100 pixels right of its rest at 328, with alpha
// 0.075.
TEST(VisualSystemBGTitleStrip, SlidesInAlongASquareRootCurveAndFadesUp) {
    struct Case {
        int style;
        float value;
        float x;
        float alpha;
    };
    const Case cases[] = {
        {0, 1.0f, 640.0f - 472.0f, 0.3f},             // resting: right edge on the screen edge
        {0, 0.0f, 640.0f - 472.0f + 200.0f, 0.0f},    // 200 pixels further right, invisible
        {2, 0.25f, 640.0f - 312.0f + 100.0f, 0.075f}, // half of the way at a quarter
        {1, 1.0f, 640.0f - 268.0f, 0.3f},
        {3, 0.0f, 640.0f - 275.0f + 200.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(VisualSystemBG::TitleStripX(c.style, c.value), c.x) << c.style << " " << c.value;
        EXPECT_FLOAT_EQ(VisualSystemBG::TitleStripAlpha(c.value), c.alpha) << c.value;
    }
    // A style outside the sheet reads the nearest title instead of running past the widths.
    EXPECT_FLOAT_EQ(VisualSystemBG::TitleStripWidth(9), 275.0f);
    // Both ends clamp: 9 reads the width of style 3 and -1 that of style 0.
    EXPECT_FLOAT_EQ(VisualSystemBG::TitleStripWidth(-1), 472.0f);
}

class VisualSystemBGTest : public BatchTestDevice {
protected:
    // A skip raised in the base SetUp only leaves that function, so it has to be tested here
    // before anything touches the device. The grey clear leaves room above each channel for added
    // light to be measured.
    void SetUp() override {
        BatchTestDevice::SetUp();
        if (IsSkipped()) {
            return;
        }
        bg = std::make_unique<VisualSystemBG>();
        ClearTo(0xFF404040u);
    }
    void TearDown() override {
        // Released before the base TearDown, the reverse of SetUp. After a skipped SetUp the
        // pointer is still null and the reset does nothing.
        bg.reset();
        BatchTestDevice::TearDown();
    }
    std::unique_ptr<VisualSystemBG> bg;
};

TEST_F(VisualSystemBGTest, StartsInactiveInTheSystemPassAndResetsItsMotion) {
    EXPECT_FALSE(bg->active);
    EXPECT_EQ(bg->groupMask, 0);
    EXPECT_GE(bg->cameraIndex, 0);
    EXPECT_EQ(bg->rotationAngle, 0.0f);
    // The start offset is only held to a range 200 wide, so tests that need an exact position set
    // it themselves.
    EXPECT_GE(bg->scrollOffset, -640.0f);
    EXPECT_LE(bg->scrollOffset, -440.0f);

    // Both values lie outside the starting state, so the checks below fail if Reset leaves either
    // one alone.
    bg->rotationAngle = 2.0f;
    bg->scrollOffset = -1.0f;
    bg->Reset();
    EXPECT_EQ(bg->rotationAngle, 0.0f);
    EXPECT_LE(bg->scrollOffset, -440.0f);
}

TEST_F(VisualSystemBGTest, TilesDriftLeftAndWrapWithinOneScreen) {
    // Ten updates move the offset by 3 and the angle by 0.01, which fixes the steps at 0.3 and
    // 0.001 per update.
    bg->scrollOffset = -640.0f;
    for (int i = 0; i < 10; ++i) {
        bg->Update();
    }
    EXPECT_NEAR(bg->scrollOffset, -637.0f, 1e-3f);
    EXPECT_NEAR(bg->rotationAngle, 0.01f, 1e-6f);

    // The wrap keeps the remainder: -0.1 + 0.3 = 0.2, less 640 gives -639.8. Snapping back to -640
    // would fail here.
    bg->scrollOffset = -0.1f;
    bg->Update();
    EXPECT_NEAR(bg->scrollOffset, -639.8f, 1e-3f);
    // 5000 steps cover 1500 units, enough for two more wraps. ASSERT ends the test at the first
    // bad step instead of reporting thousands.
    for (int i = 0; i < 5000; ++i) {
        bg->Update();
        ASSERT_LE(bg->scrollOffset, 0.0f);
        ASSERT_GE(bg->scrollOffset, -640.0f);
    }
}

TEST_F(VisualSystemBGTest, SetPanelStyleKeepsStyleAndValue) {
    bg->SetPanelStyle(3, 0.4f);
    EXPECT_EQ(bg->panelStyle, 3);
    EXPECT_FLOAT_EQ(bg->styleValue, 0.4f);
}

// Models additive blending on the CPU: each channel becomes base + rgb * alpha, rounded, with the
// top byte forced to FF. Added(0x404040, 0x2040FF, 0.1) gives red 67, green 70 and blue 90, so
// 0xFF43465A.
std::uint32_t Added(std::uint32_t base, std::uint32_t rgb, float alpha) {
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const float c =
            static_cast<float>((base >> shift) & 0xFF) + static_cast<float>((rgb >> shift) & 0xFF) * alpha;
        // Without the limit of 255 a bright channel would carry into the next one up.
        out |= static_cast<std::uint32_t>(std::min(255.0f, c + 0.5f)) << shift;
    }
    return out;
}

TEST_F(VisualSystemBGTest, PanelsAddTheBlueFamilyWithBrighterBands) {
    bg->DrawPanel(100, 100, 300, 200, "", 1.0f, false);
    bg->DrawPanel(350, 100, 550, 200, "", 1.0f, true);
    // Plain: 0x2040FF at a tenth, added onto the grey; the bands are covered twice.
    EXPECT_TRUE(RgbNear(Pixel(200, 150), Added(0x404040, 0x2040FF, 0.1f), 3)) << std::hex << Pixel(200, 150);
    // Rows 103 and 196 lie just inside the panel's top and bottom edges, where fill and band
    // overlap: 0.1 + 0.1 = 0.2.
    EXPECT_TRUE(RgbNear(Pixel(200, 103), Added(0x404040, 0x2040FF, 0.2f), 3)) << std::hex << Pixel(200, 103);
    EXPECT_TRUE(RgbNear(Pixel(200, 196), Added(0x404040, 0x2040FF, 0.2f), 3)) << std::hex << Pixel(200, 196);
    // Highlighted: the lighter blue at twice the fill.
    EXPECT_TRUE(RgbNear(Pixel(450, 150), Added(0x404040, 0x4060FF, 0.2f), 3)) << std::hex << Pixel(450, 150);
    EXPECT_TRUE(RgbNear(Pixel(450, 103), Added(0x404040, 0x4060FF, 0.4f), 3)) << std::hex << Pixel(450, 103);
    // Outside untouched.
    EXPECT_TRUE(RgbNear(Pixel(320, 150), 0x404040, 1));
    // Blending and depth test are put back for whoever draws next.
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    EXPECT_EQ(device->GetRenderState(plat::GlRenderState::DestBlend), plat::kGlBlendInvSrcAlpha);
    EXPECT_EQ(device->GetRenderState(plat::GlRenderState::ZEnable), 1u);
}

TEST_F(VisualSystemBGTest, PanelAlphaScalesTheFill) {
    // Half of the highlighted 0.2 is 0.1, the strength of a plain panel, but the expected colour
    // is still the highlighted blue.
    bg->DrawPanel(100, 100, 300, 200, "", 0.5f, true);
    EXPECT_TRUE(RgbNear(Pixel(200, 150), Added(0x404040, 0x4060FF, 0.1f), 3)) << std::hex << Pixel(200, 150);
}

TEST_F(VisualSystemBGTest, SelectedMenuItemBarFadesOutInWedges) {
    // On black, a pixel holds nothing but the light of the bar.
    ClearTo(0xFF000000u);
    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(60);
    RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(60);
    // Without a font the text has no width: the bar is only its two wedges, meeting at x.
    bg->DrawMenuItem(sprites.Get(), triangles.Get(), "", 200, 100, true, 1.0f);
    bg->DrawMenuItem(sprites.Get(), triangles.Get(), "", 400, 100, false, 1.0f);
    // Counted over both calls, the selected and the unselected item, and before Draw and Clear
    // empty the batch.
    EXPECT_EQ(triangles->Count(), 6);
    triangles->Draw();
    triangles->Clear();
    const std::uint32_t nearBar = Pixel(198, 108);
    const std::uint32_t farOut = Pixel(180, 108);
    // A wedge runs 25 pixels, from 175 up to x = 200, so pixel 198 is 23/25 of the way to the full
    // 0.35. Pixel 180 is at 5/25, 172 lies outside, and 178 and 222 mirror each other at 3/25.
    EXPECT_TRUE(RgbNear(nearBar, Added(0, 0x4080FF, 0.35f * 23.0f / 25.0f), 6)) << std::hex << nearBar;
    EXPECT_LT(farOut & 0xFF, nearBar & 0xFF);
    EXPECT_GT(farOut & 0xFF, 0u);
    EXPECT_TRUE(RgbNear(Pixel(172, 108), 0x000000, 1));
    EXPECT_TRUE(RgbNear(Pixel(222, 108), Pixel(178, 108), 3));
    // Rows outside y - 1 .. y + 16 stay dark.
    EXPECT_TRUE(RgbNear(Pixel(198, 97), 0x000000, 1));
    EXPECT_TRUE(RgbNear(Pixel(198, 117), 0x000000, 1));
}

TEST_F(VisualSystemBGTest, DrawSlidesTheTitleStripInFromTheRight) {
    // Without pictures every part reads as white: the strip shows as the blue tint at 0.3.
    bg->scrollOffset = -640.0f;
    // At value 0 the strip has no alpha, so this frame records the backdrop alone. Clearing to the
    // same grey before the second Draw leaves the strip as the only difference.
    bg->SetPanelStyle(0, 0.0f);
    ASSERT_TRUE(bg->Draw());
    const std::uint32_t hidden = Pixel(300, 30);
    ClearTo(0xFF404040u);
    bg->SetPanelStyle(0, 1.0f);
    ASSERT_TRUE(bg->Draw());
    const std::uint32_t shown = Pixel(300, 30);
    // Style 0 rests at x = 168, so 300 is inside the strip and 160 just left of it. The latter can
    // be compared with the value from 300 because the backdrop is even along this row here.
    EXPECT_TRUE(RgbNear(shown, Added(hidden, 0x2040FF, 0.3f), 3)) << std::hex << hidden << " " << shown;
    // Left of the resting place nothing changes.
    EXPECT_TRUE(RgbNear(Pixel(160, 30), hidden, 1)) << std::hex << Pixel(160, 30);
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    EXPECT_EQ(device->GetRenderState(plat::GlRenderState::DestBlend), plat::kGlBlendInvSrcAlpha);
    EXPECT_EQ(device->GetRenderState(plat::GlRenderState::ZEnable), 1u);
    // The backdrop flushes its own layer.
    EXPECT_EQ(gGraphicsDevice.GetSpriteBatch(VisualSystemBG::kLayer)->GroupCount(), 0);
    EXPECT_EQ(gGraphicsDevice.GetTriangleBatch(VisualSystemBG::kLayer)->Count(), 0);
}

// The replay-stage panel, seen through what it queues: unlit cells are rectangles, lit cells and
// section lines are sprites.
class ReplayStagesTest : public VisualSystemBGTest {
protected:
    static constexpr float kX = 40.0f;
    static constexpr float kY = 60.0f;

    // Has to run before the helpers below, which read the batches it stores. Clearing them first
    // keeps one case's shapes out of the next, as the batches belong to a shared layer.
    void Show(const ReplaySummary& replay) {
        sprites = gGraphicsDevice.GetSpriteBatch(61);
        triangles = gGraphicsDevice.GetTriangleBatch(61);
        lines = gGraphicsDevice.GetLineBatch(61);
        sprites->Clear();
        triangles->Clear();
        lines->Clear();
        bg->DrawReplayStagesOf(replay, sprites.Get(), triangles.Get(), lines.Get(), kX, kY, kX + 560,
                               kY + 330);
    }
    // Rows covered by a dark rectangle.
    std::set<int> UnlitRows() const {
        std::set<int> rows;
        for (int i = 0; i < triangles->Count(); ++i) {
            // The first vertex gives the row by truncation: y = 170 is (170 - 85) / 40 = 2.125, so
            // row 2. The set merges the triangles and cells of one row.
            const float y = triangles->At(i).v[0].y;
            rows.insert(static_cast<int>((y - (kY + 25.0f)) / 40.0f));
        }
        return rows;
    }
    // The pointers lead into the batch's groups, so use them before the next Show. Group order
    // carries through to LineStages, whose result is compared in order.
    std::vector<const Sprite*> AllSprites() const {
        std::vector<const Sprite*> all;
        for (int g = 0; g < sprites->GroupCount(); ++g) {
            for (const Sprite& s : sprites->Group(g)) {
                all.push_back(&s);
            }
        }
        return all;
    }
    // Stages of the section lines: the stage plates (scale 0.55) placed at y1 + 40 s + 29.
    std::vector<int> LineStages() const {
        std::vector<int> stages;
        for (const Sprite* s : AllSprites()) {
            if (s->scaleX == 0.55f) {
                // Stage 2 sits at y = 60 + 80 + 29 = 169, which gives 2 again. Adding 0.5 rounds
                // to nearest, so a float error just below 2 doesn't become 1.
                stages.push_back(static_cast<int>((s->y - 29.0f - kY) / 40.0f + 0.5f));
            }
        }
        return stages;
    }
    // Name pictures are told from other sprites by their scale of 0.3 alone; the exact compare
    // needs the drawing code to use that same constant.
    int NamePictures() const {
        int n = 0;
        for (const Sprite* s : AllSprites()) {
            n += s->scaleX == 0.3f ? 1 : 0;
        }
        return n;
    }
    // Sections take consecutive stages: (2, 3, 0) yields 2, 3 and 4. Zero sections leave the list
    // empty.
    static std::unique_ptr<ReplaySummary> MakeReplay(int firstStage, int sections, int outcome) {
        auto replay = std::make_unique<ReplaySummary>();
        for (int k = 0; k < sections; ++k) {
            ReplaySummary::Section section;
            section.stage = firstStage + k;
            replay->sections.push_back(section);
        }
        replay->hasHeader = true;
        replay->outcome = outcome;
        return replay;
    }

    RefPtr<SpriteBatch> sprites;
    RefPtr<TriangleBatch> triangles;
    RefPtr<LineBatch> lines;
};

TEST_F(ReplayStagesTest, LightsTheCoveredRowsAndDrawsOneLinePerSection) {
    struct Case {
        const char* what;
        int first;
        int sections;
        int outcome;
        std::set<int> unlit;
        std::vector<int> lineStages;
        int names;
    };
    const Case cases[] = {
        {"no sections", 0, 0, 4, {0, 1, 2, 3, 4, 5, 6, 7}, {}, 0},
        {"from stage 2", 2, 3, 0, {0, 1, 5, 6, 7}, {2, 3, 4}, 3},
        {"every stage and more", 0, 10, 1, {}, {0, 1, 2, 3, 4, 5, 6, 7}, 8},
        {"cleared to results", 1, 4, 3, {0, 5, 6, 7}, {1, 2}, 2},
        // The last two stages, lit and named like the others.
        {"the extra route's end", 6, 2, 2, {0, 1, 2, 3, 4, 5}, {6, 7}, 2},
        // Past the grid: the row is not lit and the line has no name picture.
        {"beyond the grid", 6, 4, 0, {0, 1, 2, 3, 4, 5}, {6, 7, 8, 9}, 2},
    };
    for (const Case& c : cases) {
        const auto replay = MakeReplay(c.first, c.sections, c.outcome);
        Show(*replay);
        EXPECT_EQ(UnlitRows(), c.unlit) << c.what;
        EXPECT_EQ(LineStages(), c.lineStages) << c.what;
        EXPECT_EQ(NamePictures(), c.names) << c.what;
        // Every cell has its top and left edge, lit or not.
        EXPECT_EQ(lines->Count(), VisualSystemBG::kGridRows * 2 * 2) << c.what;
    }
}

// The backdrop as the game builds it, from the archives beside the tests.
TEST(VisualSystemBGShipped, PicturesEmblemAndEffectComeFromTheDefaultData) {
    const std::vector<std::string> models = ShippedModelPaths(".");
    if (std::find(models.begin(), models.end(), Txt(txt::VisualSystemBGEmblemModel)) == models.end())
        GTEST_SKIP() << "default archives not built here";
    if (GlTestContext::Window() == nullptr)
        GTEST_SKIP() << "no window";
    // The archive set is global and may already be open, in which case Init is not called again.
    ASSERT_TRUE(gPackArchiveSet.IsInitialised() || gPackArchiveSet.Init(4));
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(640, 480));
    {
        // The inner scope destroys the backdrop before Shutdown takes the device down.
        VisualSystemBG bg;
        EXPECT_GE(bg.backgroundTexture, 0);
        EXPECT_GE(bg.titleStripTexture, 0);
        EXPECT_GE(bg.stageIconTexture, 0);
        EXPECT_GE(bg.stageGridTexture, 0);
        SceneNode* emblem = gGraphicsDevice.GetNode(bg.emblemNode);
        ASSERT_NE(emblem, nullptr);
        EXPECT_EQ(emblem->GetParent(), gGraphicsDevice.GetCamera(bg.cameraIndex));
        SceneNode* hidden = emblem->FindByName(Txt(txt::VisualSystemBGEmblemHidden));
        ASSERT_NE(hidden, nullptr);
        EXPECT_FALSE(hidden->IsVisible());
        RefPtr<Effect> effect = gGraphicsDevice.GetEffect(Txt(txt::VisualSystemBGEffectName));
        ASSERT_TRUE(effect);
        EXPECT_TRUE(effect->HasTechnique(Txt(txt::VisualSystemBGTechniqueBody)));
        EXPECT_TRUE(effect->HasTechnique(Txt(txt::VisualSystemBGTechniqueBands)));

        // The emblem adds light around (380, 240), where it is placed.
        auto frame = [&bg](bool withEmblem) {
            gGraphicsDevice.GetNode(bg.emblemNode)->SetVisible(withEmblem);
            gGraphicsDevice.GetDevice()->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF000000u,
                                               1.0f, 0);
            bg.Draw();
            std::vector<std::uint32_t> pixels;
            gGraphicsDevice.GetDevice()->ReadBackBuffer(&pixels);
            return pixels;
        };
        const std::vector<std::uint32_t> without = frame(false);
        const std::vector<std::uint32_t> with = frame(true);
        // Looks at the 200 by 200 square centred on (380, 240) and compares the blue byte. The
        // margin of 2 ignores rounding noise, and more than 200 of the 40000 pixels must brighten.
        int brighter = 0;
        for (int y = 140; y < 340; ++y) {
            for (int x = 280; x < 480; ++x) {
                const size_t i = static_cast<size_t>(y * 640 + x);
                brighter += (with[i] & 0xFF) > (without[i] & 0xFF) + 2 ? 1 : 0;
            }
        }
        EXPECT_GT(brighter, 200) << "pixels the emblem lights near its place";
    }
    gGraphicsDevice.Shutdown();
}

} // namespace
