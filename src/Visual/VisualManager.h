#pragma once
// Owner and registry of every visual: finds them by name, updates them, routes text commands to
// them, runs the group operations, draws the two render passes with a cross-fade between them and
// forwards the graphics device's loss and reset notices.
#include "Visual/Visual.h"
#include "Visual/VisualCommand.h"
#include "Visual/VisualScriptLine.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Render passes.
inline constexpr std::int32_t kPassGame = 0;
inline constexpr std::int32_t kPassSystem = 1;

class VisualDeviceListener;

class VisualManager {
public:
    // What the manager reads from the application frame, which lives in a library above it. Null
    // members stand for "not paused", "no profiling" and "overlay off".
    struct FrameHooks {
        // The game session's pause flag; a fade does not advance while it is set.
        const std::uint8_t* gamePaused = nullptr;
        void (*beginSection)(const char* name) = nullptr;
        void (*endSection)(const char* name) = nullptr;
        // Whether the profiler's overlay (layer 9) is shown.
        bool (*overlayShown)() = nullptr;
        // Around each visual's drawing, for a measurement of where a frame's fill goes.
        void (*beginVisual)(const Visual& visual) = nullptr;
        void (*endVisual)(const Visual& visual) = nullptr;
    };

    // Texture slots of the two pass render targets, created by the application before loading.
    static constexpr int kPassTextureSlot[2] = {0, 1};
    static constexpr int kFirstBuiltInBatch = 0;
    static constexpr int kLastBuiltInBatch = 12;
    // The frame clears layers 0..8; layer 9 is the profiler's overlay.
    static constexpr int kFrameLayers = 9;
    static constexpr int kOverlayLayer = 9;

    VisualManager() = default;
    virtual ~VisualManager();
    VisualManager(const VisualManager&) = delete;
    VisualManager& operator=(const VisualManager&) = delete;

    // Registry.
    // The visual registered under the name, or null.
    Visual* Find(const std::string& name) const;
    // Registers a visual under its name and appends it to the list without marking a re-sort;
    // false (and the visual is dropped) when the name is taken or the visual is null.
    bool Add(std::unique_ptr<Visual> visual);
    // False for a name that is not registered; else sets the order and marks a re-sort.
    bool SetOrder(const std::string& name, std::int32_t order);
    // Destroys the visual of that name; false when none has it.
    bool Remove(const std::string& name);
    // A mark that changes with the registry (a visual added or removed, the shutdown): a visual
    // found while it stays the same is still there.
    std::uint64_t Changes() const { return changes_; }
    // Tokens: visual name, keyword, arguments.
    bool RouteCommand(const VisualCommand& command);
    // Splits the line at blanks (code 32 only) and routes the tokens.
    bool SendCommand(const std::string& line);
    // Updates every active, unpaused visual of the groups (0 = all); forced includes names that
    // begin with an underscore. Then advances the cross-fade unless the game is paused.
    virtual bool Update(bool force, std::int32_t groupFilter);
    bool ResetGroup(std::int32_t mask);
    bool DeactivateGroup(std::int32_t mask);
    bool PauseGroup(std::int32_t mask, bool paused);
    // Unregisters the device listener and destroys every visual in list order.
    bool Shutdown();

    // Drawing.
    // Cross-fades the shown pass to the target over the frames; 0 switches at once.
    bool FadeToPass(std::int32_t target, std::int32_t frames);
    // Moves the seventeen in-game layers to the pass.
    bool SetGamePass(std::int32_t pass);
    // Both passes are drawn into their textures at the next draw.
    bool InvalidatePassTextures();
    // The frame's drawing and present; false when the scene or a pass cannot be begun.
    virtual bool Draw(bool drawThisFrame, bool appActive);
    // Re-sorts when marked, then draws the active visuals of each pass.
    bool DrawPasses(bool renderToTextures);
    // Registers the visuals' device listener with the graphics device.
    void RegisterDeviceListener();
    // Device notices, forwarded to every visual in list order.
    void OnDeviceLost();
    void OnDeviceReset();

    // Creation.
    // One batch (0..12) of the built-in visuals; true only after the last batch, which sorts.
    virtual bool CreateBuiltIn(int batch);
    // One stage visual from a script line (type keyword, instance name, arguments).
    bool CreateFromScript(const VisualScriptLine& tokens);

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

    FrameHooks hooks;

private:
    void Sort();
    void UnregisterDeviceListener();
    // Lets go of this manager's own reference; the device keeps its own.
    void DropListener();
    void StepFade();
    // Names a built-in, lets it create its device resources, orders and registers it.
    Visual* AddBuiltIn(std::unique_ptr<Visual> visual, const char* name, std::int32_t order);

    VisualDeviceListener* listener_ = nullptr;
    std::uint64_t changes_ = 0;
};

extern VisualManager gVisualManager;
