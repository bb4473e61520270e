/*
 * Draws the replay selection screen: the replay's stages, its particulars, the menu and a help
 * text for the chosen item. Update counts frames, fades in the backdrop's panel style and moves
 * each item's glow towards on or off. Draw has the scene describe the loaded replay into replay_,
 * which the drawing methods then read, so that step has to come first. Shapes and texts are queued
 * into three batches obtained in Reset and flushed between the parts. Panels and menu items are
 * drawn by the backdrop visual, which may be absent, and are then left out.
 */
#include "Visual/VisualReplaySelect.h"

#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/ReadableText.h"
#include "Graphics/LineBatch.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TextRows.h"
#include "Graphics/TextureRegion.h"
#include "Graphics/TriangleBatch.h"
#include "Visual/AppView.h"
#include "Visual/VisualBatches.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualSystemBG.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kFont = 4;
constexpr int kMarkerFont = 6;
constexpr float kLineEnd = 210.0f;
constexpr float kPanelLeft = 20.0f;
constexpr float kPanelRight = 220.0f;
constexpr float kPanelBottom = 380.0f;
// On a small back buffer the particulars' rows, grown, need the panel wider (up to the stage
// grid's panel) and taller: the help panel moves down into the free strip at the screen's foot to
// give it room, so that the tall panel still clears the menu above it.
constexpr float kSmallPanelLeft = 12.0f;
constexpr float kSmallPanelRight = 236.0f;
constexpr float kSmallHelpDrop = 30.0f;
// Under the last row of the small layout's panel: three screen pixels on the smallest screen, so
// that its letters stand clear of the border rather than on it.
constexpr float kSmallRowsMargin = 6.0f;
// The particulars are laid out on lines 8 pixels apart; a taller font is scaled down to that.
constexpr float kLinePitch = 8.0f;
// A glow takes 15 frames to go fully on or off.
constexpr float kGlowStep = 1.0f / 15.0f;
// Two degrees a frame, so the band goes through one cycle in 180 frames.
constexpr float kBandAngleStep = 0.034906585f;
// The replay-stage panel: tall enough for a row of every stage, up to just under the ticker band.
constexpr float kStagesLeft = 240.0f;
constexpr float kStagesTop = 80.0f;
constexpr float kStagesRight = 620.0f;
constexpr float kStagesBottom = 445.0f;
constexpr std::uint32_t kWhite = 0xFFFFFF;
// Light enough to read on the panel, still plainly red.
constexpr std::uint32_t kRed = 0xFF8080;
constexpr std::uint32_t kGreen = 0x80FF00;
// The labels' orange, light enough to read over the backdrop at any phase of its animation.
constexpr std::uint32_t kOrange = 0xFFA64D;
constexpr std::uint32_t kYellow = 0xFFFF00;
constexpr std::uint32_t kBlack = 0x000000;
// A stored rate of 10000 stands for 1.0.
constexpr std::int32_t kRateUnit = 10000;
constexpr std::int32_t kHitPointUnit = 100000;
// Top rows of the items' help lines in the description texture, in menu order; the heights below
// pair with them. Item 1 takes rows 297 to 327, two lines of text.
constexpr int kDescriptionTop[VisualReplaySelect::kItems] = {281, 297, 329};
constexpr int kDescriptionHeight[VisualReplaySelect::kItems] = {14, 30, 14};
constexpr TextId kItemText[VisualReplaySelect::kItems] = {
    txt::VisualReplaySelectItemOpen, txt::VisualReplaySelectItemSection, txt::VisualReplaySelectItemPlay};
constexpr TextId kMonths[12] = {
    txt::VisualReplaySelectMonth1,  txt::VisualReplaySelectMonth2,  txt::VisualReplaySelectMonth3,
    txt::VisualReplaySelectMonth4,  txt::VisualReplaySelectMonth5,  txt::VisualReplaySelectMonth6,
    txt::VisualReplaySelectMonth7,  txt::VisualReplaySelectMonth8,  txt::VisualReplaySelectMonth9,
    txt::VisualReplaySelectMonth10, txt::VisualReplaySelectMonth11, txt::VisualReplaySelectMonth12};
constexpr TextId kDifficulties[4] = {txt::VisualOptionsGameItem1, txt::VisualOptionsGameItem2,
                                     txt::VisualOptionsGameItem3, txt::VisualOptionsGameItem4};
// Three texts for a field of two bits: the value 3 has none, and DrawParticulars leaves it blank.
constexpr TextId kModelTexts[3] = {txt::VisualReplaySelectModel0, txt::VisualReplaySelectModel1,
                                   txt::VisualReplaySelectModel2};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
// The format comes from the text table, so the compiler cannot check it: the number and types of
// the arguments must fit the table's text. This is why the scores are cast to long long by the
// caller.
template <class... Args> std::string FormatText(TextId format, Args... args) {
    return FormatString(Txt(format), args...);
}
#pragma GCC diagnostic pop

// localtime_r fills a structure of our own, so the start and end times can be held side by side.
std::tm LocalTime(std::uint32_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

// A warning colour is drawn in full; white reads at the lines' usual strength.
float ValueAlpha(std::uint32_t colour) {
    return colour == kWhite ? 0.8f : 1.0f;
}

// The help panel and its text both add this, so they move together. The small particulars panel
// grows down by the same 30, to 410, and keeps its gap of 5 above the help panel at 415.
float HelpDrop() {
    return SmallBackBuffer() ? kSmallHelpDrop : 0.0f;
}

// Only ever shrinks: a line height of 10 gives 0.8, and one of 8 or less gives 1.
float ParticularsScale() {
    const float height = gFontSet.GetLineHeight(1, kFont, 1.0f);
    return height > kLinePitch ? kLinePitch / height : 1.0f;
}

} // namespace

VisualReplaySelect::VisualReplaySelect() : VisualReplaySelect(nullptr) {}

// The source is stored before the body runs, because LoadDescriptions already asks it for the
// language. It is not deleted here, so whoever passes one in has to keep it alive as long as this
// visual.
VisualReplaySelect::VisualReplaySelect(Source* sourceIn) : source(sourceIn) {
    LoadDescriptions();
    Reset();
}

VisualReplaySelect::~VisualReplaySelect() {
    if (descriptionTexture >= 0) {
        gGraphicsDevice.ReleaseTexture(descriptionTexture);
    }
}

// A source handed to the constructor takes precedence; without one the application's own replay
// scene is read.
const VisualReplaySelect::Source& VisualReplaySelect::Scene() const {
    if (source != nullptr) {
        return *source;
    }
    return TheAppView().ReplayScene();
}

// Looked up by name at each call, so no pointer to another visual is kept between frames. The cast
// gives null when the visual found is of another type, and callers test for that.
VisualSystemBG* VisualReplaySelect::Backdrop() const {
    if (backdropOverride != nullptr) {
        return backdropOverride;
    }
    return dynamic_cast<VisualSystemBG*>(gVisualManager.Find(Txt(txt::VisualNameSystemBG)));
}

// The language is asked for at this call; drawing uses the texture chosen here and does not ask
// again.
void VisualReplaySelect::LoadDescriptions() {
    const TextId name =
        Scene().English() ? txt::VisualReplaySelectDescriptionsEn : txt::VisualReplaySelectDescriptionsJa;
    descriptionTexture = gGraphicsDevice.LoadTextureSharpAlpha(Txt(name), false);
}

// Fetches the batches and puts out the glows, so the help text fades in afresh when the screen is
// opened again.
void VisualReplaySelect::Reset() {
    sprites_ = gGraphicsDevice.GetSpriteBatch(kLayer);
    triangles_ = gGraphicsDevice.GetTriangleBatch(kLayer);
    lines_ = gGraphicsDevice.GetLineBatch(kLayer);
    frameCounter = 0;
    std::fill(std::begin(itemGlow), std::end(itemGlow), 0.0f);
}

// During sub-state 0, the opening, the panel strength rises in step with the scene's frame count;
// in other sub-states it is 1 at once.
bool VisualReplaySelect::Update() {
    ++frameCounter;
    const Source& scene = Scene();
    float v = 1.0f;
    if (scene.SubState() == 0) {
        const int frames = scene.SubStateFrames();
        // The cast keeps this from being a whole-number division, which would give 0 until the
        // last opening frame.
        v = frames > kOpeningFrames ? 1.0f : static_cast<float>(frames) / kOpeningFrames;
    }
    if (VisualSystemBG* backdrop = Backdrop()) {
        backdrop->SetPanelStyle(kPanelStyle, v);
    }
    const int cursor = scene.MenuCursor();
    for (int i = 0; i < kItems; ++i) {
        // Several items can be partly lit at once: after a move the old one falls while the new
        // one rises. Five frames on an item bring it from 0 to a third.
        const float step = i == cursor ? kGlowStep : -kGlowStep;
        itemGlow[i] = std::clamp(itemGlow[i] + step, 0.0f, 1.0f);
    }
    return true;
}

// Swings between 0.05 and 0.35: 0.35 at frame 0, 0.05 at frame 90 and 0.35 again at frame 180.
float VisualReplaySelect::BandAlpha(int frames) {
    return 0.15f * std::cos(static_cast<float>(frames) * kBandAngleStep) + 0.2f;
}

// Tells whether the run was played with settings other than the defaults for its difficulty, which
// decides if the particulars get their extra lines. A second rate of kNeutralRateB counts as
// unchanged as well, and a replay without a header has nothing to compare.
bool VisualReplaySelect::RunSettingsChanged(const ReplaySummary& replay) const {
    if (!replay.hasHeader) {
        return false;
    }
    const ReplaySummary& h = replay;
    const Source& scene = Scene();
    return h.scoreRateA != scene.DefaultRateA(h.difficulty) ||
           (h.scoreRateB != scene.DefaultRateB(h.difficulty) && h.scoreRateB != kNeutralRateB) ||
           h.startHitPoints != kDefaultStartHitPoints || h.runOptions != 0;
}

// Dereferences all three batches, so it may only be called once Draw has found them present.
void VisualReplaySelect::DrawBatches() {
    DrawAndClearBatches(*sprites_, *triangles_, *lines_);
}

// Without all three batches nothing is drawn, and the result is still true.
bool VisualReplaySelect::Draw() {
    if (!sprites_ || !triangles_ || !lines_) {
        return true;
    }
    const Source& scene = Scene();
    // Refreshed at every draw, before the stage panel, the particulars and the menu read it, so
    // they all show the same replay.
    scene.DescribeLoadedReplay(replay_);
    VisualSystemBG* backdrop = Backdrop();
    if (backdrop != nullptr) {
        backdrop->DrawReplayStagesOf(replay_, sprites_.Get(), triangles_.Get(), lines_.Get(), kStagesLeft,
                                     kStagesTop, kStagesRight, kStagesBottom);
    }
    if (scene.ReplayLoaded()) {
        DrawParticulars(backdrop, replay_);
    }
    // Sends out the stages and particulars before the menu is queued, so that the menu's band and
    // marker come on top of the stage rows.
    DrawBatches();
    // The menu waits until the opening is over.
    if (scene.SubState() != 0) {
        DrawMenu(backdrop);
    }
    if (backdrop != nullptr) {
        const float drop = HelpDrop();
        backdrop->DrawPanel(20.0f, 385.0f + drop, 220.0f, 445.0f + drop, Txt(txt::VisualGameStartCaptionHelp), 1.0f,
                            false);
    }
    DrawBatches();
    return true;
}

// Places the text by the width of the reference, not by its own: values with the same reference
// share a left edge, and the reference would end at kLineEnd. A shorter value therefore stops
// before that line.
void VisualReplaySelect::DrawRightAligned(const std::string& text, const char* reference, float y,
                                          std::uint32_t colour) {
    const float scale = ParticularsScale();
    // Cut to a whole unit so that the text starts evenly: a width of 57.4 gives 152.6 and so 152.
    const float x = std::trunc(kLineEnd - gFontSet.GetTextWidth(reference, kFont, scale));
    gFontSet.DrawText(sprites_.Get(), x, y, text.c_str(), kFont, scale, scale, 0.0f, ValueAlpha(colour), colour,
                      640.0f, 480.0f);
}

// Writes labels and values on numbered lines, 8 units apart on a normal screen. On a small back
// buffer the same calls fill a TextRows object instead, and the panel is drawn at the end, when
// the height of the rows is known.
void VisualReplaySelect::DrawParticulars(VisualSystemBG* backdrop, const ReplaySummary& replay) {
    if (!replay.hasHeader) {
        return;
    }
    const ReplaySummary& h = replay;
    const Source& scene = Scene();
    const bool changed = RunSettingsChanged(replay);
    const bool small = SmallBackBuffer();
    const float x1 = kPanelLeft;
    const float y1 = changed ? 180.0f : 243.0f;
    if (backdrop != nullptr && !small) {
        backdrop->DrawPanel(x1, y1, kPanelRight, kPanelBottom, Txt(txt::VisualReplaySelectParticularsCaption), 1.0f,
                            false);
    }
    const float y0 = y1 + 15.0f;
    const float scale = ParticularsScale();
    // On a small back buffer the grown lines would not fit the panel's width beside their labels: they
    // become rows of a panel that grows up to hold them.
    TextRows rows(CompactFace(kFont), kSmallPanelLeft + 4.0f, kSmallPanelRight - 4.0f);
    // A value on the line of its label: drawn now, or kept for the rows.
    const auto value = [&](int line, const std::string& text, const char* reference, std::uint32_t colour) {
        if (small) {
            rows.Values(line, reference, text.c_str(), ValueAlpha(colour), colour);
        } else {
            DrawRightAligned(text, reference, y0 + kLinePitch * static_cast<float>(line), colour);
        }
    };

    // The labels are one block of text whose line breaks set the rows. The line numbers passed to
    // value below have to match it, so a line added to the text moves the numbers after it.
    std::string labels = Txt(txt::VisualReplaySelectLabels);
    if (changed) {
        labels += Txt(txt::VisualReplaySelectLabelsChanged);
    }
    if (small) {
        rows.Labels(0, labels.c_str(), 1.0f, kOrange);
    } else {
        gFontSet.DrawText(sprites_.Get(), x1 + 10.0f, y0, labels.c_str(), kFont, scale, scale, 0.0f, 1.0f, kOrange,
                          640.0f, 480.0f);
    }

    // Only the minor version is compared; a replay from a different one has its version in red.
    value(1, FormatText(txt::VisualReplaySelectVersionFormat, h.major, h.minor),
          Txt(txt::VisualReplaySelectVersionReference), h.minor != scene.ProgramMinorVersion() ? kRed : kWhite);

    // A difficulty outside the table gives an empty name instead of reading past its end.
    const char* difficulty = h.difficulty >= 0 && h.difficulty < 4 ? Txt(kDifficulties[h.difficulty]) : "";
    // Scores are stored in hundredths: a final score of 12345 is passed as 123 and 45, while the
    // two bests drop the last two digits.
    value(2,
          FormatText(txt::VisualReplaySelectScoreFormat, difficulty, static_cast<long long>(h.bestNoRespawn / 100),
                     static_cast<long long>(h.bestWithRespawn / 100), static_cast<long long>(h.finalScore / 100),
                     static_cast<long long>(h.finalScore % 100)),
          Txt(txt::VisualReplaySelectScoreReference), kWhite);

    const std::tm start = LocalTime(h.startTime);
    const std::tm end = LocalTime(h.endTime);
    // The month picks an entry in a table of 12, so it is held within 0 to 11.
    const int month = std::clamp(start.tm_mon, 0, 11);
    value(10, FormatText(txt::VisualReplaySelectDateFormat, start.tm_year + 1900, Txt(kMonths[month]), start.tm_mday),
          Txt(txt::VisualReplaySelectDateReference), kWhite);
    value(11, FormatText(txt::VisualReplaySelectTimeFormat, start.tm_hour, start.tm_min, start.tm_sec),
          Txt(txt::VisualReplaySelectTimeReference), kWhite);
    // The end time follows the start time on its line.
    const std::string endTime =
        FormatText(txt::VisualReplaySelectEndTimeFormat, end.tm_hour, end.tm_min, end.tm_sec);
    if (small) {
        rows.Value(11, Txt(txt::VisualReplaySelectTimeReference), {endTime, ValueAlpha(kWhite), kWhite});
    } else {
        gFontSet.DrawTextAtPen(sprites_.Get(), endTime.c_str(), kFont, scale, scale, 0.0f, 0.8f, kWhite, 640.0f,
                               480.0f);
    }
    // Only the low byte of the flag counts; bits above it do not turn the text to on.
    value(12, Txt((h.runFlag & 0xFF) != 0 ? txt::VisualReplaySelectFlagOn : txt::VisualReplaySelectFlagOff),
          Txt(txt::VisualReplaySelectFlagReference), kWhite);
    if (changed) {
        const int rateA = h.scoreRateA;
        const int rateB = h.scoreRateB;
        // One decimal, cut and not rounded: 12500 becomes 1 and 2500 / 1000 = 2. Green marks a
        // value that differs from the default of the replay's difficulty.
        value(14, FormatText(txt::VisualReplaySelectRateFormat, rateA / kRateUnit, (rateA % kRateUnit) / 1000),
              Txt(txt::VisualReplaySelectRateReference), rateA != scene.DefaultRateA(h.difficulty) ? kGreen : kWhite);
        value(15, FormatText(txt::VisualReplaySelectRateBFormat, rateB / kRateUnit, (rateB % kRateUnit) / 1000),
              Txt(txt::VisualReplaySelectRateReference), rateB != scene.DefaultRateB(h.difficulty) ? kGreen : kWhite);
        // Whole lives: 300000 hit points give 3, and a remainder is dropped.
        const int lives = h.startHitPoints / kHitPointUnit;
        value(16, FormatText(txt::VisualReplaySelectLivesFormat, lives), Txt(txt::VisualReplaySelectLivesReference),
              lives != 3 ? kGreen : kWhite);
        // The low two bits of the options choose the model and the bit of value 4, read below, the
        // weapon, so the two are independent.
        const int model = h.runOptions & 3;
        value(18, model < 3 ? Txt(kModelTexts[model]) : "", Txt(txt::VisualReplaySelectModelReference),
              model != 0 ? kGreen : kWhite);
        const bool weapon = (h.runOptions & 4) != 0;
        value(20, Txt(weapon ? txt::VisualReplaySelectWeapon1 : txt::VisualReplaySelectWeapon0),
              Txt(txt::VisualReplaySelectWeaponReference), weapon ? kGreen : kWhite);
    }
    if (small) {
        const float band = VisualSystemBG::CaptionBand();
        const float bottom = kPanelBottom + kSmallHelpDrop;
        // Worked out upwards from the bottom at 410, after the last row has been added. With rows
        // 200 high and a caption band of 14, the top is 410 - 6 - 200 - 14 - 2 = 188; the rows
        // start at 204 and end at 404, the margin of 6 above the border.
        const float top = std::floor(bottom - kSmallRowsMargin - rows.Height() - band - 2.0f);
        if (backdrop != nullptr) {
            backdrop->DrawPanel(kSmallPanelLeft, top, kSmallPanelRight, bottom,
                                Txt(txt::VisualReplaySelectParticularsCaption), 1.0f, false);
        }
        // Drawn after the panel so that the text lies on it.
        rows.Draw(sprites_.Get(), top + band + 2.0f);
    }
}

// Draws the menu items, a pulsing band over the chosen stage row and the help text. It reads
// replay_, so Draw has to have filled it.
void VisualReplaySelect::DrawMenu(VisualSystemBG* backdrop) {
    const Source& scene = Scene();
    const bool loaded = scene.ReplayLoaded();
    const int cursor = scene.MenuCursor();
    // Without a loaded replay there is nothing to choose a section of or to play, so just the
    // first item is offered.
    const int items = loaded ? kItems : 1;
    if (backdrop != nullptr) {
        for (int i = 0; i < items; ++i) {
            backdrop->DrawMenuItem(sprites_.Get(), triangles_.Get(), Txt(kItemText[i]), 25.0f,
                                   100.0f + 25.0f * i, i == cursor, 1.0f);
        }
    }
    // The row is counted from the first section's stage, so an empty list has to be ruled out
    // before sections[0] is read.
    if (loaded && !replay_.sections.empty()) {
        // Uses the same top as the stage panel in Draw, so the band falls on one of its rows. The
        // offset moves it down from the first section's stage.
        const float top =
            VisualSystemBG::GridRowTop(kStagesTop, replay_.sections[0].stage + scene.SectionOffset());
        const float p = BandAlpha(frameCounter);
        // Sub-state 2 turns the band yellow.
        const std::uint32_t colour = scene.SubState() == 2 ? kYellow : kWhite;
        triangles_->AddRect(kStagesLeft + 15.0f, top, kStagesRight - 15.0f, top + VisualSystemBG::kGridRowHeight,
                            colour, p, 0.0f);
        // Three pixels left of where the band's marker would sit, clear of the row's stage picture.
        const float markerScale = ReadableScale(kMarkerFont, 0.8f);
        // The marker pulses with the band at three times its opacity, from 0.15 up to a limit of
        // 1, as 3 * 0.35 would go just over it.
        gFontSet.DrawText(sprites_.Get(), kStagesLeft + 20.0f, top + 15.0f, Txt(txt::VisualReplaySelectMarker),
                          kMarkerFont, markerScale, markerScale, 0.0f, std::min(1.0f, 3.0f * p), kBlack, 640.0f, 480.0f);
    }
    // The cursor indexes the glow and description tables, so a value outside the menu shows no
    // help text.
    if (cursor >= 0 && cursor < kItems && descriptionTexture >= 0) {
        const float g = itemGlow[cursor];
        const TextureRegion region = TextureRegion::FromEdges(
            descriptionTexture, 0.0f, static_cast<float>(kDescriptionTop[cursor]), 177.0f,
            static_cast<float>(kDescriptionTop[cursor] + kDescriptionHeight[cursor]), 0.0f, 0.0f);
        // The text slides in from the right as it fades in: at glow 0 it is at x = 58 and
        // invisible, at 0.5 at 43, and at 1 it rests at 28 in full.
        gFontSet.DrawTextPicture(region, (1.0f - g) * 30.0f + 28.0f, 400.0f + HelpDrop(), 1.0f, 1.0f, g, Color(1, 1, 1, 1),
                                 "replay help");
    }
}
