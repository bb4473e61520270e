#pragma once
// Recording stand-ins for the services a GameMain tick talks to, and a GameMain wired to them.
#include "App/FrameProfiler.h"
#include "App/GameMain.h"
#include "App/SceneTitle.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Input/InputManager.h"
#include "Sound/SoundManager.h"
#include "Support/FakeClock.h"
#include "Visual/VisualCapture.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualStatus.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Buttons are set directly in port 0; polling leaves them as they are.
class ScriptedInput : public InputManager {
public:
    void Poll() override { ++polls; }
    void Hold(int button, bool held = true) { ports[0].current[button] = held ? 1 : 0; }

    int polls = 0;
};

class RecordingSound : public SoundManager {
public:
    bool PlayMusic(const std::string& name, int volume) override {
        music.emplace_back(name, volume);
        return true;
    }
    bool PauseMusic() override {
        ++musicPauses;
        return true;
    }
    bool ResumeMusic() override {
        ++musicResumes;
        return true;
    }
    bool PauseSound(int handle) override {
        pausedHandles.push_back(handle);
        return true;
    }
    bool ResumeSound(int handle) override {
        resumedHandles.push_back(handle);
        return true;
    }
    void Update() override {
        ++updates;
        if (onUpdate)
            onUpdate();
    }

    std::vector<std::pair<std::string, int>> music;
    int musicPauses = 0;
    int musicResumes = 0;
    std::vector<int> pausedHandles;
    std::vector<int> resumedHandles;
    int updates = 0;
    // Runs after every scene update of a tick: the place to look at the game between frames.
    std::function<void()> onUpdate;
};

class RecordingVisuals : public VisualManager {
public:
    struct DrawCall {
        bool draw;
        bool active;
    };

    RecordingVisuals() {
        auto statusVisual = std::make_unique<VisualStatus>();
        statusVisual->name = Txt(txt::VisualNameStatus);
        status = statusVisual.get();
        Add(std::move(statusVisual));
        auto captureVisual = std::make_unique<VisualCapture>();
        captureVisual->name = Txt(txt::VisualNameCapture);
        capture = captureVisual.get();
        Add(std::move(captureVisual));
    }

    bool Update(bool force, std::int32_t filter) override {
        updates.emplace_back(force, filter);
        return true;
    }
    bool Draw(bool drawThisFrame, bool appActive) override {
        draws.push_back({drawThisFrame, appActive});
        return true;
    }

    VisualStatus* status = nullptr;
    VisualCapture* capture = nullptr;
    std::vector<std::pair<bool, std::int32_t>> updates;
    std::vector<DrawCall> draws;
};

// A title scene that counts its updates and answers a scripted scene number on one of them.
class CountingTitle : public SceneTitle {
public:
    explicit CountingTitle(Settings* settings) : SceneTitle(settings) {}
    bool Enter() override {
        ++enters;
        return true;
    }
    int Update() override {
        ++updates;
        return updates == answerOnUpdate ? answer : -1;
    }

    int enters = 0;
    int updates = 0;
    int answerOnUpdate = -1;
    int answer = -1;
};

struct GameMainRig {
    GameMainRig() : profiler(clock), game(GameMain::Services{&clock, &profiler, &input, &sound, &visuals}) {
        auto scene = std::make_unique<CountingTitle>(&game.GetSettings());
        title = scene.get();
        game.SetSceneTitle(std::move(scene));
    }

    // Moves the clock to the next due time and runs the tick there.
    bool TickOnTime() {
        clock.now = game.NextFrameTime() + GameMain::kFramePeriod;
        return game.Frame();
    }

    FakeClock clock;
    FrameProfiler profiler;
    ScriptedInput input;
    RecordingSound sound;
    RecordingVisuals visuals;
    GameMain game;
    CountingTitle* title = nullptr;
};
