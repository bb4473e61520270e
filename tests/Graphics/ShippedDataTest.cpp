#include "Data/PackArchiveSet.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlTexture.h"
#include "Support/GlTestContext.h"
#include "Support/SceneTestDevice.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The packed default data set (beside the test programs) holds the
// placeholder image and the two engine effects under the names the engine asks for.
TEST(ShippedDataTest, PlaceholderAndEngineEffectsLoadFromTheArchives) {
    if (!std::filesystem::exists("data00.qmb") || !std::filesystem::exists("data03.qmb"))
        GTEST_SKIP() << "default archives not built here";
    if (GlTestContext::Window() == nullptr)
        GTEST_SKIP() << "no window";
    ASSERT_TRUE(gPackArchiveSet.IsInitialised() || gPackArchiveSet.Init(4));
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
