#pragma once
// The warning before a boss: a white line opens across the middle of the screen and widens into a
// band (inverted where the device can, else red) with hazard stripes along its edges, a large
// warning picture stretches into place, and a title, a subtitle and five typed-out lines of this
// visual's tuning texts for the stage slide in; hide closes it again.
#include "Graphics/Color.h"
#include "Graphics/TextureRef.h"
#include "Visual/Visual.h"

#include <cstdint>
#include <string>

class SettingsView;
class TweakTable;

class VisualWarning : public Visual {
public:
    static constexpr std::int32_t kBodyLines = 5;

    // Phases.
    static constexpr std::int32_t kIdle = 0;
    static constexpr std::int32_t kLineOpening = 1;
    static constexpr std::int32_t kBandOpening = 2;
    static constexpr std::int32_t kStripesIn = 3;
    static constexpr std::int32_t kShown = 4;
    static constexpr std::int32_t kBandClosing = 5;
    static constexpr std::int32_t kLineClosing = 6;

    // What the band, the stripes and the picture look like at a moment of phases 2 to 5.
    struct Look {
        // Band opening, stripe pulse and picture blur.
        float g = 0.0f;
        float p = 0.0f;
        float b = 0.0f;
        Color tint;
        // Half the band's height before the pulse.
        float h = 0.0f;
    };

    VisualWarning();
    ~VisualWarning() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;
    // After the base keywords: show (starts from the line), hide (closes from any phase).
    bool Command(const VisualCommand& command) override;

    // Of the current phase and frame.
    Look CurrentLook() const;
    // Half the width of the opening or closing line.
    float LineHalfWidth() const;
    // The body line `index` as typed out by frame `t` of the shown phase: the budget runs through
    // the five lines in order; a line not reached is the default text.
    static std::string TypedLine(const std::string* lines, int index, std::int32_t t);
    // Characters (UTF-8 code points) of a text.
    static std::size_t Characters(const std::string& text);

    // In Japanese the lines are rows of this picture: stage s (0-based), line l (0 title, 1
    // subtitle, 2.. body) at row 7 s + l, each character one em of the face wide.
    static constexpr float kLineRowPitch = 18.0f;
    static constexpr float kLineCell = 13.0f;

    TextureSlot warningTexture = -1;
    std::int32_t phase = kIdle;
    std::int32_t phaseFrame = 0;
    float stripeScroll = 0.0f;
    bool invertBlend = false;
    // The settings read; the program's when null.
    const SettingsView* settings = nullptr;
    TextureSlot linesTexture = -1;

private:
    // The tuning section, once the tuning tables are there.
    const TweakTable* Tuning();
    // The title, subtitle and body texts of the game's stage.
    void LoadTexts();
    void DrawBand(const Look& look);
    void DrawTexts(const Look& look);
    void DrawTextsJapanese(const Look& look);
    bool English() const;
    // Line `row` of the stage's rows in the picture, its first `characters` characters, at (x, y).
    void DrawLinePicture(int row, std::size_t characters, float x, float y, float scaleX, float scaleY,
                         float alpha, const char* text) const;

    const TweakTable* tuning_ = nullptr;
    std::int32_t textStage_ = -1;
    bool textEnglish_ = true;
    std::string title_;
    std::string subtitle_;
    std::string body_[kBodyLines];
};
