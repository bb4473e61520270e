/*
 * Compiles the effects of three visual layers and checks that the techniques, annotations and
 * parameters those layers name are there. One table drives ExpectEffectsOffered, which runs on the
 * fixture's device and again on a device started with the shipped data. The second run then builds
 * the layers themselves, draws the player's ship, reads the back buffer and judges the picture by
 * pixel counts and mean columns. The layers live in an inner scope, so they are gone before that
 * device is shut down.
 */
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Platform/GlDevice.h"
#include "Support/FakeGameView.h"
#include "Support/LayerTestDevice.h"
#include "Support/SceneTestDevice.h"
#include "Support/ShippedData.h"
#include "Visual/VisualPlayerModel.h"
#include "Visual/VisualScoreItems.h"
#include "Visual/VisualWeapon.h"
#include "Visual/VisualWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Selects the setter ExpectEffectsOffered tries on the effect; with None it tries neither.
enum class Parameter { None, Float, Vector };

// One effect and what its layer asks of it. With kind None the parameter is never read, so the
// first row of the table just repeats its effect name there.
struct LayerEffect {
    TextId name;
    TextId file;
    std::vector<TextId> techniques;
    Parameter kind;
    TextId parameter;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<LayerEffect>& LayerEffects() {
    static const std::vector<LayerEffect> effects = {
        {txt::VisualPlayerModelEffectName,
         txt::VisualPlayerModelEffectFile,
         {txt::VisualPlayerModelTechniqueA, txt::VisualPlayerModelTechniqueB,
          txt::VisualPlayerModelTechniqueC},
         Parameter::None,
         txt::VisualPlayerModelEffectName},
        {txt::VisualWorldEffectName,
         txt::VisualWorldEffectFile,
         {txt::VisualWorldTechniqueA, txt::VisualWorldTechniqueB},
         Parameter::Float,
         txt::VisualWorldParamRamp},
        {txt::VisualScoreItemsEffectName,
         txt::VisualScoreItemsEffectFile,
         {txt::VisualScoreItemsTechniqueGlow, txt::VisualScoreItemsTechniqueSolid},
         Parameter::Vector,
         txt::VisualScoreItemsParamColour},
    };
    return effects;
}

// Each technique stands in for the standard lit technique, the one the shipped meshes draw in.
void ExpectEffectsOffered() {
    for (const LayerEffect& e : LayerEffects()) {
        gGraphicsDevice.RegisterEffect(Txt(e.name), Txt(e.file));
        RefPtr<Effect> effect = gGraphicsDevice.GetEffect(Txt(e.name));
        // A failed ASSERT leaves this helper but not the test that called it. A caller that must
        // not go on wraps the call in ASSERT_NO_FATAL_FAILURE, as the shipped data test does.
        ASSERT_TRUE(effect) << Txt(e.file);
        for (TextId technique : e.techniques) {
            EXPECT_TRUE(effect->HasTechnique(Txt(technique))) << Txt(technique);
            const char* stands = effect->GetAnnotation(Txt(technique), Txt(txt::AnnotationOverride));
            ASSERT_NE(stands, nullptr) << Txt(technique);
            EXPECT_STREQ(stands, Txt(txt::TechTransformLight)) << Txt(technique);
        }
        if (e.kind == Parameter::Vector) {
            EXPECT_TRUE(effect->SetVector(Txt(e.parameter), {0.5f, 0.5f, 0.5f, 0.5f})) << Txt(e.parameter);
        }
        if (e.kind == Parameter::Float) {
            EXPECT_TRUE(effect->SetFloat(Txt(e.parameter), 0.5f)) << Txt(e.parameter);
        }
    }
}

using VisualLayerEffects = LayerTestDevice;

TEST_F(VisualLayerEffects, EachCompilesWithTheTechniquesAndParameterItsLayerNames) {
    ExpectEffectsOffered();
}

// The shipped data set has what the layers load: the player's ship scene with its hidden part, the
// aura, the item models, the glow and spark pictures and the effects. The ship faces the right of
// the screen (its red tail fin is behind the middle of its picture).
TEST(VisualLayerShippedData, LoadsAndTheShipFacesRight) {
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(640, 480));
    FakeGameView view;
    ScopedGameView installed(&view);
    {
        // The layers below are local to this block and release what they hold while the device is
        // still running.
        ASSERT_NO_FATAL_FAILURE(ExpectEffectsOffered());
        VisualScoreItems items;
        EXPECT_NE(gGraphicsDevice.GetNode(items.modelA), nullptr);
        EXPECT_NE(gGraphicsDevice.GetNode(items.modelB), nullptr);
        VisualWeapon weapon;
        EXPECT_GE(weapon.sparkTexture, 0);

        VisualPlayerModel v;
        SceneNode* ship = gGraphicsDevice.GetNode(v.shipNode);
        ASSERT_NE(ship, nullptr);
        ASSERT_NE(gGraphicsDevice.GetNode(v.auraNode), nullptr);
        EXPECT_GE(v.glowTexture, 0);
        SceneNode* hidden = ship->FindByName(Txt(txt::VisualPlayerModelHiddenPart));
        ASSERT_NE(hidden, nullptr);
        EXPECT_FALSE(hidden->IsVisible());
        // The middle of the 640 by 480 screen, which leaves room on each side for the ship and
        // later for the aura.
        v.SetScreenPosition(320.0f, 240.0f);
        v.SetAttitude(0, nullptr, 0.0f);
        // The two means hold running sums of columns until the pixel loop is over, and are divided
        // by their counts afterwards. Red pixels are counted in both pairs.
        struct Picture {
            int drawn = 0;
            double meanX = 0;
            int red = 0;
            double redMeanX = 0;
        };
        // Draws the model alone on opaque black and reads the buffer before the scene ends, so a
        // pixel that is not 0xFF000000 came from the model. The model is captured by reference:
        // the second call sees the effect mode set in between.
        const auto draw = [&v] {
            plat::GlDevice* dev = gGraphicsDevice.GetDevice();
            gGraphicsDevice.BeginScene();
            dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF000000u, 1.0f, 0);
            v.Draw();
            std::vector<std::uint32_t> px;
            dev->ReadBackBuffer(&px);
            gGraphicsDevice.EndScene();
            Picture p;
            for (size_t i = 0; i < px.size(); ++i) {
                if (px[i] == 0xFF000000u)
                    continue;
                // Pixels lie row by row, 640 to a row: index 1000 is column 360 of row 1.
                const int x = static_cast<int>(i % 640);
                const int r = static_cast<int>((px[i] >> 16) & 0xFF);
                const int g = static_cast<int>((px[i] >> 8) & 0xFF);
                const int b = static_cast<int>(px[i] & 0xFF);
                ++p.drawn;
                p.meanX += x;
                // Red has to lead both other channels by more than 60: (200, 100, 100) counts,
                // (200, 150, 100) does not.
                if (r > g + 60 && r > b + 60) {
                    ++p.red;
                    p.redMeanX += x;
                }
            }
            // With nothing counted the divisor is 1 and the mean stays 0, instead of 0 / 0 giving
            // NaN.
            p.meanX /= p.drawn > 0 ? p.drawn : 1;
            p.redMeanX /= p.red > 0 ? p.red : 1;
            return p;
        };
        const Picture plain = draw();
        EXPECT_GT(plain.drawn, 150) << "the ship is about 40 pixels long";
        // This has to stop the test: without a red pixel redMeanX would be 0 and the comparison
        // below would hold for no reason.
        ASSERT_GT(plain.red, 0);
        EXPECT_LT(plain.redMeanX, plain.meanX) << "the tail is on the left";
        v.SetEffectMode(1);
        // The mode is set and one Update run before the second picture, which must gain more than
        // 2000 pixels over the plain one.
        v.Update();
        EXPECT_GT(draw().drawn, plain.drawn + 2000) << "the flashing aura surrounds it";
    }
    gGraphicsDevice.Shutdown();
}

} // namespace
