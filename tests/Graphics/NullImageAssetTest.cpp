/*
 * Loads the placeholder image from the source tree with the platform's reader and requires full
 * opacity throughout its top level; without the QF_SOURCE_DIR variable the test is skipped.
 */
#include "Platform/Image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

TEST(NullImageAssetTest, ShippedPlaceholderIsAnOpaqueImageOurReaderLoads) {
    const char* root = std::getenv("QF_SOURCE_DIR");
    if (root == nullptr)
        GTEST_SKIP() << "QF_SOURCE_DIR not set";
    std::ifstream in(std::string(root) + "/assets/data00/visual/system/NullImage.dds", std::ios::binary);
    ASSERT_TRUE(in.good());
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    plat::ImageLoadRequest req;
    req.format = plat::ImageFormat::A8R8G8B8;
    plat::Image img;
    ASSERT_TRUE(plat::image_load(bytes.data(), bytes.size(), req, img));
    ASSERT_GE(img.LevelCount(), 1u);
    const auto& px = img.levels[0].pixels;
    // An A8R8G8B8 texel lies in memory as blue, green, red, alpha, so alpha is at offset 3 of each
    // four bytes.
    for (size_t i = 3; i < px.size(); i += 4)
        ASSERT_EQ(255, px[i]) << "texel " << i / 4;
}

} // namespace
