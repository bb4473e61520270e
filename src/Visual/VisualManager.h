#pragma once
// Owner and registry of every visual: finds them by name, updates and draws them, cross-fades
// between the two render passes. Drawing, updating and the built-in visuals arrive with the visual
// framework; until then those operations do nothing and say so in the log.
#include "Visual/Visual.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class VisualManager {
public:
    VisualManager() = default;
    virtual ~VisualManager();
    VisualManager(const VisualManager&) = delete;
    VisualManager& operator=(const VisualManager&) = delete;

    // The visual registered under the name, or null.
    Visual* Find(const std::string& name) const;
    // Registers a visual under its name and appends it to the list; false when the name is taken.
    bool Add(std::unique_ptr<Visual> visual);
    // Cross-fades the shown pass to the target over the frames; 0 switches at once.
    bool FadeToPass(std::int32_t target, std::int32_t frames);
    // Updates every active, unpaused visual of the groups (0 = all); forced includes names that
    // begin with an underscore.
    virtual bool Update(bool force, std::int32_t groupFilter);
    // The frame's drawing and present.
    virtual bool Draw(bool drawThisFrame, bool appActive);
    // Both passes are drawn again at the next draw.
    bool InvalidatePassTextures();
    void RegisterDeviceListener();
    // Destroys every visual.
    bool Shutdown();
    // One batch (0..12) of the built-in visuals; true after the last batch.
    bool CreateBuiltIn(int batch);

    bool resortPending = false;
    std::vector<std::unique_ptr<Visual>> visuals;
    std::map<std::string, Visual*> byName;
    bool fading = false;
    bool passTexturesValid = false;
    std::int32_t shownPass = 0;
    std::int32_t targetPass = 1;
    std::int32_t fadeFrames = 0;
    std::int32_t fadeFrame = 0;
    float fadeAlpha = 1.0f;
};

extern VisualManager gVisualManager;
