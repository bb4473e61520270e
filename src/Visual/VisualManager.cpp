#include "Visual/VisualManager.h"

#include "Graphics/Log.h"

namespace {

constexpr int kLastBuiltInBatch = 12;

void NotBuilt(bool& logged, const char* operation) {
    if (!logged) {
        logged = true;
        log_notice("%s is not built yet", operation);
    }
}

} // namespace

VisualManager::~VisualManager() = default;

Visual* VisualManager::Find(const std::string& name) const {
    const auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

bool VisualManager::Add(std::unique_ptr<Visual> visual) {
    if (!visual || byName.count(visual->name) != 0) {
        return false;
    }
    byName[visual->name] = visual.get();
    visuals.push_back(std::move(visual));
    return true;
}

bool VisualManager::FadeToPass(std::int32_t target, std::int32_t frames) {
    fadeFrames = frames;
    targetPass = target;
    fadeFrame = 0;
    fading = true;
    if (frames == 0) {
        shownPass = target;
        fading = false;
    }
    return true;
}

bool VisualManager::Update(bool, std::int32_t) {
    static bool logged = false;
    NotBuilt(logged, "VisualManager::Update");
    return true;
}

bool VisualManager::Draw(bool, bool) {
    static bool logged = false;
    NotBuilt(logged, "VisualManager::Draw");
    return false;
}

bool VisualManager::InvalidatePassTextures() {
    passTexturesValid = false;
    return true;
}

void VisualManager::RegisterDeviceListener() {
    static bool logged = false;
    NotBuilt(logged, "VisualManager::RegisterDeviceListener");
}

bool VisualManager::Shutdown() {
    byName.clear();
    visuals.clear();
    return true;
}

bool VisualManager::CreateBuiltIn(int batch) {
    static bool logged = false;
    NotBuilt(logged, "VisualManager::CreateBuiltIn");
    return batch >= kLastBuiltInBatch;
}
