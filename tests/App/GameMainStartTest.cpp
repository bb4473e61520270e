/*
 * Starts the game on a missing, unwritable or differently versioned system data file and checks
 * the message announced, the records kept or reset and the version taken on. The fixture sends the
 * log into gLogged during a test, and Announced searches that text for a resource string. Tests
 * that start the game more than once clear gLogged before each start, or one round's message could
 * answer for the next.
 */
#include "App/GameMainFakes.h"
#include "App/SettingsTestSupport.h"
#include "App/SystemDataFile.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Platform/Log.h"
#include "Platform/MessageBox.h"
#include "Platform/StringResources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::string gLogged;
// Whether the system data file existed each time a box was shown.
std::vector<bool> gFileAtBox;

// Looks at the disk during the call, because a check made after Start could not tell whether the
// file came before the message or after it.
bool NoteFileAtBox(SDL_Window*, const char*, const char*, plat::MessageIcon) {
    gFileAtBox.push_back(std::filesystem::is_regular_file(Txt(txt::SystemDataFileName)));
    return false;
}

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

    // Searches in the language of the settings passed, so pass those of the rig just started. An
    // id without a text counts as not announced.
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
    // Differs from the 1 of fresh records, so a start that left the old progress alone would show.
    settings.playPoints = 77;

    EXPECT_TRUE(rig.game.Start());

    EXPECT_TRUE(Announced(settings, 115)) << gLogged;
    EXPECT_FALSE(Announced(settings, 121));
    EXPECT_FALSE(Announced(settings, 122));
    EXPECT_EQ(settings.playPoints, 1) << "progress is reset";
    EXPECT_EQ(settings.fileVersion, 4);
    EXPECT_EQ(rig.game.NextFrameTime(), 12345);
}

TEST_F(GameMainStart, TheNewFileExistsWhenTheMessageSaysItHasBeenCreated) {
    gFileAtBox.clear();
    plat::SetMessageBoxPresenter(NoteFileAtBox);
    {
        GameMainRig rig;
        rig.game.Start();
        EXPECT_TRUE(Announced(rig.game.GetSettings(), 115));
    }
    plat::SetMessageBoxPresenter(nullptr);
    // Exactly one entry, and a true one: a second box, or a box shown before the file was there,
    // fails.
    EXPECT_EQ(gFileAtBox, std::vector<bool>{true});
}

TEST_F(GameMainStart, TheCreationMessageSpeaksTheLanguageTheSettingsFileChose) {
    for (const bool english : {false, true}) {
        // The start of the round before leaves a file here, and the creation message is for a
        // missing one.
        std::filesystem::remove(Txt(txt::SystemDataFileName));
        {
            Settings chosen;
            chosen.english = english;
            chosen.WriteIni();
        }
        gLogged.clear();
        GameMainRig rig;
        rig.game.Start();
        // Takes the language from the loop, not from the rig's settings as Announced does, so a
        // start that ignored the ini file is caught.
        const char* text =
            plat::ResourceString(115, english ? plat::Language::English : plat::Language::Japanese);
        ASSERT_NE(text, nullptr);
        EXPECT_NE(gLogged.find(text), std::string::npos) << "english " << english << ": " << gLogged;
    }
}

TEST_F(GameMainStart, NoCreationMessageWhenTheFileCannotBeWritten) {
    // A folder in the file's place: nothing can be read from it or written to it.
    std::filesystem::create_directory(Txt(txt::SystemDataFileName));
    ASSERT_EQ(Settings().LoadSystemData(), SystemDataFile::kNoFile) << "read as a missing file";
    GameMainRig rig;
    rig.game.Start();
    EXPECT_FALSE(Announced(rig.game.GetSettings(), 115)) << gLogged;
    EXPECT_EQ(rig.game.GetSettings().playPoints, 1) << "fresh records all the same";
}

TEST_F(GameMainStart, SystemDataOfAnotherVersionIsAnnouncedAndTakenAsVersionFour) {
    // Version 5, above the current 4, calls for message 121; version 3, below it, for 122.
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
