#pragma once

#include "Sound/SoundCueVoice.h"

#include <cstdint>
#include <vector>

class SoundManager;

// One cue in play: starts its voices after their delays and fades their volume frame by frame.
class SoundCuePlayer {
public:
    SoundCuePlayer(SoundManager& manager, std::vector<SoundCueVoice> voices);
    virtual ~SoundCuePlayer();
    SoundCuePlayer(const SoundCuePlayer&) = delete;
    SoundCuePlayer& operator=(const SoundCuePlayer&) = delete;

    // False once every voice has finished (or there is none).
    bool Update();
    void SetVolume(float volume);
    void FadeTo(std::int32_t frames, float target);
    void Pause();
    void Resume();
    void SetLoopRange(std::uint32_t start, std::uint32_t end);

    std::vector<SoundCueVoice> voices;
    std::int32_t frame = -1;
    float volume = 100.0f;
    std::int32_t fadeFrames = 0;
    float fadeStep = 0.0f;
    bool paused = false;

private:
    void ApplyVolume();

    SoundManager& manager_;
};
