// Every system screen in each of its states, the results and the in-game layers, in both languages
// and at every window size through the real frame loop: the texts each frame queued (the font set
// records them, and the pictures of text) neither overlap one another, cross the edge of a panel
// they lie on nor leave the screen (see ScreenProbe.h). At 640 x 480 every text also stands out
// from what lies behind it: a contrast ratio of 4.5 at least; under 640 x 480 every text's lines are
// at least the smallest face's on the screen. QF_SCREEN_DUMP keeps a frame of every state as a PNG
// file.
#include "App/SceneEnding.h"
#include "App/Settings.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/FontSet.h"
#include "ScreenProbe.h"
#include "ScreensRig.h"
#include "Game/GameMode.h"
#include "Support/FakeGameView.h"
#include "Visual/VisualEnding.h"
#include "Visual/VisualPauseMenu.h"
#include "Visual/VisualStageTitle.h"
#include "Visual/VisualStatus.h"
#include "Visual/VisualGameStart.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualMessageBox.h"
#include "Visual/VisualOptions.h"
#include "Visual/ReplaySummary.h"
#include "Visual/VisualReplaySelect.h"
#include "Visual/VisualSystemBG.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The replay scene as the replay-selection screen reads it, with a loaded replay of a whole run
// along the extra route: a section for every stage, so that every row of the stage grid has its
// line.
class LoadedReplayScene : public VisualReplaySelect::Source {
public:
    LoadedReplayScene() {
        replay.hasHeader = true;
        replay.outcome = 0;
        for (int stage = 0; stage < VisualSystemBG::kGridRows; ++stage) {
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
    bool English() const override { return english; }
    int DefaultRateA(int) const override { return 10000; }
    int DefaultRateB(int) const override { return 10000; }
    int ProgramMinorVersion() const override { return 1; }

    int cursor = 0;
    int subState = 1;
    bool english = true;
    ReplaySummary replay;
};

// The system screens in groups, each from a freshly loaded game; the middle sizes, which sample one
// case of each walk, take all groups from one game, since loading it costs more than their walks.
// The largest sizes walk by group again: one game's every walk at 1280 x 960 and up outlasts a
// test's time limit on a busy machine.
enum class ScreenGroup { TitleAndGameStart, Options, ReplayAndResults, InGame, Endings, All };

struct ScreenCase {
    bool english;
    int width;
    int height;
    ScreenGroup group;
};

// The readable contrast the texts need (the guidelines' level AA for normal text).
constexpr float kMinContrast = 4.5f;
// Fainter texts are fading in or out, or not shown at all.
constexpr float kReadAlpha = 0.1f;
// A stage title card's word piece once it has stopped sliding (below this it is still moving).
constexpr float kSettledWordAlpha = 0.79f;

// What the contrast rule leaves out: the backdrop's ticker (a pattern), the glow under the title's
// menu items, and the stage grid's section lines (a chart of pictures and numbers under a pulsing
// band, not a menu or a help line).
bool Decorative(const TextRun& run) {
    const std::string ticker = Txt(txt::VisualSystemBGTicker);
    if (run.font >= 0 && (ticker.find(run.text) != std::string::npos || run.text.find(ticker) != std::string::npos)) {
        return true;
    }
    const std::string marker = Txt(txt::VisualReplaySelectMarker);
    return run.text == "title menu glow" || run.text == "STAGE" || run.text == "stage number" || run.font == 5 ||
           run.font == 13 || run.font == 14 || run.text == marker;
}

bool ShadowOfLater(const std::vector<TextRun>& runs, size_t i) {
    for (size_t j = i + 1; j < runs.size(); ++j) {
        if (IsShadowPair(runs[i], runs[j])) {
            return true;
        }
    }
    return false;
}

class ScreenTexts : public ::testing::TestWithParam<ScreenCase> {
protected:
    bool English() const { return GetParam().english; }
    // The reference size: every state, and the contrast. Other sizes draw the same logical layout
    // scaled; the smallest, where small texts change face, walks every state too.
    bool FullWalk() const { return GetParam().width <= 640; }
    bool Contrast() const { return GetParam().width == 640; }

    void SetUp() override {
        const std::string skip = screens_.Open(GetParam().width, GetParam().height);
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
        const FrameTexts frame = CaptureTexts(rig);
        const std::string name = state + (English() ? "_en" : "_ja") + "_" + std::to_string(GetParam().width);
        Dump(frame.shown, "texts_" + name);
        const std::string lock = Txt(txt::VisualGameStartLockCaption);
        const auto badge = [&lock](const TextRun& r) { return r.text == lock; };
        for (const std::string& problem : CheckRuns(frame.runs, frame.panels, scrolls, badge)) {
            ADD_FAILURE() << name << ": " << problem;
        }
        if (GetParam().width < 640) {
            std::vector<TextRun> settled;
            for (const TextRun& r : frame.runs) {
                if (!growing_ || !growing_(r)) {
                    settled.push_back(r);
                }
            }
            const float scale = static_cast<float>(GetParam().height) / 480.0f;
            for (const std::string& problem : CheckGlyphSizes(settled, scale)) {
                ADD_FAILURE() << name << ": " << problem;
            }
        }
        if (Contrast() && measureContrast_) {
            for (size_t i = 0; i < frame.runs.size(); ++i) {
                const TextRun& r = frame.runs[i];
                if (r.alpha < kReadAlpha || (scrolls && scrolls(r)) || Decorative(r) || ShadowOfLater(frame.runs, i) ||
                    (readable_ && !readable_(r))) {
                    continue;
                }
                const float c = TextContrast(frame, r);
                if (c < kMinContrast) {
                    ADD_FAILURE() << name << ": contrast " << c << " of " << Describe(r);
                }
            }
        }
        ++states_;
    }

    // What a scene does with its screen when it leaves; the test moves between scenes directly.
    static void Leave(TextId visualName) {
        if (Visual* v = gVisualManager.Find(Txt(visualName))) {
            v->Deactivate();
        }
    }

    // Each of a walk's cases on the full walk, else only the first.
    int Every(int count) const { return FullWalk() ? 1 : count; }

    void TitleAndGameStart(ScreensRig& rig);
    void Options(ScreensRig& rig);
    void ReplayAndResults(ScreensRig& rig);
    void InGameLayers(ScreensRig& rig);
    void ExpectEnlargedPanelLine(ScreensRig& rig);
    void ExpectRowsClearOfPanelBottom(ScreensRig& rig, const std::string& caption);
    void Endings(ScreensRig& rig);

    ScreensDevice screens_;
    int states_ = 0;
    bool measureContrast_ = true;
    // Which texts the contrast rule is for; none set: all.
    std::function<bool(const TextRun&)> readable_;
    // Texts growing to their size, which the size rule leaves until they have.
    std::function<bool(const TextRun&)> growing_;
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
    // A gauge's name scrolls out past the screen's edge but stops short of its number.
    const TextRun name{"Homing Battleship   ", 6, 0.6f, -30, 466, 62, 475};
    const TextRun number{"301", 4, 1.0f, 60, 467, 75, 474};
    const TextRun clear{"301", 4, 1.0f, 64, 467, 79, 474};
    const auto names = [](const TextRun& r) { return r.font == 6; };
    EXPECT_EQ(1u, CheckRuns({name, number}, {}, names).size());
    EXPECT_TRUE(CheckRuns({name, clear}, {}, names).empty());
    // Nor may it pass over another gauge's scrolling name; its own next copy follows on its row.
    const TextRun otherName{"TRAIL CARRIER   -   ", 6, 0.6f, 20, 465, 135, 479};
    const TextRun nextCopy{"Homing Battleship   ", 6, 0.6f, 61, 466, 153, 475};
    EXPECT_EQ(1u, CheckRuns({name, otherName}, {}, [](const TextRun&) { return true; }).size());
    EXPECT_TRUE(CheckRuns({name, nextCopy}, {}, names).empty());
}

TEST_P(ScreenTexts, EverySystemScreenKeepsItsTextsApartAndOnTheScreen) {
    ScreensRig rig;
    rig.game.GetSettings().english = English();
    ASSERT_TRUE(rig.Load());
    const ScreenGroup group = GetParam().group;
    const auto runs = [group](ScreenGroup g) { return group == g || group == ScreenGroup::All; };
    if (runs(ScreenGroup::TitleAndGameStart)) {
        TitleAndGameStart(rig);
    }
    if (runs(ScreenGroup::Options) && !HasFatalFailure()) {
        Options(rig);
    }
    if (runs(ScreenGroup::ReplayAndResults) && !HasFatalFailure()) {
        ReplayAndResults(rig);
    }
    if (runs(ScreenGroup::InGame) && !HasFatalFailure()) {
        InGameLayers(rig);
    }
    if (runs(ScreenGroup::Endings) && !HasFatalFailure()) {
        Endings(rig);
    }
    EXPECT_GT(states_, FullWalk() ? 10 : 2);
}

void ScreenTexts::TitleAndGameStart(ScreensRig& rig) {
    // Title: the logo alone, then with its menu on each item while the planet turns behind it.
    Check(rig, "title", 120);
    rig.Press(kInputStart);
    for (int item = 0; item < 4; item += Every(4)) {
        Check(rig, "title_menu" + std::to_string(item), item == 0 ? 30 : 400);
        rig.Press(kInputDown);
    }
    // Back on the first item for the game start.
    for (int item = FullWalk() ? 4 : 1; item % 4 != 0; ++item) {
        rig.Press(kInputDown);
    }

    // Game start, from the title's first item: every page, row and choice.
    rig.Press(kInputStart);
    rig.Ticks(260);
    ASSERT_EQ(rig.game.CurrentScene(), 1);
    auto* gameStart = dynamic_cast<VisualGameStart*>(gVisualManager.Find(Txt(txt::VisualNameGameStart)));
    ASSERT_NE(gameStart, nullptr);
    for (int row = 0; row < VisualGameStart::kRows; row += Every(VisualGameStart::kRows)) {
        gameStart->SetPage(VisualGameStart::kPageRow);
        gameStart->SetRow(row);
        Check(rig, "gamestart_row" + std::to_string(row), 20);
    }
    for (int choice = 0; choice < VisualGameStart::kChoicesA; choice += Every(VisualGameStart::kChoicesA)) {
        gameStart->SetPage(VisualGameStart::kPageChoiceA);
        gameStart->SetChoiceA(choice, true);
        Check(rig, "gamestart_mode" + std::to_string(choice), 20);
    }
    for (int choice = 0; choice < VisualGameStart::kChoicesB; choice += Every(VisualGameStart::kChoicesB)) {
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
    for (int item = 0; item < 9; item += Every(9)) {
        values.cursor = item;
        values.bottomRow = item % 5;
        Check(rig, "options_main" + std::to_string(item));
    }
    for (int track = 0; track < OptionsWorkingCopy::kTracks; track += Every(OptionsWorkingCopy::kTracks)) {
        values.musicTrack = track;
        values.padButtons[track % 3] = 32;
        Check(rig, "options_track" + std::to_string(track));
    }
    options->SetPage(VisualOptions::kPageGame);
    rig.Ticks(60);
    for (int item = 0; item < 12; item += Every(12)) {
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
    loaded.english = English();
    replays->source = &loaded;
    // Ten-digit scores, as wide as the particulars' reference texts.
    loaded.replay.bestNoRespawn = 123456789012LL;
    loaded.replay.bestWithRespawn = 987654321098LL;
    loaded.replay.finalScore = 999999999999LL;
    loaded.replay.difficulty = 3;
    for (int item = 0; item < VisualReplaySelect::kItems; item += Every(VisualReplaySelect::kItems)) {
        loaded.cursor = item;
        loaded.subState = item == 1 ? 2 : 1;
        Check(rig, "replay_loaded" + std::to_string(item), 10);
        ExpectRowsClearOfPanelBottom(rig, Txt(txt::VisualReplaySelectParticularsCaption));
    }
    // Run settings away from the defaults: the tall panel with their lines too.
    loaded.replay.scoreRateA = 25000;
    loaded.replay.startHitPoints = 500000;
    loaded.replay.runOptions = 6;
    ASSERT_TRUE(replays->RunSettingsChanged(loaded.replay));
    loaded.cursor = 0;
    Check(rig, "replay_changed_settings", 10);
    ExpectRowsClearOfPanelBottom(rig, Txt(txt::VisualReplaySelectParticularsCaption));
    replays->source = nullptr;
    Leave(txt::VisualNameReplaySelect);

    // Results and messages: every state of the box, with a message and every announcement, beside
    // the stage grid of that whole run.
    auto* backdrop = dynamic_cast<VisualSystemBG*>(gVisualManager.Find(Txt(txt::VisualNameSystemBG)));
    ASSERT_NE(backdrop, nullptr);
    backdrop->replayOverride = &loaded.replay;
    // However the walk ends, the backdrop lets go of the replay before it goes.
    const std::unique_ptr<VisualSystemBG, void (*)(VisualSystemBG*)> release(
        backdrop, [](VisualSystemBG* bg) { bg->replayOverride = nullptr; });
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
        for (int state = 0; state < VisualMessageBox::kStates; state += FullWalk() ? 1 : 3) {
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
    // Their texts are not menus: no contrast asked.
    measureContrast_ = false;
    const auto credits = [](const TextRun& r) { return r.top >= 420.0f && r.bottom <= 480.0f; };
    for (bool second : {false, true}) {
        rig.game.GetSceneEnding().endingKind = second;
        ASSERT_TRUE(rig.game.SwitchScene(3));
        auto* ending = dynamic_cast<VisualEnding*>(gVisualManager.Find(Txt(txt::VisualNameEnding)));
        ASSERT_NE(ending, nullptr);
        for (float t = 0.0f; t < VisualEnding::kFinishTime; t += FullWalk() ? 225.0f : 1125.0f) {
            ending->time = t;
            Check(rig, std::string(second ? "ending2_" : "ending1_") + std::to_string(static_cast<int>(t)), 1,
                  credits);
            if (rig.game.CurrentScene() != 3) {
                break;
            }
        }
    }
    // Both endings are sampled until they leave their scene.
    EXPECT_GT(states_, FullWalk() ? 12 : 4);
}

// The in-game layers over an empty field: the status display in every mode that writes texts, with
// both gauges, the countdown readout and the low-hit-point warning; the pause menu in each of its
// row lists; the stage title card through its whole animation; the letterbox banner and the warning.
void ScreenTexts::InGameLayers(ScreensRig& rig) {
    for (TextId name : {txt::VisualNameTitle, txt::VisualNameTitleModel, txt::VisualNameSystemBG}) {
        Leave(name);
    }
    // Left waiting for the start button, the title would start a demonstration of its own after its
    // idle time, with a real stage's popups and title card over the layers walked here; in its menu
    // it waits.
    if (rig.game.CurrentScene() == 0 && rig.title->SubState() == SceneTitle::kPressStart) {
        rig.Press(kInputStart);
    }
    gVisualManager.FadeToPass(kPassGame, 0);
    FakeGameView view;
    view.player.exists = true;
    view.player.x = 320.0f;
    view.player.y = 240.0f;
    view.player.hitPoints = 50000;
    view.stage = 0;
    view.difficulty = 3;
    ScopedGameView installed(&view);
    // The status display lies over the game itself: its texts are placed, not read as a menu.
    measureContrast_ = false;

    auto* status = dynamic_cast<VisualStatus*>(gVisualManager.Find(Txt(txt::VisualNameStatus)));
    ASSERT_NE(status, nullptr);
    status->Activate();
    status->Reset();
    status->SetScore(987654321099LL);
    status->SetHitPoints(50000);
    status->SetFps(59.94f);
    StatusGaugeTarget boss{"TRAIL CARRIER", 90000, 100000, 2};
    StatusGaugeTarget enemy{"ESCORT CRAFT", 1500, 3000, 0};
    status->SetTargetGauge(0, &boss);
    status->ShowBossGauge(1);
    status->SetTargetGauge(1, &enemy);
    rig.Ticks(121);
    StatusGaugeTarget homing{"Homing Battleship", 301, 6000, 0};
    // The gauges' names scroll along their bars, in from the left edge; a copy cut short at the
    // bar's end or its number is the start of the name and its separator.
    const auto names = [&](const TextRun& r) {
        const auto copy = [&r](const std::string& name, TextId separator) {
            const std::string whole = name + Txt(separator);
            return !r.text.empty() && (r.text.rfind(whole, 0) == 0 || whole.rfind(r.text, 0) == 0);
        };
        return copy(boss.name, txt::StatusBossGaugeSeparator) || copy(enemy.name, txt::StatusHitGaugeSeparator) ||
               copy(homing.name, txt::StatusHitGaugeSeparator);
    };
    struct ModeCase {
        const char* name;
        GameMode mode;
    };
    const ModeCase modes[] = {{"play", GameMode::Play},
                              {"replay_title", GameMode::ReplayFromFile},
                              {"replay_playback", GameMode::ReplayPlayback},
                              {"demo", GameMode::Demo},
                              {"continue", GameMode::ContinueCountdown},
                              {"game_over", GameMode::GameOver}};
    for (const ModeCase& m : modes) {
        view.mode = static_cast<std::int32_t>(m.mode);
        status->SetTargetGauge(1, &enemy);
        status->ShowTime(45 * 60 + 30);
        status->SetReplaySpeed(m.mode == GameMode::ReplayPlayback ? 8 : 1);
        if (m.mode == GameMode::ContinueCountdown) {
            status->ShowPrompt(1, 3);
            for (int i = 0; i < 20; ++i) {
                status->TickPrompt();
            }
        } else {
            status->ShowPrompt(0, 0);
        }
        if (m.mode == GameMode::GameOver) {
            status->StartGameOverFade();
            rig.Ticks(400);
        }
        Check(rig, "ingame_" + std::string(m.name), 2, names);
        if (m.mode == GameMode::Play && GetParam().width < 640) {
            ExpectEnlargedPanelLine(rig);
        }
    }
    view.mode = static_cast<std::int32_t>(GameMode::Play);
    status->ShowPrompt(0, 0);

    // The enemy gauge's name scrolls up to its number on a long bar, a short one and one shorter
    // than the number, over the boss gauge and alone, sampled as the name moves.
    for (std::uint8_t bossShown : {1, 0}) {
        status->ShowBossGauge(bossShown);
        for (std::int32_t hitPoints : {1500, 301, 30}) {
            homing.hitPoints = hitPoints;
            for (int step = 0; step < (FullWalk() ? 6 : 2); ++step) {
                status->SetTargetGauge(1, &homing);
                Check(rig, "ingame_gauge" + std::to_string(bossShown) + "_" + std::to_string(hitPoints) + "_" +
                               std::to_string(step),
                      7 + step, names);
            }
        }
    }
    status->ShowBossGauge(1);
    status->Reset();
    status->SetScore(12345600);
    status->SetHitPoints(250000);

    // The ship anywhere under the score panel (its top edge is as high as the ship may fly): every
    // status text over the ship's body has faded to let it through.
    constexpr float kShipHalf = 16.0f;
    for (float x = 400.0f; x <= 620.0f; x += FullWalk() ? 20.0f : 110.0f) {
        for (float y = 15.0f; y <= 35.0f; y += 10.0f) {
            view.player.x = x;
            view.player.y = y;
            rig.Ticks(1);
            const FrameTexts frame = CaptureTexts(rig);
            for (const TextRun& r : frame.runs) {
                if (r.right > x - kShipHalf && r.left < x + kShipHalf && r.bottom > y - kShipHalf &&
                    r.top < y + kShipHalf) {
                    EXPECT_LE(r.alpha, 0.3f) << "ship at " << x << ", " << y << " under " << Describe(r);
                }
            }
        }
    }
    view.player.x = 320.0f;
    view.player.y = 240.0f;

    // The stage title card over the status display, in play and in a demonstration: every stage's
    // card, then the first's from its start until its hide has faded it out.
    if (auto* card = dynamic_cast<VisualStageTitle*>(gVisualManager.Find(Txt(txt::VisualNameStageTitle)))) {
        const std::string name = Txt(txt::VisualNameStageTitle);
        for (GameMode mode : {GameMode::Play, GameMode::Demo}) {
            view.mode = static_cast<std::int32_t>(mode);
            const std::string prefix = std::string("stagetitle_") + (mode == GameMode::Play ? "play" : "demo");
            // The word's pieces slide in from the up-left as they fade in and back out as the card
            // fades: the first crosses the left edge until it settles there.
            const auto sliding = [](const TextRun& r) {
                return r.text == "stage word" && r.alpha < kSettledWordAlpha;
            };
            for (int cell = VisualStageTitle::kCells; cell >= 1; cell -= Every(VisualStageTitle::kCells)) {
                ASSERT_TRUE(card->Command({name, Txt(txt::VisualKeywordShow), std::to_string(cell)}));
                Check(rig, prefix + "_cell" + std::to_string(cell), 120, sliding);
            }
            ASSERT_TRUE(card->Command({name, Txt(txt::VisualKeywordShow), "1"}));
            const int step = FullWalk() ? 8 : 40;
            for (int t = 0; t < 240; t += step) {
                Check(rig, prefix + "_t" + std::to_string(t), t == 0 ? 1 : step, sliding);
            }
            ASSERT_TRUE(card->Command({name, Txt(txt::VisualKeywordHide)}));
            for (int t = 0; t <= VisualStageTitle::kHideFrames; t += step / 2) {
                Check(rig, prefix + "_hide" + std::to_string(t), t == 0 ? 1 : step / 2, sliding);
            }
            rig.Ticks(2);
            EXPECT_FALSE(card->active);
        }
        view.mode = static_cast<std::int32_t>(GameMode::Play);
    } else {
        ADD_FAILURE() << "no stage title card";
    }

    // The pause menu over the status display: every list of rows, each row chosen. Its labels are
    // the menu to read; the dimmed status beneath is not.
    measureContrast_ = true;
    readable_ = [](const TextRun& r) { return r.text == "pause label"; };
    auto* pause = dynamic_cast<VisualPauseMenu*>(gVisualManager.Find(Txt(txt::VisualNamePauseMenu)));
    ASSERT_NE(pause, nullptr);
    pause->Activate();
    pause->SetOpen(true, false);
    struct PauseCase {
        const char* name;
        GameMode mode;
        int level;
        int rows;
    };
    const PauseCase lists[] = {{"play", GameMode::Play, 0, 2},
                               {"replay", GameMode::ReplayPlayback, 0, 5},
                               {"practice", GameMode::StagePractice, 0, 3},
                               {"confirm", GameMode::Play, 1, 2}};
    view.sectionIndex = 1;
    view.sectionCount = 3;
    for (const PauseCase& list : lists) {
        view.mode = static_cast<std::int32_t>(list.mode);
        view.menuLevel = list.level;
        for (int row = 0; row < list.rows; row += Every(list.rows)) {
            view.menuCursor = row;
            Check(rig, "pause_" + std::string(list.name) + std::to_string(row), 10);
        }
    }
    view.menuLevel = 0;
    view.mode = static_cast<std::int32_t>(GameMode::Play);
    pause->SetOpen(false, true);
    pause->Deactivate();
    readable_ = nullptr;

    // The letterbox banner with its caption, then with the weapon notice; the warning while shown.
    // Neither is a menu.
    measureContrast_ = false;
    if (Visual* banner = gVisualManager.Find(Txt(txt::VisualNameBanner))) {
        banner->Activate();
        const std::string name = Txt(txt::VisualNameBanner);
        banner->Command({name, Txt(txt::VisualKeywordShow), "caption"});
        Check(rig, "banner_caption", 90);
        banner->Command({name, Txt(txt::VisualKeywordShow)});
        Check(rig, "banner_notice", 90);
        banner->Command({name, Txt(txt::VisualKeywordHide)});
        rig.Ticks(90);
        banner->Deactivate();
    }
    if (Visual* warning = gVisualManager.Find(Txt(txt::VisualNameWarning))) {
        warning->Activate();
        const std::string name = Txt(txt::VisualNameWarning);
        warning->Command({name, Txt(txt::VisualKeywordShow)});
        // Its title and subtitle slide in from the right edge and out again, growing and shrinking.
        const auto sliding = [](const TextRun&) { return true; };
        growing_ = sliding;
        for (int step = 0; step < 4; step += Every(4)) {
            Check(rig, "warning" + std::to_string(step), step == 0 ? 60 : 40, sliding);
        }
        warning->Command({name, Txt(txt::VisualKeywordHide)});
        rig.Ticks(120);
        warning->Deactivate();
        growing_ = nullptr;
    }
    measureContrast_ = true;
    status->Deactivate();
}

// Enlarged on a small screen, the score panel's small texts keep to its top line: the label a
// word's space (three screen pixels, more than between its own letters) before the score's first
// digit, the frame meter inside the panel's picture (396, 0)-(640, 44).
void ScreenTexts::ExpectEnlargedPanelLine(ScreensRig& rig) {
    const FrameTexts frame = CaptureTexts(rig);
    const float screenScale = static_cast<float>(GetParam().width) / 640.0f;
    const TextRun* label = nullptr;
    const TextRun* score = nullptr;
    const TextRun* meter = nullptr;
    for (const TextRun& r : frame.runs) {
        if (r.text == Txt(txt::StatusScoreLabel)) {
            label = &r;
        } else if (r.text == "9876543210") {
            score = &r;
        } else if (r.text.find("FPS") != std::string::npos) {
            meter = &r;
        }
    }
    ASSERT_TRUE(label != nullptr && score != nullptr && meter != nullptr);
    EXPECT_GE((score->left - label->right) * screenScale, 3.0f) << Describe(*label) << " " << Describe(*score);
    EXPECT_TRUE(meter->left >= 396.0f && meter->right <= 640.0f && meter->top >= 0.0f && meter->bottom <= 44.0f)
        << Describe(*meter);
}

// The lowest line of a panel's texts stands at least three screen pixels above its bottom border,
// so that its letters do not sit on the line.
void ScreenTexts::ExpectRowsClearOfPanelBottom(ScreensRig& rig, const std::string& caption) {
    const FrameTexts frame = CaptureTexts(rig);
    const float screenScale = static_cast<float>(GetParam().height) / 480.0f;
    const TextRun* panel = nullptr;
    for (const TextRun& p : frame.panels) {
        if (p.text == caption && p.alpha >= kReadAlpha) {
            panel = &p;
        }
    }
    ASSERT_NE(panel, nullptr) << "no panel \"" << caption << "\"";
    for (const TextRun& r : frame.runs) {
        const bool inside = r.left >= panel->left && r.right <= panel->right && r.top >= panel->top &&
                            r.bottom <= panel->bottom + 0.5f;
        if (inside && r.alpha >= kReadAlpha) {
            EXPECT_GE((panel->bottom - r.bottom) * screenScale, 3.0f) << Describe(r);
        }
    }
}

std::vector<ScreenCase> Cases() {
    std::vector<ScreenCase> cases;
    const int sizes[][2] = {{640, 480}, {320, 240}, {800, 600}, {1024, 768}, {1280, 960}, {1600, 1200}};
    const ScreenGroup groups[] = {ScreenGroup::TitleAndGameStart, ScreenGroup::Options, ScreenGroup::ReplayAndResults,
                                  ScreenGroup::InGame, ScreenGroup::Endings};
    for (bool english : {false, true}) {
        for (const auto& size : sizes) {
            if (size[0] > 640 && size[0] < 1280) {
                cases.push_back({english, size[0], size[1], ScreenGroup::All});
                continue;
            }
            for (ScreenGroup group : groups) {
                cases.push_back({english, size[0], size[1], group});
            }
        }
    }
    return cases;
}

std::string LanguageSizeAndGroup(const ::testing::TestParamInfo<ScreenCase>& info) {
    static const char* const kGroups[] = {"title", "options", "results", "ingame", "endings", "all"};
    return std::string(info.param.english ? "English_" : "Japanese_") + std::to_string(info.param.width) + "x" +
           std::to_string(info.param.height) + "_" + kGroups[static_cast<int>(info.param.group)];
}

INSTANTIATE_TEST_SUITE_P(BothLanguagesEverySize, ScreenTexts, ::testing::ValuesIn(Cases()), LanguageSizeAndGroup);

} // namespace
