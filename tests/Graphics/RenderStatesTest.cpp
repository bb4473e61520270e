#include "Graphics/RenderStates.h"

#include "Platform/GlDevice.h"
#include "Support/BatchTestDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

class RenderStatesTest : public BatchTestDevice {
protected:
    float BiasAfter(float bias) {
        RenderStates::SetLodBias(bias);
        const std::uint32_t bits =
            gGraphicsDevice.GetDevice()->GetSamplerState(0, plat::GlSamplerState::MipLodBias);
        float set = 0.0f;
        std::memcpy(&set, &bits, sizeof set);
        return set;
    }
};

// A blur asked for on the 640 x 480 field samples the same level at every back-buffer size: a
// smaller buffer takes less bias (never below none), a larger one more; no bias stays none.
TEST_F(RenderStatesTest, LodBiasIsSetForTheFieldAtEveryBackBufferSize) {
    struct Case {
        int width;
        int height;
        float asked;
        float set;
    };
    const Case cases[] = {
        {640, 480, 2.5f, 2.5f},    {640, 480, 0.0f, 0.0f},  {320, 240, 2.5f, 1.5f},
        {320, 240, 8.0f, 7.0f},    {320, 240, 0.5f, 0.0f},  {320, 240, 0.0f, 0.0f},
        {1280, 960, 2.5f, 3.5f},   {1280, 960, 0.0f, 0.0f}, {1600, 1200, 5.0f, 6.3219281f},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Open(c.width, c.height));
        EXPECT_NEAR(BiasAfter(c.asked), c.set, 1e-4f) << c.width << " x " << c.height << ", bias " << c.asked;
    }
}

} // namespace
