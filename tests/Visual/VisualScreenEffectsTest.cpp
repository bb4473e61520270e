/*
 * Checks a timed full-screen effect made of five parts that follow one clock. Start turns a frame
 * count into a step per update, shows the visual and sends the parts back to the screen's centre;
 * Update moves the clock on until it reaches kEndTime, where the effect stops and hides itself.
 * The short form gives the parts a different timing. Some tests go round the clock and hand a part
 * a chosen time, while the device tests read drawn pixels and follow textures, states and buffers
 * through loss and reset.
 */
#include "Visual/VisualScreenEffects.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlDevice.h"
#include "Support/BatchTestDevice.h"
#include "Visual/ScreenEffectFlare.h"
#include "Visual/ScreenEffectRays.h"
#include "Visual/ScreenEffectRing.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The cast is not checked at run time: it relies on the rays being the third entry of parts. A new
// order of the parts means changing this index, the flares' one below and those the tests use for
// the ring and the flash.
ScreenEffectRays& Rays(VisualScreenEffects& fx) {
    return static_cast<ScreenEffectRays&>(*fx.parts[2]);
}
ScreenEffectFlare& Flares(VisualScreenEffects& fx) {
    return static_cast<ScreenEffectFlare&>(*fx.parts[4]);
}

// Updates until the effect stops; the number of updates it ran.
int RunToEnd(VisualScreenEffects& fx) {
    // The cap ends the loop for an effect that does not stop; the 100000 returned then fails the
    // comparison with the expected count.
    int updates = 0;
    while (fx.running != 0 && updates < 100000) {
        fx.Update();
        ++updates;
    }
    return updates;
}

// 720 frames become 720 x 1.6666666 = 1200 steps, and 0.95 x 1200 is 1140 updates. For 1 frame the
// result is 0.95 x 1.67 = 1.58, so the second update is the one that passes the end.
TEST(VisualScreenEffects, RunsItsLengthAndThenHidesItself) {
    struct Case {
        std::int32_t frames;
        std::uint8_t shortForm;
        int updates;
    };
    // 0.95 / (1 / (n x 1.6666666)) updates; counts of 0 or less run as 1.
    const Case cases[] = {{720, 0, 1140}, {180, 1, 285}, {60, 0, 95}, {1, 0, 2}, {0, 0, 2}, {-40, 1, 2}};
    VisualScreenEffects fx;
    EXPECT_EQ(fx.groupMask, kVisualGroupInGame);
    EXPECT_EQ(fx.parts.size(), 5u);
    for (const Case& c : cases) {
        // Hidden first, so that active being true afterwards is the work of Start.
        fx.Deactivate();
        fx.Start(c.frames, c.shortForm);
        EXPECT_TRUE(fx.active) << "a start shows the visual";
        EXPECT_EQ(RunToEnd(fx), c.updates) << c.frames;
        EXPECT_FALSE(fx.active) << c.frames;
        EXPECT_GE(fx.time, VisualScreenEffects::kEndTime);
        EXPECT_FALSE(fx.Draw()) << "nothing drawn once stopped";
    }
}

// After the visual's name come the keyword and an optional frame count; without the count 720 is
// used. An unknown keyword makes Command return false.
TEST(VisualScreenEffects, CommandsStartTheFullFormAndStopIt) {
    VisualScreenEffects fx;
    const std::string show = Txt(txt::VisualKeywordShow);
    const std::string stop = Txt(txt::VisualScreenEffectsKeywordStop);
    ASSERT_TRUE(fx.Command({"fx", show}));
    EXPECT_EQ(fx.running, 1);
    EXPECT_EQ(fx.parts[0]->shortForm, 0);
    EXPECT_FLOAT_EQ(fx.step, 1.0f / (720 * 1.6666666f));
    ASSERT_TRUE(fx.Command({"fx", show, "180"}));
    EXPECT_FLOAT_EQ(fx.step, 1.0f / (180 * 1.6666666f));
    ASSERT_TRUE(fx.Command({"fx", stop}));
    EXPECT_EQ(fx.running, 0);
    EXPECT_FALSE(fx.Command({"fx", "sparkle"}));
    EXPECT_TRUE(fx.Command({"fx", Txt(txt::VisualKeywordDeactivate)}));
    EXPECT_FALSE(fx.active);
}

// Fifty updates of 1 / 166.7 bring the clock to about 0.3, the centre is moved away and the first
// run uses the short form, so the second start has each of the checked values to put back.
TEST(VisualScreenEffects, ARestartGoesBackToTheCentreAndTheStartOfTheClock) {
    VisualScreenEffects fx;
    fx.Start(100, 1);
    for (int i = 0; i < 50; ++i)
        fx.Update();
    const float away[3] = {100.0f, 50.0f, 0.5f};
    fx.SetCenter(away);
    fx.Start(100, 0);
    EXPECT_EQ(fx.time, 0.0f);
    for (const auto& part : fx.parts) {
        EXPECT_EQ(part->centre[0], 320.0f);
        EXPECT_EQ(part->centre[1], 240.0f);
        EXPECT_EQ(part->shortForm, 0);
    }
}

// The parts get their time directly, without running the effect, and are restarted for each row
// because the start hands them the form. The same time can differ by form: at 0.55 the flash is
// half white in the full form and absent in the short one.
TEST(VisualScreenEffects, TheWhiteFlashAndTheRingFollowTheClock) {
    struct Flash {
        float t;
        std::uint8_t shortForm;
        int alpha;
    };
    // The short form jumps to full white at 0.6 and is gone by 0.61.
    const Flash flashes[] = {{0.49f, 0, 0}, {0.55f, 0, 127}, {0.55f, 1, 0}, {0.6f, 1, 255},
                             {0.605f, 1, 127}, {0.61f, 1, 0}, {0.7f, 0, 0}};
    VisualScreenEffects fx;
    for (const Flash& f : flashes) {
        fx.StartAtCenter(f.shortForm);
        // parts[3] is the flash. Half way up is 127.5, so the check below allows a difference of 1
        // for rounding.
        fx.parts[3]->Update(f.t);
        EXPECT_NEAR(fx.parts[3]->FlashAlpha(), f.alpha, 1) << f.t << " short " << int(f.shortForm);
    }

    struct Radii {
        float t;
        std::uint8_t shortForm;
        float inner, outer;
    };
    // Both radii at 1000 put the ring off the screen, whose corners are 400 pixels from the
    // centre. At 0.6 the outer radius is 0 while the inner one is 150, so code that uses them
    // cannot count on outer being the larger.
    const Radii radii[] = {{0.3f, 0, 1000, 1000}, {0.56f, 0, 200, 500}, {0.6f, 0, 150, 0},
                           {0.8f, 0, 925, 990}, {0.7f, 1, 125, 100}, {0.85f, 1, 1000, 1000}};
    for (const Radii& r : radii) {
        fx.StartAtCenter(r.shortForm);
        Rays(fx).Update(r.t);
        EXPECT_NEAR(Rays(fx).inner[0], r.inner, 0.05f) << r.t;
        EXPECT_NEAR(Rays(fx).outer[1], r.outer, 0.05f) << r.t;
    }
}

// The ring has 144 segments of two triangles, 144 x 6 = 864 vertices. The last segment starts at
// index 858, and its far edge has to be the first segment's near edge. Those positions are
// compared exactly, because even a rounding difference could leave a crack.
TEST(VisualScreenEffects, TheRingClosesOnItselfWithItsCoordinatesRunningBackToZero) {
    VisualScreenEffects fx;
    ScreenEffectRays& rays = Rays(fx);
    rays.Update(0.56f);
    ASSERT_EQ(rays.vertices.size(), 864u);
    const RayVertex* last = &rays.vertices[143 * 6];
    EXPECT_EQ(last[0].u, 143.0f / 144.0f);
    // The closing edge carries u 0, the coordinate of the ring's start, and not 144 / 144 = 1.
    EXPECT_EQ(last[1].u, 0.0f);
    EXPECT_EQ(last[1].x, rays.vertices[0].x);
    EXPECT_EQ(last[3].y, rays.vertices[2].y);
    // Inner corners 200 and outer 500 pixels from the centre.
    EXPECT_NEAR(std::hypot(rays.vertices[0].x - 320.0f, rays.vertices[0].y - 240.0f), 200.0f, 0.01f);
    // Index 8 is the third vertex of the second segment, an outer corner like index 2 in the
    // first.
    EXPECT_NEAR(std::hypot(rays.vertices[8].x - 320.0f, rays.vertices[8].y - 240.0f), 500.0f, 0.01f);
}

// The sheet has 16 cells, 0 to 15. Growth uses the first eight, so the cell is 7 just before
// growthFrames and 8 from there on. The loop takes ages far beyond that, where the cell still has
// to stay within the sheet.
TEST(VisualScreenEffects, AFlaresCellNeverPassesTheSheet) {
    VisualScreenEffects fx;
    for (std::uint8_t shortForm : {0, 1}) {
        fx.StartAtCenter(shortForm);
        const ScreenEffectFlare& flare = Flares(fx);
        EXPECT_EQ(flare.Cell(0.0f), 0);
        EXPECT_EQ(flare.Cell(flare.growthFrames - 0.01f), 7);
        EXPECT_EQ(flare.Cell(flare.growthFrames), 8);
        for (float age = 0.0f; age < 10000.0f; age += 3.5f) {
            EXPECT_GE(flare.Cell(age), 0);
            EXPECT_LE(flare.Cell(age), 15);
        }
    }
}

// The generators are global and other tests draw from them, so the counts are compared with those
// at the start and not with zero. A draw from gGameRandom here would shift the random numbers the
// game gets next.
TEST(VisualScreenEffects, LooksDrawOnlyFromTheEffectGenerator) {
    VisualScreenEffects fx;
    const std::uint32_t game = gGameRandom.GetDrawCount();
    const std::uint32_t looks = gEffectRandom.GetDrawCount();
    fx.Start(120, 0);
    RunToEnd(fx);
    fx.Start(120, 1);
    RunToEnd(fx);
    EXPECT_EQ(gGameRandom.GetDrawCount(), game);
    EXPECT_GT(gEffectRandom.GetDrawCount(), looks);
    // Every flare got under way and none was left flying.
    for (const Flare& f : Flares(fx).flares)
        EXPECT_EQ(f.active, 0);
}

// A particle's velocity is its position divided by its life, with the sign turned: at 150 with a
// life of 100 it moves -1.5 per update and reaches 0 as its life ends. The size runs towards 2 in
// the same way.
TEST(VisualScreenEffects, RingParticlesHeadForTheCentreAndRespawnAfterTheirLife) {
    VisualScreenEffects fx;
    auto& ring = static_cast<ScreenEffectRing&>(*fx.parts[1]);
    ASSERT_EQ(ring.particles.size(), 30u);
    for (const RingParticle& p : ring.particles) {
        EXPECT_GE(p.life, 100.0f);
        EXPECT_LE(p.life, 199.0f);
        EXPECT_LE(std::fabs(p.position[0]), 250.0f);
        EXPECT_NEAR(p.position[0] + p.velocity[0] * p.life, 0.0f, 0.01f);
        EXPECT_FLOAT_EQ(p.size[0] + p.sizeVelocity[0] * p.life, 2.0f);
    }
    RingParticle& first = ring.particles[0];
    // Copied before the loop, because first refers to a particle that the respawn writes to.
    const float life = first.life;
    // Runs one update more than the whole part of the life: a life of 100 gets 101 updates, and
    // the last one finds it over and puts the age back to 0.
    for (int i = 0; i <= static_cast<int>(life); ++i)
        ring.Update(0.3f);
    EXPECT_EQ(first.age, 0.0f) << "respawned the update after its life";
}

// The effect on a device: pictures by name from memory.
class VisualScreenEffectsDraw : public BatchTestDevice {
protected:
    // A skip in the base SetUp returns from that function only, so it has to be asked for here
    // before files is used.
    void SetUp() override {
        BatchTestDevice::SetUp();
        if (IsSkipped())
            return;
        AddPictures();
    }
    // Called a second time by the test on a larger screen, after it has opened its own device.
    void AddPictures() {
        // Only the flare sheet: the other parts have no picture and draw nothing.
        files->AddTexture(Txt(txt::VisualScreenEffectsFlarePicture), TestDds(64, 64, 1, false, 0xFF404040u));
    }
};

// On a ground of 0x20 a growing flare of 0x40 adds up to 0x60, while one past growthFrames
// replaces the ground with 0x40. The second flare sits 200 pixels left of the centre, at x 120; at
// x 500 there is no flare and the ground stays.
TEST_F(VisualScreenEffectsDraw, YoungFlaresAddOntoThePictureAndOldOnesCoverIt) {
    VisualScreenEffects fx;
    // The missing pictures make the call return false, yet the flare sheet is loaded all the same.
    ASSERT_TRUE(fx.OnDeviceReset() == false) << "three pictures are missing";
    ASSERT_GE(Flares(fx).Picture(), 0);
    fx.Start(720, 0);
    ScreenEffectFlare& flare = Flares(fx);
    flare.Update(0.7f);
    // Replaces whatever flares the update may have started with two known ones, both at the centre
    // until the second is moved.
    flare.flares.assign(2, Flare());
    flare.flares[0].active = 1;
    flare.flares[1].active = 1;
    flare.flares[1].position[0] = -200.0f;
    flare.flares[1].age = flare.growthFrames + 1.0f;

    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    // Both states get known values before Draw, so the checks at the end can tell whether they
    // were put back.
    device->SetRenderState(plat::GlRenderState::DestBlend, plat::kGlBlendZero);
    device->SetTextureStageState(0, plat::GlStageState::AlphaOp, plat::kGlTopModulate);
    ClearTo(0xFF202020u);
    ASSERT_TRUE(fx.Draw());
    EXPECT_TRUE(RgbNear(Pixel(320, 240), 0xFF606060u)) << std::hex << Pixel(320, 240);
    EXPECT_TRUE(RgbNear(Pixel(120, 240), 0xFF404040u)) << std::hex << Pixel(120, 240);
    EXPECT_TRUE(RgbNear(Pixel(500, 240), 0xFF202020u)) << std::hex << Pixel(500, 240);
    // The states the parts changed are back.
    EXPECT_EQ(device->GetRenderState(plat::GlRenderState::DestBlend), plat::kGlBlendZero);
    EXPECT_EQ(device->GetTextureStageState(0, plat::GlStageState::AlphaOp), plat::kGlTopModulate);
    EXPECT_EQ(device->GetRenderState(plat::GlRenderState::Wrap0), 0u);
}

// At 1280 x 960 a logical pixel is two device pixels, so (100, 50) becomes (200, 100). The third
// value of the centre is not scaled.
TEST_F(VisualScreenEffectsDraw, PositionsInLogicalPixelsLandInTheSamePlaceOnALargerScreen) {
    ASSERT_TRUE(Open(1280, 960));
    AddPictures();
    VisualScreenEffects fx;
    fx.OnDeviceReset();
    fx.Start(180, 1);
    const float at[3] = {100.0f, 50.0f, 0.5f};
    fx.SetCenter(at);
    EXPECT_EQ(fx.parts[4]->centre[0], 200.0f);
    EXPECT_EQ(fx.parts[4]->centre[1], 100.0f);
    EXPECT_EQ(fx.parts[4]->centre[2], 0.5f);
    ScreenEffectFlare& flare = Flares(fx);
    flare.Update(0.7f);
    flare.flares.assign(1, Flare());
    flare.flares[0].active = 1;
    ClearTo(0xFF000000u);
    fx.Draw();
    // The flare's 120 logical pixels are 240 here, around (200, 100).
    EXPECT_TRUE(RgbNear(Pixel(200, 100), 0xFF404040u)) << std::hex << Pixel(200, 100);
    // The flare reaches 120 pixels to each side, from x 80 to 320, so 310 is inside and 330
    // outside. Without scaling it would already end at 260.
    EXPECT_TRUE(RgbNear(Pixel(310, 100), 0xFF404040u)) << std::hex << Pixel(310, 100);
    EXPECT_TRUE(RgbNear(Pixel(330, 100), 0xFF000000u)) << std::hex << Pixel(330, 100);
}

// With the fixture's flare sheet and these three pictures OnDeviceReset succeeds. The slot count
// taken after the first load is the measure: a reset that took new slots without giving back the
// old ones would raise it.
TEST_F(VisualScreenEffectsDraw, DeviceLossGivesEverythingBackAndAResetTakesNoNewSlots) {
    // Where the flares fly is the looks generator's; the process seeds it from the clock.
    gEffectRandom.Seed(31u);
    for (const TextId name : {txt::VisualScreenEffectsGlowPicture, txt::VisualScreenEffectsParticlePicture,
                              txt::VisualScreenEffectsRingPicture})
        files->AddTexture(Txt(name), TestDds(16, 16, 1, false, 0xFFFFFFFFu));
    VisualManager manager;
    auto made = std::make_unique<VisualScreenEffects>();
    // Add moves the ownership to the manager; this plain pointer stays usable for as long as the
    // manager keeps the visual.
    VisualScreenEffects* fx = made.get();
    made->name = "fx";
    ASSERT_TRUE(made->OnDeviceReset());
    ASSERT_TRUE(manager.Add(std::move(made)));
    manager.RegisterDeviceListener();
    const size_t slots = gGraphicsDevice.TextureSlotCount();
    EXPECT_TRUE(fx->effectStates);
    EXPECT_TRUE(fx->savedStates);
    EXPECT_TRUE(Rays(*fx).HasVertexBuffer());

    // Called on the visual directly, so the device itself keeps running while the effect lets go
    // of what it holds.
    fx->OnDeviceLost();
    EXPECT_FALSE(fx->effectStates);
    EXPECT_FALSE(Rays(*fx).HasVertexBuffer());
    for (const auto& part : fx->parts)
        EXPECT_EQ(part->Picture(), -1);
    // A reset without a loss before it gives back what it held first.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(fx->OnDeviceReset());
    EXPECT_EQ(gGraphicsDevice.TextureSlotCount(), slots);

    // The device's own reset (a window / full-screen switch) goes round through the manager, and
    // the pass textures are drawn again.
    manager.passTexturesValid = true;
    ASSERT_TRUE(gGraphicsDevice.Reset(false));
    EXPECT_FALSE(manager.passTexturesValid);
    EXPECT_TRUE(fx->effectStates);
    EXPECT_TRUE(Rays(*fx).HasVertexBuffer());
    // The flash in parts[3] has no picture, so it is the one part whose picture number stays
    // negative.
    for (const auto& part : fx->parts)
        EXPECT_EQ(part->Picture() >= 0, part.get() != fx->parts[3].get());
    EXPECT_EQ(gGraphicsDevice.TextureSlotCount(), slots);

    // 800 updates of 1 / 1200 bring the clock to 0.67, well before the end at 0.95.
    fx->Start(720, 0);
    for (int i = 0; i < 800; ++i)
        fx->Update();
    ClearTo(0xFF000000u);
    EXPECT_TRUE(fx->Draw());
    // One pixel of each 8 x 8 block is read, 80 x 60 = 4800 in all, and more than a quarter of
    // them, 1200, must differ from the black ground.
    int lit = 0;
    for (int y = 0; y < 480; y += 8)
        for (int x = 0; x < 640; x += 8)
            lit += Pixel(x, y) != 0xFF000000u ? 1 : 0;
    EXPECT_GT(lit, 80 * 60 / 4) << "the flares show";
    manager.Shutdown();
}

} // namespace
