/*
 * Tests the replay selection scene: choosing and loading a file, picking a section, and leaving
 * for the game or the title. TestScene replaces the file chooser, the loader and the message
 * display with scripted versions, while the menu logic under test is the scene's own. The fixture
 * presses buttons for one update each and reads the effects from the settings, the recorded cues
 * and the visuals. A load runs beside the updates, so a test starts it with a press and then keeps
 * updating until the scene has taken its outcome.
 */
#include "App/SceneReplay.h"

#include "App/Settings.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/GameSession.h"
#include "Input/InputManager.h"
#include "Platform/FileChooser.h"
#include "Platform/Log.h"
#include "Platform/StringResources.h"
#include "Sound/SoundManager.h"
#include "Support/PlatformTestFolder.h"
#include "Visual/VisualFader.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Indices into the triggered flags of input port 0, as Tap uses them.
constexpr int kUp = 0;
constexpr int kDown = 2;
constexpr int kDecide = 4;
constexpr int kCancel = 5;
constexpr int kEscape = 9;

// Buttons pressed for exactly the next update.
class TapInput : public InputManager {
public:
    // The flag stays set over any number of updates until Release, which lets a test hold a button
    // through a whole state.
    void Tap(int button) { ports[0].triggered[button] = 1; }
    void Release() {
        for (auto& t : ports[0].triggered) {
            t = 0;
        }
    }
};

// Keeps cues with their volumes and fades as frames and target volume, in call order, so tests can
// compare whole pairs.
class CueRecorder : public SoundManager {
public:
    int PlaySound(const std::string& name, int volume) override {
        cues.emplace_back(name, volume);
        return 0;
    }
    bool FadeMusic(int frames, int target) override {
        fades.emplace_back(frames, target);
        return true;
    }
    std::vector<std::pair<std::string, int>> cues;
    std::vector<std::pair<int, int>> fades;
};

// Overrides Reset with a counter, so the base class's own reset does not run for these visuals.
class CountingVisual : public Visual {
public:
    void Reset() override { ++resets; }
    int resets = 0;
};

// Holds the three visuals the scene works with, under their names from the text table. The table
// must be readable before this is constructed.
class RecordingVisuals : public VisualManager {
public:
    RecordingVisuals() {
        screen = Register<CountingVisual>(txt::VisualNameReplaySelect);
        backdrop = Register<CountingVisual>(txt::VisualNameSystemBG);
        fader = Register<VisualFader>(txt::VisualNameFader);
    }
    // The raw pointer is taken before ownership moves to the manager and is good for as long as
    // the manager keeps the visual.
    template <class T> T* Register(TextId name) {
        auto visual = std::make_unique<T>();
        visual->name = Txt(name);
        T* raw = visual.get();
        Add(std::move(visual));
        return raw;
    }
    CountingVisual* screen = nullptr;
    CountingVisual* backdrop = nullptr;
    VisualFader* fader = nullptr;
};

// A function with a static string, because the log sink in the folder test is a lambda without
// captures and could not reach a local variable.
std::string& Logged() {
    static std::string text;
    return text;
}

// A replay as a loader outcome: the code, and on success the header and section stages.
struct FakeFile {
    // 0 loads the file; another value is returned to the scene as the loader's error code.
    int code = 0;
    int major = 1;
    int minor = 1;
    std::vector<int> stages = {0};
};

// The scene with its chooser, loader and message boxes replaced.
class TestScene : public SceneReplay {
public:
    using SceneReplay::SceneReplay;

    std::vector<std::string> choices; // paths handed out in turn; "" cancels
    std::map<std::string, FakeFile> files;
    std::vector<std::string> messages;
    // Filled on every call to the chooser, cancelled ones included, so its size tells how often
    // the chooser was opened.
    std::vector<plat::FileChooserRequest> requests;
    // When set, a load waits (at most a few seconds) until the test lets it end.
    bool gated = false;
    // A promise gives out its future once, so a scene with gated set can run a single load.
    std::promise<void> release;

protected:
    // An empty list cancels and stays empty, while an empty string at the front cancels and is
    // used up. With the choices "" and "a", the first call cancels and the second returns "a".
    bool ChooseFile(const plat::FileChooserRequest& request, std::string& path) override {
        requests.push_back(request);
        if (choices.empty() || choices.front().empty()) {
            if (!choices.empty()) {
                choices.erase(choices.begin());
            }
            return false;
        }
        path = choices.front();
        choices.erase(choices.begin());
        return true;
    }
    // Runs while the test goes on updating the scene, so files and gated must be set before the
    // load starts.
    int LoadReplay(Replay& replay, const std::string& path) override {
        if (gated) {
            release.get_future().wait_for(std::chrono::seconds(5));
        }
        // A path that was not registered gets a default entry here and so loads successfully, as
        // version 1.1 with one section for stage 0.
        const FakeFile& f = files[path];
        // The version is filled in before the error code is returned, so a failed load can still
        // name it in its message.
        replay.header->major = f.major;
        replay.header->minor = f.minor;
        if (f.code != 0) {
            return f.code;
        }
        // Reached on success alone: a failing file leaves the outcome as the scene passed it in
        // and adds no sections. A freshly reset replay counts as unfinished, and so as not loaded.
        replay.header->outcome = 0;
        for (int stage : f.stages) {
            auto section = std::make_unique<ReplaySection>();
            section->stage = stage;
            replay.sections.push_back(std::move(section));
        }
        return 0;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

// Builds a scene with its services for each test. The members are constructed in the order they
// are declared, and several depend on that order.
class SceneReplayTest : public ::testing::Test {
protected:
    // The minor version the scene takes as its own. A replay with another one is loaded with a
    // warning.
    static constexpr int kMinor = 1;

    SceneReplayTest()
        : scene(SceneReplay::Services{{&settings, &input, &sound, &visuals, &session}, kMinor}) {}

    // Runs updates with nothing pressed; returns the last result.
    int Idle(int ticks) {
        // Returns the last update's result alone, so a value returned once is seen only if the
        // count ends on that update.
        int result = -1;
        for (int i = 0; i < ticks; ++i) {
            result = scene.Update();
        }
        return result;
    }
    int Press(int button) {
        input.Tap(button);
        const int result = scene.Update();
        input.Release();
        return result;
    }
    void EnterMenu() {
        // Also works on a scene that has been used before, as Enter starts the opening again and
        // puts the cursor on the first item.
        scene.Enter();
        Idle(SceneReplay::kOpeningFrames);
        ASSERT_EQ(scene.SubState(), SceneReplay::kStateMenu);
    }
    void LoadFile(const std::string& path) {
        // Added at the end of the list, so paths left over from earlier would be handed out first.
        scene.choices.push_back(path);
        // Without a replay the cursor already stands on the open item and nothing is pressed. With
        // one loaded, going up reaches that item from wherever the cursor is.
        while (scene.MenuCursor() != SceneReplay::kItemOpen) {
            Press(kUp);
        }
        Press(kDecide);
        WaitForLoad();
    }
    // Updates until the scene has taken the load's outcome.
    void WaitForLoad() {
        // The outcome is taken during an update, so waiting alone would not end the load. The
        // bound of 10000 ticks with a sleep of at least 1 ms each is longer than the 5 seconds a
        // gated load may wait.
        for (int tick = 0; tick < 10000 && scene.Loading(); ++tick) {
            Idle(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(scene.Loading());
    }
    bool HeardCue(TextId cue) const {
        // Compares the name and leaves the volume out of account.
        for (const auto& c : sound.cues) {
            if (c.first == Txt(cue)) {
                return true;
            }
        }
        return false;
    }

    // The settings read their defaults from the text table, so it is readable first.
    struct Texts {
        // RecordingVisuals asks the table for names in its constructor too, so this member has to
        // stay ahead of it as well as of the settings.
        Texts() { TextTable::Unscramble(); }
    } texts;
    PlatformTestFolder folder;
    Settings settings;
    TapInput input;
    CueRecorder sound;
    RecordingVisuals visuals;
    GameSession session;
    // Last in the list, so it is destroyed before the services it holds pointers to.
    TestScene scene;
};

} // namespace

TEST_F(SceneReplayTest, EnteringOpensTheScreenAndWaitsBeforeTheMenu) {
    // Differs from 0, so the section offset checked after Enter can only come from the settings.
    settings.replaySection = 2;
    sound.muteMode = 1;
    EXPECT_TRUE(scene.Enter());
    EXPECT_TRUE(visuals.screen->active);
    EXPECT_EQ(visuals.screen->resets, 1);
    EXPECT_TRUE(visuals.backdrop->active);
    EXPECT_EQ(visuals.targetPass, 1);
    EXPECT_FALSE(scene.ReplayLoaded()) << "a freshly reset replay is unfinished, so none is loaded";
    EXPECT_EQ(scene.SectionOffset(), 2);

    Idle(1);
    EXPECT_EQ(sound.muteMode, 0);
    // Held over kOpeningFrames - 2 updates. With the one update before, the scene is then one
    // short of the menu.
    input.Tap(kDecide);
    Idle(SceneReplay::kOpeningFrames - 2);
    EXPECT_EQ(scene.SubState(), SceneReplay::kStateOpening) << "input is ignored while the screen opens";
    EXPECT_TRUE(scene.requests.empty());
    // Released before the last opening update, so that the menu does not start with the decide
    // button down and open the chooser.
    input.Release();
    Idle(1);
    EXPECT_EQ(scene.SubState(), SceneReplay::kStateMenu);

    // Five updates with the session paused must leave the sub-state's frame count where it was.
    session.paused = 1;
    const int frames = scene.SubStateFrames();
    Idle(5);
    EXPECT_EQ(scene.SubStateFrames(), frames) << "sub-state frames stand still while the session is paused";
}

TEST_F(SceneReplayTest, WithoutAReplayTheCursorStaysOnOpen) {
    EnterMenu();
    // Down, up and up again: the other items need a replay, so the cursor does not move and no cue
    // is played.
    Press(kDown);
    Press(kUp);
    Press(kUp);
    EXPECT_EQ(scene.MenuCursor(), SceneReplay::kItemOpen);
    EXPECT_TRUE(sound.cues.empty());

    // No choice was queued, so the chooser reports a cancel. The request shows what it was asked
    // for, and the folder exists by then even though nothing was chosen.
    Press(kDecide);
    ASSERT_EQ(scene.requests.size(), 1u) << "the chooser opens; it was cancelled";
    EXPECT_FALSE(scene.ReplayLoaded());
    EXPECT_EQ(scene.requests[0].folder, settings.replayFolder);
    EXPECT_EQ(scene.requests[0].filterIndex, 1);
    EXPECT_TRUE(std::filesystem::is_directory(settings.replayFolder)) << "the replay folder is made";
}

TEST_F(SceneReplayTest, LoadedReplayUnlocksTheMenuAndSurvivesTheNextVisit) {
    scene.files["a"] = FakeFile{0, 1, kMinor, {2, 3, 4}};
    // Beyond the three sections of the file, so a stored section left over from another replay
    // must go back to 0 on loading.
    settings.replaySection = 5;
    EnterMenu();
    LoadFile("a");
    ASSERT_TRUE(scene.ReplayLoaded());
    EXPECT_TRUE(scene.messages.empty());
    EXPECT_EQ(settings.replaySection, 0);
    EXPECT_EQ(scene.SectionOffset(), 0);
    EXPECT_EQ(scene.GetReplay().SectionCount(), 3);

    // Up from the open item wraps to play; down wraps back to open, and the second down reaches
    // the section item.
    Press(kUp);
    EXPECT_EQ(scene.MenuCursor(), SceneReplay::kItemPlay) << "up wraps from the first item to the last";
    Press(kDown);
    Press(kDown);
    EXPECT_EQ(scene.MenuCursor(), SceneReplay::kItemSection);
    EXPECT_TRUE(HeardCue(txt::SceneReplayCueCursor));

    // A new visit puts the cursor back on the first item but keeps the replay loaded before.
    scene.Enter();
    EXPECT_TRUE(scene.ReplayLoaded()) << "the replay is offered again on the next visit";
    EXPECT_EQ(scene.MenuCursor(), SceneReplay::kItemOpen);
}

TEST_F(SceneReplayTest, SectionMenuDecideStoresAndCancelRestores) {
    scene.files["a"] = FakeFile{0, 1, kMinor, {1, 2, 3}};
    EnterMenu();
    LoadFile("a");
    Press(kDown);
    Press(kDecide);
    ASSERT_EQ(scene.SubState(), SceneReplay::kStateSectionMenu);
    EXPECT_TRUE(HeardCue(txt::SceneReplayCueSection));

    // The load set the offset to 0. Up wraps it to 2, the first down wraps it back to 0 and the
    // second makes it 1, which decide then stores in the settings.
    Press(kUp);
    EXPECT_EQ(scene.SectionOffset(), 2) << "up wraps to the last section";
    Press(kDown);
    Press(kDown);
    EXPECT_EQ(scene.SectionOffset(), 1);
    Press(kDecide);
    EXPECT_EQ(scene.SubState(), SceneReplay::kStateMenu);
    EXPECT_EQ(settings.replaySection, 1);

    // The cursor is still on the section item, so decide opens the section menu again. The move to
    // 2 changes the scene's offset but not the settings, from which cancel takes the 1 back.
    Press(kDecide);
    Press(kDown);
    EXPECT_EQ(scene.SectionOffset(), 2);
    const int result = Press(kCancel);
    EXPECT_EQ(result, -1) << "cancelling the section menu stays in the scene";
    EXPECT_EQ(scene.SubState(), SceneReplay::kStateMenu);
    EXPECT_EQ(scene.SectionOffset(), 1) << "the section stored in the settings comes back";
    EXPECT_EQ(settings.replaySection, 1);
}

TEST_F(SceneReplayTest, FailedLoadKeepsThePreviousReplay) {
    scene.files["good"] = FakeFile{0, 1, kMinor, {0, 1}};
    scene.files["bad"] = FakeFile{5, 1, kMinor, {}};
    EnterMenu();
    LoadFile("good");
    // Compared by address, so the test would notice if the scene had put another replay object in
    // place of the loaded one.
    const Replay* kept = &scene.GetReplay();
    // Set to 1 because a successful load resets it to 0; if the value is still 1 afterwards, the
    // failed load did not touch it.
    settings.replaySection = 1;

    LoadFile("bad");
    EXPECT_EQ(&scene.GetReplay(), kept);
    EXPECT_EQ(scene.GetReplay().SectionCount(), 2);
    EXPECT_TRUE(scene.ReplayLoaded());
    EXPECT_EQ(settings.replaySection, 1) << "a failed load leaves the stored section alone";
    ASSERT_EQ(scene.messages.size(), 1u);
    EXPECT_EQ(scene.messages[0], SceneReplay::LoadErrorMessage(5, scene.GetReplay(), settings.english));
}

TEST_F(SceneReplayTest, OtherMinorVersionIsLoadedAfterAWarning) {
    // The own minor version is 1, so the file has 4, which the warning writes with four digits
    // after the point: PL1.0004.
    scene.files["old"] = FakeFile{0, 1, kMinor + 3, {0}};
    EnterMenu();
    LoadFile("old");
    EXPECT_TRUE(scene.ReplayLoaded());
    ASSERT_EQ(scene.messages.size(), 1u);
    const std::string expected = settings.english ? "version PL1.0004" : "バージョンPL1.0004";
    EXPECT_NE(scene.messages[0].find(expected), std::string::npos) << scene.messages[0];
}

// A file that takes long to load (a compressed bomb takes a second or more) leaves the screen
// going: the scene keeps updating, and the buttons wait until the load has ended.
TEST_F(SceneReplayTest, TheScreenGoesOnWhileAReplayLoads) {
    scene.files["slow"] = FakeFile{0, 1, kMinor, {0, 1}};
    // Keeps the load open, so the updates below are certain to run while it is still in progress.
    scene.gated = true;
    EnterMenu();
    scene.choices.push_back("slow");
    Press(kDecide);
    ASSERT_TRUE(scene.Loading());
    const int frames = scene.FramesSinceEnter();
    EXPECT_EQ(Idle(30), -1);
    // One frame for each update: the scene counts on at its normal pace during the load.
    EXPECT_EQ(scene.FramesSinceEnter(), frames + 30);
    EXPECT_EQ(Press(kCancel), -1) << "the buttons wait for the load";
    EXPECT_EQ(scene.SubState(), SceneReplay::kStateMenu);
    EXPECT_FALSE(scene.ReplayLoaded());
    // Lets the load end now. Without this it would go on until its wait of 5 seconds ran out.
    scene.release.set_value();
    WaitForLoad();
    EXPECT_TRUE(scene.ReplayLoaded());
    EXPECT_EQ(scene.GetReplay().SectionCount(), 2);
}

// A folder that cannot hold replays: the error cue, and a message on the screen and in the log
// that names the folder and what is wrong with it.
TEST_F(SceneReplayTest, UnusableReplayFolderRefusesWithTheErrorCueAndSaysWhy) {
    std::ofstream("replay-file") << "x";
    // Opening a FIFO for reading normally blocks until there is a writer, so this case would also
    // show a folder check that hangs.
    ASSERT_EQ(::mkfifo("replay-fifo", 0600), 0);
    // A link to itself never resolves, so the system gives up following it. The message is
    // expected to mention symbolic links in that case and not a missing folder.
    std::filesystem::create_symlink("replay-loop", "replay-loop");
    std::filesystem::create_symlink("/dev/null", "replay-null");
    const struct {
        const char* folder;
        const char* why;
    } cases[] = {
        {"replay-file", "it is not a folder"},
        {"replay-fifo", "it is not a folder"},
        {"replay-loop", "symbolic links"},
        {"replay-null", "it is not a folder"},
        {"", "no folder is set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        settings.replayFolder = c.folder;
        sound.cues.clear();
        scene.messages.clear();
        Logged().clear();
        // The log switch and sink are global, so both are kept here and put back at the end of
        // each round.
        const unsigned char wasEnabled = gLogEnabled;
        gLogEnabled = 1;
        // The sink gets the log in pieces, so they are appended and the message is looked up in
        // the joined text.
        const LogSink previous = log_set_sink([](const char* piece) { Logged() += piece; });
        EnterMenu();
        Press(kDecide);
        // The folder is refused before the chooser opens, so no request was made and the error cue
        // is the only sound.
        EXPECT_TRUE(scene.requests.empty());
        ASSERT_EQ(sound.cues.size(), 1u);
        EXPECT_EQ(sound.cues[0], std::make_pair(std::string(Txt(txt::SceneReplayCueError)), 100));
        ASSERT_EQ(scene.messages.size(), 1u);
        // The folder is looked for with its quotes, which makes the check meaningful for the empty
        // name too: the message must then contain a pair of quotes with nothing between them.
        EXPECT_NE(scene.messages[0].find(std::string("\"") + c.folder + "\""), std::string::npos) << scene.messages[0];
        EXPECT_NE(scene.messages[0].find(c.why), std::string::npos) << scene.messages[0];
        log_set_sink(previous);
        gLogEnabled = wasEnabled;
        EXPECT_NE(Logged().find(scene.messages[0]), std::string::npos) << Logged();
    }
}

// Opening the folder removes what saves of killed processes left in it.
TEST_F(SceneReplayTest, OpeningTheFolderRemovesStaleTemporaryFiles) {
    std::filesystem::create_directory(settings.replayFolder);
    // No process has so high an id.
    const std::string stale = settings.replayFolder + "/a.qfrep." + std::to_string(0x7FFFFFF0) + ".0.tmp";
    // The name has the form of an unfinished save: the replay's name, the process id 2147483632, a
    // counter and the tmp ending. As no such process runs, its owner counts as gone.
    std::ofstream(stale) << "partial";
    EnterMenu();
    // The chooser cancels because no choice is queued, and the file is removed all the same.
    Press(kDecide);
    EXPECT_FALSE(std::filesystem::exists(stale));
}

TEST_F(SceneReplayTest, WithoutADisplayTheChooserCancelsAndNothingChanges) {
    // A SceneReplay and not a TestScene, so its own chooser is called. A cancel there leaves the
    // replay in place and plays no error cue.
    SceneReplay plain(SceneReplay::Services{{&settings, &input, &sound, &visuals, &session}, kMinor});
    plain.Enter();
    const Replay* before = &plain.GetReplay();
    EXPECT_FALSE(plain.OpenReplayFile());
    EXPECT_EQ(&plain.GetReplay(), before);
    EXPECT_FALSE(plain.ReplayLoaded());
    EXPECT_TRUE(sound.cues.empty());
}

TEST(SceneReplayMessages, ErrorCodesMapToMessages) {
    // This test does without the fixture, so it has to make the text table readable itself.
    TextTable::Unscramble();
    Replay replay;
    replay.header->major = 2;
    replay.header->minor = 7;
    for (bool english : {true, false}) {
        const plat::Language language = english ? plat::Language::English : plat::Language::Japanese;
        const std::string open = plat::ResourceString(125, language);
        const std::string system = plat::ResourceString(129, language);
        const std::string collapsed = plat::ResourceString(128, language);
        // Several codes share one text. Codes without a text, among them a negative one, give an
        // empty string; 9 is checked on its own below because its text names a version.
        const std::pair<int, std::string> cases[] = {
            {1, open},
            {2, open},
            {3, system},
            {8, system},
            {4, collapsed},
            {7, collapsed},
            {11, collapsed},
            {5, plat::ResourceString(126, language)},
            {6, plat::ResourceString(127, language)},
            {10, ""},
            {12, ""},
            {-3, ""},
        };
        for (const auto& [code, text] : cases) {
            EXPECT_EQ(SceneReplay::LoadErrorText(code, replay, english), text) << code;
        }
        // Major 2 and minor 7 become PL2.0007. The check for a percent sign makes sure that no
        // placeholder of the template is left unfilled.
        const std::string major = SceneReplay::LoadErrorText(9, replay, english);
        EXPECT_NE(major.find("PL2.0007"), std::string::npos) << major;
        EXPECT_EQ(major.find('%'), std::string::npos);
        // A header that named no version leaves the program's own: no version is named then.
        Replay unnamed;
        EXPECT_EQ(SceneReplay::LoadErrorText(9, unnamed, english), plat::ResourceString(127, language));
    }
    // The code is added to the text in any case, so a code without a text leaves just the suffix,
    // with its leading space.
    EXPECT_EQ(SceneReplay::LoadErrorMessage(10, replay, true), " (Code:10)");
    EXPECT_EQ(SceneReplay::LoadErrorMessage(1, replay, true), "Can't open the selected file. (Code:1)");
}

TEST_F(SceneReplayTest, PlayLeadsToTheGameAfterTheFade) {
    scene.files["a"] = FakeFile{0, 1, kMinor, {0}};
    // Set beforehand so that the check after the delay shows the scene clearing it.
    settings.playSwitch = true;
    EnterMenu();
    LoadFile("a");
    // The cursor is on open after the load, and up wraps to play, the last item.
    Press(kUp);
    ASSERT_EQ(scene.MenuCursor(), SceneReplay::kItemPlay);
    EXPECT_EQ(Press(kDecide), -1);
    EXPECT_EQ(scene.SubState(), SceneReplay::kStatePlayChosen);
    EXPECT_TRUE(HeardCue(txt::SceneReplayCuePlay));

    // The settings are written and the fades started after this delay, not at the moment of the
    // press.
    Idle(SceneReplay::kPlayDelayFrames);
    EXPECT_EQ(scene.SubState(), SceneReplay::kStateLeavingToGame);
    EXPECT_EQ(settings.startKind, SceneReplay::kStartKindReplay);
    EXPECT_FALSE(settings.playSwitch);
    ASSERT_EQ(sound.fades.size(), 1u);
    // The music fades to 0 over 100 frames while the fader goes to full alpha.
    EXPECT_EQ(sound.fades[0], std::make_pair(100, 0));
    EXPECT_EQ(visuals.fader->pass, 1);
    EXPECT_EQ(visuals.fader->targetAlpha, 1.0f);

    EXPECT_EQ(Idle(SceneReplay::kToGameFrames - 1), -1);
    EXPECT_TRUE(visuals.screen->active);
    // The 2 is returned in the last update of the fade, the same one that closes the screen and
    // makes the scene idle. After that the result is -1 again.
    EXPECT_EQ(scene.Update(), 2);
    EXPECT_FALSE(visuals.screen->active);
    EXPECT_EQ(scene.SubState(), SceneReplay::kStateIdle);
    EXPECT_EQ(Idle(10), -1);
}

TEST_F(SceneReplayTest, CancelOrEscapeReturnToTheTitleAtOnce) {
    // Both buttons run on the same scene, so the second round also shows that it can be entered
    // again after leaving.
    for (int button : {kCancel, kEscape}) {
        sound.cues.clear();
        EnterMenu();
        // The 0 for the title comes in the update of the press, while the screen stays open for
        // the leaving frames.
        EXPECT_EQ(Press(button), 0);
        EXPECT_EQ(scene.SubState(), SceneReplay::kStateLeavingToTitle);
        EXPECT_EQ(sound.cues.back(), std::make_pair(std::string(Txt(txt::SceneReplayCueCancel)), 100));
        EXPECT_EQ(visuals.targetPass, 0);
        EXPECT_EQ(Idle(SceneReplay::kToTitleFrames - 1), -1);
        EXPECT_TRUE(visuals.screen->active);
        // The update that closes the screen returns -1, unlike the way to the game, where the
        // result comes at the end.
        EXPECT_EQ(Idle(1), -1);
        EXPECT_FALSE(visuals.screen->active);
        EXPECT_EQ(scene.SubState(), SceneReplay::kStateIdle);
    }
}
