// The script files of the default data set, read from the built archives.
#include "Data/PackArchiveSet.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/ScriptTestSupport.h"
#include "Game/StageScript.h"
#include "Platform/AudioDevice.h"
#include "Sound/SoundManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* const kMusicOrder[] = {"title",  "game01",  "game02",  "game03", "game04",  "game05", "game06",
                                   "game07", "game08",  "game09",  "game10", "game11",  "game12", "game13",
                                   "game14", "ending1", "ending2", "extra",  "results", "loading"};

class ShippedScriptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("data00.qmb") || !std::filesystem::exists("data01.qmb")) {
            GTEST_SKIP() << "default archives not built here";
        }
        ASSERT_TRUE(gPackArchiveSet.IsInitialised() || gPackArchiveSet.Init(4));
    }

    static std::vector<std::string> Files() {
        return {Txt(txt::SetupScriptName),
                Txt(txt::ScriptSetupFile1),
                Txt(txt::ScriptSetupFile2),
                Txt(txt::ScriptExitFile),
                FormatString(Txt(txt::ScriptStageSetupFormat), 1),
                FormatString(Txt(txt::ScriptStageEventsFormat), 1),
                FormatString(Txt(txt::ScriptStageSetupFormat), 2),
                FormatString(Txt(txt::ScriptStageEventsFormat), 2),
                FormatString(Txt(txt::ScriptStageSetupFormat), 3),
                FormatString(Txt(txt::ScriptStageEventsFormat), 3),
                FormatString(Txt(txt::ScriptStageSetupFormat), 4),
                FormatString(Txt(txt::ScriptStageEventsFormat), 4),
                FormatString(Txt(txt::ScriptShortStageFormat), 4),
                FormatString(Txt(txt::ScriptStageEventsFormat), 5)};
    }
};

TEST_F(ShippedScriptsTest, EveryFileReadsWithoutAScriptError) {
    for (const std::string& file : Files()) {
        LogCapture log;
        StageScript script;
        EXPECT_TRUE(script.Load(file, 0, false)) << file;
        EXPECT_FALSE(script.Events().empty()) << file;
        EXPECT_EQ(log.Text(), "") << file;
    }
}

TEST_F(ShippedScriptsTest, TheSetupScriptRegistersTheTwentyTracksAsMusic500On) {
    plat::AudioDevice::SetManualMixing(true);
    ASSERT_TRUE(gSoundManager.Open(nullptr));
    {
        TestSession session;
        LogCapture log;
        EXPECT_TRUE(session->RunScriptFile(Txt(txt::SetupScriptName), true));
        EXPECT_EQ(log.Text(), "");
    }
    std::int32_t number = SoundManager::kFirstMusic;
    for (const char* name : kMusicOrder) {
        ASSERT_EQ(gSoundManager.musicEntries.count(name), 1u) << name;
        EXPECT_EQ(gSoundManager.musicEntries.at(name), number++) << name;
    }
    EXPECT_EQ(gSoundManager.musicEntries.size(), 20u);
    gSoundManager.Close();
    plat::AudioDevice::SetManualMixing(false);
}

// A cleared stage goes on to the next, the fourth in both its forms, and a cleared fourth to the
// fifth, which (not built yet) ends the run after its first frame: the run counts as having
// reached it.
TEST_F(ShippedScriptsTest, TheStagesRunOnToTheFifthWhichEndsTheRun) {
    for (const std::string& file :
         {FormatString(Txt(txt::ScriptStageEventsFormat), 1), FormatString(Txt(txt::ScriptStageEventsFormat), 2),
          FormatString(Txt(txt::ScriptStageEventsFormat), 3), FormatString(Txt(txt::ScriptStageEventsFormat), 4),
          FormatString(Txt(txt::ScriptShortStageFormat), 4)}) {
        StageScript events;
        ASSERT_TRUE(events.Load(file, 0, false)) << file;
        const ScriptEvent last = events.Events().back();
        EXPECT_EQ(last.kind, kScriptNextStage) << file;
        EXPECT_GT(last.time, 0);
        for (const ScriptEvent& e : events.Events())
            EXPECT_NE(e.kind, kScriptEndGame) << file << " line " << e.line;
    }

    StageScript fifth;
    ASSERT_TRUE(fifth.Load(FormatString(Txt(txt::ScriptStageEventsFormat), 5), 0, false));
    ASSERT_EQ(fifth.Events().size(), 1u);
    EXPECT_EQ(fifth.Events()[0].kind, kScriptEndGame);
    // Not at time 0, which runs inside the stage change itself.
    EXPECT_GT(fifth.Events()[0].time, 0);
    StageScript fifthSetup;
    ASSERT_TRUE(fifthSetup.Load(FormatString(Txt(txt::ScriptStageSetupFormat), 5), 0, false));
    EXPECT_TRUE(fifthSetup.Events().empty());
}

} // namespace
