#include "Sound/SoundManager.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(SoundManager, MasterVolumesAreClampedToPercent) {
    const struct {
        float in;
        float out;
    } cases[] = {
        {50.5f, 50.5f}, {-1.0f, 0.0f}, {100.5f, 100.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases) {
        SoundManager sound;
        sound.SetEffectsMaster(c.in);
        sound.SetMusicMaster(c.in);
        EXPECT_EQ(sound.effectsMaster, c.out) << c.in;
        EXPECT_EQ(sound.musicMaster, c.out) << c.in;
    }
}

TEST(SoundManager, WithoutDefinitionsNothingPlays) {
    SoundManager sound;
    EXPECT_EQ(sound.PlaySound("decide", 100), -1);
    EXPECT_FALSE(sound.StopSound(-1));
    EXPECT_FALSE(sound.FadeMusic(100, 0));
    EXPECT_EQ(sound.GetMusicVolume(), 0);
    EXPECT_EQ(sound.musicPlayer, nullptr);
}

} // namespace
