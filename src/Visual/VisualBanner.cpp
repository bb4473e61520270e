/*
 * Draws black bars that slide in from the top and bottom of the picture, with a caption and
 * picture or a weapon notice. Commands only set the direction and the mode; Update moves the
 * height and derives the opacity from it, and Draw places its content by that height. Closing
 * therefore takes a run of updates after the hide command, and the banner switches itself off when
 * the height reaches 0.
 */
#include "Visual/VisualBanner.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/RenderStates.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Visual/AppView.h"
#include "Visual/GameView.h"
#include "Visual/SettingsView.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr RenderLayer kLayer = 4;
constexpr int kFont = 6;
constexpr float kNoLimit = 1.0e9f;
constexpr std::uint32_t kCaptionColour = 0xFFC000;
constexpr std::uint32_t kNoticeColour = 0xC0FF00;

// Play and stage practice: the modes in which the player flies.
bool Flying(std::int32_t mode) {
    return mode == 0 || mode == 3;
}

} // namespace

VisualBanner::VisualBanner() {
    groupMask = kVisualGroupInGame;
    const SettingsView* settings = TheAppView().ProgramSettings();
    // Without settings the English picture is chosen.
    const bool english = settings == nullptr || settings->English();
    bannerPicture = gGraphicsDevice.LoadTextureSharpAlpha(
        Txt(english ? txt::VisualBannerPictureEn : txt::VisualBannerPictureJa), true);
    Reset();
}

VisualBanner::~VisualBanner() {
    if (bannerPicture >= 0)
        gGraphicsDevice.ReleaseTexture(bannerPicture);
}

void VisualBanner::Reset() {
    barHeight = 0.0f;
    barAlpha = 0.0f;
    opening = false;
    bannerMode = kBarsOnly;
}

bool VisualBanner::Command(const VisualCommand& command) {
    if (Visual::Command(command))
        return true;
    if (command.size() < 2)
        return false;
    if (command[1] == Txt(txt::VisualKeywordShow)) {
        opening = true;
        active = true;
        // A show while the bars are open starts them again from closed, except with the
        // full-height word, which sets 60 below.
        barHeight = 0.0f;
        if (command.size() < 3) {
            bannerMode = kWeaponNotice;
        } else if (command[2] == Txt(txt::VisualKeywordHide)) {
            bannerMode = kBarsOnly;
        } else if (command[2] == Txt(txt::VisualBannerFullHeightWord)) {
            barHeight = kFullHeight;
            bannerMode = kWeaponNotice;
        } else {
            bannerMode = kCaption;
        }
        return true;
    }
    if (command[1] == Txt(txt::VisualKeywordHide)) {
        // The banner stays active here, since Update still has to close the bars.
        opening = false;
        return true;
    }
    return false;
}

bool VisualBanner::Update() {
    if (opening)
        barHeight = std::min(barHeight + kSpeed, kFullHeight);
    else
        barHeight = std::max(barHeight - kSpeed, 0.0f);
    // Opacity follows height: at 30 of 60 the bars are half transparent. A full opening takes 120
    // updates.
    barAlpha = barHeight / kFullHeight;
    if (active && barHeight <= 0.0f)
        Deactivate();
    return true;
}

void VisualBanner::DrawLine(const char* text, std::uint32_t colour) {
    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kLayer);
    // The right edge sits at 630 and the start is cut to a whole pixel: a width of 100.4 gives
    // 529.
    const float x = std::trunc(630.0f - gFontSet.GetTextWidth(text, kFont, 1.0f));
    // The text rides with the bottom bar, from y 490 when closed to 430 when fully open.
    gFontSet.DrawText(sprites.Get(), x, 480.0f - barHeight + 10.0f, text, kFont, 1.0f, 1.0f, 0.0f, barAlpha, colour,
                      kNoLimit, kNoLimit);
    sprites->Draw();
    sprites->Clear();
}

bool VisualBanner::Draw() {
    if (barHeight <= 0.0f)
        return true;
    RenderStates::SetDepthTest(false);
    RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(kLayer);
    triangles->AddRect(0.0f, 0.0f, 640.0f, barHeight, 0x000000, barAlpha, 0.0f);
    triangles->AddRect(0.0f, 480.0f - barHeight, 640.0f, 480.0f, 0x000000, barAlpha, 0.0f);
    // The bars are drawn at once so that the text and picture come on top of them.
    triangles->Draw();
    triangles->Clear();
    if (bannerMode == kCaption) {
        DrawLine(Txt(txt::VisualBannerCaption), kCaptionColour);
        // The offset grows with the top bar and reaches 20 when it is fully open.
        SpriteBatch::DrawSpriteRectNow(bannerPicture, 180.0f, 440.0f, 0.0f, 40.0f, 10.0f, barHeight - 40.0f, 1.0f, 1.0f,
                                       0.0f, 0.0f, 0.0f, 1.0f, kColorWhite, 0.0f);
    } else if (bannerMode == kWeaponNotice) {
        const GameView* game = GetGameView();
        // The condition is tested at each draw, so the notice comes and goes with the suspension
        // while the bars stay.
        if (game != nullptr && Flying(game->Mode()) && game->Player().weaponSuspended)
            DrawLine(Txt(txt::VisualBannerWeaponNotice), kNoticeColour);
    }
    RenderStates::SetDepthTest(true);
    return true;
}
