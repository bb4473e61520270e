#pragma once
// What visuals read of the layers above them: the running game session, the program's settings and
// version, and the replay scene. The application implements it over its main game object and
// publishes the program's instance as gAppView.
#include <cstdint>
#include <string>

class ReplaySceneView;
class SettingsView;

class AppView {
public:
    virtual ~AppView() = default;

    // The program's settings record, or null while there is none.
    virtual const SettingsView* ProgramSettings() const = 0;
    virtual int VersionMajor() const = 0;
    virtual int VersionMinor() const = 0;
    // The session's stage number.
    virtual std::int32_t Stage() const = 0;
    // A named counter of the session; an absent name reads as 0.
    virtual std::int32_t Counter(const std::string& name) const = 0;
    // The replay scene, whose replay the system screens show.
    virtual const ReplaySceneView& ReplayScene() const = 0;
};

// The program's view; null where no application layer is linked.
extern const AppView* gAppView;

// gAppView, or without one a view that reads no settings, zeros and an empty replay scene.
const AppView& TheAppView();
