// The results screen after a finished new game: the records panel shows what the game just
// recorded (level, best stage of the difficulty, the ending), drawn from the settings that the
// switch to the results filled.
#include "App/GameMain.h"
#include "App/Settings.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/FontSet.h"
#include "ScreensRig.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualMessageBox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class ResultsRecords : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string skip = screens_.Open(640, 480);
        if (!skip.empty()) {
            GTEST_SKIP() << skip;
        }
    }
    void TearDown() override {
        gFontSet.recording = nullptr;
        screens_.Close();
    }
    ScreensDevice screens_;
};

const TextRun* Find(const std::vector<TextRun>& runs, const std::string& text, int font) {
    for (const TextRun& r : runs) {
        if (r.text == text && r.font == font) {
            return &r;
        }
    }
    return nullptr;
}

TEST_F(ResultsRecords, TheRecordsPanelShowsWhatTheFinishedGameRecorded) {
    ScreensRig rig;
    ASSERT_TRUE(rig.Load());
    // The loader's end enters the title.
    rig.Ticks(30);
    Settings& settings = rig.game.GetSettings();
    // The game saves its records when it ends; these must not stay in the bin folder.
    struct Restore {
        Settings& s;
        int startKind = s.startKind;
        bool playSwitch = s.playSwitch;
        int gameMode = s.gameMode;
        int playPoints = s.playPoints;
        int level = s.level;
        std::uint32_t endingsSeen = s.endingsSeen;
        int bestStage[Settings::kModes] = {s.bestStage[0], s.bestStage[1], s.bestStage[2], s.bestStage[3]};
        ~Restore() {
            s.startKind = startKind;
            s.playSwitch = playSwitch;
            s.gameMode = gameMode;
            s.playPoints = playPoints;
            s.level = level;
            s.endingsSeen = endingsSeen;
            for (int m = 0; m < Settings::kModes; ++m) {
                s.bestStage[m] = bestStage[m];
            }
        }
    } restore{settings};
    settings.startKind = 1;
    settings.playSwitch = false;
    settings.gameMode = 2;
    settings.playPoints = 1;
    settings.level = 1;
    settings.endingsSeen = 0;
    for (int& best : settings.bestStage) {
        best = 0;
    }
    GameSession& session = rig.game.Session();
    session.stage = 3;
    session.difficulty = 2;
    session.counters.Set(Txt(txt::CounterSecondEnding), 1);

    // The screen reads the program's settings; the rig's game is not the program's.
    auto* box = dynamic_cast<VisualMessageBox*>(gVisualManager.Find(Txt(txt::VisualNameMessageBox)));
    ASSERT_NE(box, nullptr);
    box->settings = &settings;
    ASSERT_TRUE(rig.game.SwitchScene(GameMain::kSceneRanking));
    // The end of a run shows the system pass, as the game scene does when it leaves.
    gVisualManager.FadeToPass(kPassSystem, 0);
    rig.Ticks(120);
    ASSERT_EQ(rig.game.CurrentScene(), GameMain::kSceneRanking);
    std::vector<TextRun> runs;
    gFontSet.recording = &runs;
    rig.Ticks(1);
    gFontSet.recording = nullptr;
    const Frame frame = rig.Read();
    Dump(frame, "results_records");

    // Points 1 + stage 3 x 2 make level 3; the second ending records best stage 8 on difficulty 2.
    EXPECT_EQ(settings.level, 3);
    EXPECT_EQ(settings.bestStage[2], 8);
    const TextRun* level = Find(runs, "3", 15);
    ASSERT_NE(level, nullptr) << "the level's number";
    EXPECT_NEAR(level->left, 434.0f, 3.0f);
    const TextRun* best = Find(runs, "8", 15);
    ASSERT_NE(best, nullptr) << "the best stage's number";
    EXPECT_NEAR(best->left, 477.0f + 64.0f, 3.0f);
    EXPECT_EQ(Find(runs, "0", 15), nullptr) << "difficulties without a stage show nothing";
    // The icons: level, difficulty 2 and the second ending, each a drawn picture in its place.
    for (int x : {419, 451 + 64, 579}) {
        EXPECT_GT(frame.ColoursIn(x, 389, x + 33, 422), 20u) << "icon at " << x;
    }
    box->settings = nullptr;
}

} // namespace
