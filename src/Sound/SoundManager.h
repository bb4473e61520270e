#pragma once
// The game's only door to sound: named cues and music at 0..100 volumes, turned into the
// engine's attenuation through one gain law.
#include "Sound/SoundCueVoice.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
class SoundCuePlayer;
class SoundEngine;

class SoundManager {
public:
    // Passed instead of a cue handle: every playing cue.
    static constexpr int kAllCues = -1000;
    static constexpr std::int32_t kFirstMusic = 500;
    static constexpr std::int32_t kLastHandle = 0x7FFFFFFE;

    SoundManager();
    virtual ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Hundredths of a decibel for a 0..100 level: every halving costs 10 dB, below 1 is silence.
    static std::int32_t LevelToAttenuation(float level);
    static float LevelToGain(float level);

    // Opens the sound device; false only when it cannot be opened.
    virtual bool Open(SDL_Window* mainWindow);
    // Stops every cue and destroys the engine; the music player goes only while music is on.
    virtual void Close();
    void Reset();
    // True when every definition file was parsed.
    virtual bool LoadDefinitions(bool abortable);
    bool ParseDefinitionFile(const char* fileName, bool abortable);
    void RegisterCue(const std::string& name, std::vector<SoundCueVoice>& voices);
    std::int32_t LoadSoundFile(const std::string& fileName, std::uint16_t polyphony);
    bool RegisterMusic(const std::string& name, const std::string& fileName, std::uint32_t loopStart,
                       std::uint32_t loopEnd);
    // The settings' sound switches and master volumes (the record lives in the application layer).
    void ApplySettings(bool effectsOn, bool musicOn, int effectsVolume, int musicVolume);
    // True when a music player was made: false when closed, for an unknown name, or with music off
    // or muted (the track still counts as heard then).
    virtual bool PlayMusic(const std::string& name, int volume);
    // The music operations are false when closed, with music off or without music.
    virtual bool StopMusic();
    virtual bool FadeMusic(int frames, int targetVolume);
    virtual bool PauseMusic();
    virtual bool ResumeMusic();
    // False when the handle names no playing cue.
    virtual bool PauseSound(int handle);
    virtual bool ResumeSound(int handle);
    // A cue handle, -1 when sound is off or the name is unknown.
    virtual int PlaySound(const std::string& name, int volume);
    // False when the handle names no playing cue.
    virtual bool StopSound(int handle);
    bool SetSoundVolume(int handle, float volume);
    bool FadeSound(int handle, int frames, float volume);
    virtual bool SetMusicLoopRange(int start, int end);
    // False when closed or for a name that is not registered.
    virtual bool SetMusicEntryLoopRange(const std::string& name, int start, int end);
    int GetMusicVolume() const;
    bool SetMusicVolume(int volume);
    std::uint32_t GetMusicPosition();
    // Master volumes, clamped to 0..100.
    void SetEffectsMaster(float volume);
    void SetMusicMaster(float volume);
    // Per frame: advances every playing cue and the music.
    virtual void Update();

    // Voice operations of the cue players; a voice that is not started is left alone.
    void StartVoice(SoundCueVoice& voice, float cueVolume);
    void StopVoice(SoundCueVoice& voice);
    void PauseVoice(SoundCueVoice& voice);
    void ResumeVoice(SoundCueVoice& voice);
    void SetVoiceLoopRange(SoundCueVoice& voice, std::uint32_t start, std::uint32_t end);
    std::uint32_t GetVoicePosition(SoundCueVoice& voice);
    void SetVoiceVolume(SoundCueVoice& voice, float level);
    bool IsVoicePlaying(const SoundCueVoice& voice);

    SoundEngine* Engine() { return engine_.get(); }

    bool isOpen = false;
    std::map<std::string, std::vector<SoundCueVoice>> cues;
    std::map<std::string, std::int32_t> musicEntries;
    std::map<std::int32_t, std::unique_ptr<SoundCuePlayer>> playingCues;
    std::map<std::int32_t, SoundCueVoice*> startedVoices;
    std::int32_t nextHandle = 0;
    bool effectsEnabled = true;
    bool musicEnabled = true;
    float effectsMaster = 100.0f;
    float musicMaster = 100.0f;
    std::int32_t nextBank = 0;
    std::int32_t nextMusic = 0;
    std::map<std::string, std::int32_t> soundFiles;
    // 0 nothing muted, 1 every voice, 2 music.
    std::int32_t muteMode = 0;
    // The current music, null when none plays.
    SoundCuePlayer* musicPlayer = nullptr;
    // Told the music number - 500 of each track started, for the record of music heard.
    void (*musicHeard)(int track) = nullptr;

private:
    template <class Apply> bool ForCues(int handle, Apply apply);
    bool MusicUsable() const;
    void DeleteMusic();

    std::unique_ptr<SoundEngine> engine_;
};

extern SoundManager gSoundManager;
