// The effects overlay and the particle trails drawn on the test window: what they draw shows where
// it was asked for, in its blend, and again after a device reset; the shipped pictures, shell
// model and effect load and draw.
#include "Data/PackArchiveSet.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Graphics/SpriteBatch.h"
#include "Platform/GlDevice.h"
#include "Support/ArchiveWriter.h"
#include "Support/BatchTestDevice.h"
#include "Support/FakeGameView.h"
#include "Support/GlTestContext.h"
#include "Support/GraphicsTestFiles.h"
#include "Support/SceneTestDevice.h"
#include "Support/ShippedArchiveFolder.h"
#include "Visual/StageTimelineState.h"
#include "Visual/VisualEffects.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualTrails.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Every drawing test compares against this background. At 0x40 a channel has room to rise when
// light is added and to fall when something dark is laid over it, so either blend shows; a pixel
// nothing drew on must equal it exactly.
constexpr std::uint32_t kGrey = 0xFF404040u;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

int Channel(std::uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 0xFFu);
}
int Red(std::uint32_t p) {
    return Channel(p, 16);
}
int Green(std::uint32_t p) {
    return Channel(p, 8);
}

// Deriving from Visual lets gVisualManager own it and find it by name, while the second base
// supplies the state number. Tests write `state` directly between draws.
class FakeTimeline : public Visual, public StageTimelineState {
public:
    std::int32_t GetState() const override { return state; }
    std::int32_t state = 0;
};

class ParticleLayersDrawTest : public ::testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running, but TearDown still runs,
    // so TearDown has to cope with effects and trails that were never made.
    void SetUp() override {
        if (GlTestContext::Window() == nullptr)
            GTEST_SKIP() << "no window";
        SceneTestDevice device;
        // An ASSERT inside a helper only leaves that helper. The wrapper is what stops SetUp as
        // well, before the half-opened device is used.
        ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(kWidth, kHeight, &device, true));
        ASSERT_TRUE(device.hasDevice) << "effect sources not found";
        files = device.opener;
        files->AddData(Txt(txt::VisualEffectsEffectFile), ShippedEffectSource("EffectsShell.fx"));
        // Slot 0 goes to the placeholder, as the pass textures hold the first slots in the game.
        ASSERT_EQ(gGraphicsDevice.GetNullImage(), 0);
        // All pictures are one flat colour, so a pixel's value depends on blend and opacity and
        // not on where in the texture it was sampled. White passes the sprite's own colour
        // through; the single black one can only darken. They have to be registered before the
        // effects are constructed, which is why each test makes those itself.
        const struct {
            TextId name;
            std::uint32_t w, h, argb;
        } pictures[] = {
            {txt::VisualEffectsBurstTexture, 128, 128, 0xFFFFFFFFu},
            {txt::VisualEffectsExplosionTexture, 512, 512, 0xFFFFFFFFu},
            {txt::VisualEffectsRingTexture, 128, 128, 0xFFFFFFFFu},
            {txt::VisualEffectsSparkleTexture, 64, 64, 0xFFFFFFFFu},
            {txt::VisualEffectsDarkSparkleTexture, 64, 64, 0xFF000000u},
            {txt::VisualEffectsFlashTexture, 64, 64, 0xFFFFFFFFu},
            {txt::VisualTrailsTexture, 1024, 128, 0xFFFFFFFFu},
        };
        for (const auto& p : pictures)
            files->AddTexture(Txt(p.name), TestDds(p.w, p.h, 1, false, p.argb));
    }
    void TearDown() override {
        // A test's game view is a local of its body and has already been destroyed by now, so the
        // global pointer is cleared before anything else here can reach it.
        SetGameView(nullptr);
        gVisualManager.Remove(Txt(txt::VisualEffectsTimelineName));
        // Both objects use slots, layers and nodes of the device, so they are released before it
        // shuts down. Resetting an empty pointer does nothing, which covers tests that made only
        // one of them.
        fx.reset();
        trails.reset();
        gGraphicsDevice.Shutdown();
    }
    void MakeEffects() {
        fx = std::make_unique<VisualEffects>();
        // SetUp made sure slot 0 is the placeholder, so a slot above 0 means the ring picture got
        // a place of its own.
        ASSERT_GT(fx->ringTexture, 0);
    }
    // One frame of `draw` over the grey picture, read back.
    template <typename DrawFn> void Frame(DrawFn draw) {
        plat::GlDevice* dev = gGraphicsDevice.GetDevice();
        dev->BeginScene();
        dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, kGrey, 1.0f, 0);
        draw();
        pixels.clear();
        dev->ReadBackBuffer(&pixels);
        dev->EndScene();
    }
    void DrawEffects() {
        Frame([this] { fx->Draw(); });
    }
    // Rows follow each other from the top, 640 pixels each, so (160, 120) is index 76960. A
    // position past the end throws, but an x outside 0 to 639 silently reads a neighbouring row.
    std::uint32_t Pixel(int x, int y) const { return pixels.at(static_cast<std::size_t>(y * kWidth + x)); }
    // The brightest red in a square around (x, y).
    int MaxRedAround(int x, int y, int r) const {
        int best = 0;
        for (int yy = y - r; yy <= y + r; ++yy)
            for (int xx = x - r; xx <= x + r; ++xx)
                best = std::max(best, Red(Pixel(xx, yy)));
        return best;
    }

    MemoryFileOpener* files = nullptr;
    std::unique_ptr<VisualEffects> fx;
    std::unique_ptr<VisualTrails> trails;
    std::vector<std::uint32_t> pixels;
};

TEST_F(ParticleLayersDrawTest, RingsAndOwnBurstsAreAddedWhereAskedAndSharedBurstsAreLeftQueued) {
    ASSERT_NO_FATAL_FAILURE(MakeEffects());
    BurstParams own;
    // Kind 0 sends the burst to the overlay's own sprite layer. The second burst keeps the default
    // kind, which queues it on the shared layer.
    own.kind = 0;
    own.x = 480.0f;
    own.y = 120.0f;
    ASSERT_TRUE(fx->AddBurst(&own));
    BurstParams shared;
    shared.x = 320.0f;
    shared.y = 360.0f;
    ASSERT_TRUE(fx->AddBurst(&shared));
    // 29 updates here and one more below bring the bursts to age 30 of their default 60. The ring
    // joins only for the last update because it lives 16 frames and would otherwise be gone before
    // the draw.
    for (int i = 0; i < 29; ++i)
        fx->Update();
    ASSERT_TRUE(fx->AddRing(160, 120));
    fx->Update();
    DrawEffects();

    EXPECT_TRUE(RgbNear(Pixel(160, 120), 0xFFFFFFFFu, 2)) << std::hex << Pixel(160, 120);
    // Half-way through its life: opacity sqrt(0.5), added onto the grey.
    const int expected = 0x40 + static_cast<int>(0.7071f * 255.0f);
    // 0.7071 x 255 gives 180, and 64 + 180 = 244. That stays below 255, so saturation cannot hide
    // a wrong opacity.
    EXPECT_NEAR(Red(Pixel(480, 120)), expected, 4) << std::hex << Pixel(480, 120);
    EXPECT_EQ(Pixel(480, 60), kGrey) << "the burst is 50 pixels high by now";
    EXPECT_EQ(Pixel(320, 360), kGrey) << "the bullets layer draws the shared burst layer";
    RefPtr<SpriteBatch> layer16 = gGraphicsDevice.GetSpriteBatch(VisualEffects::kSharedBurstLayer);
    // One group still waiting shows the shared burst really was queued and that Draw left it
    // alone; a grey pixel by itself would also fit a burst that was never made. It is cleared so
    // no sprite stays behind.
    EXPECT_EQ(layer16->GroupCount(), 1);
    layer16->Clear();
    EXPECT_EQ(gGraphicsDevice.GetSpriteBatch(fx->spriteLayer)->GroupCount(), 0) << "its own layer is emptied";
}

TEST_F(ParticleLayersDrawTest, TheBlendingSceneHidesTheOverlay) {
    ASSERT_NO_FATAL_FAILURE(MakeEffects());
    FakeGameView game;
    game.counters[Txt(txt::VisualSceneCounterMode)] = 3;
    // In mode 3 the overlay's opacity is 1 - 10000 / 10000 = 0. The ring is placed where the
    // previous test finds pure white, so plain grey here can only come from the blend.
    game.counters[Txt(txt::VisualSceneCounterBlend)] = 10000;
    SetGameView(&game);
    ASSERT_TRUE(fx->AddRing(160, 120));
    fx->Update();
    DrawEffects();
    EXPECT_EQ(Pixel(160, 120), kGrey);
}

TEST_F(ParticleLayersDrawTest, SparklesAreFirstDarkenedOnTheDarkStage) {
    ASSERT_NO_FATAL_FAILURE(MakeEffects());
    FakeGameView game;
    SetGameView(&game);
    auto timeline = std::make_unique<FakeTimeline>();
    timeline->name = Txt(txt::VisualEffectsTimelineName);
    // The raw pointer is taken before ownership moves to the manager. It stays valid until
    // TearDown removes the timeline by name.
    FakeTimeline* state = timeline.get();
    ASSERT_TRUE(gVisualManager.Add(std::move(timeline)));

    VisualEffects::ScoreSparkle s;
    s.x = 320.0f;
    s.y = 240.0f;
    s.width = s.height = 64.0f;
    s.age = 22; // opacity t (1 - t) x 1.2 with t = 22 / 45: about 0.3
    // 0.489 x 0.511 x 1.2 is 0.300. On the dark stage the grey first drops to 64 x 0.7 = 44.8 and
    // then gains 76.5, giving about 121; elsewhere it is 64 + 76.5, about 140. The gap is far
    // wider than the tolerance of 3.
    const float alpha = 22.0f / 45.0f * (1.0f - 22.0f / 45.0f) * 1.2f;
    struct Case {
        std::int32_t stage;
        std::int32_t state;
        bool dark;
    };
    // The last two cases each miss one condition, so they fail if the stage or the timeline state
    // alone were enough to darken.
    for (const Case c : {Case{5, 14, true}, Case{5, 13, false}, Case{4, 14, false}}) {
        game.stage = c.stage;
        state->state = c.state;
        // The list is filled directly and no Update follows, so the age stays at 22 and the
        // expected opacity holds for each case.
        fx->scoreSparkles.assign(1, s);
        DrawEffects();
        const float under = c.dark ? 64.0f * (1.0f - alpha) : 64.0f;
        EXPECT_NEAR(Red(Pixel(320, 240)), under + 255.0f * alpha, 3.0f) << c.stage << " " << c.state;
    }
}

TEST_F(ParticleLayersDrawTest, ExplosionsShardsAndFlashesAreDrawnInTheScene) {
    ASSERT_NO_FATAL_FAILURE(MakeEffects());
    // Explosions take a world position, while flashes and shards take screen coordinates, so the
    // wanted pixel is converted first. The three effects sit in separate parts of the window so
    // that none can light another's pixel.
    const plat::Vec3 at = fx->ScreenToWorld(160.0f, 360.0f);
    ASSERT_TRUE(fx->EmitExplosion(1, at.x, at.y, at.z, 0, 0.05f));
    ASSERT_TRUE(fx->AddFlash(300, 480, 360, 1, 60));
    ASSERT_TRUE(fx->EmitShards(10, 320, 120, 0xFFFF0000u));
    fx->Update();
    DrawEffects();
    // Sizes, angles and speeds are drawn at random, so these are lower bounds well above the
    // background's 0x40. The shards also drift, hence the search in a square around their origin.
    EXPECT_GT(Red(Pixel(160, 360)), 0xB0) << std::hex << Pixel(160, 360);
    EXPECT_GT(Red(Pixel(480, 360)), 0xB0) << std::hex << Pixel(480, 360);
    EXPECT_GT(MaxRedAround(320, 120, 8), 0x80);
    EXPECT_EQ(Pixel(20, 20), kGrey);
}

TEST_F(ParticleLayersDrawTest, TheOverlayDrawsAgainAfterADeviceReset) {
    ASSERT_NO_FATAL_FAILURE(MakeEffects());
    // The order matters: the overlay is told of the loss before the device resets and of the
    // return only afterwards. The ring and the flash are added last, so they depend on resources
    // used after the reset.
    fx->OnDeviceLost();
    ASSERT_TRUE(gGraphicsDevice.Reset(false));
    fx->OnDeviceReset();
    ASSERT_TRUE(fx->AddRing(160, 120));
    ASSERT_TRUE(fx->AddFlash(300, 480, 360, 1, 60));
    fx->Update();
    DrawEffects();
    EXPECT_TRUE(RgbNear(Pixel(160, 120), 0xFFFFFFFFu, 2)) << std::hex << Pixel(160, 120);
    EXPECT_GT(Red(Pixel(480, 360)), 0xB0) << std::hex << Pixel(480, 360);
}

TEST_F(ParticleLayersDrawTest, TrailParticlesAreAddedOrLaidOverByTheirTechnique) {
    trails = std::make_unique<VisualTrails>();
    ASSERT_GT(trails->texture, 0);
    struct Case {
        std::uint8_t primary;
        int red, green;
    };
    // With technique 1 the colour is added: 0x40 + 0x80 = 0xC0 red, green unchanged. With 0 it
    // covers the grey, leaving 0x80 red and no green.
    for (const Case c : {Case{1, 0xC0, 0x40}, Case{0, 0x80, 0x00}}) {
        TrailElementParams p;
        p.mode = kTrailPointBurst;
        p.count = 1;
        p.positionA[2] = 2.0f;
        p.colour = 0x00800000u;
        p.primaryTechnique = c.primary;
        const std::int32_t h = trails->AddTrail(&p);
        trails->Update();
        Frame([this] { trails->Draw(); });
        EXPECT_NEAR(Red(Pixel(320, 240)), c.red, 3) << int(c.primary) << std::hex << " " << Pixel(320, 240);
        EXPECT_NEAR(Green(Pixel(320, 240)), c.green, 3) << int(c.primary);
        // A particle 58 pixels high reaches 29 from the centre at y 240, so y 150, 90 pixels up,
        // must be untouched.
        EXPECT_EQ(Pixel(320, 150), kGrey) << "0.2 world units at 2 in front: about 58 pixels";
        // Without this the additive particle of the first case would still be drawn in the second
        // and spoil its exact colours.
        trails->RemoveTrail(h);
    }
}

TEST_F(ParticleLayersDrawTest, TrailParticlesIgnoreTheDepthBuffer) {
    trails = std::make_unique<VisualTrails>();
    TrailElementParams p;
    p.mode = kTrailPointBurst;
    p.count = 1;
    p.positionA[2] = 2.0f;
    p.colour = 0x00FF0000u;
    trails->AddTrail(&p);
    trails->Update();
    // Only depth is cleared again, to 0, the nearest value, so an ordinary depth test would reject
    // a particle 2 units away. Full red passes the check below whether it is added or laid over.
    Frame([this] {
        // Everything already in the picture is nearer.
        gGraphicsDevice.GetDevice()->Clear(plat::kGlClearZBuffer, 0, 0.0f, 0);
        trails->Draw();
    });
    EXPECT_GT(Red(Pixel(320, 240)), 0xF0);
}

// The shipped data: every picture, the shell model and its effect load, and a shell draws.
TEST(VisualEffectsShippedData, PicturesModelAndEffectLoadAndTheShellDraws) {
    ShippedArchiveFolder folder;
    if (!folder.Available())
        GTEST_SKIP() << "default archives not built here";
    if (GlTestContext::Window() == nullptr)
        GTEST_SKIP() << "no window";
    // Remembers whether this test opened the archives, so that it closes only what it opened. If
    // they were open already, Init is not called at all.
    const bool opened = !gPackArchiveSet.IsInitialised();
    ASSERT_TRUE(!opened || gPackArchiveSet.Init(4));
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(kWidth, kHeight));
    ASSERT_EQ(gGraphicsDevice.GetNullImage(), 0);
    {
        VisualEffects fx;
        VisualTrails trails;
        for (TextureSlot slot : {fx.burstTexture, fx.explosionTexture, fx.ringTexture, fx.sparkleTexture,
                                 fx.darkSparkleTexture, trails.texture}) {
            const TextureRef ref = gGraphicsDevice.GetTexture(slot);
            ASSERT_FALSE(ref.IsEmpty()) << slot;
            EXPECT_NE(ref.texture, gGraphicsDevice.GetNullImageTexture().texture);
        }
        const TextureRef sheet = gGraphicsDevice.GetTexture(fx.explosionTexture);
        // The explosion sheet is cut into 8 by 8 cells, numbered 0 to 63, so both sides must
        // divide evenly for cells to fall on whole pixels.
        EXPECT_EQ(sheet.width % 8, 0);
        EXPECT_EQ(sheet.height % 8, 0);
        EXPECT_EQ(gGraphicsDevice.GetTexture(fx.ringTexture).width, 128);
        EXPECT_EQ(gGraphicsDevice.GetTexture(fx.burstTexture).height, 128);
        EXPECT_GE(gGraphicsDevice.GetTexture(trails.texture).width, 7 * 128);
        EXPECT_EQ(gGraphicsDevice.GetTexture(trails.texture).height, 128);

        RefPtr<Effect> shell = gGraphicsDevice.GetEffect(Txt(txt::VisualEffectsEffectName));
        ASSERT_TRUE(shell) << "the shell effect does not compile";
        EXPECT_TRUE(shell->HasTechnique(Txt(txt::VisualEffectsShellAppear)));
        EXPECT_TRUE(shell->HasTechnique(Txt(txt::VisualEffectsShellHold)));
        ASSERT_GE(fx.shellModel, 0) << "the shell model did not load";

        CameraNode* scene = gGraphicsDevice.GetCamera(gGraphicsDevice.CreateCamera());
        const int target = gGraphicsDevice.CreateNode();
        gGraphicsDevice.GetNode(target)->SetParent(scene, false);
        gGraphicsDevice.GetNode(target)->SetPosition({0.0f, 0.0f, 40.0f});
        ASSERT_TRUE(fx.ShowShell(target, 4, 0.5f));
        // The shell needs 45 updates to appear; the other 15 show that it then stays held, since
        // nothing lets it go.
        for (int i = 0; i < 60; ++i)
            fx.Update();
        ASSERT_EQ(fx.shellState, 1);
        plat::GlDevice* dev = gGraphicsDevice.GetDevice();
        dev->BeginScene();
        dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF000000u, 1.0f, 0);
        fx.Draw();
        std::vector<std::uint32_t> px;
        dev->ReadBackBuffer(&px);
        dev->EndScene();
        // The alpha byte is masked off because the clear sets it everywhere; any colour left over
        // the black was drawn. The threshold of 1000 is about a third of a percent of the window's
        // 307200 pixels.
        const auto lit =
            std::count_if(px.begin(), px.end(), [](std::uint32_t p) { return (p & 0xFFFFFFu) != 0; });
        EXPECT_GT(lit, 1000) << "the held shell is drawn round the target";
        // Takes the target along as the camera's child, while the device still exists.
        gGraphicsDevice.DestroyNodeTree(scene);
    }
    gGraphicsDevice.Shutdown();
    // Later tests see the archives as they found them.
    if (opened)
        ResetArchiveSet(gPackArchiveSet);
}

} // namespace
