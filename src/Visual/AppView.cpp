/*
 * Gives visuals an AppView to read even when no application has published one. TheAppView picks
 * between gAppView and a constant empty view on each call, so a view published later is seen by
 * the next call.
 */
#include "Visual/AppView.h"

#include "Visual/ReplaySceneView.h"
#include "Visual/ReplaySummary.h"

namespace {

class EmptyReplayScene : public ReplaySceneView {
public:
    int MenuCursor() const override { return 0; }
    int SectionOffset() const override { return 0; }
    bool ReplayLoaded() const override { return false; }
    int SubState() const override { return 0; }
    int SubStateFrames() const override { return 0; }
    // Overwrites the whole summary, so nothing from an earlier replay stays in it.
    void DescribeLoadedReplay(ReplaySummary& summary) const override { summary = ReplaySummary{}; }
    bool English() const override { return true; }
    int DefaultRateA(int) const override { return 0; }
    int DefaultRateB(int) const override { return 0; }
    int ProgramMinorVersion() const override { return 0; }
};

class EmptyAppView : public AppView {
public:
    // Null even through the fallback, so callers still have to test it.
    const SettingsView* ProgramSettings() const override { return nullptr; }
    int VersionMajor() const override { return 0; }
    int VersionMinor() const override { return 0; }
    std::int32_t Stage() const override { return 0; }
    std::int32_t Counter(const std::string&) const override { return 0; }
    const ReplaySceneView& ReplayScene() const override { return scene_; }

private:
    EmptyReplayScene scene_;
};

} // namespace

const AppView& TheAppView() {
    // Static, so the returned reference and the scene inside it outlive the call.
    static const EmptyAppView empty;
    return gAppView != nullptr ? *gAppView : empty;
}
