#include "App/GameMainFakes.h"
#include "App/SettingsTestSupport.h"
#include "Platform/Log.h"
#include "Platform/StringResources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string gLogged;

void CollectLog(const char* piece) {
    gLogged += piece;
}

class GameMainStart : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        gLogged.clear();
        previousSink_ = log_set_sink(CollectLog);
    }
    void TearDown() override {
        log_set_sink(previousSink_);
        SettingsFolderTest::TearDown();
    }

    static bool Announced(const Settings& settings, unsigned id) {
        const char* text =
            plat::ResourceString(id, settings.english ? plat::Language::English : plat::Language::Japanese);
        return text != nullptr && gLogged.find(text) != std::string::npos;
    }

    LogSink previousSink_ = nullptr;
};

TEST_F(GameMainStart, MissingSystemDataIsAnnouncedAndStartsTheFrameClock) {
    GameMainRig rig;
    rig.clock.now = 12345;
    Settings& settings = rig.game.GetSettings();
    settings.playPoints = 77;

    EXPECT_TRUE(rig.game.Start());

    EXPECT_TRUE(Announced(settings, 115)) << gLogged;
    EXPECT_FALSE(Announced(settings, 121));
    EXPECT_FALSE(Announced(settings, 122));
    EXPECT_EQ(settings.playPoints, 1) << "progress is reset";
    EXPECT_EQ(settings.fileVersion, 4);
    EXPECT_EQ(rig.game.NextFrameTime(), 12345);
}

TEST_F(GameMainStart, SystemDataOfAnotherVersionIsAnnouncedAndTakenAsVersionFour) {
    const struct {
        int version;
        unsigned message;
    } cases[] = {{5, 121}, {3, 122}};
    for (const auto& c : cases) {
        {
            Settings saved;
            saved.fileVersion = c.version;
            saved.playPoints = 40;
            ASSERT_EQ(saved.SaveSystemData(), 0);
        }
        gLogged.clear();
        GameMainRig rig;
        rig.game.Start();
        const Settings& settings = rig.game.GetSettings();
        EXPECT_TRUE(Announced(settings, c.message)) << "version " << c.version << ": " << gLogged;
        EXPECT_FALSE(Announced(settings, 115));
        EXPECT_EQ(settings.fileVersion, 4);
        EXPECT_EQ(settings.playPoints, 40) << "the records are kept";
    }
}

} // namespace
