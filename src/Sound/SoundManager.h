#pragma once
// The game's only door to sound: named cues and music at 0..100 volumes. Playing sound arrives
// with the sound subsystem; until then the operations do nothing, answer "nothing playing" and say
// so in the log.
#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;
class Settings;
class SoundCuePlayer;
class SoundEngine;

class SoundManager {
public:
    // Passed instead of a cue handle: every playing cue.
    static constexpr int kAllCues = -1000;

    SoundManager();
    virtual ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Opens the sound device; false only when it cannot be opened.
    virtual bool Open(SDL_Window* mainWindow);
    virtual void Close();
    // True when every definition file was parsed.
    virtual bool LoadDefinitions(bool abortable);
    virtual void ApplySettings(const Settings& settings);
    virtual void PlayMusic(const std::string& name, int volume);
    virtual void StopMusic();
    // False when there is no music or music is off.
    virtual bool FadeMusic(int frames, int targetVolume);
    virtual void PauseMusic();
    virtual void ResumeMusic();
    virtual void PauseSound(int handle);
    virtual void ResumeSound(int handle);
    // A cue handle, -1 when sound is off or the name is unknown.
    virtual int PlaySound(const std::string& name, int volume);
    // False when the handle names no playing cue.
    virtual bool StopSound(int handle);
    virtual void SetMusicLoopRange(int start, int end);
    virtual void SetMusicEntryLoopRange(const std::string& name, int start, int end);
    int GetMusicVolume() const;
    void SetMusicVolume(int volume);
    // Master volumes, clamped to 0..100.
    void SetEffectsMaster(float volume);
    void SetMusicMaster(float volume);
    // Per frame: advances every playing cue and the music.
    virtual void Update();

    bool isOpen = false;
    bool effectsEnabled = true;
    bool musicEnabled = true;
    float effectsMaster = 100.0f;
    float musicMaster = 100.0f;
    // 0 nothing muted, 1 every voice, 2 music.
    std::int32_t muteMode = 0;
    // The current music, null when none plays.
    SoundCuePlayer* musicPlayer = nullptr;

private:
    std::unique_ptr<SoundEngine> engine_;
};

extern SoundManager gSoundManager;
