/*
 * Draws a pop-up menu over the 640 by 480 game picture and keeps its opening animation. SetOpen
 * sets a flag, Update moves openStep one step towards it, and Draw turns that step into the width
 * and opacity of the box. Draw asks the game view for mode, confirmation level, cursor and replay
 * section on each call, so no menu choice is stored here. RowsFor turns those values into a list
 * of labels, and DrawLabel cuts each one from the sheet that Reset loaded for the current
 * language.
 */
#include "Visual/VisualPauseMenu.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/Color.h"
#include "Graphics/FontSet.h"
#include "Graphics/ReadableText.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Visual/AppView.h"
#include "Visual/GameView.h"
#include "Visual/LayerDrawing.h"
#include "Visual/SettingsView.h"

#include <algorithm>

namespace {

// Label widths on the two sheets; label n is the strip (0, 350 + 16 n)-(width, 365 + 16 n).
constexpr float kWidthJa[VisualPauseMenu::kLabelCount] = {85, 65, 65, 57, 95, 57, 100, 28, 40};
// Both tables are indexed by Label, so their order must follow the enum. A missing entry would
// compile and become width 0, which leaves that label with an empty strip.
constexpr float kWidthEn[VisualPauseMenu::kLabelCount] = {101, 109, 82, 99, 129, 133, 124, 32, 25};

// These must equal the values GameView::Mode returns, since RowsFor compares them directly.
constexpr std::int32_t kModeReplayPlayback = 2;
constexpr std::int32_t kModeStagePractice = 3;

constexpr float kBoxWidth = 240.0f;
constexpr float kBoxTop = 180.0f;
constexpr float kBoxBottom = 300.0f;
constexpr float kEdgeBar = 13.0f;
constexpr int kCaptionFont = 6;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlack = 0xFF000000u;
// The box is dark and nearly opaque, so that the labels read over whatever the game shows (bullets
// included); its end strips and the side captions are lighter blues of the same family.
constexpr std::uint32_t kBoxColour = 0xFF182040u;
constexpr std::uint32_t kEdgeColour = 0xFF3C5A9Cu;
constexpr float kBoxAlpha = 0.85f;
constexpr std::uint32_t kCaptionColour = 0xFFA0B8E8u;
constexpr float kCaptionAlpha = 0.6f;
// Rows not chosen, and rows that cannot be chosen (grey rather than black on the dark box).
constexpr float kOtherRowAlpha = 0.75f;
const Color kDisabledTint(0.55f, 0.55f, 0.6f, 1.0f);

// A label is a text picture for the font set's record and a picture drawn at once for the layer log.
void DrawLabelPicture(const TextureRegion& region, float x, float y, float scaleX, float scaleY, float alpha,
                      const Color& tint) {
    if (gFontSet.NoteTextPicture(region, x, y, scaleX, scaleY, alpha, "pause label")) {
        DrawRegionNow(region, x, y, scaleX, scaleY, 0.0f, alpha, tint);
    }
}

} // namespace

VisualPauseMenu::VisualPauseMenu() {
    groupMask = 0;
    Reset();
}

VisualPauseMenu::~VisualPauseMenu() {
    // The menu owns its sheet's slot; a negative slot means there is nothing to give back.
    if (labelTexture >= 0) {
        gGraphicsDevice.ReleaseTexture(labelTexture);
    }
}

// The settings member wins over the program's settings, and with neither the answer is English.
// The constructor calls Reset while the member is still null, so settings assigned later affect
// the sheet from the next Reset.
bool VisualPauseMenu::English() const {
    const SettingsView* s = settings != nullptr ? settings : TheAppView().ProgramSettings();
    return s == nullptr || s->English();
}

void VisualPauseMenu::Reset() {
    openStep = 0;
    openFlag = false;
    // Every load takes a slot of its own: the sheet is loaded again only for another language,
    // after the old slot is given back.
    const bool english = English();
    // A negative slot fails this test, so the first call always loads, whatever labelsEnglish
    // starts as.
    if (labelTexture >= 0 && english == labelsEnglish) {
        return;
    }
    if (labelTexture >= 0) {
        gGraphicsDevice.ReleaseTexture(labelTexture);
    }
    labelTexture = gGraphicsDevice.LoadTextureSharpAlpha(
        Txt(english ? txt::PauseMenuLabelsEn : txt::PauseMenuLabelsJa), false);
    labelsEnglish = english;
}

bool VisualPauseMenu::Update() {
    // Opening takes eight updates from 0 to 8. A reversal halfway continues from the current step,
    // so the box does not jump.
    openStep = std::clamp(openStep + (openFlag ? 1 : -1), 0, kOpenSteps);
    return true;
}

void VisualPauseMenu::SetOpen(bool open, bool atOnce) {
    openFlag = open;
    // atOnce matters for closing alone; opening always runs through the steps.
    if (!open && atOnce) {
        openStep = 0;
    }
}

std::int32_t VisualPauseMenu::GetOpenStep() const {
    return openStep;
}

bool VisualPauseMenu::IsOpen() const {
    // This is the requested state, not the visible one: during the closing steps it is already
    // false while Draw still shows the box.
    return openFlag;
}

VisualPauseMenu::Rows VisualPauseMenu::RowsFor(std::int32_t mode, std::int32_t level, std::int32_t section,
                                               std::int32_t sections) {
    Rows list;
    // Confirmation comes before the mode, so it looks the same in all modes. No is listed first,
    // which puts cursor 0 on it.
    if (level != 0) {
        list.title = kConfirmTitle;
        list.rows = {{kNo, false}, {kYes, false}};
    } else if (mode == kModeReplayPlayback) {
        // With 5 sections, section 4 greys out the next-section row and section 0 the
        // previous-section row. A single section greys out both. Greyed rows stay in the list, so
        // cursor indices do not shift.
        list.rows = {{kResume, false},
                     {kNextSection, section >= sections - 1},
                     {kRestartSection, false},
                     {kPreviousSection, section <= 0},
                     {kQuit, false}};
    } else if (mode == kModeStagePractice) {
        list.rows = {{kResume, false}, {kRestartSection, false}, {kQuit, false}};
    } else {
        // Play, and any mode the session has left the pause for while the menu closes.
        list.rows = {{kResume, false}, {kQuit, false}};
    }
    return list;
}

float VisualPauseMenu::LabelWidth(int label, bool english) {
    const int n = std::clamp(label, 0, kLabelCount - 1);
    return english ? kWidthEn[n] : kWidthJa[n];
}

float VisualPauseMenu::RowY(int row, int count) {
    if (row < 0) {
        return 192.0f;
    }
    // Rows count from 1 here and are 18 apart. Two rows sit at 240 and 258; five run from 213 to
    // 285, still inside the box, which ends at 300.
    return (static_cast<float>(row) - static_cast<float>(count) / 2.0f) * 18.0f + 240.0f;
}

void VisualPauseMenu::DrawLabel(int label, int row, int count, float t, bool selected, bool disabled) const {
    if (labelTexture < 0) {
        return;
    }
    const float s = selected ? 1.05f : 0.95f;
    const float y = RowY(row, count);
    const Color tint = row < 0 ? Color(1.0f, 1.0f, 0.3f, 1.0f) : disabled ? kDisabledTint : kColorWhite;
    const float w = LabelWidth(label, labelsEnglish);
    const float top = 350.0f + 16.0f * static_cast<float>(label);
    const TextureRegion region =
        TextureRegion::FromEdges(labelTexture, 0.0f, top, w, top + 15.0f, w / 2.0f, 8.0f);
    // The chosen label is drawn twice, two pixels apart on both axes, with the faint copy first so
    // that the full one covers it. t scales the width alone, so labels unfold sideways with the
    // box.
    if (selected) {
        DrawLabelPicture(region, 321.0f, y + 1.0f, t * s, s, 0.3f, tint);
        DrawLabelPicture(region, 319.0f, y - 1.0f, t * s, s, 1.0f, tint);
    } else {
        DrawLabelPicture(region, 320.0f, y, t * s, s, kOtherRowAlpha, tint);
    }
}

bool VisualPauseMenu::Draw() {
    if (openStep <= 0) {
        return true;
    }
    // At step 4, t is 0.5 and the box spans 260 to 380. At step 1 it is 30 wide, just enough for
    // both 13-pixel edge strips.
    const float t = static_cast<float>(openStep) / static_cast<float>(kOpenSteps);
    const float w = kBoxWidth * t;
    const float left = (640.0f - w) / 2.0f;
    const float right = (640.0f + w) / 2.0f;

    RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(kTriangleLayer);
    // The dimming of the whole screen is not scaled by t, so it has full strength from the first
    // step.
    triangles->AddRect(0.0f, 0.0f, 640.0f, 480.0f, kBlack, 0.4f, 0.0f);
    triangles->AddRect(left, kBoxTop, right, kBoxBottom, kBoxColour, kBoxAlpha * t, 0.0f);
    // A strip 13 pixels inwards from each end of the box.
    triangles->AddRect(left, kBoxTop, left + kEdgeBar, kBoxBottom, kEdgeColour, kBoxAlpha * t, 0.0f);
    triangles->AddRect(right - kEdgeBar, kBoxTop, right, kBoxBottom, kEdgeColour, kBoxAlpha * t, 0.0f);
    gFontSet.NotePanel(left, kBoxTop, right, kBoxBottom, "", t);
    // The box must be flushed before the labels, which are drawn at once and would otherwise end
    // up beneath it.
    FlushLayer(kTriangleLayer, "t");

    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kSpriteLayer);
    const char* caption = Txt(txt::PauseMenuSideCaption);
    const float captionWidth = gFontSet.GetTextWidth(caption, kCaptionFont, 1.0f);
    // Guards the division below when the caption has no width. The stretch fits the text to the
    // box height of 120: a caption 60 wide gets 2.
    if (captionWidth > 0.0f) {
        const float stretch = (kBoxBottom - kBoxTop) / captionWidth;
        const float across = ReadableScale(kCaptionFont, 0.8f);
        gFontSet.DrawText(sprites.Get(), left + 1.0f, kBoxBottom, caption, kCaptionFont, stretch, across, -0.5f,
                          kCaptionAlpha * t, kCaptionColour, kNoTextLimit, kNoTextLimit);
        gFontSet.DrawText(sprites.Get(), right - 1.0f, kBoxTop, caption, kCaptionFont, stretch, across, 0.5f,
                          kCaptionAlpha * t, kCaptionColour, kNoTextLimit, kNoTextLimit);
    }

    // Without a game view these defaults give the plain resume and quit list with the first row
    // chosen.
    std::int32_t mode = -1;
    std::int32_t level = 0;
    std::int32_t cursor = 0;
    std::int32_t section = 0;
    std::int32_t sections = 0;
    if (const GameView* view = GetGameView()) {
        mode = view->Mode();
        level = view->MenuLevel();
        cursor = view->MenuCursor();
        view->ReplaySections(&section, &sections);
    }
    const Rows list = RowsFor(mode, level, section, sections);
    const int n = static_cast<int>(list.rows.size());
    // The title passes as selected to get the larger doubled drawing; row -1 gives it its own
    // height and yellow tint.
    DrawLabel(list.title, -1, n, t, true, false);
    for (int j = 0; j < n; ++j) {
        // The cursor counts from 0 and RowY from 1, hence j + 1 for the place and plain j for the
        // comparison.
        DrawLabel(list.rows[j].label, j + 1, n, t, j == cursor, list.rows[j].disabled);
    }
    FlushLayer(kSpriteLayer, "s");
    return true;
}
