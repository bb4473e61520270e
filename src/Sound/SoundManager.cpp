/*
 * Turns named cues and music into voices of the engine and keeps track of which cue voice holds
 * which device buffer. Definition files fill the cue table and load effects below number 500;
 * music gets numbers from 500 up. PlaySound and PlayMusic create players, Update advances them
 * each frame, and the players come back through the voice operations to start, stop and adjust
 * sound. A voice handle packs the voice number and buffer index into one integer, and
 * startedVoices maps it to its current owner. Nothing reaches the engine unless isOpen is set.
 */
#include "Sound/SoundManager.h"

#include "Data/LoadAbort.h"
#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Platform/Log.h"
#include "Sound/SoundCuePlayer.h"
#include "Sound/SoundDefinitionFile.h"
#include "Sound/SoundEngine.h"
#include "Sound/SoundLoadRequest.h"
#include "Sound/SoundVoice.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr std::uint16_t kEffectsGroup = 1;
constexpr std::uint16_t kMusicGroup = 2;
constexpr std::uint16_t kAllGroups = 0;
// Attenuation applies to a buffer whether it plays or not.
constexpr std::uint32_t kAnyBufferState = SoundVoice::kMaskStopped | SoundVoice::kMaskPlaying;

// Not-a-number counts as silence.
float ClampVolume(float volume) {
    return volume >= 0.0f ? std::min(volume, 100.0f) : 0.0f;
}

int ClampMusicVolume(int volume) {
    return volume < 1 ? 0 : std::min(volume, 100);
}

// Undoes the packing done in StartVoice, bank * 1000 + index: handle 3002 is voice 3, buffer 2. It
// holds only for started voices and for buffer indexes below 1000.
std::uint16_t VoiceNumber(std::int32_t handle) {
    return static_cast<std::uint16_t>(handle / 1000);
}

std::int32_t BufferIndex(std::int32_t handle) {
    return handle % 1000;
}

} // namespace

SoundManager::SoundManager() = default;

SoundManager::~SoundManager() {
    Close();
    // A player kept by Close with music off; its voices went with the engine.
    DeleteMusic();
}

float SoundManager::LevelToGain(float level) {
    // Written as a negated comparison so that not-a-number also ends up silent. It also keeps zero
    // out of the division below.
    if (!(level >= 1.0f)) {
        return 0.0f;
    }
    // Each halving takes 0.1 off the gain: 100 gives 1.0, 50 gives 0.9, 25 gives 0.8, and 1 gives
    // about 0.34. Levels above 100 are not cut here and give more than 1.0.
    return static_cast<float>(1.0 - 0.1 * std::log2(100.0 / static_cast<double>(level)));
}

std::int32_t SoundManager::LevelToAttenuation(float level) {
    // Maps gain 1.0 to 0 and gain 0 to -10000; level 25 gives -2000. The fraction is dropped, so
    // level 50, whose 0.9 is slightly less as a float, gives -1001.
    return static_cast<std::int32_t>(std::trunc(static_cast<double>(LevelToGain(level)) * 10000.0)) - 10000;
}

bool SoundManager::Open(SDL_Window* mainWindow) {
    // 22,050 Hz, 8-bit, stereo primary format.
    constexpr std::uint32_t kPrimaryFormat = 9;
    engine_ = std::make_unique<SoundEngine>();
    if (!engine_->Open(mainWindow, kPrimaryFormat)) {
        engine_.reset();
        return false;
    }
    isOpen = true;
    // Runs after isOpen is set and with the new engine in place. It also deletes a music player
    // that an earlier Close kept.
    Reset();
    return true;
}

void SoundManager::Close() {
    // Must run while isOpen is still true and the engine exists, since StopVoice does nothing
    // afterwards.
    StopSound(kAllCues);
    // With music off the player stays; every voice operation is a no-op once the manager is
    // closed, so it cannot reach the destroyed engine, and Open or the destructor deletes it.
    if (musicEnabled) {
        DeleteMusic();
    }
    if (engine_) {
        engine_->StopGroup(kAllGroups);
        engine_->Close();
        engine_.reset();
    }
    isOpen = false;
}

// Ends playback only: the cue table, the loaded files and the music entries stay.
void SoundManager::Reset() {
    StopSound(kAllCues);
    DeleteMusic();
    playingCues.clear();
    startedVoices.clear();
    // Handles start again from 0, so one a caller kept from before may later name a different cue.
    nextHandle = 0;
    if (engine_) {
        engine_->StopGroup(kAllGroups);
    }
}

bool SoundManager::LoadDefinitions(bool abortable) {
    static constexpr TextId kFiles[] = {txt::SoundDefinition1, txt::SoundDefinition2, txt::SoundDefinition3,
                                        txt::SoundDefinition4, txt::SoundDefinition5, txt::SoundDefinition6,
                                        txt::SoundDefinition7, txt::SoundDefinition8};
    bool all = true;
    for (const TextId file : kFiles) {
        // The parse stands before "&& all", so one file that cannot be opened does not keep the
        // rest from being read.
        all = ParseDefinitionFile(Txt(file), abortable) && all;
    }
    return all;
}

bool SoundManager::ParseDefinitionFile(const char* fileName, bool abortable) {
    if (!isOpen) {
        return false;
    }
    PackFile* file = pack_open_data(fileName);
    if (file == nullptr) {
        log_notice("sound definitions %s cannot be opened", fileName);
        return false;
    }
    // The parser calls back into this object while lines are fed to it: the first callback turns a
    // file name into a bank number, the second stores a cue. RegisterCue empties the list it is
    // given, so the next cue starts with no voices.
    SoundDefinitionFile parser(
        [this](const std::string& name, std::uint16_t polyphony) { return LoadSoundFile(name, polyphony); },
        [this](const std::string& name, std::vector<SoundCueVoice>& voices) { RegisterCue(name, voices); });
    char line[SoundDefinitionFile::kLineBuffer];
    // An abort only ends the reading. The parser is still finished, the file is closed and the
    // result is true; false means the manager was closed or the file could not be opened.
    while (!(abortable && gLoadAbort) && pack_gets(line, sizeof line, file) > 0) {
        parser.Feed(line);
    }
    parser.Finish();
    pack_close(file);
    return true;
}

void SoundManager::RegisterCue(const std::string& name, std::vector<SoundCueVoice>& voices) {
    if (!voices.empty() && name != Txt(txt::SoundCueNoName)) {
        // emplace leaves an existing entry alone, so the first definition of a name wins.
        cues.emplace(name, voices);
    }
    voices.clear();
}

std::int32_t SoundManager::LoadSoundFile(const std::string& fileName, std::uint16_t polyphony) {
    if (!isOpen) {
        return -1;
    }
    // A file is loaded once and shared by all cues that name it. The polyphony of the first
    // request stays, and a later request with another value does not change it.
    if (const auto known = soundFiles.find(fileName); known != soundFiles.end()) {
        return known->second;
    }
    const std::string path = std::string(Txt(txt::SoundFolder)) + fileName;
    SoundLoadRequest request;
    request.fileName = path.c_str();
    request.number = static_cast<std::uint16_t>(nextBank);
    request.decoderType = SoundLoadRequest::kDecoderWave;
    request.group = kEffectsGroup;
    request.polyphony = polyphony;
    // The limit keeps effect numbers at 0 to 499, because a number from 500 up is treated as music
    // when volume and muting are decided. The counter moves only after a successful load, so a
    // failed file uses up no number and is tried again when next asked for.
    if (nextBank >= kFirstMusic || !engine_->LoadVoice(request)) {
        return -1;
    }
    soundFiles.emplace(fileName, nextBank);
    return nextBank++;
}

bool SoundManager::RegisterMusic(const std::string& name, const std::string& fileName,
                                 std::uint32_t loopStart, std::uint32_t loopEnd) {
    if (!isOpen) {
        return true;
    }
    // A name registered before counts as success and keeps its file and loop range.
    if (const auto known = musicEntries.find(name); known != musicEntries.end() && known->second != -1) {
        return true;
    }
    const std::int32_t number = kFirstMusic + nextMusic;
    SoundLoadRequest request;
    request.fileName = fileName.c_str();
    request.number = static_cast<std::uint16_t>(number);
    request.decoderType = SoundLoadRequest::kDecoderOgg;
    request.group = kMusicGroup;
    request.polyphony = 0;
    // The number is checked at full width because the request holds only 16 bits: 65536 would wrap
    // to 0 and replace an effect.
    if (number > 0xFFFF || !engine_->LoadVoice(request)) {
        return false;
    }
    // The range can be set only now, as it belongs to the loaded voice, which GetVoice finds by
    // its number.
    engine_->GetVoice(static_cast<std::uint16_t>(number))->SetLoopRange(loopStart, loopEnd);
    musicEntries[name] = number;
    ++nextMusic;
    return true;
}

void SoundManager::ApplySettings(bool effectsOn, bool musicOn, int effectsVolume, int musicVolume) {
    effectsEnabled = effectsOn;
    musicEnabled = musicOn;
    effectsMaster = ClampVolume(static_cast<float>(effectsVolume));
    musicMaster = ClampVolume(static_cast<float>(musicVolume));
}

void SoundManager::DeleteMusic() {
    delete musicPlayer;
    musicPlayer = nullptr;
}

bool SoundManager::MusicUsable() const {
    return isOpen && musicEnabled && musicPlayer != nullptr;
}

bool SoundManager::PlayMusic(const std::string& name, int volume) {
    if (!isOpen) {
        return false;
    }
    // The old music ends before the name is looked up, so an unknown name leaves silence.
    DeleteMusic();
    const auto entry = musicEntries.find(name);
    if (entry == musicEntries.end() || entry->second == -1) {
        return false;
    }
    // Stands before the switch and mute test so that a track is recorded even when it will not
    // sound. The first registered track is reported as 0.
    if (musicHeard != nullptr) {
        musicHeard(entry->second - kFirstMusic);
    }
    if (!musicEnabled || muteMode != 0) {
        return false;
    }
    SoundCueVoice voice;
    voice.bank = entry->second;
    voice.volume = volume;
    voice.delay = 0;
    voice.loop = 1;
    musicPlayer = new SoundCuePlayer(*this, {voice});
    return true;
}

bool SoundManager::StopMusic() {
    if (!MusicUsable()) {
        return false;
    }
    DeleteMusic();
    return true;
}

bool SoundManager::FadeMusic(int frames, int targetVolume) {
    if (!MusicUsable()) {
        return false;
    }
    musicPlayer->FadeTo(frames, static_cast<float>(ClampMusicVolume(targetVolume)));
    return true;
}

bool SoundManager::PauseMusic() {
    if (!MusicUsable()) {
        return false;
    }
    musicPlayer->Pause();
    return true;
}

bool SoundManager::ResumeMusic() {
    if (!MusicUsable()) {
        return false;
    }
    musicPlayer->Resume();
    return true;
}

// Runs the operation on one cue or on all of them. kAllCues gives true even when nothing plays; a
// single handle must be in the table.
template <class Apply> bool SoundManager::ForCues(int handle, Apply apply) {
    if (handle == kAllCues) {
        for (auto& [key, player] : playingCues) {
            apply(*player);
        }
        return true;
    }
    const auto found = playingCues.find(handle);
    if (found == playingCues.end()) {
        return false;
    }
    apply(*found->second);
    return true;
}

bool SoundManager::PauseSound(int handle) {
    return ForCues(handle, [](SoundCuePlayer& player) { player.Pause(); });
}

bool SoundManager::ResumeSound(int handle) {
    return ForCues(handle, [](SoundCuePlayer& player) { player.Resume(); });
}

bool SoundManager::SetSoundVolume(int handle, float volume) {
    return ForCues(handle, [volume](SoundCuePlayer& player) { player.SetVolume(volume); });
}

bool SoundManager::FadeSound(int handle, int frames, float volume) {
    return ForCues(handle, [frames, volume](SoundCuePlayer& player) { player.FadeTo(frames, volume); });
}

int SoundManager::PlaySound(const std::string& name, int volume) {
    if (!effectsEnabled || !isOpen) {
        return -1;
    }
    const auto cue = cues.find(name);
    if (cue == cues.end()) {
        return -1;
    }
    auto player = std::make_unique<SoundCuePlayer>(*this, cue->second);
    player->SetVolume(static_cast<float>(volume));
    // A counter that wrapped must not hand out a handle still playing, which would drop that cue.
    for (std::size_t tries = 0; tries <= playingCues.size(); ++tries) {
        const std::int32_t handle = nextHandle;
        nextHandle = nextHandle >= kLastHandle ? 0 : nextHandle + 1;
        if (playingCues.count(handle) == 0) {
            playingCues.emplace(handle, std::move(player));
            return handle;
        }
    }
    return -1;
}

bool SoundManager::StopSound(int handle) {
    if (handle == kAllCues) {
        // Destroying a player touches startedVoices, so clear the table before the players go.
        auto players = std::move(playingCues);
        playingCues.clear();
        players.clear();
        return true;
    }
    const auto found = playingCues.find(handle);
    if (found == playingCues.end()) {
        return false;
    }
    // The player is taken out first, so its table entry is already gone when it is destroyed on
    // return.
    auto player = std::move(found->second);
    playingCues.erase(found);
    return true;
}

bool SoundManager::SetMusicLoopRange(int start, int end) {
    if (!MusicUsable()) {
        return false;
    }
    musicPlayer->SetLoopRange(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end));
    return true;
}

bool SoundManager::SetMusicEntryLoopRange(const std::string& name, int start, int end) {
    const auto entry = musicEntries.find(name);
    // Needs neither music switched on nor a player, because it changes the registered voice
    // itself. The comparison with kFirstMusic also turns away an entry of -1.
    if (!isOpen || entry == musicEntries.end() || entry->second < kFirstMusic) {
        return false;
    }
    engine_->GetVoice(static_cast<std::uint16_t>(entry->second))
        ->SetLoopRange(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end));
    return true;
}

// Looks only at the player, so one kept by Close with music off still reports its volume.
int SoundManager::GetMusicVolume() const {
    return musicPlayer != nullptr ? static_cast<int>(musicPlayer->volume) : 0;
}

bool SoundManager::SetMusicVolume(int volume) {
    if (!MusicUsable()) {
        return false;
    }
    musicPlayer->SetVolume(static_cast<float>(ClampMusicVolume(volume)));
    return true;
}

std::uint32_t SoundManager::GetMusicPosition() {
    if (!isOpen || musicPlayer == nullptr || musicPlayer->voices.empty()) {
        return 0;
    }
    return GetVoicePosition(musicPlayer->voices.front());
}

// The new master is only stored. A sounding voice follows it when SetVoiceVolume is next called
// for it.
void SoundManager::SetEffectsMaster(float volume) {
    effectsMaster = ClampVolume(volume);
}

void SoundManager::SetMusicMaster(float volume) {
    musicMaster = ClampVolume(volume);
}

void SoundManager::Update() {
    std::vector<std::int32_t> finished;
    for (auto& [handle, player] : playingCues) {
        if (!player->Update()) {
            // The player is destroyed at once, but its empty entry stays until the loop is over,
            // since erasing it here would invalidate the iterator the loop stands on.
            player.reset();
            finished.push_back(handle);
        }
    }
    for (const std::int32_t handle : finished) {
        playingCues.erase(handle);
    }
    if (musicPlayer != nullptr) {
        // The result is not used: music that has ended keeps its player until it is stopped or
        // replaced.
        musicPlayer->Update();
    }
}

void SoundManager::StartVoice(SoundCueVoice& voice, float cueVolume) {
    // Mute mode 1 refuses every voice and mode 2 only numbers from 500 up. A negative bank, such
    // as the -1 of a file that failed to load, is refused too.
    if (!isOpen || voice.bank < 0 || muteMode == 1 || (muteMode == 2 && voice.bank >= kFirstMusic)) {
        voice.handle = SoundCueVoice::kNotStarted;
        return;
    }
    const float master = voice.bank < kFirstMusic ? effectsMaster : musicMaster;
    // Three percentages are multiplied: voice 80, cue 50 and master 50 give level 20, which
    // LevelToGain turns into about 0.77.
    const float level = static_cast<float>(voice.volume) * cueVolume * 0.01f * master * 0.01f;
    const std::int32_t index = engine_->GetVoice(static_cast<std::uint16_t>(voice.bank))
                                   ->Play(voice.loop != 0, LevelToGain(level), true);
    if (index < 0) {
        voice.handle = SoundCueVoice::kNotStarted;
        return;
    }
    voice.handle = voice.bank * 1000 + index;
    // When all buffers are busy the engine voice reuses one that is playing, so this handle may
    // still belong to another cue voice. That one is marked as not started; otherwise its later
    // stop or volume change would hit the new sound.
    if (const auto previous = startedVoices.find(voice.handle); previous != startedVoices.end()) {
        previous->second->handle = SoundCueVoice::kNotStarted;
        startedVoices.erase(previous);
    }
    // The table keeps a plain pointer, so the cue voice must stay at its address until it is
    // stopped or replaced here.
    startedVoices.emplace(voice.handle, &voice);
}

void SoundManager::StopVoice(SoundCueVoice& voice) {
    if (!isOpen || voice.handle == SoundCueVoice::kNotStarted) {
        return;
    }
    // The stop comes before the handle is cleared, since voice number and buffer index are both
    // read from it.
    engine_->GetVoice(VoiceNumber(voice.handle))->Stop(BufferIndex(voice.handle));
    if (const auto started = startedVoices.find(voice.handle); started != startedVoices.end()) {
        started->second->handle = SoundCueVoice::kNotStarted;
        startedVoices.erase(started);
    }
}

void SoundManager::PauseVoice(SoundCueVoice& voice) {
    if (isOpen && voice.handle != SoundCueVoice::kNotStarted) {
        engine_->GetVoice(VoiceNumber(voice.handle))->Pause(BufferIndex(voice.handle));
    }
}

void SoundManager::ResumeVoice(SoundCueVoice& voice) {
    if (isOpen && voice.handle != SoundCueVoice::kNotStarted) {
        engine_->GetVoice(VoiceNumber(voice.handle))->Resume(BufferIndex(voice.handle));
    }
}

void SoundManager::SetVoiceLoopRange(SoundCueVoice& voice, std::uint32_t start, std::uint32_t end) {
    if (isOpen && voice.handle != SoundCueVoice::kNotStarted) {
        // The range applies to the whole engine voice, not just to the buffer in the handle.
        engine_->GetVoice(VoiceNumber(voice.handle))->SetLoopRange(start, end);
    }
}

std::uint32_t SoundManager::GetVoicePosition(SoundCueVoice& voice) {
    if (!isOpen || voice.handle == SoundCueVoice::kNotStarted) {
        return 0;
    }
    // Reads buffer 0 whatever index the handle holds. Music is loaded with a polyphony of one, so
    // for it this is the buffer in use.
    return engine_->GetVoice(VoiceNumber(voice.handle))->GetPosition(0);
}

void SoundManager::SetVoiceVolume(SoundCueVoice& voice, float level) {
    if (!isOpen || voice.handle == SoundCueVoice::kNotStarted) {
        return;
    }
    const float master = voice.bank < kFirstMusic ? effectsMaster : musicMaster;
    // The level arrives without the master: level 40 with a master of 50 is set as 20.
    engine_->GetVoice(VoiceNumber(voice.handle))
        ->SetVolumeLinear(LevelToGain(level * master * 0.01f), BufferIndex(voice.handle), kAnyBufferState);
}

bool SoundManager::IsVoicePlaying(const SoundCueVoice& voice) {
    return isOpen && voice.handle != SoundCueVoice::kNotStarted &&
           engine_->GetVoice(VoiceNumber(voice.handle))->IsPlaying(BufferIndex(voice.handle));
}
