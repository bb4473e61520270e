#pragma once
// The pause pop-up. It has no input of its own: the game session opens and closes it and moves
// its cursor; the menu reads the session's mode, cursor and level through the game view.
#include "Graphics/RenderLayer.h"
#include "Graphics/TextureRef.h"
#include "Visual/Visual.h"

#include <cstdint>
#include <vector>

class SettingsView;

class VisualPauseMenu : public Visual {
public:
    // Labels of the sheet, one strip each.
    enum Label : int {
        kTitle = 0,
        kResume = 1,
        kQuit = 2,
        kNextSection = 3,
        kRestartSection = 4,
        kPreviousSection = 5,
        kConfirmTitle = 6,
        kYes = 7,
        kNo = 8,
        kLabelCount = 9
    };
    struct Row {
        int label = 0;
        bool disabled = false;
    };
    // What the menu shows for the session's state.
    struct Rows {
        int title = kTitle;
        std::vector<Row> rows;
    };

    static constexpr RenderLayer kSpriteLayer = 33333;
    static constexpr RenderLayer kTriangleLayer = 33334;
    static constexpr std::int32_t kOpenSteps = 8;

    VisualPauseMenu();
    ~VisualPauseMenu() override;

    bool Update() override;
    bool Draw() override;
    // Closed; the label sheet follows the language of the settings.
    void Reset() override;

    // Closing at once drops the open step to 0 immediately.
    void SetOpen(bool open, bool atOnce);
    // 0 closed .. 8 open.
    std::int32_t GetOpenStep() const;
    bool IsOpen() const;

    // The rows for a session mode, confirmation level and replay section (index of count).
    static Rows RowsFor(std::int32_t mode, std::int32_t level, std::int32_t section, std::int32_t sections);
    // Width of label n on the sheet of that language.
    static float LabelWidth(int label, bool english);
    // Vertical centre of row r of n; the title (row -1) sits at 192.
    static float RowY(int row, int count);

    // The settings read; the program's when null.
    const SettingsView* settings = nullptr;
    std::int32_t openStep = 0;
    bool openFlag = false;
    TextureSlot labelTexture = -1;
    // Language of the loaded sheet.
    bool labelsEnglish = true;

private:
    void DrawLabel(int label, int row, int count, float t, bool selected, bool disabled) const;
    bool English() const;
};
