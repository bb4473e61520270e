/*
 * Lets the player open a replay file, pick a section of it and start the playback, as a state
 * machine that Update steps once per tick. A chosen path goes to the loader; while that is busy
 * Update only polls it, and FinishLoad then takes over the new replay or reports the error. The
 * replay screen gets a pointer to this scene in Enter, and the chosen section is kept in the
 * settings. Leaving runs through timed states that put the screen away when their count is
 * reached.
 */
#include "App/SceneReplay.h"

#include "App/GameMain.h"
#include "App/MainWindow.h"
#include "App/ReplaySummaryOf.h"
#include "App/Settings.h"
#include "Data/ProgramVersion.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/GameSession.h"
#include "Platform/Log.h"
#include "Input/InputManager.h"
#include "Platform/FileChooser.h"
#include "Platform/IniFile.h"
#include "Platform/MessageBox.h"
#include "Platform/StringResources.h"
#include "Platform/Window.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualFader.h"
#include "Visual/VisualManager.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

constexpr int kPort = 0;
constexpr int kButtonUp = 0;
constexpr int kButtonDown = 2;
constexpr int kButtonDecide = 4;
constexpr int kButtonCancel = 5;
constexpr int kButtonEscape = 9;

// Ids of string resources; Resource fetches each of them in the language it is asked for.
constexpr unsigned kMessageChooserTitle = 124;
constexpr unsigned kMessageCannotOpen = 125;
constexpr unsigned kMessageNotReplay = 126;
constexpr unsigned kMessageBadVersion = 127;
constexpr unsigned kMessageCollapsed = 128;
constexpr unsigned kMessageSystemError = 129;
constexpr unsigned kMessageMajorVersion = 130;
constexpr unsigned kMessageCode = 131;
constexpr unsigned kMessageTitle = 132;
constexpr unsigned kMessageMinorVersion = 133;

plat::Language LanguageOf(bool english) {
    return english ? plat::Language::English : plat::Language::Japanese;
}

std::string Resource(unsigned id, bool english) {
    const char* text = plat::ResourceString(id, LanguageOf(english));
    // A missing resource becomes an empty string, so callers can join texts without a test.
    return text != nullptr ? text : "";
}

// Resource texts with two version numbers ("...PL%d.%04d...").
std::string VersionMessage(unsigned id, const Replay& replay, bool english) {
    const std::string format = Resource(id, english);
    // Without a header both numbers stay 0, so the format gets its two arguments in every case.
    int major = 0;
    int minor = 0;
    if (replay.header) {
        major = replay.header->major;
        minor = replay.header->minor;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The format comes from the resources and not from a literal, so the compiler cannot check it:
    // each text used here must take exactly two ints. With "PL%d.%04d", major 1 and minor 5 give
    // "PL1.0005".
    return FormatString(format.c_str(), major, minor);
#pragma GCC diagnostic pop
}

// Why the folder cannot hold replays (a loop of links, a file, a link to a device), or "".
std::string FolderProblem(const std::string& folder) {
    if (folder.empty()) {
        return Txt(txt::SceneReplayFolderUnnamed);
    }
    std::error_code ec;
    // The query follows links, so a link to a folder passes. If the query itself fails, the
    // system's own message is the answer.
    const std::filesystem::file_status status = std::filesystem::status(folder, ec);
    if (ec) {
        return ec.message();
    }
    return std::filesystem::is_directory(status) ? std::string() : std::string(Txt(txt::SceneReplayFolderNotAFolder));
}

} // namespace

SceneReplay::SceneReplay() = default;

SceneReplay::SceneReplay(const Services& services) : services_(services) {}

SceneReplay::~SceneReplay() = default;

void SceneReplay::DescribeLoadedReplay(ReplaySummary& summary) const {
    FillReplaySummary(*replay_, summary);
}

bool SceneReplay::English() const {
    return services_.GameSettings().english;
}
int SceneReplay::DefaultRateA(int difficulty) const {
    // A difficulty outside the table gives 0 instead of a read past the array.
    return difficulty >= 0 && difficulty < Settings::kModes ? services_.GameSettings().optionARef[difficulty]
                                                            : 0;
}
int SceneReplay::DefaultRateB(int difficulty) const {
    return difficulty >= 0 && difficulty < Settings::kModes ? services_.GameSettings().optionBRef[difficulty]
                                                            : 0;
}
int SceneReplay::ProgramMinorVersion() const {
    // A negative number means that none was given, since 0 can be a real minor version.
    return services_.programMinor >= 0 ? services_.programMinor : gGameMain.VersionMinor();
}

bool SceneReplay::Pressed(int button) const {
    return services_.Input().IsTriggered(button, kPort);
}

void SceneReplay::PlayCue(const char* name, int volume) const {
    services_.Sound().PlaySound(name, volume);
}

// Restarting the count makes each state's delay run from its own entry.
void SceneReplay::SetState(int state) {
    state_ = state;
    stateFrames_ = 0;
}

bool SceneReplay::Enter() {
    framesSinceEnter_ = 0;
    cursor_ = kItemOpen;
    // The section comes from the settings, so the last confirmed one is still chosen on the next
    // visit.
    section_ = services_.GameSettings().replaySection;
    // A replay whose header still has the unfinished outcome does not count as loaded, which holds
    // the cursor on the open item until a file has been read.
    replayLoaded_ = !(replay_->header && replay_->header->outcome == Replay::kOutcomeUnfinished);
    SetState(kStateOpening);
    services_.Visuals().FadeToPass(kPassSystem, kFadeFrames);
    if (Visual* screen = services_.Visuals().Find(Txt(txt::VisualNameReplaySelect))) {
        if (auto* replayScreen = dynamic_cast<VisualReplaySelect*>(screen)) {
            // The screen gets its source before it is activated and reset, so both calls can
            // already rely on it. A visual of another type is still activated, only without a
            // source.
            replayScreen->source = this;
        }
        screen->Activate();
        screen->Reset();
    }
    if (Visual* backdrop = services_.Visuals().Find(Txt(txt::VisualNameSystemBG))) {
        backdrop->Activate();
    }
    return true;
}

void SceneReplay::DeactivateScreen() {
    if (Visual* screen = services_.Visuals().Find(Txt(txt::VisualNameReplaySelect))) {
        screen->Deactivate();
    }
}

int SceneReplay::Update() {
    // Nothing else here advances the two frame counts. The call comes before the loading check, so
    // it is also made on ticks that only wait for a file.
    services_.BeginTick(framesSinceEnter_, stateFrames_);
    // Input is ignored while a file loads. On the tick the load ends, its result is taken over and
    // the current state then runs as usual.
    if (loading_.Active()) {
        if (!loading_.Ended()) {
            return GameMain::kStay;
        }
        FinishLoad();
    }
    switch (state_) {
    case kStateOpening:
        if (stateFrames_ >= kOpeningFrames) {
            SetState(kStateMenu);
        }
        break;
    case kStateMenu:
        UpdateMenu();
        // Decide may have changed the state in UpdateMenu just now; the test lets that win over a
        // cancel pressed in the same tick.
        if (state_ == kStateMenu && (Pressed(kButtonCancel) || Pressed(kButtonEscape))) {
            SetState(kStateLeavingToTitle);
            PlayCue(Txt(txt::SceneReplayCueCancel), 100);
            services_.Visuals().FadeToPass(kPassGame, kFadeFrames);
            // The title is asked for at once, while the leaving state puts the screen away during
            // later updates.
            return GameMain::kSceneTitle;
        }
        break;
    case kStateSectionMenu:
        UpdateSectionMenu();
        break;
    default:
        return UpdateLeaving();
    }
    return GameMain::kStay;
}

void SceneReplay::UpdateMenu() {
    // Only the open item makes sense without a replay, so the cursor does not move until one is
    // loaded.
    if (replayLoaded_) {
        if (Pressed(kButtonUp)) {
            cursor_ = (cursor_ + kItems - 1) % kItems;
            PlayCue(Txt(txt::SceneReplayCueCursor));
        }
        if (Pressed(kButtonDown)) {
            cursor_ = (cursor_ + 1) % kItems;
            PlayCue(Txt(txt::SceneReplayCueCursor));
        }
    }
    if (!Pressed(kButtonDecide)) {
        return;
    }
    switch (cursor_) {
    case kItemOpen:
        OpenReplayFile();
        break;
    case kItemSection:
        // Without a loaded replay this does nothing, not even play a sound.
        if (replayLoaded_) {
            PlayCue(Txt(txt::SceneReplayCueSection));
            SetState(kStateSectionMenu);
        }
        break;
    // No test for a replay is needed: Enter puts the cursor on the open item, and it can move from
    // there only once a replay is loaded.
    case kItemPlay:
        PlayCue(Txt(txt::SceneReplayCuePlay));
        SetState(kStatePlayChosen);
        break;
    default:
        break;
    }
}

void SceneReplay::UpdateSectionMenu() {
    const int count = replay_->SectionCount();
    // A replay without sections has nothing to step through.
    if (replayLoaded_ && count > 0) {
        if (Pressed(kButtonUp)) {
            // Adding count before taking 1 away keeps the remainder from going negative: with 3
            // sections, up from 0 gives (0 + 3 - 1) % 3 = 2.
            section_ = (section_ + count - 1) % count;
            PlayCue(Txt(txt::SceneReplayCueCursor));
        }
        if (Pressed(kButtonDown)) {
            section_ = (section_ + 1) % count;
            PlayCue(Txt(txt::SceneReplayCueCursor));
        }
    }
    if (Pressed(kButtonDecide)) {
        SetState(kStateMenu);
        PlayCue(Txt(txt::SceneReplayCueDecide));
        // Only decide stores the section. Until then the steps change just the scene's own copy,
        // which cancel sets back from the settings.
        services_.GameSettings().replaySection = section_;
    } else if (Pressed(kButtonCancel) || Pressed(kButtonEscape)) {
        SetState(kStateMenu);
        PlayCue(Txt(txt::SceneReplayCueCancel), 100);
        section_ = services_.GameSettings().replaySection;
    }
}

int SceneReplay::UpdateLeaving() {
    switch (state_) {
    case kStatePlayChosen:
        // The delay comes between the decision and the fade; the settings for the game are changed
        // only when it is over.
        if (stateFrames_ >= kPlayDelayFrames) {
            Settings& settings = services_.GameSettings();
            settings.startKind = kStartKindReplay;
            services_.Sound().FadeMusic(kFadeFrames, 0);
            settings.playSwitch = false;
            SetState(kStateLeavingToGame);
            // Leaving depends on the frame count and not on the fader, so it also works when there
            // is none.
            if (VisualFader* fader = services_.Fader()) {
                fader->pass = kPassSystem;
                fader->FadeOut(kFadeFrames);
            }
        }
        break;
    case kStateLeavingToGame:
        if (stateFrames_ >= kToGameFrames) {
            DeactivateScreen();
            SetState(kStateIdle);
            // Unlike the title, the game is asked for only at the end of the wait, when the screen
            // has been put away.
            return GameMain::kSceneGame;
        }
        break;
    case kStateLeavingToTitle:
        // Update returned the title scene when cancel was pressed, so all that is left is to put
        // the screen away.
        if (stateFrames_ >= kToTitleFrames) {
            DeactivateScreen();
            SetState(kStateIdle);
        }
        break;
    default:
        break;
    }
    return GameMain::kStay;
}

// Several codes share one text, and a code without a case gives an empty one; LoadErrorMessage
// adds the number.
std::string SceneReplay::LoadErrorText(int code, const Replay& replay, bool english) {
    switch (code) {
    case 1:
    case 2:
        return Resource(kMessageCannotOpen, english);
    case 3:
    case 8:
        return Resource(kMessageSystemError, english);
    case 4:
    case 7:
    case 11:
        return Resource(kMessageCollapsed, english);
    case 5:
        return Resource(kMessageNotReplay, english);
    case 6:
        return Resource(kMessageBadVersion, english);
    // A file with another major version gets a text with its version numbers; one with the
    // program's own major version gets the general text.
    case 9:
        // The version is named only when the file's header gave one (random bytes give none).
        return replay.header && replay.header->major != program_version::Major()
                   ? VersionMessage(kMessageMajorVersion, replay, english)
                   : Resource(kMessageBadVersion, english);
    default:
        return std::string();
    }
}

// The code is added to every message, so failures that share a text, such as 1 and 2, can still be
// told apart. A code without a text still shows its number.
std::string SceneReplay::LoadErrorMessage(int code, const Replay& replay, bool english) {
    return LoadErrorText(code, replay, english) + Resource(kMessageCode, english) +
           FormatString(Txt(txt::SceneReplayCodeFormat), code) + Txt(txt::SceneReplayCodeClose);
}

bool SceneReplay::OpenReplayFile() {
    Settings& settings = services_.GameSettings();
    const std::string folder = settings.replayFolder;
    std::error_code ec;
    // The error is not read here, as FolderProblem judges the outcome next: a folder that was
    // already there is fine. Only the last level is created, so a missing parent ends in the
    // message below.
    std::filesystem::create_directory(folder, ec);
    const std::string problem = FolderProblem(folder);
    if (!problem.empty()) {
        PlayCue(Txt(txt::SceneReplayCueError), 100);
        const std::string text = FormatString(Txt(txt::SceneReplayFolderUnusable), folder.c_str(), problem.c_str());
        log_warning("%s", text.c_str());
        ShowMessage(text);
        return false;
    }
    // What saves of processes killed half-way left behind goes when the folder is next used.
    plat::remove_stale_temporaries(folder, Txt(txt::ReplayExtension));

    plat::FileChooserRequest request;
    request.title = Resource(kMessageChooserTitle, settings.english);
    request.folder = folder;
    request.filters = {{Txt(txt::SceneReplayFilterName1), Txt(txt::SceneReplayFilterPattern1)},
                       {Txt(txt::SceneReplayFilterName2), Txt(txt::SceneReplayFilterPattern2)}};
    request.filterIndex = 1;
    request.owner = gMainWindowHandle;
    request.japanese = !settings.english;

    log_notice("%s", Txt(txt::SceneReplayDialogLine));
    std::string path;
    // When no file is chosen there is no message, and the replay held so far stays as it is.
    if (!ChooseFile(request, path)) {
        return false;
    }

    // The load fills the Replay it is handed and not replay_, so the current one stays usable
    // until FinishLoad swaps them. The callback holds this, so the scene must outlive the load.
    // The true below means that a load has started, not that it worked.
    loading_.Start(path, [this](Replay& replay, const std::string& chosen) { return LoadReplay(replay, chosen); });
    return true;
}

void SceneReplay::FinishLoad() {
    Settings& settings = services_.GameSettings();
    const int result = loading_.Result();
    std::unique_ptr<Replay> loaded = loading_.Take();
    if (result != 0) {
        // The failed replay is still needed for its header, which can supply the version in the
        // text. The old replay, its section and the loaded flag stay unchanged.
        ShowMessage(LoadErrorMessage(result, *loaded, settings.english));
        return;
    }
    // Another minor version only brings up a notice; the replay is taken over all the same.
    if (loaded->header && loaded->header->minor != ProgramMinorVersion()) {
        ShowMessage(VersionMessage(kMessageMinorVersion, *loaded, settings.english));
    }
    // The old section number may not exist in the new file, so both the stored and the shown one
    // go back to the first.
    settings.replaySection = 0;
    section_ = 0;
    replay_ = std::move(loaded);
    replayLoaded_ = true;
}

bool SceneReplay::ChooseFile(const plat::FileChooserRequest& request, std::string& path) {
    // The pointer must be visible over a full-screen window while the chooser is up.
    if (!plat::IsHeadless()) {
        plat::SetCursorVisible(true);
    }
    return plat::ChooseFileToOpen(request, path);
}

int SceneReplay::LoadReplay(Replay& replay, const std::string& path) {
    // The code is passed on unchanged; FinishLoad takes 0 as success and turns the others into
    // messages.
    return replay.Load(path);
}

void SceneReplay::ShowMessage(const std::string& text) {
    // Only the title is looked up here; the text must already be in the player's language.
    plat::ShowMessageBox(gMainWindowHandle, Resource(kMessageTitle, services_.GameSettings().english).c_str(),
                         text.c_str(), plat::MessageIcon::None);
}
