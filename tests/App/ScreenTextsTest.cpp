// Every system screen in each of its states, in both languages, at 640 x 480 through the real frame
// loop: the texts each frame queued (the font set records them) neither overlap one another nor
// leave the screen. A text drawn twice a pixel or two apart is a shadow and overlaps on purpose;
// the backdrop's ticker scrolls across the screen's edges on purpose. QF_SCREEN_DUMP keeps a frame
// of every state as a PNG file.
#include "App/SceneEnding.h"
#include "App/Settings.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/FontSet.h"
#include "ScreensRig.h"
#include "Visual/VisualEnding.h"
#include "Visual/VisualGameStart.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualMessageBox.h"
#include "Visual/VisualOptions.h"
#include "Visual/ReplaySummary.h"
#include "Visual/VisualReplaySelect.h"
#include "Visual/VisualSystemBG.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Fainter texts are not seen.
constexpr float kVisibleAlpha = 0.1f;

bool IsShadowPair(const TextRun& a, const TextRun& b) {
    return a.text == b.text && std::fabs(a.left - b.left) <= 2.0f && std::fabs(a.top - b.top) <= 2.0f;
}

bool Overlap(const TextRun& a, const TextRun& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Describe(const TextRun& r) {
    std::ostringstream out;
    out << '"' << r.text << "\" font " << r.font << " (" << r.left << ", " << r.top << ")-(" << r.right << ", "
        << r.bottom << ")";
    return out.str();
}

// Problems of one frame's texts, one line each. Texts that `scrolls` accepts move across the
// screen's edges on purpose.
std::vector<std::string> CheckRuns(const std::vector<TextRun>& all,
                                   const std::function<bool(const TextRun&)>& scrolls = nullptr) {
    std::vector<TextRun> runs;
    for (const TextRun& r : all) {
        if (r.alpha >= kVisibleAlpha) {
            runs.push_back(r);
        }
    }
    const std::string ticker = Txt(txt::VisualSystemBGTicker);
    std::vector<std::string> problems;
    for (size_t i = 0; i < runs.size(); ++i) {
        const TextRun& a = runs[i];
        const bool marquee = ticker.find(a.text) != std::string::npos || a.text.find(ticker) != std::string::npos ||
                             (scrolls && scrolls(a));
        if (!marquee && (a.left < 0.0f || a.top < 0.0f || a.right > 640.0f || a.bottom > 480.0f)) {
            problems.push_back("off screen: " + Describe(a));
        }
        for (size_t j = i + 1; j < runs.size(); ++j) {
            const TextRun& b = runs[j];
            if (Overlap(a, b) && !IsShadowPair(a, b)) {
                problems.push_back("overlap: " + Describe(a) + " and " + Describe(b));
            }
        }
    }
    return problems;
}

// The replay scene as the replay-selection screen reads it, with a loaded replay of three sections.
class LoadedReplayScene : public VisualReplaySelect::Source {
public:
    LoadedReplayScene() {
        replay.hasHeader = true;
        replay.outcome = 0;
        for (int stage = 0; stage < 3; ++stage) {
            ReplaySummary::Section s;
            s.stage = stage;
            replay.sections.push_back(s);
        }
    }
    int MenuCursor() const override { return cursor; }
    int SectionOffset() const override { return 0; }
    bool ReplayLoaded() const override { return true; }
    int SubState() const override { return subState; }
    int SubStateFrames() const override { return 100; }
    void DescribeLoadedReplay(ReplaySummary& summary) const override { summary = replay; }
    bool English() const override { return true; }
    int DefaultRateA(int) const override { return 10000; }
    int DefaultRateB(int) const override { return 10000; }
    int ProgramMinorVersion() const override { return 1; }

    int cursor = 0;
    int subState = 1;
    ReplaySummary replay;
};

// The system screens in four groups, each from a freshly loaded game.
enum class ScreenGroup { TitleAndGameStart, Options, ReplayAndResults, Endings };

class ScreenTexts : public ::testing::TestWithParam<std::tuple<bool, ScreenGroup>> {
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

    // Draws one frame after `settle` ticks and checks the texts it queued.
    void Check(ScreensRig& rig, const std::string& state, int settle = 1,
               const std::function<bool(const TextRun&)>& scrolls = nullptr) {
        rig.Ticks(settle);
        std::vector<TextRun> runs;
        gFontSet.recording = &runs;
        rig.Ticks(1);
        gFontSet.recording = nullptr;
        const std::string name = state + (English() ? "_en" : "_ja");
        Dump(rig.Read(), "texts_" + name);
        for (const std::string& problem : CheckRuns(runs, scrolls)) {
            ADD_FAILURE() << name << ": " << problem;
        }
        ++states_;
    }

    // What a scene does with its screen when it leaves; the test moves between scenes directly.
    static void Leave(TextId visualName) {
        if (Visual* v = gVisualManager.Find(Txt(visualName))) {
            v->Deactivate();
        }
    }

    bool English() const { return std::get<0>(GetParam()); }

    void TitleAndGameStart(ScreensRig& rig);
    void Options(ScreensRig& rig);
    void ReplayAndResults(ScreensRig& rig);
    void Endings(ScreensRig& rig);

    ScreensDevice screens_;
    int states_ = 0;
};

TEST(ScreenTextRules, ShadowsMayOverlapOtherTextsMayNot) {
    const TextRun a{"RUN TIME", 4, 1.0f, 10, 10, 50, 17};
    TextRun shadow = a;
    shadow.left += 1;
    shadow.right += 1;
    shadow.top += 1;
    shadow.bottom += 1;
    TextRun other{"01:39", 4, 1.0f, 40, 12, 65, 19};
    TextRun below{"TIME", 4, 1.0f, 10, 18, 30, 25};
    TextRun faint{"01:39", 4, 0.05f, 40, 12, 65, 19};
    TextRun cut{"LUNATIC", 4, 1.0f, 600, 300, 641, 307};
    EXPECT_TRUE(CheckRuns({a, shadow, below, faint}).empty());
    EXPECT_EQ(1u, CheckRuns({a, other}).size());
    EXPECT_EQ(1u, CheckRuns({cut}).size());
}

TEST_P(ScreenTexts, EverySystemScreenKeepsItsTextsApartAndOnTheScreen) {
    ScreensRig rig;
    rig.game.GetSettings().english = English();
    ASSERT_TRUE(rig.Load());
    switch (std::get<1>(GetParam())) {
    case ScreenGroup::TitleAndGameStart:
        TitleAndGameStart(rig);
        if (!HasFatalFailure()) {
            EXPECT_EQ(states_, 3 + VisualGameStart::kRows + VisualGameStart::kChoicesA + VisualGameStart::kChoicesB);
        }
        break;
    case ScreenGroup::Options:
        Options(rig);
        if (!HasFatalFailure()) {
            EXPECT_EQ(states_, 9 + OptionsWorkingCopy::kTracks + 12);
        }
        break;
    case ScreenGroup::ReplayAndResults:
        ReplayAndResults(rig);
        if (!HasFatalFailure()) {
            EXPECT_EQ(states_, 1 + VisualReplaySelect::kItems + 2 * VisualMessageBox::kStates);
        }
        break;
    case ScreenGroup::Endings:
        Endings(rig);
        // Both endings are sampled until they leave their scene.
        EXPECT_GT(states_, 12);
        break;
    }
}

void ScreenTexts::TitleAndGameStart(ScreensRig& rig) {
    // Title: the logo alone, then with its menu.
    Check(rig, "title", 120);
    rig.Press(kInputStart);
    Check(rig, "title_menu", 30);

    // Game start, from the title's first item: every page, row and choice.
    rig.Press(kInputStart);
    rig.Ticks(260);
    ASSERT_EQ(rig.game.CurrentScene(), 1);
    auto* gameStart = dynamic_cast<VisualGameStart*>(gVisualManager.Find(Txt(txt::VisualNameGameStart)));
    ASSERT_NE(gameStart, nullptr);
    for (int row = 0; row < VisualGameStart::kRows; ++row) {
        gameStart->SetPage(VisualGameStart::kPageRow);
        gameStart->SetRow(row);
        Check(rig, "gamestart_row" + std::to_string(row), 20);
    }
    for (int choice = 0; choice < VisualGameStart::kChoicesA; ++choice) {
        gameStart->SetPage(VisualGameStart::kPageChoiceA);
        gameStart->SetChoiceA(choice, true);
        Check(rig, "gamestart_mode" + std::to_string(choice), 20);
    }
    for (int choice = 0; choice < VisualGameStart::kChoicesB; ++choice) {
        gameStart->SetPage(VisualGameStart::kPageChoiceB);
        gameStart->SetChoiceB(choice, true);
        Check(rig, "gamestart_stage" + std::to_string(choice), 20);
    }
    gameStart->SetPage(VisualGameStart::kPageConfirm);
    Check(rig, "gamestart_confirm", 20);

    Leave(txt::VisualNameGameStart);
}

// Options: both pages with every item chosen, every music track, the assignment prompt and the hint
// that the second ending unlocks; long play data.
void ScreenTexts::Options(ScreensRig& rig) {
    ASSERT_TRUE(rig.game.SwitchScene(6));
    rig.Ticks(120);
    auto* options = dynamic_cast<VisualOptions*>(gVisualManager.Find(Txt(txt::VisualNameOptions)));
    ASSERT_NE(options, nullptr);
    Settings& settings = rig.game.GetSettings();
    // The game saves its settings when it ends; these records must not stay in the bin folder.
    struct Restore {
        Settings& s;
        int level = s.level;
        int playCount = s.playCount;
        std::int64_t runTime = s.runTime;
        std::int64_t playTime = s.playTime;
        std::int64_t bestA[Settings::kModes] = {s.bestScoreA[0], s.bestScoreA[1], s.bestScoreA[2], s.bestScoreA[3]};
        std::int64_t bestB[Settings::kModes] = {s.bestScoreB[0], s.bestScoreB[1], s.bestScoreB[2], s.bestScoreB[3]};
        ~Restore() {
            s.level = level;
            s.playCount = playCount;
            s.runTime = runTime;
            s.playTime = playTime;
            for (int d = 0; d < Settings::kModes; ++d) {
                s.bestScoreA[d] = bestA[d];
                s.bestScoreB[d] = bestB[d];
            }
        }
    } restore{settings};
    settings.level = 999;
    settings.playCount = 99999;
    settings.runTime = (999LL * 3600 + 59 * 60 + 59) * 1000 + 990;
    settings.playTime = (99LL * 3600 + 1 * 60 + 39) * 1000;
    for (int d = 0; d < Settings::kModes; ++d) {
        settings.bestScoreA[d] = 123456789000LL + d;
        settings.bestScoreB[d] = 987654321012LL;
    }
    auto* backdrop = dynamic_cast<VisualSystemBG*>(gVisualManager.Find(Txt(txt::VisualNameSystemBG)));
    ASSERT_NE(backdrop, nullptr);
    backdrop->settings = &settings;
    OptionsWorkingCopy values;
    values.english = English();
    values.endingsSeen = 3;
    options->source = &values;
    options->SetPage(VisualOptions::kPageMain);
    rig.Ticks(60);
    for (int item = 0; item < 9; ++item) {
        values.cursor = item;
        values.bottomRow = item % 5;
        Check(rig, "options_main" + std::to_string(item));
    }
    for (int track = 0; track < OptionsWorkingCopy::kTracks; ++track) {
        values.musicTrack = track;
        values.padButtons[track % 3] = 32;
        Check(rig, "options_track" + std::to_string(track));
    }
    options->SetPage(VisualOptions::kPageGame);
    rig.Ticks(60);
    for (int item = 0; item < 12; ++item) {
        values.cursor = item;
        values.startLives = item % 6;
        values.optionValue = item % 3;
        values.optionBit2 = item % 2;
        values.rateA[item % 4] = 99;
        Check(rig, "options_game" + std::to_string(item));
    }
    options->source = nullptr;
    backdrop->settings = nullptr;
    Leave(txt::VisualNameOptions);
}

void ScreenTexts::ReplayAndResults(ScreensRig& rig) {
    // Replay selection: empty, then with a replay loaded at each menu item.
    ASSERT_TRUE(rig.game.SwitchScene(5));
    Check(rig, "replay", 120);
    auto* replays = dynamic_cast<VisualReplaySelect*>(gVisualManager.Find(Txt(txt::VisualNameReplaySelect)));
    ASSERT_NE(replays, nullptr);
    LoadedReplayScene loaded;
    replays->source = &loaded;
    for (int item = 0; item < VisualReplaySelect::kItems; ++item) {
        loaded.cursor = item;
        loaded.subState = item == 1 ? 2 : 1;
        Check(rig, "replay_loaded" + std::to_string(item), 10);
    }
    replays->source = nullptr;
    Leave(txt::VisualNameReplaySelect);

    // Results and messages: every state of the box, with a message and every announcement.
    ASSERT_TRUE(rig.game.SwitchScene(4));
    rig.Ticks(60);
    auto* box = dynamic_cast<VisualMessageBox*>(gVisualManager.Find(Txt(txt::VisualNameMessageBox)));
    ASSERT_NE(box, nullptr);
    for (int a = 0; a < VisualMessageBox::kAnnouncements; ++a) {
        box->QueueAnnouncement(a);
    }
    // With the ranking switch on, so that the registration panel shows too; the replay saved under
    // a long name, then not saved.
    box->rankingSwitchOverride = 1;
    for (int saved : {2, 1}) {
        box->results.replaySaveResult = saved;
        box->results.replayName = "qf_2026-12-14_23-59-59_lunatic";
        for (int state = 0; state < VisualMessageBox::kStates; ++state) {
            box->SetState(state);
            box->SetText(Txt(state % 2 == 0 ? txt::SceneRankingErrorHost : txt::SceneRankingErrorReplay));
            Check(rig, "results" + std::to_string(saved) + "_" + std::to_string(state), 20);
        }
    }
    box->rankingSwitchOverride = -1;
    Leave(txt::VisualNameMessageBox);
}

void ScreenTexts::Endings(ScreensRig& rig) {
    // Both endings, sampled across their whole programme; the credits scroll along the bottom strip.
    const auto credits = [](const TextRun& r) { return r.top >= 420.0f && r.bottom <= 480.0f; };
    for (bool second : {false, true}) {
        rig.game.GetSceneEnding().endingKind = second;
        ASSERT_TRUE(rig.game.SwitchScene(3));
        auto* ending = dynamic_cast<VisualEnding*>(gVisualManager.Find(Txt(txt::VisualNameEnding)));
        ASSERT_NE(ending, nullptr);
        for (float t = 0.0f; t < VisualEnding::kFinishTime; t += 225.0f) {
            ending->time = t;
            Check(rig, std::string(second ? "ending2_" : "ending1_") + std::to_string(static_cast<int>(t)), 1,
                  credits);
            if (rig.game.CurrentScene() != 3) {
                break;
            }
        }
    }
}

std::string LanguageAndGroup(const ::testing::TestParamInfo<std::tuple<bool, ScreenGroup>>& info) {
    static const char* const kGroups[] = {"title", "options", "results", "endings"};
    return std::string(std::get<0>(info.param) ? "English_" : "Japanese_") +
           kGroups[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ScreenTexts,
                         ::testing::Combine(::testing::Values(false, true),
                                            ::testing::Values(ScreenGroup::TitleAndGameStart, ScreenGroup::Options,
                                                              ScreenGroup::ReplayAndResults, ScreenGroup::Endings)),
                         LanguageAndGroup);

} // namespace
