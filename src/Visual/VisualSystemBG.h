#pragma once
// The backdrop shared by every system screen (rolling emblem, rotating image, scrolling tiles, ticker
// band, title strip, version line) and the drawing of the panels, menu bars, play-data panel and
// replay-stage panel those screens use, so that all of them share one additive blue look.
#include "Graphics/TextureRef.h"
#include "Visual/ReplaySummary.h"
#include "Visual/Visual.h"

#include <cstdint>
#include <string>

class LineBatch;
class SettingsView;
class SpriteBatch;
class TriangleBatch;
class TweakTable;

class VisualSystemBG : public Visual {
public:
    // The blue family of the system screens (0xRRGGBB).
    static constexpr std::uint32_t kBlue = 0x2040FF;
    static constexpr std::uint32_t kBlueLight = 0x4060FF;
    static constexpr std::uint32_t kBlueBar = 0x4080FF;
    // Layer of the backdrop's own batches; screens drawing over it use it too.
    static constexpr int kLayer = 50;
    // Layer through which DrawPanel draws at once.
    static constexpr int kPanelLayer = 53;
    // Titles of the strip: 0 game start, 1 message box, 2 options, 3 replay selection.
    static constexpr int kTitles = 4;
    // The replay-stage grid: a row for each stage of the game, 40 pixels high, the first 25 below
    // the panel's top.
    static constexpr int kGridRows = 8;
    static constexpr float kGridRowHeight = 40.0f;
    static float GridRowTop(float panelTop, int row) {
        return panelTop + 25.0f + kGridRowHeight * static_cast<float>(row);
    }

    // Loads the pictures and the emblem, makes the screen camera, then resets.
    VisualSystemBG();
    ~VisualSystemBG() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;

    // A framed panel drawn at once: fill, brighter top and bottom bands, caption at the top-left.
    // The bands are CaptionBand() high.
    void DrawPanel(float x1, float y1, float x2, float y2, std::string caption, float alpha,
                   bool highlighted);
    // The stages the replay scene's replay covers, as a lit grid with one line per section.
    void DrawReplayStages(SpriteBatch* sprites, TriangleBatch* triangles, LineBatch* lines, float x1,
                          float y1, float x2, float y2);
    // The same for a given replay (the one above passes the replay scene's).
    void DrawReplayStagesOf(const ReplaySummary& replay, SpriteBatch* sprites, TriangleBatch* triangles,
                            LineBatch* lines, float x1, float y1, float x2, float y2);
    // One section's line: stage picture and name, end score and continues; row top = y1 + 40 stage.
    void DrawReplaySectionLine(int stage, int section, float x1, float y1, SpriteBatch* sprites);
    // The same for a given end score (hundredths of a point with the continues in the last two digits).
    void DrawSectionLine(int stage, std::int64_t endScore, float x1, float y1, SpriteBatch* sprites);
    // Level, play count, run and play time and the best scores of the settings; `unused` is ignored.
    void DrawPlayData(SpriteBatch* sprites, SpriteBatch* unused, float x1, float y1, float x2, float y2,
                      float alpha);
    // Height of a panel's top and bottom bands: its caption's line grown on a small back buffer.
    static float CaptionBand();
    // Which title the strip shows (0..3) and how far it has slid in and faded up (0..1).
    void SetPanelStyle(int style, float value);
    // One menu text; when selected, on a bar that fades out to both sides.
    void DrawMenuItem(SpriteBatch* sprites, TriangleBatch* triangles, std::string text, float x, float y,
                      bool selected, float alpha);

    // Where the title strip of a style lies at a style value (its left edge; y is 0), its width
    // and its alpha.
    static float TitleStripX(int style, float value);
    static float TitleStripWidth(int style);
    static float TitleStripAlpha(float value);
    // The screen's tuning section once the tuning files are loaded, else null.
    TweakTable* Tuning();
    // The settings the play-data panel reads; the program's by default.
    const SettingsView* settings = nullptr;
    // The replay the replay-stage panel shows instead of the replay scene's; for tools and tests.
    const ReplaySummary* replayOverride = nullptr;

    TextureSlot backgroundTexture = -1;
    TextureSlot titleStripTexture = -1;
    TextureSlot stageIconTexture = -1;
    TextureSlot stageGridTexture = -1;
    std::int32_t panelStyle = 0;
    float rotationAngle = 0.0f;
    float scrollOffset = -640.0f;
    float styleValue = 0.0f;
    float tickerPosition = 0.0f;
    std::int32_t emblemNode = -1;

private:
    float TickerWidth() const;
    void RenderEmblem();
    void DrawVersionLine(SpriteBatch* sprites);
    // The play-data lines as a small back buffer shows them.
    void DrawPlayDataRows(SpriteBatch* sprites, const SettingsView& s, float x1, float y1, float x2,
                          float alpha);
    // The override, else the replay scene's replay.
    const ReplaySummary& ShownReplay();

    TweakTable* tuning_ = nullptr;
    ReplaySummary shownReplay_;
};
