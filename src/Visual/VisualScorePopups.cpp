/*
 * Draws short-lived drifting numbers and a pulsing counter on one layer. Add appends a popup,
 * Update ages and moves it and drops it past its last age, and Draw turns the rest into text:
 * LookOf picks wording, font and colour, the font set measures the result, and Place works out
 * position, stretch and opacity. The counter value is not stored here: Draw reads it from the game
 * view, and only the age of its pulse is kept, counted up by Update and set to 0 by
 * RestartCounterPulse or Reset.
 */
#include "Visual/VisualScorePopups.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"
#include "Visual/GameView.h"
#include "Visual/LayerDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kLargeNumberFont = 13;
constexpr int kNumberFont = 14;
constexpr int kSecondFont = 4;
constexpr int kFixedFont = 6;
constexpr std::int32_t kLargeFrom = 3000;
constexpr std::uint32_t kCounterColour = 0xFF802060u;
// Manhattan distance from the player inside which popups fade.
constexpr float kFadeDistance = 80.0f;
// Tied to the 0.05 step in CounterScale: 10 frames of 0.05 take the pulse from 1.5 to exactly 1.
// Changing one alone makes the size jump when the pulse ends.
constexpr std::int32_t kPulseFrames = 10;

// The format must take exactly one 32-bit integer. Text longer than 31 characters is cut to fit
// the buffer.
std::string Formatted(TextId format, std::int32_t value) {
    char text[32];
    std::snprintf(text, sizeof text, Txt(format), value);
    return text;
}

} // namespace

VisualScorePopups::VisualScorePopups() {
    groupMask = kVisualGroupInGame;
}

VisualScorePopups::~VisualScorePopups() = default;

void VisualScorePopups::Reset() {
    popups.clear();
    counterPulse = 0;
}

void VisualScorePopups::Add(float x, float y, std::int32_t value, std::int32_t type, float dx, float dy) {
    popups.push_back(Popup{x, y, dx, dy, type, value, 0});
}

void VisualScorePopups::RestartCounterPulse() {
    counterPulse = 0;
}

bool VisualScorePopups::Update() {
    for (Popup& p : popups) {
        ++p.age;
        p.x += p.dx;
        p.y += p.dy;
    }
    // A popup of age 75 stays for one more draw, though Life is then 0; it goes at 76. The
    // survivors keep their order, so later popups are still drawn over earlier ones.
    popups.erase(
        std::remove_if(popups.begin(), popups.end(), [](const Popup& p) { return p.age > kLastAge; }),
        popups.end());
    ++counterPulse;
    return true;
}

// Types outside 0 to 3, negative ones included, share the default look, which ignores the value
// and does not fade near the player. Type 2 keeps its one font however large the value is.
VisualScorePopups::Look VisualScorePopups::LookOf(std::int32_t type, std::int32_t value) {
    Look look;
    const int numberFont = value >= kLargeFrom ? kLargeNumberFont : kNumberFont;
    switch (type) {
    case 0:
        // Values below 100 are drawn at half size; 100 itself is full size.
        look = Look{Formatted(txt::ScorePopupsNumberFormat, value), numberFont, 0xFFFFFFFFu,
                    value < 100 ? 0.5f : 1.0f, true};
        break;
    case 1:
        look = Look{Formatted(txt::ScorePopupsNumberFormat, value), numberFont, 0xFF802060u, 1.0f, true};
        break;
    case 2:
        look = Look{Formatted(txt::ScorePopupsSecondFormat, value), kSecondFont, 0xFF208060u, 1.0f, true};
        break;
    case 3:
        look = Look{Formatted(txt::ScorePopupsNumberFormat, value), numberFont, 0xFF208060u, 1.0f, true};
        break;
    default:
        look = Look{Txt(txt::ScorePopupsFixedText), kFixedFont, 0xFFA0A040u, 0.7f, false};
        break;
    }
    return look;
}

float VisualScorePopups::Life(std::int32_t age) {
    // Age 69 gives (75 - 69) / 15 = 0.4. Ages above 75 would go negative, which Update prevents by
    // removing them first.
    return age <= 60 ? 1.0f : static_cast<float>(kLastAge - age) / 15.0f;
}

VisualScorePopups::Placement VisualScorePopups::Place(const Popup& popup, const Look& look, float w, float h,
                                                      bool hasPlayer, float px, float py) {
    Placement at;
    const float l = Life(popup.age);
    // As life falls from 1 to 0 the width grows from 1 to 3 times and the height shrinks to
    // nothing. At life 0.4 and base scale 1 that is 2.2 wide and 0.4 high.
    at.scaleX = (1.0f + 2.0f * (1.0f - l)) * look.baseScale;
    at.scaleY = l * look.baseScale;
    const float d = std::fabs(px - popup.x) + std::fabs(py - popup.y);
    // 0.0125 is 1 / kFadeDistance, so the fade joins full opacity at distance 80 without a step.
    // At distance 40 with life 1 the alpha is 0.5, then 0.4 after the 0.8 below.
    at.alpha = hasPlayer && look.fadesNearPlayer && d < kFadeDistance ? l * d * 0.0125f : l;
    at.alpha *= 0.8f;
    // Kept on the screen by its size at scale 1.
    at.left = popup.x - at.scaleX * w / 2.0f;
    at.top = popup.y - at.scaleY * h / 2.0f;
    if (at.left + w > 640.0f) {
        at.left = 640.0f - w;
    }
    // Tested after the right edge, so text wider than the screen starts at 0 and not left of it.
    // The vertical pair follows the same order.
    if (at.left < 0.0f) {
        at.left = 0.0f;
    }
    if (at.top + h > 480.0f) {
        at.top = 480.0f - h;
    }
    if (at.top < 0.0f) {
        at.top = 0.0f;
    }
    return at;
}

float VisualScorePopups::CounterScale(std::int32_t value) const {
    const float size = value < 1000     ? 0.8f
                       : value < 5000   ? 0.9f
                       : value < 20000  ? 1.0f
                       : value < 100000 ? 1.1f
                                        : 1.2f;
    // A value of 1000 four frames into the pulse gives 0.9 * 1.3 = 1.17.
    const float pulse = counterPulse <= kPulseFrames ? 1.5f - static_cast<float>(counterPulse) * 0.05f : 1.0f;
    return size * pulse;
}

bool VisualScorePopups::Draw() {
    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kLayer);
    const GameView* view = GetGameView();
    GamePlayerView player;
    if (view != nullptr) {
        player = view->Player();
    }
    for (const Popup& popup : popups) {
        const Look look = LookOf(popup.type, popup.value);
        const float w = gFontSet.GetTextWidth(look.text.c_str(), look.font, 1.0f);
        const float h = gFontSet.GetLineHeight(0, look.font, 1.0f);
        const Placement at = Place(popup, look, w, h, player.exists, player.x, player.y);
        gFontSet.DrawText(sprites.Get(), at.left, at.top, look.text.c_str(), look.font, at.scaleX, at.scaleY,
                          0.0f, at.alpha, look.colour, kNoTextLimit, kNoTextLimit);
    }
    if (view != nullptr && player.exists && player.hitPoints >= 0 && player.hasHeldShot) {
        const std::int32_t value = view->Counter(Txt(txt::ScorePopupsCounterName));
        if (value > 0) {
            const float scale = CounterScale(value);
            const std::string text = Formatted(txt::ScorePopupsSecondFormat, value);
            // Measured at the final scale, so the text stays centred on the held shot while it
            // pulses.
            const float w = gFontSet.GetTextWidth(text.c_str(), kSecondFont, scale);
            const float h = gFontSet.GetLineHeight(0, kSecondFont, scale);
            const float left = std::trunc(player.heldShotX - w / 2.0f);
            const float top = std::trunc(player.heldShotY - h / 2.0f);
            gFontSet.DrawText(sprites.Get(), left, top, text.c_str(), kSecondFont, scale, scale, 0.0f, 1.0f,
                              kCounterColour, kNoTextLimit, kNoTextLimit);
        }
    }
    // Both states are set before the flush and go back to fixed values after it, not to whatever
    // was set earlier.
    SetLayerDepthTest(false);
    SetLayerAdditive(true);
    FlushLayer(kLayer, "s");
    SetLayerAdditive(false);
    SetLayerDepthTest(true);
    return true;
}
