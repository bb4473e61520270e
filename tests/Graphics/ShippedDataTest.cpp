#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlTexture.h"
#include "Support/SceneTestDevice.h"
#include "Support/ShippedData.h"

#include <gtest/gtest.h>


namespace {

// The packed default data set (beside the test programs) holds the
// placeholder image and the two engine effects under the names the engine asks for.
TEST(ShippedDataTest, PlaceholderAndEngineEffectsLoadFromTheArchives) {
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
    GraphicsDevice gfx;
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(64, 48, gfx));
    TextureRef placeholder = gfx.GetNullImageTexture();
    ASSERT_FALSE(placeholder.IsEmpty());
    EXPECT_GT(placeholder.texture->GetLevelCount(), 1u);
    EXPECT_TRUE(gfx.GetEffect("XEL標準"));
    EXPECT_TRUE(gfx.GetEffect("XELビルボード"));
    gfx.Shutdown();
}

} // namespace
