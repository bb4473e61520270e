/*
 * Runs a timed banner as a small state machine held in phase and phaseFrame. Command starts or
 * closes it, Update counts one frame per call and moves on to the next phase, and Draw reads that
 * state without changing it. For the band phases CurrentLook turns the frame into opening, pulse
 * and blur values, which DrawBand and the text drawing share, so band, picture and texts change in
 * step. Texts come from the tuning table at the first text draw and again when the stage or
 * language changes; Japanese ones are cut from a picture.
 */
#include "Visual/VisualWarning.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTables.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/LineBatch.h"
#include "Graphics/RenderStates.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TextureRegion.h"
#include "Graphics/TriangleBatch.h"
#include "Platform/GlTypes.h"
#include "Visual/AppView.h"
#include "Visual/GameView.h"
#include "Visual/LayerDrawing.h"
#include "Visual/SettingsView.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kNoLimit = 1.0e9f;
constexpr RenderLayer kBandLayer = 4;
constexpr RenderLayer kTextLayer = 0;
constexpr int kTitleFont = 7;
constexpr int kSubtitleFont = 6;
constexpr int kBodyFont = 5;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr float kStripeSpacing = 75.0f;
// Ten stripes 75 apart start between stripeScroll and 675 + stripeScroll. The scroll stays within
// 75 below zero, so the first starts at or left of the edge and the last at 600 or beyond on the
// 640 wide screen.
constexpr int kStripes = 10;
// Phase lengths in frames; the shown phase lasts until hidden.
constexpr std::int32_t kLineFrames = 30;
// The curves in CurrentLook and Update have these lengths written into their numbers: sin(t * pi /
// 200) peaks at frame 100, and 0.025 is 1 / 40. Change a length and its curve together, or the
// look jumps between phases.
constexpr std::int32_t kBandFrames = 100;
constexpr std::int32_t kStripeFrames = 40;
constexpr std::int32_t kClosingFrames = 60;

// The end point of the fade in kStripesIn: 255 - 191 = 64 for green and blue, so the change to
// kShown does not show.
const Color kRedTint(1.0f, 64.0f / 255.0f, 64.0f / 255.0f, 1.0f);

} // namespace

VisualWarning::VisualWarning() {
    groupMask = kVisualGroupInGame;
    warningTexture = gGraphicsDevice.LoadTextureSharpAlpha(Txt(txt::VisualWarningPicture), true);
    // Asked once here; DrawBand chooses between inverting and plain red by it.
    invertBlend = gGraphicsDevice.CanBlendInvDestColorAsSource();
}

VisualWarning::~VisualWarning() {
    if (warningTexture >= 0)
        gGraphicsDevice.ReleaseTexture(warningTexture);
    // Stays -1 unless LoadTexts has run in Japanese, so there may be nothing to release.
    if (linesTexture >= 0)
        gGraphicsDevice.ReleaseTexture(linesTexture);
}

// With neither its own settings nor the program's, the answer is English.
bool VisualWarning::English() const {
    const SettingsView* s = settings != nullptr ? settings : TheAppView().ProgramSettings();
    return s == nullptr || s->English();
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). A three-byte character such
// as E3 81 82 therefore counts as 1.
std::size_t VisualWarning::Characters(const std::string& text) {
    std::size_t n = 0;
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
    return n;
}

// The loaded texts and textures are kept, since they depend on the stage and language and not on
// the run of the banner.
void VisualWarning::Reset() {
    phase = kIdle;
    phaseFrame = 0;
    stripeScroll = 0.0f;
    active = false;
}

bool VisualWarning::Command(const VisualCommand& command) {
    if (Visual::Command(command))
        return true;
    if (command.size() < 2)
        return false;
    if (command[1] == Txt(txt::VisualKeywordShow)) {
        // Puts the stripes back to their start, so a show during a running warning begins again
        // from nothing.
        Reset();
        phaseFrame = 0;
        phase = kLineOpening;
        active = true;
        return true;
    }
    if (command[1] == Txt(txt::VisualKeywordHide)) {
        phaseFrame = 0;
        // Closing starts from the full band whatever was on screen, because CurrentLook works from
        // the frame alone: at frame 0 its opening is sin(pi / 2) = 1.
        phase = kBandClosing;
        return true;
    }
    return false;
}

bool VisualWarning::Update() {
    // Counted before use, so the speeds below see frames from 1 on, while Draw sees frame 0 right
    // after a phase change.
    ++phaseFrame;
    const float t = static_cast<float>(phaseFrame);
    float speed = 1.2f;
    // Moves on once the phase has run its length and restarts the count, as every curve measures
    // from the start of its own phase.
    const auto next = [this](std::int32_t length, std::int32_t to) {
        if (phaseFrame >= length) {
            phase = to;
            phaseFrame = 0;
        }
    };
    switch (phase) {
    case kLineOpening:
        next(kLineFrames, kBandOpening);
        break;
    case kBandOpening:
        next(kBandFrames, kStripesIn);
        break;
    case kStripesIn:
        // Eases from 20.7 at frame 1 down to the steady 1.2 at frame 40, so the stripes rush in
        // and settle without a jump in speed.
        speed = (1.0f - t * 0.025f) * 20.0f + 1.2f;
        next(kStripeFrames, kShown);
        break;
    case kBandClosing:
        // The reverse: from 1.7 at frame 1 the stripes speed up to 31.2 at frame 60.
        speed = t * 0.025f * 20.0f + 1.2f;
        next(kClosingFrames, kLineClosing);
        break;
    case kLineClosing:
        next(kLineFrames, kIdle);
        break;
    // kShown and kIdle have no length. The count still runs on in kShown, where the typing and the
    // drift of the texts depend on it.
    default:
        break;
    }
    stripeScroll += speed;
    // One subtraction is enough because the speed stays well under the spacing. The stripes are
    // alike and 75 apart, so the jump back cannot be seen.
    if (stripeScroll > 0.0f)
        stripeScroll -= kStripeSpacing;
    return true;
}

// A quarter cosine that starts slowly and ends fast: 0 at frame 0, about 94 at frame 15, and 320,
// half the screen, at frame 30. Closing runs the same curve backwards through 30 - t.
float VisualWarning::LineHalfWidth() const {
    const float t = static_cast<float>(phaseFrame);
    if (phase == kLineOpening)
        return (1.0f - std::cos(t * kPi / 60.0f)) * 320.0f;
    if (phase == kLineClosing)
        return (1.0f - std::cos((30.0f - t) * kPi / 60.0f)) * 320.0f;
    return 0.0f;
}

VisualWarning::Look VisualWarning::CurrentLook() const {
    const float t = static_cast<float>(phaseFrame);
    Look look;
    look.tint = kColorWhite;
    switch (phase) {
    case kBandOpening:
        // A quarter sine: at frame 50 it is about 0.71, which makes the half height about 49. The
        // blur is its complement, so the picture sharpens as the band opens.
        look.g = std::min(std::sin(t * kPi / 200.0f), 1.0f);
        look.b = 1.0f - look.g;
        look.h = 70.0f * look.g;
        break;
    case kStripesIn: {
        look.g = 1.0f;
        look.p = std::sin(t * kPi / 80.0f);
        look.b = look.p / 2.0f;
        // Goes from 1 (white) at no pulse to 64 / 255 at full pulse, cut to whole 255ths.
        const float fade = std::trunc(255.0f - 191.0f * look.p) / 255.0f;
        look.tint = Color(1.0f, fade, fade, 1.0f);
        look.h = 70.0f;
        break;
    }
    case kShown:
        look.g = 1.0f;
        look.p = 1.0f;
        look.b = 0.5f;
        look.tint = kRedTint;
        look.h = 70.0f;
        break;
    case kBandClosing:
        // Falls from 1 to 0 over the 60 frames. The pulse follows it, so the stripes and the inner
        // lines shrink with the band.
        look.g = std::sin((60.0f - t) * kPi / 120.0f);
        look.p = look.g;
        look.b = 0.5f;
        look.tint = kRedTint;
        look.h = 70.0f * look.g;
        break;
    // The idle and line phases keep an opening of 0 and a white tint.
    default:
        break;
    }
    return look;
}

std::string VisualWarning::TypedLine(const std::string* lines, int index, std::int32_t t) {
    // Typing starts after frame 55 at 10 characters in 9 frames. At frame 73 the budget is 20: a
    // first line of 12 characters is complete and the second shows 8.
    float budget = static_cast<float>(t - 55) * 10.0f / 9.0f;
    for (int i = 0; i < index; ++i)
        budget -= static_cast<float>(Characters(lines[i]));
    if (budget <= 0.0f)
        return Txt(txt::TweakDefaultText);
    // Whole characters: a Japanese one is several bytes.
    const auto shown = static_cast<std::size_t>(budget);
    const std::string& line = lines[index];
    std::size_t end = 0;
    // Each turn takes one lead byte and then its continuation bytes, so the cut never falls inside
    // a character. A budget beyond the line's end gives the whole line.
    for (std::size_t n = 0; end < line.size() && n < shown; ++n) {
        ++end;
        while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0u) == 0x80u)
            ++end;
    }
    return line.substr(0, end);
}

// Asks again on each call until the tables are loaded, then keeps the result. The section is found
// by the path of this source file, so moving or renaming the file changes what is looked up.
const TweakTable* VisualWarning::Tuning() {
    if (tuning_ == nullptr && TweakTables::IsLoaded())
        tuning_ = gTweakTables.ForSourceFile(__FILE__);
    return tuning_;
}

void VisualWarning::LoadTexts() {
    const GameView* game = GetGameView();
    const std::int32_t stage = game != nullptr ? game->Stage() : 0;
    const TweakTable* table = Tuning();
    const bool english = English();
    // Without a table nothing is remembered, so the next draw tries again. textStage_ starts at
    // -1, which makes stage 0 count as a change the first time.
    if (table == nullptr || (stage == textStage_ && english == textEnglish_))
        return;
    textStage_ = stage;
    textEnglish_ = english;
    // Loaded at the first Japanese use and kept, as one picture holds the rows of the different
    // stages.
    if (!english && linesTexture < 0)
        linesTexture = gGraphicsDevice.LoadTextureSharpAlpha(Txt(txt::VisualWarningLinesJa), true);
    char key[64];
    // The keys count stages from 1 but body lines from 0: the first stage is asked for with 1, its
    // first body line with 1 and 0.
    std::snprintf(key, sizeof key, Txt(english ? txt::VisualWarningTitleKey : txt::VisualWarningTitleKeyJa),
                  stage + 1);
    title_ = table->GetString(key);
    std::snprintf(key, sizeof key,
                  Txt(english ? txt::VisualWarningSubtitleKey : txt::VisualWarningSubtitleKeyJa), stage + 1);
    subtitle_ = table->GetString(key);
    for (int i = 0; i < kBodyLines; ++i) {
        std::snprintf(key, sizeof key, Txt(english ? txt::VisualWarningBodyKey : txt::VisualWarningBodyKeyJa),
                      stage + 1, i);
        body_[i] = table->GetString(key);
    }
}

void VisualWarning::DrawBand(const Look& look) {
    // The fully shown band has its edges at 240 - 70 - 15 = 155 and 240 + 70 + 15 = 325.
    const float top = 240.0f - look.h - 15.0f * look.p;
    const float bottom = 240.0f + look.h + 15.0f * look.p;
    // These factors give colour * (1 - background): black turns into the light red and white into
    // black. The other branch lays 60 percent red over the scene.
    if (invertBlend) {
        RenderStates::SetSourceBlend(plat::kGlBlendInvDestColor);
        RenderStates::SetDestBlend(plat::kGlBlendZero);
        TriangleBatch::FillRectNow(0.0f, top, 640.0f, bottom, 0xFF2020, 1.0f, 0.0f);
    } else {
        RenderStates::SetSourceBlend(plat::kGlBlendSrcAlpha);
        RenderStates::SetDestBlend(plat::kGlBlendInvSrcAlpha);
        TriangleBatch::FillRectNow(0.0f, top, 640.0f, bottom, 0xFF0000, 0.6f, 0.0f);
    }
    // The fill's blending must be undone before the white edge lines, or they would be inverted
    // too.
    RenderStates::SetSourceBlend(plat::kGlBlendSrcAlpha);
    RenderStates::SetDestBlend(plat::kGlBlendInvSrcAlpha);

    RefPtr<LineBatch> lines = gGraphicsDevice.GetLineBatch(kBandLayer);
    lines->AddLine(0.0f, top, 640.0f, top, kWhite, 1.0f, kWhite, 1.0f, 0.0f, 0.0f);
    lines->AddLine(0.0f, bottom, 640.0f, bottom, kWhite, 1.0f, kWhite, 1.0f, 0.0f, 0.0f);
    lines->Draw();
    // The same batch is used again below; without clearing, the edges would be drawn a second
    // time, additively.
    lines->Clear();

    // The pulse is 0 while the band opens, so stripes and inner lines wait for kStripesIn.
    if (look.p > 0.0f) {
        RenderStates::SetDestBlend(plat::kGlBlendOne);
        lines->AddLine(0.0f, top + 16.0f * look.p, 640.0f, top + 16.0f * look.p, kWhite, look.p, kWhite, look.p,
                       0.0f, 0.0f);
        lines->AddLine(0.0f, bottom - 16.0f * look.p, 640.0f, bottom - 16.0f * look.p, kWhite, look.p, kWhite,
                       look.p, 0.0f, 0.0f);
        lines->Draw();
        lines->Clear();
        RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kBandLayer);
        // The upper row moves right as stripeScroll grows and the lower row, measured back from
        // 640, moves left.
        for (int k = 0; k < kStripes; ++k) {
            const float along = kStripeSpacing * static_cast<float>(k);
            sprites->AddSpriteRect(warningTexture, 1.0f, 139.0f, 67.0f, 152.0f, along + stripeScroll, top + 2.0f, 1.0f,
                                   look.p, 0.0f, 0.0f, 0.0f, 0.7f * look.p, kColorWhite, 0, 0.0f);
            sprites->AddSpriteRect(warningTexture, 1.0f, 139.0f, 67.0f, 152.0f, 640.0f - stripeScroll - along,
                                   bottom - 1.0f, 1.0f, look.p, 1.0f, 0.0f, 0.0f, 0.7f * look.p, kColorWhite, 0, 0.0f);
        }
        sprites->Draw();
        sprites->Clear();
    }

    // A positive bias picks smaller mip levels, which blurs the picture. It is global state and
    // goes back to 0 right after.
    RenderStates::SetLodBias(5.0f * look.b);
    // The width scale falls from 5 at no opening to 1 at full opening while the height grows,
    // around the centre (256, 47) of the 512 by 94 area. Once there is a pulse the picture is
    // still drawn additively, as the stripes were.
    SpriteBatch::DrawSpriteRectNow(warningTexture, 0.0f, 512.0f, 401.0f, 495.0f, 320.0f, 240.0f,
                                   1.0f + 4.0f * (1.0f - std::sin(look.g * kPi / 2.0f)), look.g, 0.0f, 256.0f, 47.0f,
                                   look.g, look.tint, 0.0f);
    RenderStates::SetLodBias(0.0f);
    RenderStates::SetDestBlend(plat::kGlBlendInvSrcAlpha);
}

void VisualWarning::DrawLinePicture(int row, std::size_t characters, float x, float y, float scaleX,
                                    float scaleY, float alpha, const char* text) const {
    if (linesTexture < 0 || characters == 0)
        return;
    // Seven rows for each stage: title, subtitle and five body lines. Stage 1, row 2 is row 9, at
    // 162. The cells have one fixed width, so a partly typed line is just a narrower cut.
    const float top = kLineRowPitch * static_cast<float>(7 * textStage_ + row);
    const TextureRegion region = TextureRegion::FromEdges(
        linesTexture, 0.0f, top, kLineCell * static_cast<float>(characters), top + kLineRowPitch, 0.0f, 0.0f);
    if (gFontSet.NoteTextPicture(region, x, y, scaleX, scaleY, alpha, text))
        DrawRegionNow(region, x, y, scaleX, scaleY, 0.0f, alpha, kColorWhite);
}

void VisualWarning::DrawTexts(const Look& look) {
    // Must come first, since it sets textEnglish_ for the choice below.
    LoadTexts();
    if (!textEnglish_) {
        DrawTextsJapanese(look);
        return;
    }
    const float t = static_cast<float>(phaseFrame);
    const float g = look.g;
    // The slide runs from 0 to 1 in 90 frames and is then held, as the sine would fall again.
    // Closing restarts the frame count, so it is held there too or the texts would slide in again.
    const float o = (t > 90.0f || phase == kBandClosing) ? 1.0f : std::sin(t * kPi / 180.0f);
    // Offset of the faint copies: 1.5 at first, 0 at frame 75, then on to the other side.
    const float e = 1.5f - t / 50.0f;
    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kTextLayer);
    RenderStates::SetLodBias(5.0f * (1.0f - g));

    const float titleX = 50.0f + 500.0f * (1.0f - o);
    const float titleY = 240.0f - 35.0f * g;
    const float titleScaleX = g * (3.0f - 2.0f * o);
    gFontSet.DrawText(sprites.Get(), titleX + e, titleY + e, title_.c_str(), kTitleFont, titleScaleX, o * g, 0.0f, 0.3f,
                      kWhite, kNoLimit, kNoLimit);
    gFontSet.DrawText(sprites.Get(), titleX, titleY, title_.c_str(), kTitleFont, titleScaleX, o * g, 0.0f, 1.0f,
                      kWhite, kNoLimit, kNoLimit);

    // Measured at the final scale of 0.8, so the subtitle comes to rest with its right end at 580,
    // having entered from the left.
    const float width = gFontSet.GetTextWidth(subtitle_.c_str(), kSubtitleFont, 0.8f);
    const float subtitleX = 580.0f - width - 500.0f * (1.0f - o);
    const float subtitleY = 240.0f + 13.0f * g;
    const float subtitleScaleX = (2.0f - o) * g * 0.8f;
    gFontSet.DrawText(sprites.Get(), subtitleX - e / 2.0f, subtitleY - e / 2.0f, subtitle_.c_str(), kSubtitleFont,
                      subtitleScaleX, o * g, 0.0f, 0.3f, kWhite, kNoLimit, kNoLimit);
    gFontSet.DrawText(sprites.Get(), subtitleX, subtitleY, subtitle_.c_str(), kSubtitleFont, subtitleScaleX, o * g,
                      0.0f, 1.0f, kWhite, kNoLimit, kNoLimit);
    // Drawn before the bias is reset, so that the blur applies to these texts.
    sprites->Draw();
    sprites->Clear();
    RenderStates::SetLodBias(0.0f);

    if (phase != kShown)
        return;
    for (int i = 0; i < kBodyLines; ++i) {
        // The typing budget spans all five lines, so the whole array goes in. The block drifts up
        // 8 units in 100 frames.
        const std::string line = TypedLine(body_, i, phaseFrame);
        gFontSet.DrawText(sprites.Get(), 300.0f, 240.0f - 0.08f * t + 13.0f * static_cast<float>(i) * g,
                          line.c_str(), kBodyFont, 0.9f, 1.8f * g, 0.0f, 0.4f * g * o, kWhite, kNoLimit, kNoLimit);
    }
    sprites->Draw();
    sprites->Clear();
    RenderStates::SetDestBlend(plat::kGlBlendInvSrcAlpha);
}

bool VisualWarning::Draw() {
    RenderStates::SetDepthTest(false);
    if (phase == kLineOpening || phase == kLineClosing) {
        const float w = LineHalfWidth();
        LineBatch::DrawLineNow(320.0f - w, 240.0f, 320.0f + w, 240.0f, kWhite, 1.0f, kWhite, 1.0f, 0.0f, 0.0f);
    } else if (phase >= kBandOpening && phase <= kBandClosing) {
        const Look look = CurrentLook();
        DrawBand(look);
        if (phase == kShown || phase == kBandClosing)
            DrawTexts(look);
    }
    RenderStates::SetDepthTest(true);
    return true;
}

void VisualWarning::DrawTextsJapanese(const Look& look) {
    // The English layout with the rows of the picture in place of the faces: the title twice the
    // cell, the subtitle a quarter larger, the body lines a little smaller to keep their spacing.
    const float t = static_cast<float>(phaseFrame);
    const float g = look.g;
    const float o = (t > 90.0f || phase == kBandClosing) ? 1.0f : std::sin(t * kPi / 180.0f);
    const float e = 1.5f - t / 50.0f;
    RenderStates::SetLodBias(5.0f * (1.0f - g));
    const float titleX = 50.0f + 500.0f * (1.0f - o);
    const float titleY = 240.0f - 38.0f * g;
    const float titleScaleX = 2.0f * g * (3.0f - 2.0f * o);
    // The string's length decides how many cells of the row are cut out, so it has to match the
    // characters in the picture.
    const std::size_t titleCharacters = Characters(title_);
    DrawLinePicture(0, titleCharacters, titleX + e, titleY + e, titleScaleX, 2.0f * o * g, 0.3f,
                    title_.c_str());
    DrawLinePicture(0, titleCharacters, titleX, titleY, titleScaleX, 2.0f * o * g, 1.0f, title_.c_str());

    const std::size_t subtitleCharacters = Characters(subtitle_);
    // No measuring is needed with fixed cells: ten characters are 13 * 10 * 1.25 = 162.5 wide,
    // which ends them at 580.
    const float width = kLineCell * static_cast<float>(subtitleCharacters) * 1.25f;
    const float subtitleX = 580.0f - width - 500.0f * (1.0f - o);
    const float subtitleY = 240.0f + 10.0f * g;
    const float subtitleScaleX = (2.0f - o) * g * 1.25f;
    DrawLinePicture(1, subtitleCharacters, subtitleX - e / 2.0f, subtitleY - e / 2.0f, subtitleScaleX,
                    1.25f * o * g, 0.3f, subtitle_.c_str());
    DrawLinePicture(1, subtitleCharacters, subtitleX, subtitleY, subtitleScaleX, 1.25f * o * g, 1.0f,
                    subtitle_.c_str());
    RenderStates::SetLodBias(0.0f);

    if (phase != kShown)
        return;
    for (int i = 0; i < kBodyLines; ++i) {
        const std::string line = TypedLine(body_, i, phaseFrame);
        DrawLinePicture(2 + i, Characters(line), 300.0f,
                        240.0f - 0.08f * t + 15.0f * static_cast<float>(i) * g, 0.75f, 0.75f * g,
                        0.4f * g * o, line.c_str());
    }
    RenderStates::SetDestBlend(plat::kGlBlendInvSrcAlpha);
}
