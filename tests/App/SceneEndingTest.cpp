/*
 * Drives the ending scene one Update at a time against a real visual manager and a sound manager
 * that records its music calls. The fixture registers the visuals under their table names and
 * hands the scene its partners through Services. The tests follow the scene from Enter through
 * playing and the tail to idle, and read the outcome from the fields of the visuals and the
 * recorder. Enter has to come first, because a scene that was not entered stays idle.
 */
#include "App/SceneEnding.h"

#include "App/Settings.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/GameSession.h"
#include "Graphics/GraphicsDevice.h"
#include "Input/InputManager.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualEnding.h"
#include "Visual/VisualFader.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Notes track, volume and fade arguments in place of playing, and reports success both times.
class MusicRecorder : public SoundManager {
public:
    bool PlayMusic(const std::string& name, int volume) override {
        music.emplace_back(name, volume);
        return true;
    }
    bool FadeMusic(int frames, int target) override {
        fades.emplace_back(frames, target);
        return true;
    }
    std::vector<std::pair<std::string, int>> music;
    std::vector<std::pair<int, int>> fades;
};

class SceneEndingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ending = Add(std::make_unique<VisualEnding>(), txt::VisualNameEnding);
        fader = Add(std::make_unique<VisualFader>(), txt::VisualNameFader);
        title = Add(std::make_unique<Visual>(), txt::VisualNameTitle);
        titleModel = Add(std::make_unique<Visual>(), txt::VisualNameTitleModel);
        endingModel = Add(std::make_unique<Visual>(), txt::VisualNameEndingModel);
        // The title and its model start active, so that the first test can see Enter turn them
        // off.
        title->Activate();
        titleModel->Activate();
        SceneEnding::Services services;
        services.settings = &settings;
        services.input = &input;
        services.sound = &sound;
        services.visuals = &visuals;
        services.session = &session;
        scene = std::make_unique<SceneEnding>(services);
    }
    void TearDown() override {
        // MissingVisualsAreSkipped has already called this once, so Shutdown also runs a second
        // time on the same manager.
        visuals.Shutdown();
        gGraphicsDevice.Shutdown();
    }
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards;
    // ownership goes to the manager.
    template <class T> T* Add(std::unique_ptr<T> visual, TextId name) {
        visual->name = Txt(name);
        T* raw = visual.get();
        visuals.Add(std::move(visual));
        return raw;
    }
    // Rewrites fast button A on each call, so a hold does not carry over; button B has to be set
    // by the test itself. The result is the next scene, or -1 to stay.
    int Tick(bool holdFast = false) {
        input.ports[0].current[SceneEnding::kFastButtonA] = holdFast ? 1 : 0;
        return scene->Update();
    }

    Settings settings;
    InputManager input;
    MusicRecorder sound;
    VisualManager visuals;
    GameSession session;
    std::unique_ptr<SceneEnding> scene;
    VisualEnding* ending = nullptr;
    VisualFader* fader = nullptr;
    Visual* title = nullptr;
    Visual* titleModel = nullptr;
    Visual* endingModel = nullptr;
};

TEST_F(SceneEndingTest, EnteringStartsTheEndingOnTheGamePassUnderAnUncoveringFader) {
    // Time and both passes get values that Enter has to change, so the checks below cannot pass on
    // leftovers.
    ending->time = 123.0f;
    fader->pass = 1;
    visuals.shownPass = 1;
    scene->endingKind = true;
    ASSERT_TRUE(scene->Enter());
    EXPECT_FALSE(title->active);
    EXPECT_FALSE(titleModel->active);
    EXPECT_TRUE(ending->active);
    EXPECT_EQ(ending->time, 0.0f);
    ASSERT_NE(ending->endingKind, nullptr);
    EXPECT_TRUE(*ending->endingKind);
    EXPECT_EQ(fader->pass, 0);
    // Covered at once, then uncovering over 100 frames.
    EXPECT_EQ(fader->alpha, 1.0f);
    EXPECT_EQ(fader->targetAlpha, 0.0f);
    EXPECT_EQ(fader->frames, 100);
    EXPECT_EQ(visuals.shownPass, 0);
    EXPECT_FALSE(visuals.fading);
    EXPECT_EQ(scene->subState, SceneEnding::kPlaying);
    ASSERT_EQ(sound.music.size(), 1u);
    EXPECT_EQ(sound.music[0].first, Txt(txt::SceneEndingMusicSecond));
    EXPECT_EQ(sound.music[0].second, 100);

    // The pictures with words follow the settings' language.
    EXPECT_EQ(ending->english, settings.english);
    // A second Enter with the language and the ending kind flipped shows that both are read at
    // each Enter, not once at construction.
    settings.english = !settings.english;
    scene->endingKind = false;
    scene->Enter();
    EXPECT_EQ(sound.music.back().first, Txt(txt::SceneEndingMusicFirst));
    EXPECT_EQ(ending->english, settings.english);
}

TEST_F(SceneEndingTest, OnlyAnEndingAlreadySeenCanBeSpedUp) {
    // Bit 0 of endingsSeen belongs to the first ending and bit 1 to the second. With seen 1 and
    // the button held, the first ending runs at 3 and the second stays at 1; with seen 2 it is the
    // other way round.
    struct Case {
        bool second;
        std::uint32_t seen;
        bool held;
        float speed;
    } cases[] = {
        {false, 0u, true, 1.0f}, {false, 1u, true, 3.0f}, {false, 1u, false, 1.0f}, {true, 1u, true, 1.0f},
        {true, 2u, true, 3.0f},  {false, 2u, true, 1.0f}, {true, 3u, false, 1.0f},
    };
    for (const Case& c : cases) {
        scene->endingKind = c.second;
        settings.endingsSeen = c.seen;
        scene->Enter();
        EXPECT_EQ(Tick(c.held), -1);
        EXPECT_EQ(ending->speed, c.speed)
            << "second " << c.second << " seen " << c.seen << " held " << c.held;
    }
    // The other fast button works as well, and letting go slows down again.
    settings.endingsSeen = 1u;
    scene->endingKind = false;
    scene->Enter();
    // The last case left button A at 0, so the speed here comes from button B alone.
    input.ports[0].current[SceneEnding::kFastButtonB] = 1;
    scene->Update();
    EXPECT_EQ(ending->speed, 3.0f);
    input.ports[0].current[SceneEnding::kFastButtonB] = 0;
    scene->Update();
    EXPECT_EQ(ending->speed, 1.0f);
}

TEST_F(SceneEndingTest, AFinishedEndingLeavesForTheResultsAndStaysDrawnForTheTail) {
    scene->Enter();
    endingModel->Activate();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Tick(), -1);
    // Setting the time replaces waiting the ending out. The one tick that sees it returns the next
    // scene, hides the model and starts both fades.
    ending->time = 5671.0f;
    EXPECT_EQ(Tick(), SceneEnding::kResultsScene);
    EXPECT_EQ(scene->subState, SceneEnding::kLeaving);
    EXPECT_FALSE(endingModel->active);
    EXPECT_TRUE(visuals.fading);
    EXPECT_EQ(visuals.targetPass, 1);
    EXPECT_EQ(visuals.fadeFrames, 100);
    ASSERT_EQ(sound.fades.size(), 1u);
    EXPECT_EQ(sound.fades[0], std::make_pair(100, 0));

    // The tick that left does not count towards the tail: after kTailFrames - 1 more ticks the
    // ending is still active, and the next one turns it off.
    for (int i = 0; i < SceneEnding::kTailFrames - 1; ++i)
        ASSERT_EQ(Tick(), -1);
    EXPECT_TRUE(ending->active);
    EXPECT_EQ(Tick(), -1);
    EXPECT_FALSE(ending->active);
    EXPECT_EQ(scene->subState, SceneEnding::kIdle);
    // Idle: nothing more happens, however long it runs.
    ending->Activate();
    // The ending was switched on again by hand, so a tail that was still running would show by
    // turning it off.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(Tick(), -1);
    EXPECT_TRUE(ending->active);
    EXPECT_EQ(sound.fades.size(), 1u);
}

TEST_F(SceneEndingTest, ASceneNotEnteredIdles) {
    // This time would end a playing scene at once, so the -1 shows that the sub-state decides
    // before the time does.
    ending->time = 9000.0f;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Tick(true), -1);
    EXPECT_EQ(scene->subState, SceneEnding::kIdle);
    EXPECT_TRUE(sound.fades.empty());
}

TEST_F(SceneEndingTest, MissingVisualsAreSkipped) {
    // Emptied after the scene was built. The fixture's raw pointers are not used from here on, and
    // the music still starts without the visuals.
    visuals.Shutdown();
    ASSERT_TRUE(scene->Enter());
    EXPECT_EQ(Tick(true), -1);
    EXPECT_EQ(sound.music.size(), 1u);
}

} // namespace
