/*
 * Tests when a texture may report itself as opaque. The answer follows the contents: an upload or
 * unlock of a level can grant or withdraw it, and one level without data or with an alpha below
 * full is enough to deny it. A format without alpha is opaque from the start, while a render
 * target with alpha and a DXT1 texture with solid blocks are expected to answer no.
 */
#include "Platform/GlTexture.h"
#include "Platform/GlDevice.h"
#include "Support/GlTestContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace plat;

namespace {

class GlTextureOpacityTest : public ::testing::Test {
protected:
    void SetUp() override {
        dev = GlTestContext::FreshDevice(64, 48);
        if (dev == nullptr)
            GTEST_SKIP() << "no OpenGL 3.3 context";
    }
    std::shared_ptr<GlTexture> Make(GlFormat format, uint32_t levels, uint32_t usage = 0) {
        std::shared_ptr<GlTexture> t;
        EXPECT_EQ(kGlOk, dev->CreateTexture(4, 4, levels, usage, format, GlPool::Managed, &t));
        return t;
    }
    // B, G, R, A texels of one level, all of alpha `alpha` but the last, which has `last`.
    static std::vector<uint8_t> Texels(uint32_t side, uint8_t alpha, uint8_t last) {
        // The colour bytes stay at 0x40, so a check that read the wrong byte of a texel would not
        // find it opaque.
        std::vector<uint8_t> bytes(side * side * 4, 0x40);
        for (size_t i = 3; i < bytes.size(); i += 4)
            bytes[i] = alpha;
        bytes.back() = last;
        return bytes;
    }
    GlDevice* dev = nullptr;
};

TEST_F(GlTextureOpacityTest, OpaqueOnlyWhileEveryLevelHoldsAlphaOneThroughout) {
    auto t = Make(GlFormat::A8R8G8B8, 1);
    EXPECT_FALSE(t->IsOpaque()) << "nothing uploaded yet";
    ASSERT_EQ(kGlOk, t->Upload(0, Texels(4, 0xFF, 0xFF).data(), 16));
    EXPECT_TRUE(t->IsOpaque());
    ASSERT_EQ(kGlOk, t->Upload(0, Texels(4, 0xFF, 0xFE).data(), 16));
    EXPECT_FALSE(t->IsOpaque()) << "one texel short of 1";
    ASSERT_EQ(kGlOk, t->Upload(0, Texels(4, 0xFF, 0xFF).data(), 16));
    EXPECT_TRUE(t->IsOpaque()) << "filled again";

    // Written through a lock: the texel the lock changed counts.
    GlLockedRect locked{};
    ASSERT_EQ(kGlOk, t->LockRect(0, &locked, 0));
    // Byte 3 is the alpha of the first texel, as the order is B, G, R, A.
    locked.bits[3] = 0x00;
    ASSERT_EQ(kGlOk, t->UnlockRect(0));
    EXPECT_FALSE(t->IsOpaque());

    // A chain is opaque once its last level is, and not while one level is missing.
    auto chain = Make(GlFormat::A8R8G8B8, 3);
    ASSERT_EQ(3u, chain->GetLevelCount());
    ASSERT_EQ(kGlOk, chain->Upload(0, Texels(4, 0xFF, 0xFF).data(), 16));
    ASSERT_EQ(kGlOk, chain->Upload(1, Texels(2, 0xFF, 0xFF).data(), 8));
    EXPECT_FALSE(chain->IsOpaque());
    ASSERT_EQ(kGlOk, chain->Upload(2, Texels(1, 0xFF, 0xFF).data(), 4));
    EXPECT_TRUE(chain->IsOpaque());
    // Level 1 is replaced on its own; levels 0 and 2 are still full, so this one texel decides the
    // answer.
    ASSERT_EQ(kGlOk, chain->Upload(1, Texels(2, 0xFF, 0x10).data(), 8));
    EXPECT_FALSE(chain->IsOpaque()) << "a lower level with a see-through texel";
}

TEST_F(GlTextureOpacityTest, FormatsAndTargets) {
    EXPECT_TRUE(Make(GlFormat::X8R8G8B8, 1)->IsOpaque()) << "no alpha to read";
    EXPECT_FALSE(Make(GlFormat::A8R8G8B8, 1, kGlUsageRenderTarget)->IsOpaque())
        << "drawn into, never vouched for";
    EXPECT_TRUE(Make(GlFormat::X8R8G8B8, 1, kGlUsageRenderTarget)->IsOpaque());
    auto alpha = Make(GlFormat::A8, 1);
    const std::vector<uint8_t> full(16, 0xFF);
    ASSERT_EQ(kGlOk, alpha->Upload(0, full.data(), 4));
    EXPECT_TRUE(alpha->IsOpaque());
    std::vector<uint8_t> partial = full;
    // One byte per texel with a pitch of 4: index 5 is the second texel of the second row.
    partial[5] = 0x80;
    ASSERT_EQ(kGlOk, alpha->Upload(0, partial.data(), 4));
    EXPECT_FALSE(alpha->IsOpaque());
    if (dev->CheckDeviceFormat(0, GlResourceType::Texture, GlFormat::Dxt1)) {
        auto dxt = Make(GlFormat::Dxt1, 1);
        // The first end colour, 0xFFFF, is greater than the second, 0, and each index is 0, so the
        // block decodes to solid white; the answer is still no.
        const std::vector<uint8_t> block = {0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0};
        ASSERT_EQ(kGlOk, dxt->Upload(0, block.data(), 8));
        EXPECT_FALSE(dxt->IsOpaque()) << "compressed blocks are not read";
    }
}

} // namespace
