#pragma once
// Scene 5: replay selection. The player opens a replay file from the replay folder, picks the
// section (stage) at which playback starts and starts it as the game scene. The scene owns the
// replay that games record into and that a loaded file replaces; it outlives the scene's visits,
// so a replay loaded once is offered again the next time.
#include "App/Scene.h"
#include "App/ReplayLoadTask.h"
#include "App/SceneServices.h"
#include "Game/Replay.h"
#include "Visual/VisualReplaySelect.h"

#include <memory>
#include <string>

namespace plat {
struct FileChooserRequest;
}

class SceneReplay : public Scene, public VisualReplaySelect::Source {
public:
    // What the scene talks to; null members stand for the program's global objects, a negative
    // minor version for the program's.
    struct Services : SceneServices {
        int programMinor = -1;
    };

    static constexpr int kItemOpen = 0;
    static constexpr int kItemSection = 1;
    static constexpr int kItemPlay = 2;
    static constexpr int kItems = 3;

    static constexpr int kStateOpening = 0;
    static constexpr int kStateMenu = 1;
    static constexpr int kStateSectionMenu = 2;
    static constexpr int kStatePlayChosen = 3;
    static constexpr int kStateLeavingToGame = 4;
    static constexpr int kStateLeavingToTitle = 5;
    static constexpr int kStateIdle = 6;

    static constexpr int kOpeningFrames = 90;
    static constexpr int kPlayDelayFrames = 3;
    static constexpr int kToGameFrames = 150;
    static constexpr int kToTitleFrames = 100;
    static constexpr int kFadeFrames = 100;
    // The game scene's start kind that plays the scene's replay.
    static constexpr int kStartKindReplay = 3;

    SceneReplay();
    explicit SceneReplay(const Services& services);
    ~SceneReplay() override;

    bool Enter() override;
    int Update() override;
    // Lets the player choose a file and starts loading it; true when a load was started. The
    // scene takes the replay (or shows why not) on the first update after the load has ended,
    // and until then keeps its screen going without reading the buttons.
    bool OpenReplayFile();
    bool Loading() const { return loading_.Active(); }

    // Records the next run, or holds the replay loaded for playback.
    Replay& GetReplay() { return *replay_; }
    const Replay& GetReplay() const { return *replay_; }

    // The message for a failed load's code (without the code itself).
    static std::string LoadErrorText(int code, const Replay& replay, bool english);
    // The whole message shown for a failed load.
    static std::string LoadErrorMessage(int code, const Replay& replay, bool english);

    int MenuCursor() const override { return cursor_; }
    int SectionOffset() const override { return section_; }
    bool ReplayLoaded() const override { return replayLoaded_; }
    int SubState() const override { return state_; }
    int SubStateFrames() const override { return stateFrames_; }
    void DescribeLoadedReplay(ReplaySummary& summary) const override;
    bool English() const override;
    int DefaultRateA(int difficulty) const override;
    int DefaultRateB(int difficulty) const override;
    int ProgramMinorVersion() const override;

    int FramesSinceEnter() const { return framesSinceEnter_; }

protected:
    // The platform's file chooser; true with a path when a file was chosen.
    virtual bool ChooseFile(const plat::FileChooserRequest& request, std::string& path);
    // Replay::Load; runs on the load's own thread.
    virtual int LoadReplay(Replay& replay, const std::string& path);
    // A message box over the main window.
    virtual void ShowMessage(const std::string& text);

private:
    bool Pressed(int button) const;
    void PlayCue(const char* name, int volume = 100) const;
    void SetState(int state);
    void UpdateMenu();
    void UpdateSectionMenu();
    int UpdateLeaving();
    void DeactivateScreen();
    // Takes the loaded replay, or shows why it was refused.
    void FinishLoad();

    Services services_;
    int cursor_ = kItemOpen;
    int section_ = 0;
    bool replayLoaded_ = false;
    std::unique_ptr<Replay> replay_ = std::make_unique<Replay>();
    int state_ = kStateIdle;
    int stateFrames_ = 0;
    int framesSinceEnter_ = 0;
    // Last, so that a load still running ends before the rest of the scene goes.
    ReplayLoadTask loading_;
};
