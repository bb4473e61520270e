// Recording a run into the replay and feeding the game's input from a replay.
#include "Game/GameSession.h"

#include "Data/RandomGenerator.h"
#include "Game/Character/Player.h"
#include "Input/InputManager.h"

namespace {

bool PlaysBackFile(GameMode mode) {
    return mode == GameMode::ReplayFromFile || mode == GameMode::Demo;
}

} // namespace

void GameSession::StartRecording() {
    if (recordedReplay == nullptr)
        return;
    recordedReplay->Reset();
    if (ReplayHeader* header = recordedReplay->header.get()) {
        header->startTime = recordedReplay->Clock();
        header->difficulty = difficulty;
        header->startHitPoints = startHitPoints;
        header->scoreRateA = scoreRateA;
        header->scoreRateB = scoreRateB;
        header->runFlag = runFlag;
        header->runOptions = runOptions;
    }
    recordedReplay->SelectSection(recordedReplay->AddSection());
    recordedReplay->BeginSection(0, stage, scriptTime, 0, nullptr);
    recordedReplay->BeginSection(1, stage, scriptTime, frameCounter, player);
}

// The stage's time-0 events may draw from either generator, so both are seeded before the stage
// loads, from the one seed the section keeps for that moment: its effect seed. Taking or
// restoring the section's effect seed seeds the effect generator; the game generator follows it.
void GameSession::SeedRunStart() {
    const Replay* replay = nullptr;
    if (mode == GameMode::Play || mode == GameMode::StagePractice) {
        StartRecording();
        replay = recordedReplay;
    } else if (Replay* playback = PlaybackReplay()) {
        playback->RestoreSection(0, nullptr);
        replay = playback;
    }
    // A run that records nothing keeps the generators as they are.
    const ReplaySection* section = replay != nullptr ? replay->CurrentSection() : nullptr;
    if (section == nullptr)
        return;
    gGameRandom.Seed(static_cast<std::uint32_t>(section->effectSeed.seed));
}

void GameSession::BeginRunInput() {
    if (mode == GameMode::Play || mode == GameMode::StagePractice) {
        FastForward(0, false, true);
        // The game seed and the player are taken again after the stage's time-0 events.
        if (recordedReplay != nullptr)
            recordedReplay->BeginSection(1, stage, 0, frameCounter, player);
        return;
    }
    Replay* replay = PlaybackReplay();
    if (replay == nullptr)
        return;
    BeginFastForward(replay->GetSectionScriptTime(), false, true);
    if (StepFastForward(kCatchUpFramesPerUpdate))
        FinishPlaybackStart();
    else
        catchingUp_ = true;
}

void GameSession::FinishPlaybackStart() {
    EndFastForward();
    catchingUp_ = false;
    if (Replay* replay = PlaybackReplay())
        frameCounter = replay->RestoreSection(1, player);
}

void GameSession::LoadFrameInput() {
    if (mode == GameMode::Play || mode == GameMode::StagePractice) {
        gInputManager.UnpackFrame(gInputManager.PackFrame(0));
        return;
    }
    if (mode != GameMode::ReplayPlayback && !PlaysBackFile(mode))
        return;
    Replay* replay = PlaybackReplay();
    std::uint32_t word = 0;
    if (replay != nullptr && replay->NextInput(&word))
        gInputManager.UnpackFrame(word);
    inputEnded_ = replay == nullptr || !replay->HasInput() ? 1 : 0;
}

void GameSession::RecordFrameInput() {
    if (recordedReplay != nullptr)
        recordedReplay->RecordInput(gInputManager.PackFrame(1));
}
