#include "Support/StageOneRun.h"

#include "Data/PackArchiveSet.h"
#include "Data/TweakTables.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/Player.h"
#include "Graphics/DisplaySettings.h"
#include "Graphics/GraphicsDevice.h"
#include "Input/InputManager.h"
#include "Support/GlTestContext.h"
#include "Support/LivePort.h"
#include "Visual/VisualManager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>

namespace {

constexpr std::int32_t kStartNewGame = 1;
constexpr std::int32_t kStartPractice = 2;
constexpr std::int32_t kStartPlayback = 3;
constexpr std::int32_t kFirstInGameBatch = 6;
constexpr std::int32_t kLastBuiltInBatch = 12;
// Renewed every frame; no longer than a replay section may carry, as a stage change stores it.
constexpr std::int32_t kUntouchable = 3600;
// The sweep: one turn every six seconds.
constexpr double kSweepFrames = 360.0;
constexpr std::int32_t kToughHitPoints = 1000;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

StageOneRun::StageOneRun() : previous_(gGameSession) {
    gGameSession = &session;
    session.SetHost(&host_);
    gInputManager.ResetPort(0);
    gInputManager.ResetPort(1);
}

StageOneRun::~StageOneRun() {
    session.ClearObjects(false);
    session.models->ReleaseAll();
    delete session.player;
    session.player = nullptr;
    gVisualManager.Shutdown();
    gInputManager.ResetPort(0);
    gInputManager.ResetPort(1);
    gGameSession = previous_;
    if (started_)
        gGraphicsDevice.Shutdown();
}

bool StageOneRun::Open() {
    // Only what this machine lacks is a reason to skip; past that, whatever does not open is the
    // game's fault and fails the calling test.
    if (!std::filesystem::exists("data00.qmb") || GlTestContext::Window() == nullptr)
        return false;
    if (!gPackArchiveSet.IsInitialised() && !gPackArchiveSet.Init(4)) {
        ADD_FAILURE() << "the built archives do not open";
        return false;
    }
    if (!gGraphicsDevice.Init(640, 480)) {
        ADD_FAILURE() << "the graphics device does not initialise";
        return false;
    }
    started_ = true;
    DisplaySettings display;
    display.window = GlTestContext::Window();
    display.width = width_;
    display.height = height_;
    SDL_SetWindowSize(display.window, static_cast<int>(width_), static_cast<int>(height_));
    if (!gGraphicsDevice.CreateDevice(display)) {
        ADD_FAILURE() << "the graphics device cannot be created on the test window: " << SDL_GetError();
        return false;
    }
    // As the game starts: the visual passes' targets take the first two slots, and a model's
    // texture must not land in slot 0, which draws as untextured.
    gGraphicsDevice.CreateRenderTexture(-1);
    gGraphicsDevice.CreateRenderTexture(-1);
    gTweakTables.ReloadAll();
    for (std::int32_t batch = kFirstInGameBatch; batch <= kLastBuiltInBatch; ++batch)
        gVisualManager.CreateBuiltIn(batch);
    return true;
}

bool StageOneRun::StartSession(Replay* replay) {
    if (!session.StartGame(replay)) {
        ADD_FAILURE() << "the session does not start";
        return false;
    }
    if (session.player == nullptr) {
        ADD_FAILURE() << "the session started without a player";
        return false;
    }
    // Set after the start in both runs: the recording keeps the ship's state from before it.
    session.player->invulnerableFrames = kUntouchable;
    return true;
}

bool StageOneRun::Start(std::int32_t difficulty, Replay* recording, std::int32_t stage) {
    if (!Open())
        return false;
    host_.settings.startKind = kStartNewGame;
    host_.settings.difficulty = difficulty;
    host_.settings.newGameStage = stage;
    return StartSession(recording);
}

bool StageOneRun::StartPractice(std::int32_t difficulty, std::int32_t stage, std::int32_t bestStage) {
    if (!Open())
        return false;
    host_.settings.startKind = kStartPractice;
    host_.settings.difficulty = difficulty;
    host_.settings.practiceStage = stage;
    host_.settings.bestStage = bestStage;
    return StartSession(nullptr);
}

bool StageOneRun::StartPlayback(Replay& recording) {
    if (!Open())
        return false;
    host_.settings.startKind = kStartPlayback;
    host_.settings.replayStartSection = 0;
    playback_ = true;
    return StartSession(&recording);
}

std::uint32_t StageOneRun::InputWord(std::int32_t frame) {
    constexpr std::uint32_t kFire = 1u << (7 - 4);
    double row = 240.0 + 120.0 * std::sin(static_cast<double>(frame) * 6.283185307 / kSweepFrames);
    double x = 80.0;
    double y = 240.0;
    if (gGameSession != nullptr && gGameSession->player != nullptr) {
        x = gGameSession->player->GetX();
        y = gGameSession->player->GetY();
        // A tough enemy (the middle enemy, the boss) is met on its own row.
        const Enemy* toughest = nullptr;
        for (const Enemy* e : gGameSession->enemies)
            if (e->GetHitPoints() >= kToughHitPoints &&
                (toughest == nullptr || e->GetHitPoints() > toughest->GetHitPoints()))
                toughest = e;
        if (toughest != nullptr)
            row = std::clamp(static_cast<double>(toughest->GetY()), 40.0, 440.0);
    }
    // Full stick when far from the row, less when close.
    const auto axis = [](double error) {
        const double stick = std::clamp(error * 0.25, -1.0, 1.0) * 32767.0;
        return static_cast<std::uint16_t>(static_cast<std::int16_t>(stick));
    };
    const std::uint32_t ax = axis(80.0 - x);
    const std::uint32_t ay = axis(row - y);
    return ((ax >> 4) << 20) | ((ay >> 4) << 8) | kFire;
}

int StageOneRun::Frame(double* updateSeconds) {
    // In playback the session reads the recording; the live port stays idle.
    HoldWordOnLivePort(playback_ ? 0u : InputWord(frame_));
    ++frame_;
    // Renewed in recording and playback alike, so both runs keep the same state.
    if (session.player != nullptr)
        session.player->invulnerableFrames = kUntouchable;
    const double before = ThreadSeconds();
    const int result = session.Update();
    if (updateSeconds != nullptr)
        *updateSeconds = ThreadSeconds() - before;
    // As the game's loop: the visuals wait for the stage script's first frame.
    if (session.scriptTime > 0)
        gVisualManager.Update(true, 0);
    return result;
}

void StageOneRun::SetScreenSize(std::uint32_t width, std::uint32_t height) {
    width_ = width;
    height_ = height;
    // A window made at this size, so that the present fills a window of the game's size as in play.
    GlTestContext::SetWindowSize(static_cast<int>(width), static_cast<int>(height));
}

bool StageOneRun::Draw() {
    // In play the game's pass is drawn straight to the back buffer; the pass textures serve only
    // while the passes cross-fade, and this run has none.
    gVisualManager.passTexturesValid = true;
    gVisualManager.fading = false;
    return gVisualManager.Draw(true, true);
}

std::size_t StageOneRun::Load() const {
    return session.enemies.size() + session.enemyObjects.size() + session.playerShots.size() +
           session.scoreItems.size();
}
