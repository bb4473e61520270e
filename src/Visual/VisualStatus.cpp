/*
 * Draws the in-game status display over a 640 by 480 screen: score, hit points, charge ring, two
 * target gauges, a time readout and the texts of the current game mode. Setters only store state,
 * Update moves the frame counters on once per call, and Draw turns both into shapes and texts
 * without advancing anything. Drawing goes panel first, gauges next, mode texts last, and each
 * part queues into a layer's batches that a flush then sends. Many texts start at the pen left by
 * the text before, so their order matters. SmallBackBuffer selects a second layout in which
 * enlarged texts move to places where they fit.
 */
#include "Visual/VisualStatus.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/Color.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/ReadableText.h"
#include "Graphics/RenderStates.h"
#include "Graphics/SpriteBatch.h"
#include "Visual/GameView.h"
#include "Visual/LayerDrawing.h"
#include "Visual/StageTimelineState.h"
#include "Visual/VisualManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr float kPi = 3.14159265f;

constexpr int kScoreFont = 13;
constexpr int kHundredthsFont = 14;
constexpr int kSmallFont = 3;
constexpr int kLabelFont = 4;
constexpr int kSpeedFont = 5;
constexpr int kMediumFont = 6;
constexpr int kLargeFont = 7;

// Entries 0 and 1 are equal on purpose of use: the count is coloured by the number of whole units
// and the partial bar by that number plus one. With no whole unit left, both come out in the same
// red.
constexpr std::uint32_t kUnitCentre[6] = {0xFFFF6060u, 0xFFFF6060u, 0xFFFFA060u,
                                          0xFFFFFF60u, 0xFFA0FF60u, 0xFF60FF60u};
constexpr std::uint32_t kUnitEdge[6] = {0xFFA03C3Cu, 0xFFA03C3Cu, 0xFFA0643Cu,
                                        0xFFA0A03Cu, 0xFF64A03Cu, 0xFF3CA03Cu};
// Indexed by livesLeftIndex + 1 for the bar being emptied and by livesLeftIndex for the one
// waiting behind it. The last entry is white at centre and edge alike, and LifeColour gives it to
// any higher index.
constexpr std::uint32_t kLifeCentre[8] = {0xFFFF0000u, 0xFFFF8000u, 0xFFFFFF00u, 0xFF00FF00u,
                                          0xFF00FFFFu, 0xFF0000FFu, 0xFFFF00FFu, 0xFFFFFFFFu};
constexpr std::uint32_t kLifeEdge[8] = {0xFFA00000u, 0xFFA05000u, 0xFFA0A000u, 0xFF00A000u,
                                        0xFF00A0A0u, 0xFF0000A0u, 0xFFA000A0u, 0xFFFFFFFFu};

// One whole unit of 100000 points is 37 pixels wide, which is where the 0.00037 pixels per point
// in DrawHitPoints comes from. Change the two together.
constexpr float kUnitWidth = 37.0f;
constexpr float kScoreLeft = 415.0f;
// Between the score's label and its first digit where the label goes before the score: three
// screen pixels on the smallest screen, wider than the gaps between the label's own letters.
constexpr float kLabelGap = 6.0f;
// The readout's right end where it lies along the score's line, clear of the panel's edge.
constexpr float kFpsRight = 636.0f;
constexpr float kUnitsLeft = 440.0f;
constexpr std::int32_t kUnit = 100000;
// Units from the sixth on start beyond the right edge of the screen.
constexpr int kUnitsOnScreen = 6;
// The shine strip's source: u 256..441, v 174..183.
constexpr float kShineLeft = 256.0f;
constexpr float kShineRight = 441.0f;
constexpr float kShineLength = kShineRight - kShineLeft;

constexpr TextId kLetterTexts[VisualStatus::kGameOverLetters] = {
    txt::StatusGameOverLetter0, txt::StatusGameOverLetter1, txt::StatusGameOverLetter2,
    txt::StatusGameOverLetter3, txt::StatusGameOverLetter4, txt::StatusGameOverLetter5,
    txt::StatusGameOverLetter6, txt::StatusGameOverLetter7, txt::StatusGameOverLetter8};
constexpr TextId kDifficultyNames[4] = {txt::StatusDifficulty0, txt::StatusDifficulty1,
                                        txt::StatusDifficulty2, txt::StatusDifficulty3};

// Game modes and the start kind the mode texts follow.
constexpr std::int32_t kModeReplayFromFile = 1;
constexpr std::int32_t kModeReplayPlayback = 2;
constexpr std::int32_t kModeDemo = 4;
constexpr std::int32_t kModeGameOver = 5;
constexpr std::int32_t kModeContinue = 8;
constexpr std::int32_t kStartStagePractice = 2;
// Stage 6 (number 5) darkens its readout while its timeline is in state 14.
constexpr std::int32_t kDarkReadoutStage = 5;
constexpr std::int32_t kDarkReadoutState = 14;

// Draws with one scale for both axes and no cut-off. The font set's pen ends up behind the text,
// where TextAtPen and TruncatedPenX pick it up.
void Text(SpriteBatch* batch, float x, float y, const char* text, int font, float alpha, std::uint32_t colour,
          float scale = 1.0f, float angle = 0.0f) {
    gFontSet.DrawText(batch, x, y, text, font, scale, scale, angle, alpha, colour, kNoTextLimit,
                      kNoTextLimit);
}

// Continues where the last text ended, so it must come straight after the text it extends; another
// text drawn in between would move the pen.
void TextAtPen(SpriteBatch* batch, const char* text, int font, float alpha, std::uint32_t colour,
               float scale = 1.0f) {
    gFontSet.DrawTextAtPen(batch, text, font, scale, scale, 0.0f, alpha, colour, kNoTextLimit, kNoTextLimit);
}

// A name scrolling left to right, repeated every text width, cut at `right`.
void Marquee(SpriteBatch* batch, const std::string& text, int font, float y, float offset, float alpha,
             float right, float scale = 1.0f) {
    // The width is cut to whole pixels because it is also the step between copies. The test below
    // turns away an empty text: a width of zero would make fmod give NaN and the step would never
    // advance.
    const float width = std::trunc(gFontSet.GetTextWidth(text.c_str(), font, scale));
    if (!(width > 0.0f)) {
        return;
    }
    // Copies past the screen's edge would be cut away whole; stopping there keeps a huge limit
    // from looping for ever.
    const float end = std::min(right, 640.0f);
    // Starts one copy left of the scrolled position so that the left edge is covered. With width
    // 100 and offset 250 the copies stand at -50, 50, 150 and so on.
    for (float x = std::fmod(offset, width) - width; x <= end; x += width) {
        gFontSet.DrawText(batch, x, y, text.c_str(), font, scale, scale, 0.0f, alpha, kWhite, right,
                          kNoTextLimit);
    }
}

// Whole pixels keep the text that follows on the same pixel grid as the coordinates written out
// here.
float TruncatedPenX() {
    return std::trunc(gFontSet.PenX());
}

// The countdown's seconds are set in the large face at the height of the line between the label
// above and the boss gauge below (449 to 465), whatever the face's own height.
constexpr float kReadoutLine = 16.0f;

// Shrinks a face that is too tall and leaves a smaller one alone: a height of 32 gives 0.5, a
// height of 12 gives 1. The division is reached only with a height above 16, so zero cannot get
// there.
float ReadoutScale() {
    const float height = gFontSet.GetLineHeight(0, kLargeFont, 1.0f);
    return height > kReadoutLine ? kReadoutLine / height : 1.0f;
}

// Left edge of a gauge's number, which its name stops short of.
constexpr float kNumberGap = 2.0f;
// Between the countdown's label and its seconds when the label goes before them.
constexpr float kReadoutLabelGap = 4.0f;

// The enemy gauge's bar: as high as its name's face at least.
float HitBarHeight() {
    // DrawHitGauge and ModeLabelY both take the height from here, which keeps the mode label above
    // the bar when the bar grows.
    return std::max(9.0f, ReadableLineHeight(kLabelFont));
}

} // namespace

VisualStatus::VisualStatus() {
    groupMask = kVisualGroupInGame;
    // The device can always use the inverse destination colour as source blend factor.
    invDestColorBlend = 1;
    panelTexture = gGraphicsDevice.LoadTextureSharpAlpha(Txt(txt::StatusPanelTexture), false);
    ringTexture = gGraphicsDevice.LoadTextureSharpAlpha(Txt(txt::StatusRingTexture), false);
    // Set here because Reset leaves fps alone; the last measured rate therefore survives a reset.
    fps = 0.0f;
    Reset();
}

VisualStatus::~VisualStatus() {
    for (TextureSlot slot : {panelTexture, ringTexture}) {
        // A negative slot holds no texture, and the drawing code skips the panel on the same test.
        if (slot >= 0) {
            gGraphicsDevice.ReleaseTexture(slot);
        }
    }
}

// Puts the display back to its state before play but keeps the textures and fps. A timeValue of -1
// and a large timeShownFrames both hide the time readout. gameOverFrames is not touched, since
// StartGameOverFade zeroes it along with raising its flag.
void VisualStatus::Reset() {
    lossStart = lossEnd = -500;
    frame = 0;
    score = 0;
    hitPoints = 0;
    timeValue = -1;
    timeShownFrames = 99999;
    gameOverFade = 0;
    modeFlag = 0;
    promptShown = 0;
    promptFrames = 0;
    promptValue = 0;
    flashFrames = 0;
    fpsState = 0;
    hitGauge = TargetGauge();
    bossGauge = TargetGauge();
    refillFrames = 0;
    bossGaugeShown = 0;
    replaySpeed = 1;
    ringScrollU = ringScrollV = 0.5f;
}

bool VisualStatus::Update() {
    ++frame;
    // The timer is -1 while the gauge is hidden. The left test stops the increment from running
    // then, so a hidden gauge does not count itself back into view.
    if (hitGauge.timer >= 0 && ++hitGauge.timer > kHitGaugeFrames) {
        hitGauge.timer = -1;
    }
    // This timer is a position rather than an age: it climbs to kBossSlideFrames and rests there
    // while the gauge is shown, then runs back down to -1. A gauge hidden halfway through its
    // entry therefore leaves from where it stood.
    if (bossGaugeShown) {
        bossGauge.timer = std::min(bossGauge.timer + 1, kBossSlideFrames);
    } else {
        bossGauge.timer = std::max(bossGauge.timer - 1, -1);
    }
    // Counts while the boss has no hit points but livesLeftIndex is still zero or more. New hit
    // points, or a negative index, put it back to 0, so each refill starts from the beginning.
    refillFrames = bossGauge.hitPoints > 0 || bossGauge.livesLeftIndex < 0 ? 0 : refillFrames + 1;
    if (flashFrames > 0) {
        --flashFrames;
    }
    ++timeShownFrames;
    if (gameOverFade) {
        ++gameOverFrames;
    }
    // The ring texture repeats, so whole turns of the scroll change nothing; dropping them keeps
    // the coordinates precise in a long game.
    ringScrollU = std::fmod(ringScrollU + 0.005f, 1.0f);
    ringScrollV = std::fmod(ringScrollV + 0.008f, 1.0f);
    return true;
}

void VisualStatus::SetScore(std::int64_t value) {
    score = value;
}

// Setting the value outright also drops the loss window that SubtractHitPoints opened. A negative
// value is stored as it is and makes DrawHitPoints draw nothing.
void VisualStatus::SetHitPoints(std::int32_t value) {
    hitPoints = value;
    lossStart = lossEnd = -500;
}

void VisualStatus::StartGameOverFade() {
    gameOverFade = 1;
    gameOverFrames = 0;
}

// Stops at zero, so a loss never reaches the negative range that hides the bar. The loss window is
// kept in display frames: a loss at frame 100 with frames 30 runs from 100 to 130.
void VisualStatus::SubtractHitPoints(std::int32_t amount, std::int32_t frames) {
    hitPoints = std::max(hitPoints - amount, 0);
    lossStart = frame;
    lossEnd = frame + frames;
}

void VisualStatus::Flash() {
    flashFrames = 120;
}

// Index 0 selects the boss gauge, any other value the enemy gauge. The target's values are copied
// into the gauge, so a change in the target shows after the next call.
bool VisualStatus::SetTargetGauge(std::int32_t index, const StatusGaugeTarget* target) {
    TargetGauge& gauge = index == 0 ? bossGauge : hitGauge;
    // Cleared before the null test, so a null target leaves no name behind. BossGaugeDrawn needs a
    // name, which keeps the boss gauge hidden even if its timer climbs again.
    gauge.name.reset();
    if (target == nullptr) {
        gauge.timer = -1;
        if (index == 1) {
            bossGaugeShown = 0;
        }
        return true;
    }
    gauge.name = target->name;
    gauge.hitPoints = target->hitPoints;
    gauge.maximum = target->maximum;
    gauge.livesLeftIndex = target->livesLeftIndex;
    // The enemy gauge restarts its display time at every call, so repeated hits keep it up. The
    // boss gauge starts only from -1; otherwise each new hit point value would replay its entry.
    if (index != 0) {
        gauge.timer = 0;
    } else if (gauge.timer == -1) {
        gauge.timer = 0;
    }
    return true;
}

void VisualStatus::SetModeFlag(std::uint8_t value) {
    modeFlag = value;
}

void VisualStatus::ShowBossGauge(std::uint8_t value) {
    bossGaugeShown = value;
}

// Restarts the fade-in and sets the countdown to 20, so a caller that wants another start value
// must call SetCountdown afterwards.
void VisualStatus::ShowPrompt(std::uint8_t shown, std::int32_t value) {
    promptShown = shown;
    promptFrames = 0;
    promptValue = value;
    SetCountdown(20);
}

void VisualStatus::SetCountdown(std::int32_t value) {
    countdown = value;
}

// Only a changed value brings the readout back. Repeating the same value lets it run out after
// kReadoutFrames, as for a clock that has stopped.
void VisualStatus::ShowTime(std::int32_t frames) {
    if (frames != timeValue) {
        timeValue = frames;
        timeShownFrames = 0;
    }
}

// Update does not move promptFrames, so the prompt stays invisible unless this is called as well,
// once per frame of the fade.
void VisualStatus::TickPrompt() {
    if (promptShown) {
        ++promptFrames;
    }
}

// Fades the panel as the given position nears the top right corner; the larger term wins, so both
// coordinates must be close. At (350, 0) it gives 0.55, at (400, 60) it gives 0.5 from y, and at
// (400, 0) the floor of 0.1. The x term meets 1 at x = 300, so there is no jump.
float VisualStatus::PanelOpacity(float x, float y) {
    const float yTerm = y < 120.0f ? y / 120.0f : 1.0f;
    const float xTerm = x <= 300.0f ? 1.0f : std::max(0.1f, 0.1f + (400.0f - x) * 0.009f);
    return std::max(xTerm, yTerm);
}

std::uint32_t VisualStatus::UnitColour(int index, bool centre) {
    const int i = std::clamp(index, 0, 5);
    return centre ? kUnitCentre[i] : kUnitEdge[i];
}

std::uint32_t VisualStatus::LifeColour(int index, bool centre) {
    const int i = std::clamp(index, 0, 7);
    return centre ? kLifeCentre[i] : kLifeEdge[i];
}

// Without a positive maximum there is nothing to divide by, so the bar is full with hit points
// left and empty without. The clamp keeps hit points above the maximum from drawing past the
// screen.
float VisualStatus::BossFraction() const {
    if (bossGauge.maximum <= 0) {
        return bossGauge.hitPoints > 0 ? 1.0f : 0.0f;
    }
    const float f = static_cast<float>(bossGauge.hitPoints) / static_cast<float>(bossGauge.maximum);
    return std::clamp(f, 0.0f, 1.0f);
}

float VisualStatus::RefillProgress() const {
    return std::min(static_cast<float>(refillFrames) / 120.0f, 1.0f);
}

// Letters start 15 frames apart and take 150 frames each: the last one, k = 8, starts at frame 120
// and is done at frame 270 of 300. Before a letter's start the result is negative, which
// DrawGameOver uses to skip it.
float VisualStatus::GameOverLetterProgress(int k) const {
    const float t = std::min(static_cast<float>(gameOverFrames) / 300.0f, 1.0f);
    return std::min((t - 0.05f * static_cast<float>(k)) * 2.0f, 1.0f);
}

float VisualStatus::PromptProgress() const {
    return std::min(static_cast<float>(promptFrames) / 15.0f, 1.0f);
}

bool VisualStatus::Draw() {
    DrawScorePanel();
    DrawTargetGauges();
    DrawModeTexts();
    return true;
}

void VisualStatus::DrawScorePanel() {
    float alpha = 1.0f;
    if (const GameView* view = GetGameView()) {
        const GamePlayerView player = view->Player();
        if (player.exists) {
            // The player's position sets the opacity for the score, hit points and charge ring
            // alike. Without a view or a player the panel is fully opaque.
            alpha = PanelOpacity(player.x, player.y);
        }
    }
    // The 244 by 44 pixel region at x = 396 ends exactly at the right edge, 640. It is drawn at
    // once, before the batches are flushed, and so lies under the texts.
    if (panelTexture >= 0) {
        DrawRegionNow(TextureRegion::FromEdges(panelTexture, 268.0f, 185.0f, 512.0f, 229.0f, 0.0f, 0.0f),
                      396.0f, 0.0f, 1.0f, 1.0f, 0.0f, alpha * 0.35f, kColorWhite);
    }
    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kPanelLayer);
    // The last two digits are split off and set smaller: 123456 shows 1234 here and 56 below. The
    // cast gives the format argument a fixed type whatever std::int64_t is on the platform.
    const char* text = scoreText_.Of(Txt(txt::StatusScoreFormat), static_cast<long long>(score / 100));
    // The black copy one pixel lower is a shadow and has to be queued first.
    Text(sprites.Get(), kScoreLeft, 3.0f, text, kScoreFont, alpha, kBlack);
    Text(sprites.Get(), kScoreLeft, 2.0f, text, kScoreFont, alpha, kWhite);
    // Read before the hundredths are drawn, because they move the pen and the label below is
    // placed from the end of the main digits.
    const float pen = TruncatedPenX();
    if (score % 100 != 0) {
        const float h = ReadableScale(kHundredthsFont);
        text = hundredthsText_.Of(Txt(txt::StatusHundredthsFormat), static_cast<int>(score % 100));
        Text(sprites.Get(), pen + 2.0f, 3.0f, text, kHundredthsFont, alpha * 0.5f, kBlack, h);
        Text(sprites.Get(), pen + 1.0f, 2.0f, text, kHundredthsFont, alpha * 0.5f, 0xFFFFFF00u, h);
    }
    const char* label = Txt(txt::StatusScoreLabel);
    const bool small = SmallBackBuffer();
    if (small) {
        // Enlarged, the label under the score would run into the hit-point bar: it goes before the
        // score on its line, a word's space clear of its first digit.
        const float l = ReadableScale(kLabelFont);
        Text(sprites.Get(), kScoreLeft - kLabelGap - gFontSet.GetTextWidth(label, kLabelFont, l), 5.0f, label,
             kLabelFont, alpha, 0xFF00C0FFu, l);
    } else {
        Text(sprites.Get(), pen + 1.0f, 23.0f, label, kLabelFont, alpha, 0xFF00C0FFu);
    }
    // NaN gets a text of its own, since what printf prints for it differs between C libraries.
    text = std::isnan(fps) ? Txt(txt::StatusFpsNaN) : fpsText_.Of(Txt(txt::StatusFpsFormat), static_cast<double>(fps));
    const std::uint32_t fpsColour = fpsState == 1 ? 0xFFFFFF00u : fpsState == 2 ? 0xFFFF0000u : kWhite;
    const float fpsScale = ReadableScale(kSmallFont);
    if (small) {
        // Enlarged, the turned readout would run far below the panel: it lies at the end of the
        // score's line instead, inside the panel's right edge.
        Text(sprites.Get(), kFpsRight - gFontSet.GetTextWidth(text, kSmallFont, fpsScale), 5.0f, text, kSmallFont,
             alpha, fpsColour, fpsScale);
    } else {
        Text(sprites.Get(), 633.0f, 3.0f, text, kSmallFont, alpha, fpsColour, fpsScale, 0.5f);
    }
    // DrawWeaponGauge uses this layer too, with additive blending, so the score's texts are sent
    // first under the normal state.
    FlushLayer(kPanelLayer, "lts");
    DrawHitPoints(alpha);
    DrawWeaponGauge(alpha);
}

// Splits the value into whole units and a rest. 250000 gives two full bars from 440 to 514 and a
// fainter partial bar of 50000 * 0.00037 = 18.5 pixels after them.
void VisualStatus::DrawHitPoints(float alpha) {
    if (hitPoints < 0) {
        return;
    }
    RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(kHitPointLayer);
    RefPtr<LineBatch> lines = gGraphicsDevice.GetLineBatch(kHitPointLayer);
    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kHitPointLayer);
    const int units = hitPoints / kUnit;
    const std::int32_t part = hitPoints % kUnit;
    // The cap also bounds the loop, so a huge value costs no more than six bars.
    for (int i = 0; i < std::min(units, kUnitsOnScreen); ++i) {
        const float x = kUnitsLeft + kUnitWidth * static_cast<float>(i);
        AddShadedBar(*triangles, x, 33.0f, kUnitWidth, 11.0f, alpha * 0.8f, UnitColour(i + 1, true),
                     UnitColour(i + 1, false));
        // A line on the unit's right edge keeps neighbouring bars apart.
        lines->AddLine(x + kUnitWidth, 33.0f, x + kUnitWidth, 44.0f, UnitColour(i + 1, true), alpha * 0.7f,
                       0xFFFFFFFFu, -1.0f, 0.0f, 0.0f);
    }
    const float x = kUnitsLeft + kUnitWidth * static_cast<float>(units);
    triangles->AddRect(x, 33.0f, x + static_cast<float>(part) * 0.00037f, 44.0f, UnitColour(units + 1, true),
                       alpha * 0.35f, 0.0f);

    // Enlarged, the count would not fit in the bar: it goes under it, from the bar's left end.
    const bool small = SmallBackBuffer();
    const float countX = small ? kUnitsLeft : x + 2.0f;
    const float countY = small ? 45.0f : 34.0f;
    Text(sprites.Get(), countX, countY, livesText_.Of(Txt(txt::StatusLivesFormat), units), kLabelFont, alpha,
         UnitColour(units, true), ReadableScale(kLabelFont));
    const float fractionScale = ReadableScale(kSmallFont);
    // The smaller face sits on the count's baseline.
    const float fractionY = countY + ReadableLineHeight(kLabelFont) -
                            gFontSet.GetLineHeight(0, kSmallFont, fractionScale);
    // Set directly behind the count through the pen. The rest is below 100000, so part / 10 stays
    // within 0 to 9999.
    Text(sprites.Get(), TruncatedPenX(), small ? fractionY : countY,
         lifeFractionText_.Of(Txt(txt::StatusLifeFractionFormat), part / 10), kSmallFont, alpha,
         UnitColour(units, true), fractionScale);
    // Taken after both numbers, so that the warning below can stay clear of them on a small
    // screen.
    const float countRight = TruncatedPenX();

    if (panelTexture >= 0) {
        // The shine moves right by 1.2 pixels a frame and wraps after the strip's 185 pixels, so
        // it is drawn in two pieces. With three units w is 111; at s = 40 the strip's last 40
        // pixels go at the left end and its first 71 follow at x = 480.
        const float s = std::fmod(static_cast<float>(frame) * 1.2f, kShineLength);
        // The strip covers the whole units, at most its own length.
        const float w = std::min(kUnitWidth * static_cast<float>(units), kShineLength);
        const float first = std::min(w, s);
        if (first > 0.0f) {
            sprites->AddSprite(TextureRegion::FromEdges(panelTexture, kShineRight - s, 174.0f,
                                                        kShineRight - s + first, 183.0f, 0.0f, 0.0f),
                               kUnitsLeft, 33.0f, 1.0f, 1.2222222f, 0.0f, alpha * 0.4f, kColorWhite, 0, 0.0f);
        }
        // Needed only once the wrap point lies inside the bar. At s = 150 and w = 111 the first
        // piece covers everything.
        if (w > s) {
            sprites->AddSprite(TextureRegion::FromEdges(panelTexture, kShineLeft, 174.0f, kShineLeft + w - s,
                                                        183.0f, 0.0f, 0.0f),
                               kUnitsLeft + s, 33.0f, 1.0f, 1.2222222f, 0.0f, alpha * 0.4f, kColorWhite, 0,
                               0.0f);
        }
    }
    if (units == 0) {
        // Pulses from 0 to 1 and back every 90 frames. It replaces the panel's alpha, so the
        // warning stays visible when the panel is faded.
        const float blink = std::fabs(std::sin(static_cast<float>(frame) * kPi / 90.0f));
        if (small) {
            Text(sprites.Get(), std::max(kUnitsLeft + 69.0f, countRight + 6.0f), countY, Txt(txt::StatusLifeWarning),
                 kLabelFont, blink, 0xFFFF0000u, ReadableScale(kLabelFont));
        } else {
            Text(sprites.Get(), kUnitsLeft + 69.0f, 36.0f, Txt(txt::StatusLifeWarning), kLabelFont, blink,
                 0xFFFF0000u);
        }
    }
    FlushLayer(kHitPointLayer, "tls");
}

// Builds a band between two arcs that sweeps further as chargeLevel rises, and draws it twice:
// plain in the tint, then textured in green. Both go on kPanelLayer, which DrawScorePanel has just
// flushed.
void VisualStatus::DrawWeaponGauge(float alpha) {
    const GameView* view = GetGameView();
    if (view == nullptr) {
        return;
    }
    const float c = view->Player().chargeLevel;
    const float a = alpha * 0.6f;
    Color tint = c >= 0.99f ? Color(1.0f, 0.5f, 1.0f, a)
                 : c < 0.2f ? Color(1.0f, 0.2f, 0.2f, a)
                            : Color(0.2f, 0.2f, 1.0f, a);
    TexturedVertex ring[41];
    // The inner arc has radius 20 about (440, 12.5) and stops at a quarter turn, reached at half
    // charge. The outer arc has radius 45 about (440, -1) and reaches its quarter turn at full
    // charge.
    const float m = std::min(c, 0.5f);
    for (int i = 0; i < 20; ++i) {
        const float t = static_cast<float>(i) * kPi / 19.0f;
        ring[2 * i] = TexturedVertex{
            440.0f - std::sin(t * m) * 20.0f, 12.5f + std::cos(t * m) * 20.0f, 0.0f, 1.0f, 0, 0.0f, 0.0f};
        ring[2 * i + 1] = TexturedVertex{440.0f - std::sin(t * c / 2.0f) * 45.0f,
                                         std::cos(t * c / 2.0f) * 45.0f - 1.0f,
                                         0.0f,
                                         1.0f,
                                         0,
                                         0.0f,
                                         0.0f};
    }
    // Past half charge the inner edge goes straight up at x = 420 instead of bending on: y is 12.5
    // at c = 0.5 and -1 at c = 1. Up to half charge the last vertex repeats the arc's end, so the
    // two cases join without a step.
    if (c > 0.5f) {
        ring[40] = TexturedVertex{420.0f, (1.0f - c) * 27.0f - 1.0f, 0.0f, 1.0f, 0, 0.0f, 0.0f};
    } else {
        ring[40] = TexturedVertex{
            440.0f - std::sin(c * kPi) * 20.0f, 12.5f + std::cos(c * kPi) * 20.0f, 0.0f, 1.0f, 0, 0.0f, 0.0f};
    }
    for (TexturedVertex& v : ring) {
        // Texture coordinates come from the screen position, 256 pixels to a repeat, so the
        // pattern moves with the scroll and does not stretch as the band grows.
        v.u = v.x / 256.0f + ringScrollU;
        v.v = v.y / 256.0f + ringScrollV;
        v.argb = tint.ToArgb();
    }
    RefPtr<PolygonBatch> polygons = gGraphicsDevice.GetPolygonBatch(kPanelLayer);
    // A strip of 41 vertices makes 39 triangles.
    polygons->AddTriangleStrip(ring, 39, -1);
    const std::uint32_t green = Color(0.0f, 1.0f, 0.0f, a).ToArgb();
    for (TexturedVertex& v : ring) {
        v.argb = green;
    }
    polygons->AddTriangleStrip(ring, 39, ringTexture);
    // The states apply when the layer is flushed, so they are set just before and put back just
    // after; otherwise later layers would be drawn additively and without a depth test.
    SetLayerDepthTest(false);
    SetLayerAdditive(true);
    FlushLayer(kPanelLayer, "p");
    SetLayerAdditive(false);
    SetLayerDepthTest(true);
}

std::uint32_t VisualStatus::ReadoutColour() const {
    const GameView* view = GetGameView();
    if (view != nullptr && view->Stage() == kDarkReadoutStage) {
        const auto* timeline =
            dynamic_cast<const StageTimelineState*>(gVisualManager.Find(Txt(txt::StatusTimelineVisual)));
        // The cast gives null both when no such visual is found and when it is of another type;
        // the readout then stays white.
        if (timeline != nullptr && timeline->GetState() == kDarkReadoutState) {
            return kBlack;
        }
    }
    return kWhite;
}

void VisualStatus::DrawTargetGauges() {
    float alpha = 1.0f;
    if (const GameView* view = GetGameView()) {
        const GamePlayerView player = view->Player();
        if (player.exists && player.y > 360.0f) {
            // Fades the gauges as the player comes down towards them: full at y = 360, half at
            // 420, gone at 480.
            alpha *= (480.0f - player.y) / 120.0f;
        }
    }
    // Under the continue prompt, whose line runs along the bottom, the gauges show their bars alone.
    gaugeTexts_ = !promptShown;
    DrawHitGauge(alpha);
    DrawBossGauge(alpha);
    DrawReadout(alpha);
    if (bossGaugeShown) {
        RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(kGaugeLayer);
        const float timer = static_cast<float>(bossGauge.timer);
        // In the first 60 frames a white strip grows from the bottom edge to 15 pixels, 7.5 of
        // them at frame 30. BossGaugeDrawn holds the gauge back until frame 60; from then on the
        // white fades over it and is gone at frame 100.
        if (bossGauge.timer > 0 && bossGauge.timer < 60) {
            triangles->AddRect(0.0f, 480.0f - timer * 15.0f / 60.0f, 640.0f, 480.0f, kWhite, alpha, 0.0f);
        } else if (bossGauge.timer >= 60 && bossGauge.timer < kBossSlideFrames) {
            triangles->AddRect(0.0f, 465.0f, 640.0f, 480.0f, kWhite,
                               alpha * std::max(0.0f, 1.0f - (timer - 60.0f) * 0.025f), 0.0f);
        }
    }
    FlushLayer(kGaugeLayer, "ts");
}

void VisualStatus::DrawHitGauge(float alpha) {
    const TargetGauge& gauge = hitGauge;
    if (gauge.timer < 0) {
        return;
    }
    RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(kGaugeLayer);
    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kGaugeLayer);
    // The bar sits on the boss gauge or the bottom edge. A boss gauge sliding out still draws its
    // name and number along the bottom row, so the bar stays on it until it has gone.
    const float nameScale = ReadableScale(kLabelFont);
    const float numberScale = ReadableScale(kSmallFont);
    const float barHeight = HitBarHeight();
    const float base = (bossGaugeShown || BossGaugeDrawn() ? 465.0f : 479.0f) - barHeight;
    // Full until frame 150, then out over 30 frames: at 165 the gauge is at half strength.
    const float g = alpha * (gauge.timer <= 150 ? 1.0f : static_cast<float>(180 - gauge.timer) / 30.0f);
    // Three hit points make a pixel while the full bar fits in 638 pixels; beyond that it is
    // scaled to fit. 900 points with a maximum of 1500 give 300 pixels, 1500 of 3000 give 319. A
    // maximum of zero takes the first case, so it is never divided by.
    const float width = gauge.maximum / 3 <= 638 ? static_cast<float>(gauge.hitPoints) / 3.0f
                                                 : static_cast<float>(gauge.hitPoints) /
                                                       static_cast<float>(gauge.maximum) * 638.0f;
    const int right = static_cast<int>(width);
    // The texts stay clear of the countdown readout in the corner and of each other: the name
    // stops short of the number.
    const float textRight = ReadoutShown() ? std::min(static_cast<float>(right), ReadoutTextLeft() - kNumberGap)
                                           : static_cast<float>(right);
    float nameRight = textRight;
    if (gauge.hitPoints > 0) {
        AddShadedBar(*triangles, 0.0f, base, width, barHeight, g * 0.75f, 0xFFFF4000u, 0xFFA02800u);
        const int numberWidth =
            static_cast<int>(gFontSet.GetNumberWidth(gauge.hitPoints, kSmallFont, numberScale));
        // Right-aligned to the end of the bar, but kept on the screen at x = 1 or more when the
        // bar is shorter than the number.
        const float numberX = static_cast<float>(std::max(1, static_cast<int>(textRight) - numberWidth));
        if (gaugeTexts_) {
            gFontSet.DrawNumber(sprites.Get(), numberX, base + (SmallBackBuffer() ? 1.0f : 2.0f), gauge.hitPoints,
                                kSmallFont, numberScale, numberScale, 0.0f, g, 0xFFFF4000u, kNoTextLimit,
                                kNoTextLimit);
        }
        nameRight = numberX - kNumberGap;
    }
    if (gaugeTexts_) {
        // An unset name is taken as empty, which leaves the separator alone to scroll.
        Marquee(sprites.Get(), gauge.name.value_or(std::string()) + Txt(txt::StatusHitGaugeSeparator),
                kLabelFont, base + 1.0f, static_cast<float>(frame) * 0.4f, g * 0.6f, nameRight, nameScale);
    }
}

void VisualStatus::DrawBossGauge(float alpha) {
    const TargetGauge& gauge = bossGauge;
    if (!BossGaugeDrawn()) {
        return;
    }
    RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(kGaugeLayer);
    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kGaugeLayer);
    // While the gauge leaves, its timer runs down and serves as the fade: at 60 it has half its
    // strength.
    const float b = bossGaugeShown ? alpha : alpha * static_cast<float>(gauge.timer) / 120.0f;
    const float f = BossFraction();
    const int k = gauge.livesLeftIndex;
    const float r = RefillProgress();
    const int filled = static_cast<int>(f * 640.0f);
    float numberX = static_cast<float>(filled);
    if (gauge.hitPoints > 0) {
        AddShadedBar(*triangles, 0.0f, 465.0f, static_cast<float>(filled), 15.0f, b * 0.75f,
                     LifeColour(k + 1, true), LifeColour(k + 1, false));
        // With another life behind this one, the emptied part shows that life's colour dimly. At a
        // quarter of the hit points the front bar is 160 pixels wide and the dim one 480.
        if (k >= 1) {
            AddShadedBar(*triangles, static_cast<float>(filled), 466.0f,
                         static_cast<float>(static_cast<int>((1.0f - f) * 640.0f)), 14.0f, b * 0.375f,
                         LifeColour(k, true), LifeColour(k, false));
        }
        const float numberScale = ReadableScale(kSmallFont);
        const int numberWidth =
            static_cast<int>(gFontSet.GetNumberWidth(gauge.hitPoints, kSmallFont, numberScale));
        numberX = static_cast<float>(std::max(1, 1 + filled - numberWidth));
        if (gaugeTexts_) {
            // Its foot on the bar's lower edge.
            const float numberY = 481.0f - gFontSet.GetLineHeight(0, kSmallFont, numberScale);
            gFontSet.DrawNumber(sprites.Get(), numberX, numberY, gauge.hitPoints, kSmallFont, numberScale,
                                numberScale, 0.0f, b, LifeColour(k + 1, true), kNoTextLimit, kNoTextLimit);
        }
    } else if (k >= 0) {
        // The refill starts as the dim bar's shape, 14 pixels high from y = 466, and grows to the
        // full 15 pixels while its strength goes from 35 to 100 percent. Once the index has
        // dropped by one, k + 1 is the colour that was waiting behind.
        AddShadedBar(*triangles, 0.0f, 465.0f + (1.0f - r), 640.0f, 14.0f + r,
                     b * 0.75f * (0.35f + 0.65f * r), LifeColour(k + 1, true), LifeColour(k + 1, false));
    }
    if (k >= 0 && gaugeTexts_) {
        const bool refilling = refillFrames > 0;
        // The name stops short of the number at the bar's end.
        const float right = refilling ? 640.0f : std::min(static_cast<float>(filled), numberX - kNumberGap);
        // The name can be read without a test because BossGaugeDrawn has already required it.
        // During a refill it fades in with the bar and may use the whole width, as no number is
        // drawn.
        Marquee(sprites.Get(), *gauge.name + Txt(txt::StatusBossGaugeSeparator), kMediumFont, 465.0f,
                static_cast<float>(frame) * 0.6f, (refilling ? r : 1.0f) * b * 0.6f, right);
    }
}

// Left end of the whole readout, with the label where it goes before the seconds. DrawHitGauge
// stops its texts here and DrawReadout places the label here, so both must use this one value.
float VisualStatus::ReadoutTextLeft() {
    if (!SmallBackBuffer()) {
        return ReadoutLeft();
    }
    return ReadoutLeft() - kReadoutLabelGap -
           gFontSet.GetTextWidth(Txt(txt::StatusReadoutLabel), kLabelFont, ReadableScale(kLabelFont));
}

bool VisualStatus::BossGaugeDrawn() const {
    // The two directions differ: on the way in the gauge waits for the white strip to finish at
    // frame 60, on the way out it stays until its timer reaches 0.
    const bool drawn = bossGaugeShown ? bossGauge.timer >= 60 : bossGauge.timer > 0;
    return drawn && bossGauge.name.has_value();
}

bool VisualStatus::ReadoutShown() const {
    // DrawHitGauge uses this to leave room for the readout, and DrawReadout tests the same
    // condition in reverse. They have to change together.
    return timeValue >= 0 && timeShownFrames < kReadoutFrames;
}

// Measured from sample texts, not from the current time, so that the readout does not shift
// sideways as its digits change.
float VisualStatus::ReadoutLeft() {
    return std::trunc(
        640.0f - (gFontSet.GetTextWidth(Txt(txt::StatusReadoutSampleSeconds), kLargeFont, ReadoutScale()) +
                  gFontSet.GetTextWidth(Txt(txt::StatusReadoutSampleHundredths), kMediumFont, 1.0f)));
}

void VisualStatus::DrawReadout(float alpha) {
    if (timeValue < 0 || timeShownFrames >= kReadoutFrames) {
        return;
    }
    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kGaugeLayer);
    const std::uint32_t colour = timeValue == 0 ? 0xFFFF4040u : ReadoutColour();
    const float x = ReadoutLeft();
    char text[32];
    // The value counts frames at 60 to the second. 125 frames show 2 seconds, and the 5 left over
    // become 8 hundredths; 59 left over give 98, so the second number never needs a third digit.
    std::snprintf(text, sizeof text, Txt(txt::StatusSecondsFormat), timeValue / 60);
    Text(sprites.Get(), x, 449.0f, text, kLargeFont, alpha, colour, ReadoutScale());
    std::snprintf(text, sizeof text, Txt(txt::StatusHundredthsFormat),
                  static_cast<int>(static_cast<float>(timeValue % 60) * 1.6666666f));
    // Follows the seconds through the pen, so nothing may be drawn between the two.
    gFontSet.DrawTextAtPen(sprites.Get(), text, kMediumFont, 1.0f, 1.0f, 0.0f, alpha * 0.8f, colour,
                           kNoTextLimit, kNoTextLimit);
    const char* label = Txt(txt::StatusReadoutLabel);
    if (SmallBackBuffer()) {
        // Enlarged, the label above the seconds would run into them: it goes before them on their line.
        const float l = ReadableScale(kLabelFont);
        Text(sprites.Get(), ReadoutTextLeft(), 449.0f, label, kLabelFont, alpha * 0.5f, 0xFF00FF00u, l);
    } else {
        Text(sprites.Get(), 640.0f - gFontSet.GetTextWidth(label, kLabelFont, 1.0f), 440.0f, label, kLabelFont,
             alpha * 0.5f, 0xFF00FF00u);
    }
}

float VisualStatus::ModeLabelY() {
    if (!SmallBackBuffer()) {
        return 440.0f;
    }
    // Above the enemy gauge's bar, grown with its name's face, over the boss gauge.
    return 465.0f - HitBarHeight() - gFontSet.GetLineHeight(0, kMediumFont, 1.0f);
}

void VisualStatus::DrawModeTexts() {
    const GameView* view = GetGameView();
    if (view == nullptr) {
        return;
    }
    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kModeLayer);
    char text[64];
    switch (view->Mode()) {
    case kModeReplayFromFile: {
        Text(sprites.Get(), 138.0f, 224.0f, Txt(txt::StatusReplayTitle), kLargeFont, 0.5f, kWhite);
        Text(sprites.Get(), 166.0f, 260.0f, Txt(txt::StatusReplaySubtitle), kMediumFont, 0.5f, 0xFF80FFFFu);
        // Clamped because it indexes a table of four names.
        const int difficulty = std::clamp(view->Difficulty(), 0, 3);
        std::snprintf(text, sizeof text, Txt(txt::StatusDifficultyFormat), Txt(kDifficultyNames[difficulty]));
        const float l = ReadableScale(kLabelFont);
        Text(sprites.Get(), 1.0f, 1.0f, text, kLabelFont, 0.5f, 0xFFFFFF80u, l);
        std::snprintf(text, sizeof text, Txt(txt::StatusStageFormat), view->Stage() + 1);
        TextAtPen(sprites.Get(), text, kLabelFont, 0.5f, kWhite, l);
        break;
    }
    case kModeReplayPlayback:
        Text(sprites.Get(), 10.0f, ModeLabelY(), Txt(txt::StatusReplayLabel), kMediumFont, 0.5f, 0xFF80FF80u);
        if (replaySpeed != 1) {
            // Speed 0 stands for half speed and has its own text; speed 1 is normal and shows
            // nothing.
            if (replaySpeed == 0) {
                std::snprintf(text, sizeof text, "%s", Txt(txt::StatusSpeedHalf));
            } else {
                std::snprintf(text, sizeof text, Txt(txt::StatusSpeedFormat), replaySpeed);
            }
            TextAtPen(sprites.Get(), text, kSpeedFont, 0.5f, 0xFF80FF80u, ReadableScale(kSpeedFont));
        }
        break;
    case kModeDemo:
        Text(sprites.Get(), 292.0f, ModeLabelY(), Txt(txt::StatusReplaySubtitle), kMediumFont, 0.5f, 0xFF80FFFFu);
        break;
    case kModeGameOver:
        DrawGameOver();
        break;
    case kModeContinue:
        DrawPrompt();
        break;
    default:
        break;
    }
    // Also sends the bottom line of DrawPrompt, which is queued after that method's own flush.
    FlushLayer(kModeLayer, "s");
}

void VisualStatus::DrawGameOver() {
    if (!gameOverFade) {
        return;
    }
    const float t = std::min(static_cast<float>(gameOverFrames) / 300.0f, 1.0f);
    // Drawn at once, so the darkening lies under the letters, which reach the screen at their own
    // flushes below.
    FillRectNow(0.0f, 0.0f, 640.0f, 480.0f, kBlack, 0.4f * t);
    RefPtr<SpriteBatch> letters = gGraphicsDevice.GetSpriteBatch(kLetterLayer);
    // The letters stand one widest letter apart, so that no wide letter reaches into the next.
    float w = 0.0f;
    for (TextId letter : kLetterTexts) {
        w = std::max(w, gFontSet.GetTextWidth(Txt(letter), kLargeFont, 1.0f));
    }
    for (int k = 0; k < kGameOverLetters; ++k) {
        const float p = GameOverLetterProgress(k);
        if (p <= 0.0f) {
            continue;
        }
        const float s = 1.5f - 0.5f * p;
        // Subtracting 4.5 centres nine letters of width w on x = 320. A letter enters 120 pixels
        // to the right of its place at one and a half times its size, and settles as p reaches 1.
        const float x = w * (static_cast<float>(k) - 4.5f) + (1.0f - p) * 120.0f + 320.0f;
        const float y = 240.0f - 16.0f * s;
        // A positive bias picks smaller, blurred mipmap levels, so a letter sharpens as it
        // arrives. Letters differ in progress, so each is flushed under its own bias before the
        // next one sets another.
        RenderStates::SetLodBias((1.0f - p) * 8.0f);
        Text(letters.Get(), x + 2.0f, y + 2.0f, Txt(kLetterTexts[k]), kLargeFont, p, kBlack, s);
        Text(letters.Get(), x, y, Txt(kLetterTexts[k]), kLargeFont, p, 0xFFFF0000u, s);
        FlushLayer(kLetterLayer, "s");
    }
    // Put back after the loop, or whatever is drawn next would be blurred too.
    RenderStates::SetLodBias(0.0f);
}

void VisualStatus::DrawPrompt() {
    if (!promptShown) {
        return;
    }
    const GameView* view = GetGameView();
    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kModeLayer);
    const float p = PromptProgress();
    FillRectNow(0.0f, 0.0f, 640.0f, 480.0f, kBlack, 0.3f * p);
    FillRectNow(0.0f, 0.0f, 640.0f, 480.0f, 0xFF0000FFu, 0.3f * p);
    // The bias acts when the texts are flushed, so the title and countdown are sent before it goes
    // back to 0. The line at the bottom is queued after that and stays sharp throughout.
    RenderStates::SetLodBias((1.0f - p) * 8.0f);
    Text(sprites.Get(), 152.0f, 224.0f, Txt(txt::StatusPromptTitle), kLargeFont, p, kWhite);
    char text[64];
    std::snprintf(text, sizeof text, Txt(txt::StatusCountdownFormat), countdown);
    TextAtPen(sprites.Get(), text, kLargeFont, p, kWhite);
    FlushLayer(kModeLayer, "s");
    RenderStates::SetLodBias(0.0f);
    const bool practice = view != nullptr && view->StartKind() == kStartStagePractice;
    std::snprintf(text, sizeof text, Txt(practice ? txt::StatusRetriesFormat : txt::StatusContinuesFormat),
                  promptValue);
    // Slides up from below the screen as it fades in: y goes from 480 at p = 0 to 464 at p = 1.
    Text(sprites.Get(), 0.0f, 480.0f - 16.0f * p, text, kMediumFont, p, kWhite);
}
