#include "App/GameMainFakes.h"
#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"
#include "Game/Character/EnemyBullet.h"
#include "Graphics/BitmapFont.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/TextureRegion.h"
#include "Platform/Image.h"
#include "Support/GlTestContext.h"
#include "Visual/Visual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// A clock that moves by a fixed step every time it is read, standing in for work that takes time.
class SteppingClock : public FakeClock {
public:
    std::int64_t Now() override {
        now += step;
        return now;
    }
    std::int64_t step = 0;
};

struct LoaderRig {
    LoaderRig() : profiler(clock), game(GameMain::Services{&clock, &profiler, &input, &sound, &visuals}) {
        auto scene = std::make_unique<CountingTitle>(&game.GetSettings());
        title = scene.get();
        game.SetSceneTitle(std::move(scene));
    }

    SteppingClock clock;
    FrameProfiler profiler;
    ScriptedInput input;
    RecordingSound sound;
    RecordingVisuals visuals;
    GameMain game;
    CountingTitle* title = nullptr;
};

constexpr std::int64_t kBudget = 2 * GameMain::kFramePeriod;

// With every clock read past the budget, each call runs exactly one step or sub-step.
std::vector<std::pair<int, int>> PositionsOneRunPerCall(LoaderRig& rig, bool& finished) {
    rig.clock.step = kBudget;
    std::vector<std::pair<int, int>> positions;
    finished = false;
    for (int call = 0; call < 100 && !finished; ++call) {
        finished = rig.game.LoadStep();
        positions.emplace_back(rig.game.LoadingStep(), rig.game.LoadingSubStep());
    }
    return positions;
}

TEST(GameMainLoaderTest, StepsAndSubStepsAdvanceInTableOrder) {
    LoaderRig rig;
    bool finished = false;
    const auto positions = PositionsOneRunPerCall(rig, finished);
    ASSERT_TRUE(finished);

    std::vector<std::pair<int, int>> expected;
    // Step 0: sub-steps 0..5 of the sprite tables, the last of which finishes the step.
    for (int sub = 1; sub <= 5; ++sub)
        expected.emplace_back(0, sub);
    expected.emplace_back(1, 0);
    // Steps 1..16: each script is loaded at once; its time-0 events are empty here.
    for (int step = 2; step <= 17; ++step)
        expected.emplace_back(step, 0);
    // Step 17: the title's three built-in visual batches.
    for (int batch = 1; batch <= 2; ++batch)
        expected.emplace_back(17, batch);
    expected.emplace_back(18, 0);
    expected.emplace_back(19, 0);
    // Step 19 finishes without advancing further.
    expected.emplace_back(19, 0);
    EXPECT_EQ(positions, expected);
    EXPECT_EQ(rig.title->enters, 1);
}

TEST(GameMainLoaderTest, WithinTheBudgetOneCallLoadsEverything) {
    LoaderRig rig;
    auto faderVisual = std::make_unique<Visual>();
    faderVisual->name = Txt(txt::VisualNameFader);
    Visual* fader = faderVisual.get();
    rig.visuals.Add(std::move(faderVisual));
    rig.visuals.FadeToPass(1, 0);
    rig.clock.step = 0;
    EXPECT_TRUE(rig.game.LoadStep());
    EXPECT_EQ(rig.game.LoadingStep(), 19);
    EXPECT_EQ(rig.title->enters, 1);
    EXPECT_TRUE(fader->active);
    EXPECT_EQ(rig.visuals.shownPass, 0);
}

TEST(GameMainLoaderTest, TheTitlesFirstFrameIsDrawnHoweverLongLoadingTook) {
    LoaderRig rig;
    rig.clock.step = 0;
    // Ten seconds of loading since the frame clock was last set.
    rig.clock.now = 10000000;
    ASSERT_TRUE(rig.game.LoadStep());
    ASSERT_TRUE(rig.game.Frame());
    EXPECT_EQ(rig.game.FrameCounter(), 1);
    ASSERT_EQ(rig.visuals.draws.size(), 1u);
    EXPECT_TRUE(rig.visuals.draws[0].draw) << "the first frame is not dropped as late";
    EXPECT_EQ(rig.game.LateCount(), 0);
}

TEST(GameMainLoaderTest, ALongSubStepCompletesAndThenTheCallReturns) {
    LoaderRig rig;
    // The first sub-step takes 500 ms: it still finishes, and the call ends after it.
    rig.clock.step = 500000;
    EXPECT_FALSE(rig.game.LoadStep());
    EXPECT_EQ(rig.game.LoadingStep(), 0);
    EXPECT_EQ(rig.game.LoadingSubStep(), 1);
}

TEST(GameMainLoaderTest, ACallYieldsOnceTwoFramesOfWorkHavePassed) {
    LoaderRig rig;
    // Each sub-step takes 10 ms: the fourth ends 40 ms in, past the budget, and the call returns.
    rig.clock.step = 10000;
    EXPECT_FALSE(rig.game.LoadStep());
    EXPECT_EQ(rig.game.LoadingStep(), 0);
    EXPECT_EQ(rig.game.LoadingSubStep(), 4);
}

TEST(GameMainLoaderTest, AnEmptyScriptFinishesItsEvenStepOnTheFirstCall) {
    LoaderRig rig;
    rig.clock.step = kBudget;
    while (rig.game.LoadingStep() < 2)
        ASSERT_FALSE(rig.game.LoadStep());
    ASSERT_EQ(rig.game.LoadingStep(), 2);
    EXPECT_FALSE(rig.game.LoadStep());
    EXPECT_EQ(rig.game.LoadingStep(), 3);
    EXPECT_EQ(rig.game.LoadingSubStep(), 0);
}

TEST(GameMainLoaderTest, LoadingMusicFirstThenTitleMusicAtTheLastStep) {
    LoaderRig rig;
    bool finished = false;
    PositionsOneRunPerCall(rig, finished);
    ASSERT_TRUE(finished);
    ASSERT_GE(rig.sound.music.size(), 2u);
    EXPECT_EQ(rig.sound.music.front(), std::make_pair(std::string(Txt(txt::MusicLoading)), 100));
    EXPECT_EQ(rig.sound.music.back(), std::make_pair(std::string(Txt(txt::MusicTitle)), 100));
    for (size_t i = 0; i + 1 < rig.sound.music.size(); ++i)
        EXPECT_EQ(rig.sound.music[i].first, Txt(txt::MusicLoading)) << i;
    EXPECT_GE(rig.sound.updates, 1);
}

TEST(GameMainLoaderTest, ProgressBarLightsOneSegmentPerFinishedStep) {
    LoaderRig rig;
    rig.clock.step = kBudget;
    for (int i = 0; i < 20; ++i)
        EXPECT_FLOAT_EQ(rig.game.ProgressSegmentAlpha(i), 0.3f) << i;
    while (rig.game.LoadingStep() < 1)
        rig.game.LoadStep();
    EXPECT_FLOAT_EQ(rig.game.ProgressSegmentAlpha(0), 0.85f);
    EXPECT_FLOAT_EQ(rig.game.ProgressSegmentAlpha(1), 0.3f);
    while (rig.game.LoadingStep() < 19)
        rig.game.LoadStep();
    EXPECT_FLOAT_EQ(rig.game.ProgressSegmentAlpha(18), 0.85f);
    EXPECT_FLOAT_EQ(rig.game.ProgressSegmentAlpha(19), 0.3f);
}

struct RegionCase {
    int id;
    float left, top, right, bottom, pivotX, pivotY;
};

class GameMainImageTableTest : public ::testing::TestWithParam<RegionCase> {};

TEST_P(GameMainImageTableTest, RegionsAreCutAtTheirCells) {
    LoaderRig rig;
    for (int sub = 1; sub <= 5; ++sub)
        rig.game.LoadSpriteTables(sub);
    const RegionCase& c = GetParam();
    const ImageTable& images = gGraphicsDevice.GetImageTable();
    auto it = images.find(c.id);
    ASSERT_NE(it, images.end());
    const TextureRegion& r = it->second;
    EXPECT_FLOAT_EQ(r.left, c.left);
    EXPECT_FLOAT_EQ(r.top, c.top);
    EXPECT_FLOAT_EQ(r.left + r.width, c.right);
    EXPECT_FLOAT_EQ(r.top + r.height, c.bottom);
    EXPECT_FLOAT_EQ(r.pivotX, c.pivotX);
    EXPECT_FLOAT_EQ(r.pivotY, c.pivotY);
}

INSTANTIATE_TEST_SUITE_P(
    Atlases, GameMainImageTableTest,
    ::testing::Values(
        RegionCase{0, 1, 41, 10, 58, 0, 0}, RegionCase{1, 11, 41, 42, 56, 0, 0},
        // Atlas C: the last cell of the upper grid and its copy 120 pixels lower.
        RegionCase{500, 0, 0, 39, 39, 20, 20}, RegionCase{535, 440, 80, 479, 119, 20, 20},
        RegionCase{585, 440, 200, 479, 239, 20, 20},
        // Atlas D: the two glyph grids.
        RegionCase{700, 384, 336, 391, 343, 3.5f, 3.5f}, RegionCase{709, 392, 344, 399, 351, 3.5f, 3.5f},
        RegionCase{710, 392, 352, 399, 359, 3.5f, 3.5f}, RegionCase{735, 400, 376, 407, 383, 3.5f, 3.5f},
        RegionCase{200, 470, 135, 506, 144, 0, 0},
        // Atlas A: grid steps are cell + 1; groups walk by row, columns by column.
        RegionCase{100, 0, 0, 12, 12, 6, 6}, RegionCase{105, 0, 13, 12, 25, 6, 6},
        RegionCase{139, 52, 91, 64, 103, 6, 6}, RegionCase{181, 160, 12, 201, 23, 12, 5},
        RegionCase{183, 202, 0, 243, 11, 12, 5}, RegionCase{371, 0, 384, 74, 389, 2.5f, 2.5f},
        RegionCase{378, 75, 378, 149, 383, 2.5f, 2.5f}, RegionCase{298, 208, 186, 232, 191, 12.5f, 2.5f},
        RegionCase{429, 0, 456, 29, 485, 14.5f, 14.5f},
        // The further colour variants.
        RegionCase{192, 0, 200, 41, 211, 12, 5}, RegionCase{195, 42, 200, 83, 211, 12, 5},
        RegionCase{269, 204, 240, 215, 251, 5.5f, 5.5f}, RegionCase{369, 174, 288, 197, 311, 11.5f, 11.5f},
        RegionCase{449, 406, 54, 480, 59, 2.5f, 2.5f},
        // The fourteen single regions, 7 per row, pivot at the centre.
        RegionCase{51, 270, 426, 294, 450, 12, 12}, RegionCase{61, 420, 426, 444, 450, 12, 12},
        RegionCase{65, 270, 451, 294, 475, 12, 12}, RegionCase{74, 420, 451, 444, 475, 12, 12}));

// Every colour variant of every bullet family finds its cells, and score items their 36 frames.
TEST(GameMainLoaderTest, EveryBulletAndItemCellIsInTheImageTable) {
    LoaderRig rig;
    for (int sub = 1; sub <= 5; ++sub)
        rig.game.LoadSpriteTables(sub);
    const ImageTable& images = gGraphicsDevice.GetImageTable();
    const int families[] = {0,  1,  2,  3,  4,  20, 21, 22, 23, 24,  31,  32,  33,  34,  35,  36,  37,
                            38, 40, 41, 42, 45, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109};
    for (const int family : families)
        for (int variant = 0; variant < 10; ++variant)
            for (int age = 0; age < 30; ++age) {
                const int cell = BulletSpriteCell(age, family * 10 + variant);
                EXPECT_EQ(images.count(cell), 1u) << "family " << family << " variant " << variant << " cell " << cell;
            }
    for (int frame = 0; frame < 36; ++frame) {
        EXPECT_EQ(images.count(500 + frame), 1u);
        EXPECT_EQ(images.count(550 + frame), 1u);
    }
    gGraphicsDevice.GetImageTable().clear();
}

std::string ReadPacked(const char* name) {
    PackFile* f = pack_open_data(name);
    if (f == nullptr)
        return std::string();
    pack_seek(f, 0, 2);
    const std::int64_t size = pack_tell(f);
    pack_rewind(f);
    std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    const std::int64_t got = pack_read(bytes.data(), 1, bytes.size(), f);
    pack_close(f);
    bytes.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return bytes;
}

// The shipped atlases draw every cell the game cuts, and keep each drawing off its cell's outermost
// pixels: no frame shows round a bullet or an item, and no neighbour's ink reaches it when the
// picture is scaled for any window size.
TEST(GameMainLoaderTest, TheShippedAtlasesDrawEveryCellInsideItsEdges) {
    const char* binDir = std::getenv("QF_BIN_DIR");
    const std::filesystem::path bin = binDir != nullptr ? binDir : ".";
    if (!std::filesystem::exists(bin / "data00.qmb"))
        GTEST_SKIP() << "default archives not built here";
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(bin);
    ASSERT_TRUE(gPackArchiveSet.IsInitialised() || gPackArchiveSet.Init(4));
    struct Atlas {
        int subStep;
        const char* file;
    };
    // Atlas D is a sheet of letters and digits, drawn edge to edge.
    const Atlas atlases[] = {{1, "data\\visual\\picture\\AtlasA.png"},
                             {2, "data\\visual\\picture\\AtlasB.png"},
                             {3, "data\\visual\\picture\\AtlasC.png"},
                             {5, "data\\visual\\picture\\AtlasE.png"}};
    constexpr int kFaintest = 16;
    for (const Atlas& atlas : atlases) {
        const std::string bytes = ReadPacked(atlas.file);
        plat::Image image;
        ASSERT_TRUE(plat::image_decode(bytes.data(), bytes.size(), image)) << atlas.file;
        ASSERT_EQ(image.format, plat::ImageFormat::A8R8G8B8);
        const auto alpha = [&](int x, int y) {
            return static_cast<int>(image.levels[0].pixels[(static_cast<std::size_t>(y) * image.Width() + x) * 4 + 3]);
        };
        LoaderRig rig;
        ImageTable& images = gGraphicsDevice.GetImageTable();
        images.clear();
        rig.game.LoadSpriteTables(atlas.subStep);
        for (const auto& [id, region] : images) {
            const int l = static_cast<int>(region.left);
            const int t = static_cast<int>(region.top);
            const int r = l + static_cast<int>(region.width);
            const int b = t + static_cast<int>(region.height);
            int ink = 0;
            int edge = 0;
            for (int y = t; y < b; ++y)
                for (int x = l; x < r; ++x) {
                    ink += alpha(x, y);
                    if (x == l || y == t || x == r - 1 || y == b - 1)
                        edge = std::max(edge, alpha(x, y));
                }
            EXPECT_GT(ink, 0) << atlas.file << " image " << id;
            EXPECT_LT(edge, kFaintest) << atlas.file << " image " << id;
        }
        images.clear();
    }
    std::filesystem::current_path(previous);
}

// An item is drawn a quarter of its cell across at its smallest, about 10 pixels at 640 x 480. Seen
// that small, each item picture is brightest in its middle: a hollow outline that small reads as an
// empty frame or a missing picture, not as something to pick up.
TEST(GameMainLoaderTest, TheShippedItemsAreBrightestInTheirMiddleAtTheirSmallestSize) {
    const char* binDir = std::getenv("QF_BIN_DIR");
    const std::filesystem::path bin = binDir != nullptr ? binDir : ".";
    if (!std::filesystem::exists(bin / "data00.qmb"))
        GTEST_SKIP() << "default archives not built here";
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(bin);
    ASSERT_TRUE(gPackArchiveSet.IsInitialised() || gPackArchiveSet.Init(4));
    const std::string bytes = ReadPacked("data\\visual\\picture\\AtlasC.png");
    std::filesystem::current_path(previous);
    plat::Image image;
    ASSERT_TRUE(plat::image_decode(bytes.data(), bytes.size(), image));
    ASSERT_EQ(image.format, plat::ImageFormat::A8R8G8B8);
    // Blocks of 4 x 4 texels: one screen pixel each at a quarter of the 40-pixel cell.
    constexpr int kBlock = 4;
    constexpr int kBlocks = 10;
    for (const int firstId : {500, 550}) {
        for (int frame = 0; frame < 36; ++frame) {
            const int left = 40 * (frame % 12);
            const int top = 40 * (frame / 12) + (firstId == 550 ? 120 : 0);
            int block[kBlocks][kBlocks] = {};
            for (int y = 0; y < kBlock * kBlocks; ++y)
                for (int x = 0; x < kBlock * kBlocks; ++x)
                    block[y / kBlock][x / kBlock] +=
                        image.levels[0].pixels[(static_cast<std::size_t>(top + y) * image.Width() + left + x) * 4 + 3];
            int brightest = 0;
            for (const auto& row : block)
                for (const int b : row)
                    brightest = std::max(brightest, b);
            const int middle = std::min({block[4][4], block[4][5], block[5][4], block[5][5]});
            EXPECT_GE(10 * middle, 9 * brightest) << "item image " << firstId + frame;
        }
    }
}

TEST(GameMainLoaderTest, AFailedAtlasStillRegistersItsRegionsWithoutATexture) {
    LoaderRig rig;
    ASSERT_FALSE(gGraphicsDevice.IsReady());
    ImageTable& images = gGraphicsDevice.GetImageTable();
    images[535] = TextureRegion(7, 0, 0, 1, 1);
    EXPECT_FALSE(rig.game.LoadSpriteTables(3));
    ASSERT_EQ(images.count(535), 1u);
    EXPECT_EQ(images[535].slot, -1);
    EXPECT_FLOAT_EQ(images[535].left, 440);
    EXPECT_TRUE(rig.game.LoadSpriteTables(5));
    EXPECT_FALSE(rig.game.LoadSpriteTables(6));
    EXPECT_FALSE(rig.game.LoadSpriteTables(-1));
}

// The real loader against the packed default data, drawing offscreen.
TEST(GameMainLoaderTest, LoadsTheDefaultArchivesToTheEnd) {
    const char* binDir = std::getenv("QF_BIN_DIR");
    const std::filesystem::path bin = binDir != nullptr ? binDir : ".";
    if (!std::filesystem::exists(bin / "data00.qmb"))
        GTEST_SKIP() << "default archives not built here";
    if (GlTestContext::Window() == nullptr)
        GTEST_SKIP() << "no window";
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(bin);
    ASSERT_TRUE(gPackArchiveSet.IsInitialised() || gPackArchiveSet.Init(4));
    ASSERT_FALSE(gGraphicsDevice.IsReady());
    ASSERT_TRUE(gGraphicsDevice.Init(640, 480));
    DisplaySettings s;
    s.window = GlTestContext::Window();
    // The program's own size, which later tests of the global device expect to find.
    s.width = 640;
    s.height = 480;
    ASSERT_TRUE(gGraphicsDevice.CreateDevice(s));

    LoaderRig rig;
    rig.game.PrepareLoading();
    EXPECT_NE(rig.game.LoadingPicture(), -1);
    rig.clock.step = kBudget;
    bool finished = false;
    for (int call = 0; call < 100 && !finished; ++call) {
        EXPECT_TRUE(rig.game.DrawLoadingScreen());
        finished = rig.game.LoadStep();
    }
    EXPECT_TRUE(finished);
    for (int i = 0; i < 16; ++i) {
        const BitmapFont* font = gFontSet.Font(i);
        ASSERT_NE(font, nullptr) << i;
        EXPECT_TRUE(font->IsUsable()) << i;
    }
    const ImageTable& images = gGraphicsDevice.GetImageTable();
    ASSERT_EQ(images.count(100), 1u);
    ASSERT_EQ(images.count(700), 1u);
    EXPECT_NE(images.at(100).slot, -1);
    EXPECT_NE(images.at(700).slot, -1);

    gGraphicsDevice.Shutdown();
    gFontSet.Clear();
    std::filesystem::current_path(previous);
}

} // namespace
