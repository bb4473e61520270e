/*
 * Draws the two pages of an options menu from a working copy of the settings, which it only reads.
 * SetPage records the page and the one before it and restarts a frame count; Update advances that
 * count, passes the title strip's value to the backdrop and keeps the icon sheet in the chosen
 * language. Draw derives an alpha for each page from the two pages and the count, and the page
 * methods turn it into a sideways slide as well. They queue text, bars and lines in three batches
 * that Draw submits at the end. Most item positions come from a tuning table, and several texts
 * continue at the font set's pen, so the order of text calls matters.
 */
#include "Visual/VisualOptions.h"

#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TweakTable.h"
#include "Data/TweakTables.h"
#include "Graphics/Color.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/ReadableText.h"
#include "Graphics/LineBatch.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TextureRegion.h"
#include "Graphics/TextRows.h"
#include "Graphics/TriangleBatch.h"
#include "Visual/VisualBatches.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualSystemBG.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

constexpr float kRight = 640.0f;
constexpr float kBottom = 480.0f;
constexpr float kDim = 0.3f;
// Texts of the choices not taken stay readable: dimmer, not faint.
constexpr float kDimText = 0.8f;
// The item texts' blue, light enough to read on the blue backdrop.
constexpr std::uint32_t kLabelBlue = 0xA0C8FF;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr int kFontSmall = 4;
constexpr int kFontMenu = 6;
constexpr float kSlideDistance = 30.0f;
// The play-data panel; a small back buffer's is wider, so that a difficulty's name and its scores
// in the smallest face share a line, and lower, under the music test's two lines.
constexpr float kPlayData[4] = {380.0f, 260.0f, 615.0f, 440.0f};
constexpr float kSmallPlayData[4] = {300.0f, 268.0f, 630.0f, 440.0f};

// Indexed by track, in step with kMusicTitles below. A list shorter than kTracks would still
// compile, with default ids at its end, so a new track needs an entry in both.
constexpr TextId kMusicNames[OptionsWorkingCopy::kTracks] = {
    txt::VisualOptionsMusic00, txt::VisualOptionsMusic01, txt::VisualOptionsMusic02,
    txt::VisualOptionsMusic03, txt::VisualOptionsMusic04, txt::VisualOptionsMusic05,
    txt::VisualOptionsMusic06, txt::VisualOptionsMusic07, txt::VisualOptionsMusic08,
    txt::VisualOptionsMusic09, txt::VisualOptionsMusic10, txt::VisualOptionsMusic11,
    txt::VisualOptionsMusic12, txt::VisualOptionsMusic13, txt::VisualOptionsMusic14,
    txt::VisualOptionsMusic15, txt::VisualOptionsMusic16, txt::VisualOptionsMusic17,
    txt::VisualOptionsMusic18, txt::VisualOptionsMusic19};
constexpr TextId kMusicTitles[OptionsWorkingCopy::kTracks] = {
    txt::VisualOptionsMusicTitle00, txt::VisualOptionsMusicTitle01, txt::VisualOptionsMusicTitle02,
    txt::VisualOptionsMusicTitle03, txt::VisualOptionsMusicTitle04, txt::VisualOptionsMusicTitle05,
    txt::VisualOptionsMusicTitle06, txt::VisualOptionsMusicTitle07, txt::VisualOptionsMusicTitle08,
    txt::VisualOptionsMusicTitle09, txt::VisualOptionsMusicTitle10, txt::VisualOptionsMusicTitle11,
    txt::VisualOptionsMusicTitle12, txt::VisualOptionsMusicTitle13, txt::VisualOptionsMusicTitle14,
    txt::VisualOptionsMusicTitle15, txt::VisualOptionsMusicTitle16, txt::VisualOptionsMusicTitle17,
    txt::VisualOptionsMusicTitle18, txt::VisualOptionsMusicTitle19};

constexpr TextId kMainHeadings[] = {txt::VisualOptionsMainHeading1, txt::VisualOptionsMainHeading2,
                                    txt::VisualOptionsMainHeading3};
// The order is that of the cursor: entry 0 is lit when the cursor is 0. The tuning keys count the
// same items from 1.
constexpr TextId kMainItems[] = {
    txt::VisualOptionsMainItem1, txt::VisualOptionsMainItem2, txt::VisualOptionsMainItem3,
    txt::VisualOptionsMainItem4, txt::VisualOptionsMainItem5, txt::VisualOptionsMainItem6,
    txt::VisualOptionsMainItem7, txt::VisualOptionsMainItem8, txt::VisualOptionsMainItem9};
constexpr TextId kMainHints[] = {txt::VisualOptionsMainHint0, txt::VisualOptionsMainHint1,
                                 txt::VisualOptionsMainHint2, txt::VisualOptionsMainHint3,
                                 txt::VisualOptionsMainHint4};
constexpr TextId kGameSubHeadings[] = {txt::VisualOptionsGameSubHeading1, txt::VisualOptionsGameSubHeading2};
constexpr TextId kGameItems[] = {
    txt::VisualOptionsGameItem1,  txt::VisualOptionsGameItem2,  txt::VisualOptionsGameItem3,
    txt::VisualOptionsGameItem4,  txt::VisualOptionsGameItem5,  txt::VisualOptionsGameItem6,
    txt::VisualOptionsGameItem7,  txt::VisualOptionsGameItem8,  txt::VisualOptionsGameItem9,
    txt::VisualOptionsGameItem10, txt::VisualOptionsGameItem11, txt::VisualOptionsGameItem12};
constexpr TextId kGameHints[] = {txt::VisualOptionsGameHint0, txt::VisualOptionsGameHint1,
                                 txt::VisualOptionsGameHint2, txt::VisualOptionsGameHint3,
                                 txt::VisualOptionsGameHint4};
constexpr TextId kLivesLabels[] = {txt::VisualOptionsLives0, txt::VisualOptionsLives1,
                                   txt::VisualOptionsLives2, txt::VisualOptionsLives3,
                                   txt::VisualOptionsLives4, txt::VisualOptionsLives5};
constexpr TextId kModelLabels[] = {txt::VisualOptionsModel0, txt::VisualOptionsModel1,
                                   txt::VisualOptionsModel2};
constexpr TextId kWeaponLabels[] = {txt::VisualOptionsWeapon0, txt::VisualOptionsWeapon1};

// The main page's fifth hint depends on the endings seen; the first four are shown regardless.
constexpr int kMainHintsAlways = 4;
// Counted from 1, like the tuning keys: the pad rows start at item 6.
constexpr int kMainPadFirstItem = 6;
// Items 1 to 8 of the game page carry a rate bar, one set of modes after the other, so this has to
// stay twice OptionsWorkingCopy::kModes.
constexpr int kRateItems = 8;
// One segment stands for a tenth, so the bar is full at 3.0.
constexpr int kRateSegments = 30;
constexpr int kVolumeSegments = 100;
// Sizes the two colour tables below. kLivesLabels needs one entry more, because zero lives has a
// label too.
constexpr int kMaxLives = 5;
constexpr std::uint32_t kLivesDark[kMaxLives] = {0xA03C3C, 0xA0643C, 0xA0A03C, 0x64A03C, 0x3CA03C};
constexpr std::uint32_t kLivesBright[kMaxLives] = {0xFF6060, 0xFFA060, 0xFFFF60, 0xA0FF60, 0x60FF60};

// The result is a temporary at the call sites, so its c_str() may be passed straight into a call
// but not kept beyond that statement.
std::string Format(TextId format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatStringV(Txt(format), args);
    va_end(args);
    return text;
}

bool DrawText(SpriteBatch* batch, float x, float y, const char* text, int font, float alpha,
              std::uint32_t colour, float scale = 1.0f) {
    return gFontSet.DrawText(batch, x, y, text, font, scale, scale, 0.0f, alpha, colour, kRight, kBottom);
}

// Starts where the previous text ended. The pen belongs to the shared font set, so a text drawn in
// between moves the start of this one.
bool DrawTextAtPen(SpriteBatch* batch, const char* text, int font, float alpha, std::uint32_t colour) {
    return gFontSet.DrawTextAtPen(batch, text, font, 1.0f, 1.0f, 0.0f, alpha, colour, kRight, kBottom);
}

// A small back buffer's face starts on a whole screen pixel, where its one-pixel strokes stay sharp.
bool DrawText(SpriteBatch* batch, float x, float y, const char* text, TextFace face, float alpha,
              std::uint32_t colour) {
    if (SmallBackBuffer()) {
        SnapToScreenPixel(x, y);
    }
    return DrawText(batch, x, y, text, face.font, alpha, colour, face.scale);
}

float TextWidth(const char* text, TextFace face) {
    return gFontSet.GetTextWidth(text, face.font, face.scale);
}

// A text without the line breaks or spaces it starts with.
const char* Trimmed(const char* text) {
    while (*text == '\n' || *text == ' ') {
        ++text;
    }
    return text;
}

// Alpha of a choice: full for the chosen one, dim for the others.
float ChoiceAlpha(bool chosen, float alpha) {
    return chosen ? alpha : kDim * alpha;
}

// The same for a choice's text.
float ChoiceTextAlpha(bool chosen, float alpha) {
    return chosen ? alpha : kDimText * alpha;
}

} // namespace

VisualOptions::VisualOptions() {
    pass = kPassSystem;
}

VisualOptions::~VisualOptions() {
    if (iconsTexture >= 0) {
        gGraphicsDevice.ReleaseTexture(iconsTexture);
    }
}

// A track outside the table gives the first entry instead of reading past it; MusicTitle does the
// same, so name and title still belong together.
TextId VisualOptions::MusicName(int track) {
    return kMusicNames[track >= 0 && track < OptionsWorkingCopy::kTracks ? track : 0];
}

TextId VisualOptions::MusicTitle(int track) {
    return kMusicTitles[track >= 0 && track < OptionsWorkingCopy::kTracks ? track : 0];
}

// The page itself fades in by 0.1 a frame while the one before it fades out at the same rate:
// three frames after going from main to game, game has 0.3 and main 0.7, and at frame 10 the
// change is complete. On kPageHold the previous page stays in full, and on kPageNone it vanishes
// at once.
float VisualOptions::PageAlpha(int content, int page, int previous, int frames) {
    if (page == content) {
        return std::min(1.0f, 0.1f * static_cast<float>(frames));
    }
    if (previous != content) {
        return 0.0f;
    }
    if (page == kPageHold) {
        return 1.0f;
    }
    if (page != kPageNone && frames <= 10) {
        return 1.0f - 0.1f * static_cast<float>(frames);
    }
    return 0.0f;
}

// The main page moves in from the left and the other from the right. At alpha 0.3 the offset is 30
// * 0.7 = 21, so main stands at -21 and game at +21, and both reach 0 at full alpha.
float VisualOptions::PageSlide(int content, float alpha) {
    const float away = kSlideDistance * (1.0f - alpha);
    return content == kPageMain ? -away : away;
}

// Both values are in tenths. Above the default gives light cyan, below it light red, and equal
// values white.
std::uint32_t VisualOptions::RateColour(int tenths, int defaultTenths) {
    if (tenths > defaultTenths) {
        return 0x80FFFF;
    }
    if (tenths < defaultTenths) {
        return 0xFF8080;
    }
    return kWhite;
}

// The strip moves only while no page is open; opening one before kTitleFrames have passed
// completes it at once.
float VisualOptions::TitleStripValue() const {
    if (page == kPageNone && pageFrames <= kTitleFrames) {
        return static_cast<float>(pageFrames) / static_cast<float>(kTitleFrames);
    }
    return 1.0f;
}

// Just one earlier page is remembered. After main, hold and game in turn, the previous page is
// hold, so main no longer shows. Setting the current page again restarts its fade-in from 0.
void VisualOptions::SetPage(std::int32_t newPage) {
    previousPage = page;
    page = newPage;
    pageFrames = 0;
}

// Null when no visual has that name or it is of another type; the callers test for this and leave
// out what the backdrop would draw.
VisualSystemBG* VisualOptions::Backdrop() const {
    if (backdropOverride != nullptr) {
        return backdropOverride;
    }
    return dynamic_cast<VisualSystemBG*>(gVisualManager.Find(Txt(txt::VisualNameSystemBG)));
}

const TweakTable* VisualOptions::Tuning() {
    if (tuningOverride != nullptr) {
        return tuningOverride;
    }
    // The table is looked up once and kept. While the tables are not loaded nothing is stored, so
    // a later call tries again.
    if (tuning_ == nullptr && TweakTables::IsLoaded()) {
        tuning_ = gTweakTables.ForSourceFile(Txt(txt::VisualOptionsTuning));
    }
    return tuning_;
}

// The key is the format filled with k. Without a table the position is 0, 0, so callers can use x
// and y in either case.
void VisualOptions::Position(TextId keyFormat, int k, float& x, float& y) {
    x = y = 0.0f;
    if (const TweakTable* table = Tuning()) {
        const plat::Vec2 at = table->GetVec2(Format(keyFormat, k));
        x = at.x;
        y = at.y;
    }
}

void VisualOptions::FetchIcons() {
    // The sheet follows the language of the working copy; it is loaded again only when that
    // changes (each load hands out a slot of its own).
    const TextId name = Values().english ? txt::VisualOptionsIconsEn : txt::VisualOptionsIconsJa;
    if (iconsTexture >= 0 && name == iconsName_) {
        return;
    }
    if (iconsTexture >= 0) {
        gGraphicsDevice.ReleaseTexture(iconsTexture);
    }
    // The old slot was given back above, so one sheet at most is held. While the slot is negative,
    // the test at the top fails and each Update tries the load again.
    iconsTexture = gGraphicsDevice.LoadTextureSharpAlpha(Txt(name), false);
    iconsName_ = name;
}

void VisualOptions::Reset() {
    sprites_ = gGraphicsDevice.GetSpriteBatch(kLayer);
    triangles_ = gGraphicsDevice.GetTriangleBatch(kLayer);
    lines_ = gGraphicsDevice.GetLineBatch(kLayer);
}

bool VisualOptions::Update() {
    // Counting comes before drawing, so the first frame after SetPage normally has a count of 1
    // and an alpha of 0.1.
    ++pageFrames;
    if (VisualSystemBG* backdrop = Backdrop()) {
        backdrop->SetPanelStyle(kPanelStyle, TitleStripValue());
    }
    FetchIcons();
    return true;
}

bool VisualOptions::Draw() {
    // The batches are fetched on first use, so Draw also works when Reset has not run. If one of
    // them is still missing, the frame is skipped.
    if (!sprites_ || !triangles_ || !lines_) {
        Reset();
        if (!sprites_ || !triangles_ || !lines_) {
            return true;
        }
    }
    const float mainAlpha = PageAlpha(kPageMain, page, previousPage, pageFrames);
    if (mainAlpha > 0.0f) {
        DrawMainPage(mainAlpha);
    }
    const float gameAlpha = PageAlpha(kPageGame, page, previousPage, pageFrames);
    if (gameAlpha > 0.0f) {
        DrawGamePage(gameAlpha);
    }
    // Both pages share the batches during a change, so they are submitted once, after both have
    // queued their parts, and emptied for the next frame.
    DrawAndClearBatches(*sprites_, *triangles_, *lines_);
    return true;
}

void VisualOptions::DrawHeading(TextId keyFormat, int k, TextId text, float slide, float alpha) {
    float x = 0.0f;
    float y = 0.0f;
    Position(keyFormat, k, x, y);
    constexpr float kScale = 1.25f;
    // The half-transparent white copy goes first, one unit to the right and down, so that the
    // orange text lies over it as if it had a shadow.
    DrawText(sprites_.Get(), x + slide + 1.0f, y + 1.0f, Txt(text), kFontMenu, 0.5f * alpha, kWhite, kScale);
    DrawText(sprites_.Get(), x + slide, y, Txt(text), kFontMenu, alpha, 0xFFA040, kScale);
}

void VisualOptions::DrawHints(const TextId* hints, int count, float alpha) {
    // A bottomRow outside 0 to count - 1 matches no hint and leaves them all dim.
    const int lit = Values().bottomRow;
    for (int m = 0; m < count; ++m) {
        const float hintAlpha = ChoiceTextAlpha(m == lit, alpha);
        // Only the first hint has a position. The others and the separators follow the pen, so the
        // row closes up by itself whatever the texts' lengths in a language.
        if (m == 0) {
            DrawText(sprites_.Get(), 60.0f, 450.0f, Txt(hints[m]), kFontMenu, hintAlpha, kWhite);
        } else {
            DrawTextAtPen(sprites_.Get(), Txt(hints[m]), kFontMenu, hintAlpha, kWhite);
        }
        DrawTextAtPen(sprites_.Get(), Txt(txt::VisualOptionsHintSeparator), kFontMenu, 1.0f, kWhite);
    }
}

void VisualOptions::DrawMainPage(float v) {
    const OptionsWorkingCopy& w = Values();
    const float s = PageSlide(kPageMain, v);
    SpriteBatch* sprites = sprites_.Get();
    TriangleBatch* triangles = triangles_.Get();
    VisualSystemBG* backdrop = Backdrop();

    const bool smallBuffer = SmallBackBuffer();
    const float* panel = smallBuffer ? kSmallPlayData : kPlayData;
    if (backdrop != nullptr) {
        backdrop->DrawPlayData(sprites, sprites, panel[0], panel[1], panel[2], panel[3], v);
    }
    for (int k = 1; k <= 3; ++k) {
        DrawHeading(txt::VisualOptionsKeyMainHeading, k, kMainHeadings[k - 1], s, v);
    }
    const TextFace small = CompactFace(kFontSmall);
    const char* padLabel = Txt(txt::VisualOptionsPadLabel);
    // The buttons' numbers; on a small back buffer right after their grown labels, left of the panel.
    float padNumberX = s + 320.0f;
    // Index 0 is unused, as the items count from 1. The heights are kept because the button
    // numbers and their caption are lined up with the pad rows further down. Those rows start at
    // 6, so kPadActions can be 4 at most.
    float itemY[10] = {};
    for (int k = 1; k <= 9; ++k) {
        float x = 0.0f;
        Position(txt::VisualOptionsKeyMainItem, k, x, itemY[k]);
        if (backdrop != nullptr) {
            backdrop->DrawMenuItem(sprites, triangles, Txt(kMainItems[k - 1]), x + s, itemY[k],
                                   k - 1 == w.cursor, v);
        }
        if (k >= kMainPadFirstItem && k < kMainPadFirstItem + OptionsWorkingCopy::kPadActions) {
            DrawText(sprites, x + s + 130.0f, itemY[k], padLabel, small, v, kLabelBlue);
            // Each pad row overwrites this value, so the column of numbers takes its x from the
            // last one.
            if (smallBuffer) {
                padNumberX = x + s + 130.0f + TextWidth(padLabel, small) + TextWidth(" ", small);
            }
        }
    }

    // Both choices are drawn, and the one that matches the setting keeps the full alpha.
    DrawText(sprites, s + 320.0f, 115.0f, Txt(txt::VisualOptionsScreenWindow), kFontMenu,
             ChoiceTextAlpha(w.fullScreen == 0, v), kWhite);
    DrawText(sprites, s + 440.0f, 115.0f, Txt(txt::VisualOptionsScreenFull), kFontMenu,
             ChoiceTextAlpha(w.fullScreen == 1, v), kWhite);
    DrawText(sprites, s + 345.0f, 135.0f, Txt(txt::VisualOptionsFlagOff), kFontMenu,
             ChoiceTextAlpha(w.secondSwitch == 0, v), kWhite);
    DrawText(sprites, s + 490.0f, 135.0f, Txt(txt::VisualOptionsFlagOn), kFontMenu,
             ChoiceTextAlpha(w.secondSwitch == 1, v), kWhite);

    const int volumes[2] = {w.musicVolume, w.effectsVolume};
    for (int row = 0; row < 2; ++row) {
        const float top = 195.0f + 20.0f * static_cast<float>(row);
        for (int l = 0; l < kVolumeSegments; ++l) {
            // Each segment is 2 wide with a gap of 1. At volume 70, segments 0 to 69 are full and
            // the last of them ends at 449; 70 to 99 stay dim. The whole bar ends at 539, just
            // before the number at 540.
            const float x = s + 240.0f + 3.0f * static_cast<float>(l);
            triangles->AddRect(x, top, x + 2.0f, top + 15.0f, 0xFFC040, ChoiceAlpha(l < volumes[row], v),
                               0.0f);
        }
        gFontSet.DrawNumber(sprites, s + 540.0f, top, volumes[row], small.font, small.scale, small.scale, 0.0f, v,
                            kWhite, kRight, kBottom);
    }

    const char* assign = Txt(txt::VisualOptionsAssignCaption);
    if (smallBuffer) {
        // Grown, the caption would run into the play-data panel: it ends left of it instead, above the
        // first button's number.
        const float height = static_cast<float>(TextRows::Lines(assign).size()) *
                             gFontSet.GetLineHeight(0, small.font, small.scale);
        // The widest line decides, since the caption can have several. Its right edge lands 4 left
        // of the panel, at 296 for a panel that starts at 300, and its bottom 2 above the first
        // pad row.
        float width = 0.0f;
        for (const std::string& line : TextRows::Lines(assign)) {
            width = std::max(width, TextWidth(line.c_str(), small));
        }
        DrawText(sprites, s + panel[0] - 4.0f - width, itemY[kMainPadFirstItem] - 2.0f - height, assign, small, v,
                 0x80FF80);
    } else {
        DrawText(sprites, s + 316.0f, 284.0f, assign, kFontSmall, v, 0x80FF80);
    }
    for (int a = 0; a < OptionsWorkingCopy::kPadActions; ++a) {
        // Button a sits on the row of item 6 + a, so the tuned item heights move the numbers as
        // well.
        gFontSet.DrawNumber(sprites, padNumberX, itemY[kMainPadFirstItem + a], w.padButtons[a], kFontMenu,
                            1.0f, 1.0f, 0.0f, v, kWhite, kRight, kBottom);
    }

    DrawHints(kMainHints, w.endingsSeen >= 2 ? kMainHintsAlways + 1 : kMainHintsAlways, v);

    // Drawn after the hints because what follows starts at the pen, which this text leaves behind
    // the track number.
    DrawText(sprites, s + 250.0f, 235.0f, Format(txt::VisualOptionsTrackFormat, w.musicTrack).c_str(),
             kFontMenu, v, kWhite);
    if (smallBuffer) {
        DrawMusicTestRows(v);
        return;
    }
    // Read before the title and the name move the pen on: the help text below starts 21 right of
    // the track number, whatever their length.
    const float p = gFontSet.PenX() + 21.0f;
    const char* title = Txt(MusicTitle(w.musicTrack));
    // A track without a title drops the suffix too, and its name follows the number directly.
    if (title[0] != '\0') {
        DrawTextAtPen(sprites, title, kFontSmall, v, kWhite);
        DrawTextAtPen(sprites, Txt(txt::VisualOptionsTrackSuffix), kFontSmall, v, kWhite);
    }
    DrawTextAtPen(sprites, Txt(MusicName(w.musicTrack)), kFontSmall, v, 0x80FF80);
    DrawText(sprites, p, 237.0f, Txt(txt::VisualOptionsTrackLabel), kFontSmall, v, kWhite);
    DrawTextAtPen(sprites, Txt(txt::VisualOptionsTrackLabel2), kFontSmall, v, kWhite);
}

// Must be called straight after the track number is drawn, since it takes its left edge from the
// pen.
void VisualOptions::DrawMusicTestRows(float v) {
    // The help line grown in one line would leave the screen: the title and the cue name stand one
    // above the other after the track number, and the help in two lines beside them, clear of the
    // play-data panel below.
    const OptionsWorkingCopy& w = Values();
    SpriteBatch* sprites = sprites_.Get();
    const TextFace small = CompactFace(kFontSmall);
    const float line = gFontSet.GetLineHeight(0, small.font, small.scale);
    // Kept in a variable because the first text drawn below already moves the pen.
    const float x = gFontSet.PenX();
    float y = 235.0f;
    const char* title = Txt(MusicTitle(w.musicTrack));
    // Without a title the name moves up into the first row.
    if (title[0] != '\0') {
        DrawText(sprites, x, y, title, small, v, kWhite);
        y += line;
    }
    DrawText(sprites, x, y, Txt(MusicName(w.musicTrack)), small, v, 0x80FF80);
    // The help keeps its place whichever track is shown: after the widest title or cue name.
    float widest = 0.0f;
    // Goes through the whole table on each call instead of measuring just the current track;
    // otherwise the help would jump sideways as the track changes.
    for (int track = 0; track < OptionsWorkingCopy::kTracks; ++track) {
        widest = std::max({widest, TextWidth(Txt(MusicTitle(track)), small), TextWidth(Txt(MusicName(track)), small)});
    }
    const float helpX = x + widest + TextWidth(" ", small);
    DrawText(sprites, helpX, 235.0f, Trimmed(Txt(txt::VisualOptionsTrackLabel)), small, v, kWhite);
    DrawText(sprites, helpX, 235.0f + line, Trimmed(Txt(txt::VisualOptionsTrackLabel2)), small, v, kWhite);
}

void VisualOptions::DrawOptionIcons(int chosen, int count, float top, const float* xs, float iconY,
                                    float labelY, const TextId* labels, float alpha) {
    for (int i = 0; i < count; ++i) {
        const float a = ChoiceAlpha(i == chosen, alpha);
        // The entries of xs are left edges of icons 80 wide: 330 gives a centre of 370, and the
        // pivot 40, 25 puts the middle of the picture there.
        const float centre = xs[i] + 40.0f;
        if (iconsTexture >= 0) {
            // The icons stand one below the other in the sheet, 50 high. With top 130, icon 1 is
            // cut from 180 to 230; the three models end at 280, where the weapons begin.
            const float y = top + 50.0f * static_cast<float>(i);
            SpriteBatch::DrawSpriteNow(
                TextureRegion::FromEdges(iconsTexture, 420.0f, y, 500.0f, y + 50.0f, 40.0f, 25.0f), centre,
                iconY, 1.0f, 1.0f, 0.0f, a, kColorWhite, 0.0f);
        }
        const char* label = Txt(labels[i]);
        const TextFace small = CompactFace(kFontSmall);
        // Half the measured width centres the label below its icon in either language.
        const float half = TextWidth(label, small) / 2.0f;
        // The small label reads only in full: the icon above it shows whether it is chosen.
        DrawText(sprites_.Get(), centre - half, labelY, label, small, alpha, kWhite);
    }
}

void VisualOptions::DrawGamePage(float v) {
    const OptionsWorkingCopy& w = Values();
    const float s = PageSlide(kPageGame, v);
    SpriteBatch* sprites = sprites_.Get();
    TriangleBatch* triangles = triangles_.Get();
    VisualSystemBG* backdrop = Backdrop();

    DrawHeading(txt::VisualOptionsKeyGameHeading, 1, txt::VisualOptionsGameHeading1, s, v);
    for (int k = 1; k <= 2; ++k) {
        float x = 0.0f;
        float y = 0.0f;
        Position(txt::VisualOptionsKeyGameSubHeading, k, x, y);
        DrawText(sprites, x + s, y, Txt(kGameSubHeadings[k - 1]), kFontMenu, v, 0x80FF40, 1.02f);
    }
    for (int k = 1; k <= 12; ++k) {
        float x = 0.0f;
        float y = 0.0f;
        Position(txt::VisualOptionsKeyGameItem, k, x, y);
        if (backdrop != nullptr) {
            backdrop->DrawMenuItem(sprites, triangles, Txt(kGameItems[k - 1]), x + s, y, k - 1 == w.cursor,
                                   v);
        }
        // Items 9 to 12 are a text alone here; their values are drawn as icons and blocks further
        // down or not at all on this page.
        if (k > kRateItems) {
            continue;
        }
        // The first kModes items show rateA and the next ones rateB. With four modes, item 6 has
        // mode (6 - 1) % 4 = 1 and shows rateB[1].
        const int mode = (k - 1) % OptionsWorkingCopy::kModes;
        const bool rateA = k <= OptionsWorkingCopy::kModes;
        const int c = rateA ? w.rateA[mode] : w.rateB[mode];
        // The defaults are finer than the working copy's tenths: 10000 becomes 10, which reads as
        // 1.0. The division drops the rest, so 12500 becomes 12.
        const int d = (rateA ? w.defaultRateA[mode] : w.defaultRateB[mode]) / 1000;
        const float x0 = x + s + 120.0f;
        for (int i = 0; i < kRateSegments; ++i) {
            const float left = x0 + 3.0f * static_cast<float>(i);
            // Colour and brightness tell different things: the colour marks the default and the
            // brightness the current rate. With a default of 10 and a rate of 15, segments 0 to 9
            // are amber and 10 to 14 red, all in full, and the remaining ones are dim red.
            triangles->AddRect(left, y, left + 2.0f, y + 15.0f, i < d ? 0xFFC040 : 0xFF4040,
                               ChoiceAlpha(i < c, v), 0.0f);
        }
        // The tenths are split into digits, so 15 gives 1 and 5. The bar ends 89 right of x0 and
        // the number begins at 90. A rate above 30 no longer lengthens the bar, but the number
        // still tells it.
        DrawText(sprites, x0 + 90.0f, y, Format(txt::VisualOptionsRateFormat, c / 10, c % 10).c_str(),
                 CompactFace(kFontSmall), v, RateColour(c, d));
    }

    // The clamp keeps the index inside the colour tables and kLivesLabels, which has entries for 0
    // to 5.
    const int lives = std::clamp(w.startLives, 0, kMaxLives);
    for (int i = 0; i < lives; ++i) {
        const float x1 = s + 310.0f + 60.0f * static_cast<float>(i);
        const float x2 = x1 + 60.0f;
        const float top = 240.0f;
        // The light band lies 30 percent down the block, at 240 + 4.5 = 244.5, which makes the
        // block look rounded.
        const float bright = top + 0.3f * 15.0f;
        const float bottom = top + 15.0f;
        const float a = 0.8f * v;
        const std::uint32_t dark = kLivesDark[i];
        const std::uint32_t light = kLivesBright[i];
        // Four triangles make one block: two shade from dark at the top edge to light at the band,
        // and two from there back to dark at the bottom. The colours follow the corners' order, so
        // swapping corners means swapping colours too.
        triangles->AddTriangle(x1, top, x2, top, x2, bright, dark, a, dark, a, light, a, 0.0f, 0.0f, 0.0f);
        triangles->AddTriangle(x1, top, x2, bright, x1, bright, dark, a, light, a, light, a, 0.0f, 0.0f,
                               0.0f);
        triangles->AddTriangle(x1, bright, x2, bright, x2, bottom, light, a, light, a, dark, a, 0.0f, 0.0f,
                               0.0f);
        triangles->AddTriangle(x1, bright, x2, bottom, x1, bottom, light, a, dark, a, dark, a, 0.0f, 0.0f,
                               0.0f);
        // A line on each block's right edge keeps neighbours apart.
        lines_->AddLine(x2, top, x2, bottom, light, 0.7f * v, light, 0.7f * v, 0.0f, 0.0f);
    }
    // Stands just behind the last block: three lives fill 310 to 490 and the label starts at 492.
    // With no lives it moves to 312.
    DrawText(sprites, s + 310.0f + 60.0f * static_cast<float>(lives) + 2.0f, 240.0f, Txt(kLivesLabels[lives]),
             kFontMenu, v, kWhite);

    // The slide is added here because DrawOptionIcons takes finished positions. The weapons'
    // centres, 440 and 540, fall between the models' at 370, 470 and 570.
    const float modelX[3] = {s + 330.0f, s + 430.0f, s + 530.0f};
    DrawOptionIcons(w.optionValue, 3, 130.0f, modelX, 292.0f, 308.0f, kModelLabels, v);
    const float weaponX[2] = {s + 400.0f, s + 500.0f};
    DrawOptionIcons(w.optionBit2, 2, 280.0f, weaponX, 352.0f, 368.0f, kWeaponLabels, v);

    DrawHints(kGameHints, 5, v);
}
