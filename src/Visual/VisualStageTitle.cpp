/*
 * Shows a stage's title card: words, a number, a subtitle, a fading bar and a scrolling name. One
 * frame counter drives it all: Command sets it to 0 on show and notes its value on hide, Update
 * advances it, and CurrentLook derives each opacity and tint from it without stored animation
 * state. Draw then paints back to front, the name band first, then the bar, then the sprites.
 * Stage numbers count from 1 in commands and from 0 in the tables, and a number outside the tables
 * leaves only the words and the bar.
 */
#include "Visual/VisualStageTitle.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/PolygonBatch.h"
#include "Graphics/RenderStates.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Visual/AppView.h"
#include "Visual/GameView.h"
#include "Visual/SettingsView.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr RenderLayer kLayer = 4;
constexpr RenderLayer kBandLayer = 0;
// Texel edges of the five word pieces.
constexpr float kPieceEdges[VisualStageTitle::kPieces + 1] = {0, 23, 56, 80, 115, 140};
// Per stage cell: the number's left and right texel edges and its x offset on screen.
constexpr float kNumberLeft[VisualStageTitle::kCells] = {11, 61, 120, 175, 237, 292, 352, 411};
constexpr float kNumberRight[VisualStageTitle::kCells] = {44, 108, 167, 229, 285, 346, 406, 465};
constexpr float kNumberOffset[VisualStageTitle::kCells] = {13.5f, 6.5f, 6.5f, 3, 6, 3, 3, 3};
// The band's edges below its top (screen y 200) and the name sheet's layout.
constexpr float kBandTop = 200.0f;
// Four edges make three strips: the first 30 pixels fade in, the next 20 are solid and the last 30
// fade out.
constexpr float kBandEdges[4] = {0, 30, 50, 80};
constexpr float kNameSheetHeight = 512.0f;
// Four cells of 128 texels fill the sheet's height of 512, so this has to agree with kNameColumns.
constexpr float kNameCellHeight = 128.0f;
constexpr float kNameCellWidth = 100.0f / 256.0f;
constexpr int kNameColumns = 4;
constexpr float kBandWidth = 200.0f;
// Red, green and blue only; the alpha is passed separately for each corner.
constexpr std::uint32_t kBarColour = 0xFFE0C0;
const Color kNumberRed(1.0f, 0.35f, 0.35f, 1.0f);
const Color kSubtitleBlue(0x40 / 255.0f, 0x80 / 255.0f, 1.0f, 1.0f);
const Color kBlack(0.0f, 0.0f, 0.0f, 1.0f);

// Checked when a show command arrives; a card already on display is not affected.
bool Refused(std::int32_t mode) {
    // Game over and leaving for the title or the results.
    return mode == 5 || mode == 6 || mode == 7;
}

// The card's words are pictures of text: the font set notes them for the screen tests (and leaves
// them undrawn when a test asks to see what lies behind).
bool NoteWords(TextureSlot sheet, float left, float top, float right, float bottom, float& x, float& y, float alpha,
               const char* name) {
    return gFontSet.NoteTextPicture(TextureRegion::FromEdges(sheet, left, top, right, bottom, 0.0f, 0.0f), x, y, 1.0f,
                                    1.0f, alpha, name);
}

TexturedVertex Corner(float x, float y, std::uint32_t rgb, float alpha, float u, float v) {
    return TexturedVertex{x, y, 0.0f, 1.0f, batch_rgb_alpha(rgb, alpha), u, v};
}

} // namespace

VisualStageTitle::VisualStageTitle() {
    groupMask = kVisualGroupInGame;
    const SettingsView* settings = TheAppView().ProgramSettings();
    // Without settings the English sheets are loaded.
    const bool english = settings == nullptr || settings->English();
    sheet = gGraphicsDevice.LoadTextureSharpAlpha(
        Txt(english ? txt::VisualStageTitleSheetEn : txt::VisualStageTitleSheetJa), true);
    nameSheet = gGraphicsDevice.LoadTextureSharpAlpha(
        Txt(english ? txt::VisualStageTitleNamesEn : txt::VisualStageTitleNamesJa), true);
    Reset();
}

VisualStageTitle::~VisualStageTitle() {
    for (TextureSlot slot : {sheet, nameSheet})
        if (slot >= 0)
            gGraphicsDevice.ReleaseTexture(slot);
}

void VisualStageTitle::Reset() {
    titleFrame = 0;
    stageCell = 1;
    // -1 means that no hide has been asked for; frame 0 is a valid hide time, so 0 could not serve
    // as the mark.
    hideFrame = -1;
    active = false;
}

bool VisualStageTitle::Command(const VisualCommand& command) {
    if (Visual::Command(command))
        return true;
    if (command.size() < 2)
        return false;
    if (command[1] == Txt(txt::VisualKeywordShow)) {
        const GameView* game = GetGameView();
        // A show is refused without a stage number or in the refused modes. Without a game view
        // the mode cannot be checked and the card is allowed.
        if (command.size() < 3 || (game != nullptr && Refused(game->Mode())))
            return false;
        // Text that is not a number gives 0, which Draw treats as an unknown stage.
        stageCell = std::atoi(command[2].c_str());
        active = true;
        titleFrame = 0;
        return true;
    }
    if (command[1] == Txt(txt::VisualKeywordHide)) {
        // Only marks the time. CurrentLook fades the card from here, and Update deactivates it
        // once the fade has run its length.
        hideFrame = titleFrame;
        return true;
    }
    return false;
}

bool VisualStageTitle::Update() {
    ++titleFrame;
    // The comparison is strict, so the frame on which the fade reaches 0 still passes before the
    // visual is switched off.
    if (hideFrame >= 0 && titleFrame > hideFrame + kHideFrames) {
        Deactivate();
        hideFrame = -1;
    }
    return true;
}

// The pieces come in one after another, then the number, and from frame 83 the number settles to
// red at 0.8 while the subtitle rises. Number, tint and subtitle all reach their resting values at
// frame 103, so a change to one range needs the others checked.
VisualStageTitle::Look VisualStageTitle::CurrentLook() const {
    const float t = static_cast<float>(titleFrame);
    Look look;
    // Each piece starts 5 frames after the one before and needs 16 frames to reach 0.8. Piece 0 is
    // full at frame 16; piece 2 starts at frame 10 and is full at 26.
    for (int i = 0; i < kPieces; ++i)
        look.pieceAlpha[i] = std::clamp(0.05f * (t - 5.0f * static_cast<float>(i)), 0.0f, 0.8f);
    if (titleFrame < 38)
        look.numberAlpha = 0.0f;
    else if (titleFrame < 67)
        look.numberAlpha = (t - 38.0f) / 30.0f;
    else if (titleFrame <= 82)
        look.numberAlpha = 1.0f;
    else if (titleFrame <= 102)
        look.numberAlpha = 1.0f - (t - 83.0f) * 0.01f;
    else
        look.numberAlpha = 0.8f;
    // Uses the same frame limits as the alpha above. At frame 93 the tint is halfway from white to
    // red and the alpha is 0.9.
    if (titleFrame <= 82)
        look.numberTint = kColorWhite;
    else if (titleFrame <= 102)
        look.numberTint = kColorWhite + (kNumberRed - kColorWhite) * ((t - 83.0f) * 0.05f);
    else
        look.numberTint = kNumberRed;
    look.subtitleAlpha = std::clamp((t - 83.0f) * 0.04f, 0.0f, 0.8f);
    look.bandAlpha = 0.7f;
    if (hideFrame >= 0) {
        // Scales whatever the opacities are at this frame, so a hide during the entrance fades
        // from the values reached so far. The tint is left alone, and the lower limit keeps alphas
        // from going negative.
        const float k = std::max(0.0f, 1.0f - static_cast<float>(titleFrame - hideFrame) / kHideFrames);
        for (float& a : look.pieceAlpha)
            a *= k;
        look.numberAlpha *= k;
        look.subtitleAlpha *= k;
        look.bandAlpha *= k;
    }
    return look;
}

// The column picks the cell's vertical range on the sheet and the row its horizontal one. Cell 5
// is column 1, row 1: v runs from 0.25 to 0.5 and u from about 0.39 to 0.78.
void VisualStageTitle::DrawNameBand(int cell, float alpha) {
    const int column = cell % kNameColumns;
    const int row = cell / kNameColumns;
    // Top of the window in sheet texels, starting 100 above the cell and moving down 0.6 a frame,
    // so the name climbs through the band. The window is 80 high, so the name first shows at frame
    // 34 and has left by about frame 380.
    const float scroll = static_cast<float>(column) * kNameCellHeight + static_cast<float>(titleFrame) * 0.6f - 100.0f;
    // The window runs down the cell's texels as time goes; only what lies inside the cell shows.
    const float vLow = static_cast<float>(column) / kNameColumns;
    const float vHigh = static_cast<float>(column + 1) / kNameColumns;
    const float edgeAlpha[4] = {0.0f, alpha, alpha, 0.0f};
    const float u0 = static_cast<float>(row) * kNameCellWidth;
    const float u1 = static_cast<float>(row + 1) * kNameCellWidth;
    RefPtr<PolygonBatch> polygons = gGraphicsDevice.GetPolygonBatch(kBandLayer);
    for (int k = 0; k < 3; ++k) {
        float y0 = kBandEdges[k];
        float y1 = kBandEdges[k + 1];
        float v0 = (scroll + y0) / kNameSheetHeight;
        float v1 = (scroll + y1) / kNameSheetHeight;
        float a0 = edgeAlpha[k];
        float a1 = edgeAlpha[k + 1];
        // Strips wholly outside the cell are dropped, as they would show a neighbouring name or
        // lie off the sheet. Those left have some height after cutting.
        if (v1 <= vLow || v0 >= vHigh)
            continue;
        // Cut at the cell's limits, moving the screen edge and the alpha along.
        const auto cut = [&](float v, float& y, float& a) {
            const float f = (v - v0) / (v1 - v0);
            y = y0 + (y1 - y0) * f;
            a = a0 + (a1 - a0) * f;
        };
        // Copies are cut because the lambda reads the uncut y0, y1, a0 and a1, and a strip may
        // need cutting at both ends. For cell 0 at frame 50 the last strip covers texels -20 to
        // 10: f is 2/3, so its top moves from 50 to 70 and its alpha there is a third of the full
        // value.
        float cy0 = y0;
        float ca0 = a0;
        float cy1 = y1;
        float ca1 = a1;
        if (v0 < vLow)
            cut(vLow, cy0, ca0);
        if (v1 > vHigh)
            cut(vHigh, cy1, ca1);
        const float cv0 = std::max(v0, vLow);
        const float cv1 = std::min(v1, vHigh);
        // The name as it shows through this part of the window.
        float noteX = 0.0f;
        float noteY = kBandTop + cy0;
        if (!gFontSet.NoteTextPicture(TextureRegion(nameSheet, 0.0f, 0.0f, kBandWidth, cy1 - cy0, 0.0f, 0.0f), noteX,
                                      noteY, 1.0f, 1.0f, std::max(ca0, ca1), "stage name"))
            continue;
        for (int pass = 0; pass < 2; ++pass) {
            // Black first, then white one pixel up and to the left.
            const float d = pass == 0 ? 0.0f : -1.0f;
            const std::uint32_t rgb = pass == 0 ? 0x000000 : 0xFFFFFF;
            // Strip order: top left, top right, bottom left, bottom right, giving two triangles.
            const TexturedVertex quad[4] = {
                Corner(d, kBandTop + cy0 + d, rgb, ca0, u0, cv0),
                Corner(kBandWidth + d, kBandTop + cy0 + d, rgb, ca0, u1, cv0),
                Corner(d, kBandTop + cy1 + d, rgb, ca1, u0, cv1),
                Corner(kBandWidth + d, kBandTop + cy1 + d, rgb, ca1, u1, cv1),
            };
            polygons->AddTriangleStrip(quad, 2, nameSheet);
        }
    }
    // Drawn at once so that the bar and the sprites land on top, then cleared so that these quads
    // are not drawn again later.
    polygons->Draw();
    polygons->Clear();
}

// A solid middle from x 20 to 180 with two triangles at each end. The corners at x 0 and 200 have
// alpha 0, and those touching the middle share its alpha, so no seam shows.
void VisualStageTitle::DrawBar(float alpha) {
    RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(kLayer);
    triangles->AddRect(20.0f, 266.0f, 180.0f, 284.0f, kBarColour, alpha, 0.0f);
    // Ends fading out to the left and the right.
    triangles->AddTriangle(0.0f, 266.0f, 20.0f, 266.0f, 20.0f, 284.0f, kBarColour, 0.0f, kBarColour, alpha, kBarColour,
                           alpha, 0.0f, 0.0f, 0.0f);
    triangles->AddTriangle(0.0f, 266.0f, 20.0f, 284.0f, 0.0f, 284.0f, kBarColour, 0.0f, kBarColour, alpha, kBarColour,
                           0.0f, 0.0f, 0.0f, 0.0f);
    triangles->AddTriangle(180.0f, 266.0f, 200.0f, 266.0f, 200.0f, 284.0f, kBarColour, alpha, kBarColour, 0.0f,
                           kBarColour, 0.0f, 0.0f, 0.0f, 0.0f);
    triangles->AddTriangle(180.0f, 266.0f, 200.0f, 284.0f, 180.0f, 284.0f, kBarColour, alpha, kBarColour, 0.0f,
                           kBarColour, alpha, 0.0f, 0.0f, 0.0f);
    triangles->Draw();
    triangles->Clear();
}

bool VisualStageTitle::Draw() {
    RenderStates::SetDepthTest(false);
    const Look look = CurrentLook();
    // The number, the name and the subtitle exist for the stage cells only.
    const int cell = stageCell - 1;
    // Guards the table lookups below; the offset, number, name and subtitle are read only when
    // this holds.
    const bool known = cell >= 0 && cell < kCells;
    if (known)
        DrawNameBand(cell, look.bandAlpha);
    // Takes the number's opacity, so the bar appears and fades with it.
    DrawBar(look.numberAlpha);

    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kLayer);
    for (int i = 0; i < kPieces; ++i) {
        // Pieces slide in as they fade in: at alpha 0 a piece sits 8 pixels up and to the left, at
        // 0.5 it is 3 away, and at 0.8 it is in place. During a hide the falling alpha sends them
        // back the same way.
        const float e = (0.8f - look.pieceAlpha[i]) * 10.0f;
        float x = kPieceEdges[i] - e;
        float y = 235.0f - e;
        if (NoteWords(sheet, kPieceEdges[i], 244.0f, kPieceEdges[i + 1], 274.0f, x, y, look.pieceAlpha[i], "stage word"))
            sprites->AddSpriteRect(sheet, kPieceEdges[i], 244.0f, kPieceEdges[i + 1], 274.0f, x, y, 1.0f, 1.0f, 0.0f,
                                   0.0f, 0.0f, look.pieceAlpha[i], kColorWhite, 0, 0.0f);
    }
    float numberX = 140.0f + (known ? kNumberOffset[cell] : 0.0f);
    float numberY = 193.0f;
    if (known && NoteWords(sheet, kNumberLeft[cell], 309.0f, kNumberRight[cell], 382.0f, numberX, numberY,
                           look.numberAlpha, "stage number"))
        sprites->AddSpriteRect(sheet, kNumberLeft[cell], 309.0f, kNumberRight[cell], 382.0f, numberX, numberY, 1.0f,
                               1.0f, 0.0f, 0.0f, 0.0f, look.numberAlpha, look.numberTint, 0, 0.0f);
    // Subtitles lie 17 texels apart and are 13 high; cell 3 takes texels 211 to 224. For an
    // unknown cell the value goes unused.
    const float top = 160.0f + 17.0f * static_cast<float>(cell);
    float subtitleX = 0.0f;
    float subtitleY = 268.0f;
    // The subtitle's two shadows go with it.
    if (known && NoteWords(sheet, 175.0f, top, 375.0f, top + 13.0f, subtitleX, subtitleY, look.subtitleAlpha,
                           "stage subtitle")) {
        // Counts down so that the two black copies go under the blue one. Their offset grows with
        // the opacity: at 0.8 they sit 1.28 and 0.64 pixels down and to the right.
        for (int s = 2; s >= 0; --s) {
            const float d = static_cast<float>(s) * look.subtitleAlpha * 0.8f;
            sprites->AddSpriteRect(sheet, 175.0f, top, 375.0f, top + 13.0f, d, 268.0f + d, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                                   look.subtitleAlpha, s == 0 ? kSubtitleBlue : kBlack, 0, 0.0f);
        }
    }
    sprites->Draw();
    sprites->Clear();
    RenderStates::SetDepthTest(true);
    return true;
}
