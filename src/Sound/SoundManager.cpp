#include "Sound/SoundManager.h"

#include "Graphics/Log.h"
#include "Sound/SoundEngine.h"

#include <algorithm>

namespace {

void NotBuilt(bool& logged, const char* operation) {
    if (!logged) {
        logged = true;
        log_notice("%s is not built yet", operation);
    }
}

// Not-a-number counts as silence.
float ClampVolume(float volume) {
    return volume >= 0.0f ? std::min(volume, 100.0f) : 0.0f;
}

} // namespace

SoundManager::SoundManager() = default;

SoundManager::~SoundManager() = default;

bool SoundManager::Open(SDL_Window* mainWindow) {
    // 22,050 Hz, 8-bit, stereo primary format.
    constexpr std::uint32_t kPrimaryFormat = 9;
    engine_ = std::make_unique<SoundEngine>();
    if (!engine_->Open(mainWindow, kPrimaryFormat)) {
        engine_.reset();
        return false;
    }
    isOpen = true;
    engine_->StopGroup(0);
    return true;
}

void SoundManager::Close() {
    if (engine_) {
        engine_->StopGroup(0);
        engine_->Close();
        engine_.reset();
    }
    isOpen = false;
}

bool SoundManager::LoadDefinitions(bool) {
    static bool logged = false;
    // No definition file is shipped yet, so none is left unparsed.
    NotBuilt(logged, "SoundManager::LoadDefinitions");
    return true;
}

void SoundManager::ApplySettings(const Settings&) {
    static bool logged = false;
    NotBuilt(logged, "SoundManager::ApplySettings");
}

void SoundManager::PlayMusic(const std::string&, int) {
    static bool logged = false;
    NotBuilt(logged, "SoundManager::PlayMusic");
}

void SoundManager::StopMusic() {
    static bool logged = false;
    NotBuilt(logged, "SoundManager::StopMusic");
}

bool SoundManager::FadeMusic(int, int) {
    static bool logged = false;
    NotBuilt(logged, "SoundManager::FadeMusic");
    return false;
}

void SoundManager::PauseMusic() {
    static bool logged = false;
    NotBuilt(logged, "SoundManager::PauseMusic");
}

void SoundManager::ResumeMusic() {
    static bool logged = false;
    NotBuilt(logged, "SoundManager::ResumeMusic");
}

void SoundManager::PauseSound(int) {
    static bool logged = false;
    NotBuilt(logged, "SoundManager::PauseSound");
}

void SoundManager::ResumeSound(int) {
    static bool logged = false;
    NotBuilt(logged, "SoundManager::ResumeSound");
}

int SoundManager::PlaySound(const std::string&, int) {
    static bool logged = false;
    NotBuilt(logged, "SoundManager::PlaySound");
    return -1;
}

bool SoundManager::StopSound(int) {
    static bool logged = false;
    NotBuilt(logged, "SoundManager::StopSound");
    return false;
}

void SoundManager::SetMusicLoopRange(int, int) {
    static bool logged = false;
    NotBuilt(logged, "SoundManager::SetMusicLoopRange");
}

void SoundManager::SetMusicEntryLoopRange(const std::string&, int, int) {
    static bool logged = false;
    NotBuilt(logged, "SoundManager::SetMusicEntryLoopRange");
}

// No music can play yet, so there is no volume to read or set.
int SoundManager::GetMusicVolume() const {
    return 0;
}

void SoundManager::SetMusicVolume(int) {}

void SoundManager::SetEffectsMaster(float volume) {
    effectsMaster = ClampVolume(volume);
}

void SoundManager::SetMusicMaster(float volume) {
    musicMaster = ClampVolume(volume);
}

void SoundManager::Update() {
    static bool logged = false;
    NotBuilt(logged, "SoundManager::Update");
}
