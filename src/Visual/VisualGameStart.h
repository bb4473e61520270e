#pragma once
// The game-start selection screen: panels for the game kind, the difficulty and the practice stage
// that open from left to right, a help panel with the highlighted item's name and description, and
// a summary of the choices. It holds no input logic: the mode-select scene moves the pages and
// cursors through the setters, and the screen animates towards what it is told.
#include "Graphics/RefPtr.h"
#include "Graphics/TextureRef.h"
#include "Visual/Visual.h"

#include <cstdint>

class SettingsView;
class SpriteBatch;
class TriangleBatch;
class VisualSystemBG;

class VisualGameStart : public Visual {
public:
    // What the screen reads from the mode-select scene that drives it.
    class Owner {
    public:
        virtual ~Owner() = default;
        // The game kind 0..2.
        virtual int Row() const = 0;
        // The difficulty 0..3.
        virtual int GameMode() const = 0;
        // Set while no best stage exists, which locks stage practice.
        virtual bool FirstTime() const = 0;
    };

    static constexpr int kRows = 3;
    static constexpr int kChoicesA = 4;
    static constexpr int kChoicesB = 8;
    // Frames over which the title strip slides in on the opening page.
    static constexpr int kTitleFrames = 55;
    static constexpr int kPageOpening = 0;
    static constexpr int kPageRow = 1;
    static constexpr int kPageChoiceA = 2;
    static constexpr int kPageChoiceB = 3;
    static constexpr int kPageConfirm = 4;
    static constexpr int kPageCancelled = 7;

    enum class Panel { GameKind, Difficulty, Practice, Summary };

    VisualGameStart();
    ~VisualGameStart() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;

    void SetRow(std::int32_t row);
    // With `snap` the glows jump to the new choice at once instead of moving there.
    void SetChoiceA(std::int32_t gameMode, bool snap);
    void SetChoiceB(std::int32_t stage, bool snap);
    // Restarts the page's frames; a different page also becomes the current one, the old one the
    // previous one.
    void SetPage(std::int32_t page);

    // Visibility 0..1 of a panel on `page` after `previousPage`, `frames` frames since the page
    // was set, with the scene's current row `sceneRow`.
    static float PanelVisibility(Panel panel, int page, int previousPage, int frames, int sceneRow);
    float PanelVisibility(Panel panel) const;
    // Items shown by the practice panel for a difficulty: its practice stage count, at least 1.
    int PracticeItems(int difficulty) const;
    // The scene's current row, difficulty and practice lock (the visual's own row and choice A,
    // and unlocked, without a scene).
    int SceneRow() const;
    int SceneDifficulty() const;
    bool PracticeLocked() const;

    // The scene that drives this screen; set by the scene on entering.
    const Owner* owner = nullptr;
    // The settings read; the program's when null.
    const SettingsView* settings = nullptr;
    // The backdrop whose title strip this screen shows; found by name when null.
    VisualSystemBG* backdrop = nullptr;

    TextureSlot summaryTexture = -1;
    TextureSlot itemTexture = -1;
    TextureSlot descriptionTexture = -1;
    std::int32_t row = 0;
    std::int32_t choiceA = 0;
    std::int32_t choiceB = 0;
    std::int32_t page = 0;
    std::int32_t previousPage = 0;
    std::int32_t pageFrames = 0;
    float rowGlow[kRows] = {1.0f, 0.0f, 0.0f};
    float choiceAGlow[kChoicesA] = {};
    float choiceBGlow[kChoicesB] = {};
    RefPtr<SpriteBatch> sprites;
    RefPtr<TriangleBatch> triangles;

private:
    const SettingsView* Config() const;
    VisualSystemBG* Backdrop() const;
    void DrawItems(int count, int highlighted, const float* glows, float v, float regionX, float regionY,
                   float x, float y, float stepX, float stepY) const;
    void DrawLock(float x, float y, float alpha);
    void DrawDescription(float left, float top, float right, float bottom, float y, float k, float alpha,
                         float r, float g, float b);
    void DrawGameKindPanel(VisualSystemBG* bg);
    void DrawDifficultyPanel(VisualSystemBG* bg);
    void DrawPracticePanel(VisualSystemBG* bg);
    void DrawSummary();
    void DrawCorner(float left, float v);
};
