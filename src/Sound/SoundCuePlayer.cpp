/*
 * Plays one cue as a set of voices driven by a frame counter, leaving the actual sound work to the
 * manager. Update is meant to run once per frame: it starts voices that are due, counts finished
 * ones and advances the fade. The destructor stops the voices, so the manager must outlive the
 * player.
 */
#include "Sound/SoundCuePlayer.h"

#include "Sound/SoundManager.h"

#include <utility>

SoundCuePlayer::SoundCuePlayer(SoundManager& manager, std::vector<SoundCueVoice> cueVoices)
    : voices(std::move(cueVoices)), manager_(manager) {
    for (SoundCueVoice& voice : voices) {
        voice.handle = SoundCueVoice::kNotStarted;
    }
}

SoundCuePlayer::~SoundCuePlayer() {
    for (SoundCueVoice& voice : voices) {
        manager_.StopVoice(voice);
    }
}

bool SoundCuePlayer::Update() {
    if (paused) {
        return true;
    }
    // The counter begins at -1, so a voice with delay 0 starts in the first Update.
    ++frame;
    std::size_t finished = 0;
    for (SoundCueVoice& voice : voices) {
        if (frame == voice.delay) {
            manager_.StartVoice(voice, volume);
        } else if (frame > voice.delay) {
            // A voice still marked as not started after its delay failed to start; counting it as
            // finished keeps the cue from running forever.
            if (voice.handle == SoundCueVoice::kNotStarted || !manager_.IsVoicePlaying(voice)) {
                ++finished;
            }
        }
    }
    if (fadeFrames > 0) {
        --fadeFrames;
        volume += fadeStep;
        ApplyVolume();
    }
    return finished < voices.size();
}

void SoundCuePlayer::SetVolume(float newVolume) {
    volume = newVolume;
    // Drops a running fade, which would otherwise move the volume away again.
    fadeFrames = 0;
    ApplyVolume();
}

void SoundCuePlayer::FadeTo(std::int32_t frames, float target) {
    if (frames <= 0) {
        SetVolume(target);
        return;
    }
    fadeFrames = frames;
    // From 100 to 0 in 50 frames the step is -2.
    fadeStep = (target - volume) / static_cast<float>(frames);
}

void SoundCuePlayer::Pause() {
    for (SoundCueVoice& voice : voices) {
        manager_.PauseVoice(voice);
    }
    paused = true;
}

void SoundCuePlayer::Resume() {
    for (SoundCueVoice& voice : voices) {
        manager_.ResumeVoice(voice);
    }
    paused = false;
}

void SoundCuePlayer::SetLoopRange(std::uint32_t start, std::uint32_t end) {
    for (SoundCueVoice& voice : voices) {
        manager_.SetVoiceLoopRange(voice, start, end);
    }
}

void SoundCuePlayer::ApplyVolume() {
    for (SoundCueVoice& voice : voices) {
        // The voice's volume is a percentage: a cue at 50 with a voice at 80 gives 40.
        manager_.SetVoiceVolume(voice, volume * static_cast<float>(voice.volume) * 0.01f);
    }
}
