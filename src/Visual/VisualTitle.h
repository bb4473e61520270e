#pragma once
// The title screen: the animated title scene with a logo that assembles itself during an intro
// transition, two additive glints, captions with the version, the four-item menu and the
// player's level while the menu is up.
#include "Graphics/TextureRef.h"
#include "Visual/VisualScene.h"

#include <cstdint>

class SettingsView;

class VisualTitle : public VisualScene {
public:
    // What the title reads from the scene that shows it.
    class Owner {
    public:
        virtual ~Owner() = default;
        // 0..3; any other value highlights nothing.
        virtual int MenuCursor() const = 0;
        // The record whose level the menu shows; null shows no level.
        virtual const SettingsView* Records() const = 0;
    };

    static constexpr int kMenuItems = 4;
    static constexpr std::int32_t kMenuFadeSteps = 15;

    explicit VisualTitle(const VisualScriptLine& tokens);
    ~VisualTitle() override;

    bool Update() override;
    // Nothing is drawn without an owner.
    bool Draw() override;
    void Reset() override;

    void ShowMenu(bool show, bool immediate);
    // -1 cancels, 0 finishes at once; ignored while one runs.
    void StartTransition(std::int32_t frames);
    // The scene's speed falls to 0 over 300 frames.
    void SlowToStop();

    // The title scene: gives the menu cursor and the settings. Not owned.
    const Owner* owner = nullptr;
    TextureSlot logoTexture = -1;
    TextureSlot glintTexture = -1;
    float transitionProgress = 0.0f;
    // -1: cancelled.
    std::int32_t transitionFrames = 0;
    std::int32_t transitionFrame = 0;
    TextureSlot menuTexture = -1;
    bool menuShown = false;
    // Menu opacity is menuFade / 15.
    std::int32_t menuFade = 0;

private:
    void DrawOverlay();
    void DrawMenu();
    void DrawLevelLine();
};
