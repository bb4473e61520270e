/*
 * Draws the backdrop shared by the system screens, and the panels, menu items, play-data summary
 * and replay stage grid laid over it. The constructor loads the textures and hangs the emblem
 * model under a camera of its own; Update moves a few counters on, and Draw turns them into
 * positions, so nothing drawn feeds back into the motion. Draw and DrawPanel fetch their own
 * batches, draw them and empty them before returning. The other drawing methods add to batches the
 * caller passes in, and the caller draws those. Text that follows other text relies on the font
 * set's pen, so the order of the text calls matters.
 */
#include "Visual/VisualSystemBG.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTables.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Effect.h"
#include "Graphics/FontSet.h"
#include "Graphics/ReadableText.h"
#include "Graphics/TextRows.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/LineBatch.h"
#include "Graphics/RenderPassSettings.h"
#include "Graphics/SceneNode.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Platform/GlDevice.h"
#include "Visual/AppView.h"
#include "Visual/ReplaySceneView.h"
#include "Visual/SettingsView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace {

constexpr float kPi = 3.14159265f;
// Texel widths of the title pictures, which are stacked in the strip texture in rows 60 texels
// high; the index is the panel style.
constexpr float kTitleWidths[VisualSystemBG::kTitles] = {472.0f, 268.0f, 312.0f, 275.0f};
// Edges of the grid's two columns, used both on screen and, shifted, in the grid texture, so that
// the cells copy across at scale 1.
constexpr float kGridColumns[3] = {0.0f, 150.0f, 350.0f};
// Left and right texel edges of each stage's number picture in the icon texture, indexed by stage
// from 0.
constexpr float kNameLeft[VisualSystemBG::kGridRows] = {11, 61, 120, 175, 237, 292, 352, 412};
constexpr float kNameRight[VisualSystemBG::kGridRows] = {44, 108, 167, 229, 285, 346, 406, 466};
// Half of what each picture lacks of 60 texels, which centres it in a cell of that width. The
// first is 44 - 11 = 33 wide, so its offset is (60 - 33) / 2 = 13.5. Change it together with the
// edges above.
constexpr float kNameOffset[VisualSystemBG::kGridRows] = {13.5f, 6.5f, 6.5f, 3.0f, 6.0f, 3.0f, 3.0f, 3.0f};
constexpr float kRowHeight = VisualSystemBG::kGridRowHeight;
constexpr float kBand = 8.0f;
constexpr float kWedge = 25.0f;
constexpr int kTickerRepeats = 8;
constexpr int kTickerFont = 3;
constexpr int kPanelFont = 4;
constexpr int kStageNameFont = 5;
constexpr int kMenuFont = 6;
constexpr int kScoreFont = 13;
constexpr int kContinueFont = 14;
constexpr float kNoLimit = 1.0e9f;
// Texts in the screens' blue family, each light enough to read on the blue backdrop: panel
// captions (their panel highlighted or not) and menu items (chosen or not).
constexpr std::uint32_t kCaption = 0x7090FF;
constexpr std::uint32_t kCaptionLight = 0x90B0FF;
constexpr std::uint32_t kMenuText = 0xA0C8FF;
constexpr std::uint32_t kMenuSelected = 0xF0F8FF;

// Takes the colour as 0xRRGGBB; anything in the top byte is ignored and the result is opaque.
Color Tint(std::uint32_t rgb) {
    return Color(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f,
                 1.0f);
}

// Depth test off and additive blending, as every part of the system screens is drawn.
void BeginAdditive() {
    // The source blend is left as it stands; only the destination factor changes here.
    if (plat::GlDevice* device = gGraphicsDevice.GetDevice()) {
        device->SetRenderState(plat::GlRenderState::ZEnable, 0);
        device->SetRenderState(plat::GlRenderState::DestBlend, plat::kGlBlendOne);
    }
}

// Sets the ordinary alpha-blending states outright instead of bringing back what was there before,
// so Begin and End pairs do not nest: an inner End also ends the outer one.
void EndAdditive() {
    if (plat::GlDevice* device = gGraphicsDevice.GetDevice()) {
        device->SetRenderState(plat::GlRenderState::SrcBlend, plat::kGlBlendSrcAlpha);
        device->SetRenderState(plat::GlRenderState::DestBlend, plat::kGlBlendInvSrcAlpha);
        device->SetRenderState(plat::GlRenderState::ZEnable, 1);
    }
}

// Hours, minutes, seconds and hundredths of a millisecond count; negative counts read as zero.
void SplitTime(std::int64_t ms, long long out[4]) {
    // For example, 3723456 ms gives 1 h, 2 min, 3 s and 45 hundredths. Hours are not wrapped at
    // 24, and the last digit of the milliseconds is dropped, not rounded.
    ms = std::max<std::int64_t>(ms, 0);
    out[0] = ms / 3600000;
    out[1] = ms / 60000 % 60;
    out[2] = ms / 1000 % 60;
    out[3] = ms / 10 % 100;
}

// The play-data panel's level, play count, run time and play time, one a line.
std::string SummaryLine(const SettingsView& s) {
    // The format comes from the text table, so the compiler cannot check it: it has to take the
    // level, the play count, then four run-time and four play-time parts as long long, in that
    // order. Output beyond 159 characters is cut off.
    long long run[4];
    long long play[4];
    SplitTime(s.RunTimeTotal(), run);
    SplitTime(s.PlayTimeTotal(), play);
    char line[160];
    std::snprintf(line, sizeof(line), Txt(txt::VisualSystemBGSummaryFormat), s.PlayerLevel(), s.PlayCountTotal(),
                  run[0], run[1], run[2], run[3], play[0], play[1], play[2], play[3]);
    return line;
}

// A section outside the replay reads as 0, so callers may pass an index without checking it first.
std::int64_t SectionEndScore(const ReplaySummary& replay, int section) {
    return section >= 0 && section < replay.SectionCount() ? replay.sections[section].endScore : 0;
}

} // namespace

VisualSystemBG::VisualSystemBG() {
    groupMask = 0;
    const SettingsView* s = TheAppView().ProgramSettings();
    // Without settings the English title strip is used.
    const bool english = s == nullptr || s->English();
    backgroundTexture = gGraphicsDevice.LoadTexture(Txt(txt::VisualSystemBGBackground), true);
    titleStripTexture = gGraphicsDevice.LoadTextureSharpAlpha(
        Txt(english ? txt::VisualSystemBGTitlesEn : txt::VisualSystemBGTitlesJa), true);
    stageIconTexture = gGraphicsDevice.LoadTextureSharpAlpha(Txt(txt::VisualSystemBGStageIcons), true);
    stageGridTexture = gGraphicsDevice.LoadTextureSharpAlpha(Txt(txt::VisualSystemBGStageGrid), true);
    cameraIndex = gGraphicsDevice.CreateCamera();
    emblemNode =
        gGraphicsDevice.LoadModel(Txt(txt::VisualSystemBGEmblemModel), Txt(txt::VisualSystemBGEmblemFolder));
    if (SceneNode* emblem = gGraphicsDevice.GetNode(emblemNode)) {
        if (SceneNode* hidden = emblem->FindByName(Txt(txt::VisualSystemBGEmblemHidden))) {
            hidden->SetVisible(false);
        }
        // As a child of the camera, the emblem is drawn by the camera's RenderScene and goes away
        // with the camera's node tree.
        emblem->SetParent(gGraphicsDevice.GetCamera(cameraIndex), false);
    }
    gGraphicsDevice.RegisterEffect(Txt(txt::VisualSystemBGEffectName), Txt(txt::VisualSystemBGEffectFile));
    // Comes last because Reset poses the emblem, which it finds through emblemNode.
    Reset();
}

VisualSystemBG::~VisualSystemBG() {
    // Destroying the camera's tree takes the emblem with it, so the emblem is destroyed by itself
    // only when there is no camera; doing both would destroy it twice.
    if (CameraNode* camera = gGraphicsDevice.GetCamera(cameraIndex)) {
        gGraphicsDevice.DestroyNodeTree(camera);
    } else if (SceneNode* emblem = gGraphicsDevice.GetNode(emblemNode)) {
        gGraphicsDevice.DestroyNodeTree(emblem);
    }
    for (TextureSlot slot : {backgroundTexture, titleStripTexture, stageIconTexture, stageGridTexture}) {
        if (slot >= 0) {
            gGraphicsDevice.ReleaseTexture(slot);
        }
    }
}

// Width of one copy of the ticker text. It has to be measured with the same font and scale that
// Draw uses, since Update steps back by exactly this width and any difference would show as a
// jump.
float VisualSystemBG::TickerWidth() const {
    return gFontSet.GetTextWidth(Txt(txt::VisualSystemBGTicker), kTickerFont, ReadableScale(kTickerFont));
}

void VisualSystemBG::Reset() {
    rotationAngle = 0.0f;
    // Random starting points, so the screen does not open at the same place each time: the scroll
    // begins between -640 and -440, the ticker up to 100 pixels to the right of one full width off
    // screen.
    scrollOffset = gEffectRandom.NextFloat(0.0f, 200.0f) - 640.0f;
    tickerPosition = gEffectRandom.NextFloat(0.0f, 100.0f) - TickerWidth();
    if (SceneNode* emblem = gGraphicsDevice.GetNode(emblemNode)) {
        emblem->SetRotationAngles(0.6108652f, -kPi / 2.0f, 0.0f);
        emblem->SetUniformScale(0.05f);
        emblem->SetScreenPositionAtDepth(380.0f, 240.0f, 12.0f, false);
        emblem->SetColorRGBA(0.0f, 0.0f, 0.0f, 0.18f, true);
    }
}

bool VisualSystemBG::Update() {
    rotationAngle += 0.001f;
    scrollOffset += 0.3f;
    // Subtracting a whole period instead of setting a fixed value keeps the fraction: 0.2 becomes
    // -639.8, which looks the same because the backdrop repeats every 640 pixels.
    if (scrollOffset > 0.0f) {
        scrollOffset -= 640.0f;
    }
    tickerPosition += 0.5f;
    // The ticker repeats its text, so moving it back by one copy's width leaves the picture
    // unchanged.
    if (tickerPosition > 0.0f) {
        tickerPosition -= TickerWidth();
    }
    if (SceneNode* emblem = gGraphicsDevice.GetNode(emblemNode)) {
        emblem->RotateRoll(0.005f);
    }
    return true;
}

float VisualSystemBG::TitleStripWidth(int style) {
    return kTitleWidths[std::clamp(style, 0, kTitles - 1)];
}

float VisualSystemBG::TitleStripX(int style, float value) {
    // The square root makes it move fast at first and then settle. With style 0, 472 wide, the
    // left edge is at 368 for value 0, 268 for 0.25 and 168 for 1.
    const float v = std::clamp(value, 0.0f, 1.0f);
    // Slides in from the right: 200 pixels beyond the resting place at 0, right edge on the
    // screen's edge at 1.
    return 640.0f - TitleStripWidth(style) + (1.0f - std::sqrt(v)) * 200.0f;
}

float VisualSystemBG::TitleStripAlpha(float value) {
    return 0.3f * value;
}

void VisualSystemBG::SetPanelStyle(int style, float value) {
    // Stored unchecked; Draw limits the style to the table before it picks a picture.
    panelStyle = style;
    styleValue = value;
}

void VisualSystemBG::RenderEmblem() {
    CameraNode* camera = gGraphicsDevice.GetCamera(cameraIndex);
    if (camera == nullptr) {
        return;
    }
    RenderPassSettings pass;
    pass.effectName = Txt(txt::VisualSystemBGEffectName);
    pass.techniqueName = Txt(txt::VisualSystemBGTechniqueBody);
    // The parameter belongs to the effect, not to the pass settings, so setting it once before the
    // first pass serves both passes. It is the same offset that scrolls the backdrop, which keeps
    // the two in step.
    if (RefPtr<Effect> effect = gGraphicsDevice.GetEffect(pass.effectName)) {
        effect->SetFloat(Txt(txt::VisualSystemBGScrollParam), scrollOffset);
    }
    camera->RenderScene(&pass);
    // The same scene is rendered again with the other technique, the bands going over the body.
    pass.techniqueName = Txt(txt::VisualSystemBGTechniqueBands);
    camera->RenderScene(&pass);
}

void VisualSystemBG::DrawVersionLine(SpriteBatch* sprites) {
    const float c = ReadableScale(kTickerFont);
    gFontSet.DrawText(sprites, 0.0f, 0.0f, Txt(txt::VisualSystemBGVersionLabel), kTickerFont, c, c, 0.0f, 1.0f,
                      0xFFFFFF, kNoLimit, kNoLimit);
    char version[64];
    std::snprintf(version, sizeof(version), Txt(txt::VisualSystemBGVersionFormat),
                  TheAppView().VersionMajor(), TheAppView().VersionMinor());
    // Starts where the label left the pen, so no other text may be drawn between the two calls.
    gFontSet.DrawTextAtPen(sprites, version, kTickerFont, c, c, 0.0f, 1.0f, 0xFFFFFF, kNoLimit, kNoLimit);
}

bool VisualSystemBG::Draw() {
    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kLayer);
    RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(kLayer);
    BeginAdditive();

    const Color blue = Tint(kBlue);
    const TextureRegion image = TextureRegion::FromEdges(backgroundTexture, 0, 0, 512, 512, 256, 256);
    const float a = rotationAngle;
    // The picture's position runs round the screen's centre on a circle of 150 pixels while the
    // picture turns by the same angle; at angle 0 it is at (170, 240). At 0.001 radians an update,
    // a full turn takes about 6283 updates.
    sprites->AddSprite(image, 320.0f - 150.0f * std::cos(a), 240.0f - 150.0f * std::sin(a), 1.25f, 1.25f, a,
                       0.3f, blue, 0, 0.0f);
    const TextureRegion tile = TextureRegion::FromEdges(backgroundTexture, 0, 0, 512, 512, 0, 0);
    // Each tile is 512 * 1.25 = 640 pixels wide, so two of them fill the screen at any offset from
    // -640 to 0. At -100 they start at 100 and -540 and together cover -540 to 740.
    for (int i = 0; i < 2; ++i) {
        sprites->AddSprite(tile, -scrollOffset - 640.0f * static_cast<float>(i), 0.0f, 1.25f, 1.25f, 0.0f,
                           0.3f, blue, 0, 0.0f);
    }

    RenderEmblem();
    // The emblem's passes set their own states; the 2-D parts below want ours back.
    BeginAdditive();

    // The band grows with the ticker's face, down from its top.
    const float t = ReadableScale(kTickerFont);
    triangles->AddRect(0.0f, 60.0f, 640.0f, 62.0f + gFontSet.GetLineHeight(0, kTickerFont, t), 0xFF000000u | kBlue,
                       0.2f, 0.0f);
    // The empty text draws nothing but puts the pen at the ticker's start, from which the copies
    // below run on.
    gFontSet.DrawText(sprites.Get(), tickerPosition, 62.0f, "", kTickerFont, t, t, 0.0f, 0.2f, 0xFF000000u | kBlue,
                      kNoLimit, kNoLimit);
    // After an update the start lies at most one copy's width left of the screen, so eight copies
    // reach at least seven widths to the right. One copy must therefore be about 92 pixels or
    // wider to fill the 640.
    for (int i = 0; i < kTickerRepeats; ++i) {
        gFontSet.DrawTextAtPen(sprites.Get(), Txt(txt::VisualSystemBGTicker), kTickerFont, t, t, 0.0f, 0.2f,
                               0xFF000000u | kBlue, kNoLimit, kNoLimit);
    }

    // The same limits as in TitleStripWidth, so the row cut from the texture and its width belong
    // to the same title. Style 2 takes rows 120 to 180 and 312 texels across.
    const int s = std::clamp(panelStyle, 0, kTitles - 1);
    const float w = TitleStripWidth(s);
    const TextureRegion title = TextureRegion::FromEdges(titleStripTexture, 0, 60.0f * static_cast<float>(s),
                                                         w, 60.0f * static_cast<float>(s) + 60.0f, 0, 0);
    SpriteBatch::DrawSpriteNow(title, TitleStripX(s, styleValue), 0.0f, 1.0f, 1.0f, 0.0f,
                               TitleStripAlpha(styleValue), blue, 0.0f);

    DrawVersionLine(sprites.Get());

    // The batches are drawn while additive blending is still on, and emptied so that the next
    // frame does not draw these parts again.
    sprites->Draw();
    sprites->Clear();
    triangles->Draw();
    triangles->Clear();
    EndAdditive();
    return true;
}

float VisualSystemBG::CaptionBand() {
    // Enlarged, the caption keeps its band under it.
    return SmallBackBuffer() ? gFontSet.GetLineHeight(0, kPanelFont, ReadableScale(kPanelFont)) + 1.0f : kBand;
}

void VisualSystemBG::DrawPanel(float x1, float y1, float x2, float y2, std::string caption, float alpha,
                               bool highlighted) {
    RefPtr<SpriteBatch> sprites = gGraphicsDevice.GetSpriteBatch(kPanelLayer);
    RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(kPanelLayer);
    BeginAdditive();
    const std::uint32_t c = highlighted ? kBlueLight : kBlue;
    // The bands lie over the body and blending adds, so they count twice: at alpha 1 a plain panel
    // gets 0.1 in the body and 0.2 in the bands, a highlighted one 0.2 and 0.4.
    const float f = alpha * (highlighted ? 0.4f : 0.2f) * 0.5f;
    const float captionScale = ReadableScale(kPanelFont);
    const float band = CaptionBand();
    triangles->AddRect(x1, y1, x2, y2, c, f, 0.0f);
    triangles->AddRect(x1, y1, x2, y1 + band, c, f, 0.0f);
    triangles->AddRect(x1, y2 - band, x2, y2, c, f, 0.0f);
    gFontSet.NotePanel(x1, y1, x2, y2, caption.c_str(), alpha);
    gFontSet.DrawText(sprites.Get(), x1 + 1.0f, y1 + 1.0f, caption.c_str(), kPanelFont, captionScale,
                      captionScale, 0.0f, alpha, highlighted ? kCaptionLight : kCaption, kNoLimit, kNoLimit);
    // Drawn at once, whereas the texts a caller puts in the panel wait in the caller's own batches
    // until it draws them.
    sprites->Draw();
    sprites->Clear();
    triangles->Draw();
    triangles->Clear();
    EndAdditive();
}

void VisualSystemBG::DrawMenuItem(SpriteBatch* sprites, TriangleBatch* triangles, std::string text, float x,
                                  float y, bool selected, float alpha) {
    // Without a triangle batch the selection shows by the text colour alone.
    if (selected && triangles != nullptr) {
        const float w = gFontSet.GetTextWidth(text.c_str(), kMenuFont, 1.0f);
        const float bar = 0.35f * alpha;
        const float top = y - 1.0f;
        const float bottom = y + 16.0f;
        triangles->AddRect(x, top, x + w, bottom, kBlueBar, bar, 0.0f);
        // Each wedge fades from the bar's alpha at the bar to nothing at its far end. Triangles are
        // wound clockwise on screen, as the batch's culling keeps only those.
        const auto wedgeTriangle = [&](float ax, float ay, float aa, float bx, float by, float ba, float cx,
                                       float cy, float ca) {
            // With y pointing down, a negative cross product means counter-clockwise on screen.
            // The left wedge's first triangle gives -25 * 17 = -425 and is turned round; its
            // mirror image on the right gives +425 and stays. The alphas are swapped along with
            // their corners, or the fade would run the wrong way.
            if ((bx - ax) * (cy - ay) - (by - ay) * (cx - ax) < 0.0f) {
                std::swap(bx, cx);
                std::swap(by, cy);
                std::swap(ba, ca);
            }
            triangles->AddTriangle(ax, ay, bx, by, cx, cy, kBlueBar, aa, kBlueBar, ba, kBlueBar, ca, 0.0f,
                                   0.0f, 0.0f);
        };
        // Each pair holds the x of the bar's end, then the x of the wedge's far end.
        const float ends[2][2] = {{x, x - kWedge}, {x + w, x + w + kWedge}};
        for (const auto& e : ends) {
            // The two triangles split the wedge's rectangle along the line from its far top corner
            // to the bar's bottom corner.
            wedgeTriangle(e[0], top, bar, e[1], top, 0.0f, e[0], bottom, bar);
            wedgeTriangle(e[1], top, 0.0f, e[1], bottom, 0.0f, e[0], bottom, bar);
        }
    }
    gFontSet.DrawText(sprites, x, y, text.c_str(), kMenuFont, 1.0f, 1.0f, 0.0f, alpha,
                      selected ? kMenuSelected : kMenuText, kNoLimit, kNoLimit);
}

void VisualSystemBG::DrawPlayData(SpriteBatch* sprites, SpriteBatch* unused, float x1, float y1, float x2,
                                  float y2, float alpha) {
    (void)unused;
    DrawPanel(x1, y1, x2, y2, Txt(txt::VisualSystemBGPlayDataCaption), alpha, false);
    // A settings view set on this object takes the place of the program's own.
    const SettingsView* s = settings != nullptr ? settings : TheAppView().ProgramSettings();
    if (s == nullptr) {
        return;
    }
    if (SmallBackBuffer()) {
        DrawPlayDataRows(sprites, *s, x1, y1, x2, alpha);
        return;
    }
    // Right edge that the value columns are measured back from. Positions are cut to whole pixels.
    const float r = std::trunc(x2 - 35.0f);
    const float y = y1 + 15.0f;
    const float labelX = x1 + 10.0f;
    // Both labels start at the same point, so what keeps them apart vertically can only be line
    // breaks within the texts.
    gFontSet.DrawText(sprites, labelX, y, Txt(txt::VisualSystemBGLabelLevel), kPanelFont, 1.0f, 1.0f, 0.0f,
                      alpha, 0xFFC040, kNoLimit, kNoLimit);
    gFontSet.DrawText(sprites, labelX, y, Txt(txt::VisualSystemBGLabelScores), kPanelFont, 1.0f, 1.0f, 0.0f,
                      alpha, 0xFF8000, kNoLimit, kNoLimit);

    const std::string line = SummaryLine(*s);
    // The column is placed by the width of a fixed reference text, not of the actual line, so its
    // left edge stays put as the numbers grow.
    const float summaryX =
        std::trunc(r - gFontSet.GetTextWidth(Txt(txt::VisualSystemBGSummaryReference), kPanelFont, 1.0f));
    gFontSet.DrawText(sprites, summaryX, y, line.c_str(), kPanelFont, 1.0f, 1.0f, 0.0f, 0.8f * alpha, 0xFFFFFF,
                      kNoLimit, kNoLimit);

    const float scoresX =
        std::trunc(r - gFontSet.GetTextWidth(Txt(txt::VisualSystemBGScoresReference), kPanelFont, 1.0f));
    gFontSet.DrawText(sprites, scoresX, y, Txt(txt::VisualSystemBGScoresHeading), kPanelFont, 1.0f, 1.0f,
                      0.0f, 1.0f, 0xFFFFFF, kNoLimit, kNoLimit);
    // Taken right after the heading, before the loop's texts move the pen: each difficulty starts
    // again from this point.
    const float penX = gFontSet.PenX();
    const float penY = gFontSet.PenY();
    for (int d = 0; d < SettingsView::kModes; ++d) {
        // Puts the pen back at the end of the heading; the d line breaks that follow then lower
        // each difficulty one line below the one before.
        gFontSet.DrawText(sprites, penX, penY, "", kPanelFont, 1.0f, 1.0f, 0.0f, alpha, 0xFFFFFF, kNoLimit,
                          kNoLimit);
        for (int i = 0; i < d; ++i) {
            gFontSet.DrawTextAtPen(sprites, Txt(txt::VisualSystemBGLineBreak), kPanelFont, 1.0f, 1.0f, 0.0f,
                                   alpha, 0xFFFFFF, kNoLimit, kNoLimit);
        }
        char text[64];
        // The last two decimal digits of a stored score hold the continue count, so the score
        // shown is the value divided by 100: 123450003 shows as 1234500 with 3 continues. For the
        // first of the two scores the remainder is not shown.
        std::snprintf(text, sizeof(text), Txt(txt::VisualSystemBGFirstScoreFormat),
                      static_cast<long long>(s->BestScoreAOf(d) / 100));
        gFontSet.DrawTextAtPen(sprites, text, kPanelFont, 1.0f, 1.0f, 0.0f, 0.8f * alpha, 0xFFFFFF, kNoLimit,
                               kNoLimit);
        std::snprintf(text, sizeof(text), Txt(txt::VisualSystemBGScoreFormat),
                      static_cast<long long>(s->BestScoreBOf(d) / 100));
        gFontSet.DrawTextAtPen(sprites, text, kPanelFont, 1.0f, 1.0f, 0.0f, 0.8f * alpha, 0xFFFFFF, kNoLimit,
                               kNoLimit);
        std::snprintf(text, sizeof(text), Txt(txt::VisualSystemBGContinueFormat),
                      static_cast<long long>(s->BestScoreBOf(d) % 100));
        gFontSet.DrawTextAtPen(sprites, text, kPanelFont, 1.0f, 1.0f, 0.0f, 0.7f * alpha, 0xFFFF00, kNoLimit,
                               kNoLimit);
    }
}

void VisualSystemBG::DrawPlayDataRows(SpriteBatch* sprites, const SettingsView& s, float x1, float y1, float x2,
                                      float alpha) {
    // The smallest face at one texel a pixel, close to the panel's edges, its empty lines left out;
    // a value goes under its label where the panel is too narrow for both.
    TextRows rows(CompactFace(kPanelFont), x1 + 4.0f, x2 - 4.0f);
    rows.Labels(0, Txt(txt::VisualSystemBGLabelLevel), alpha, 0xFFC040);
    rows.Labels(0, Txt(txt::VisualSystemBGLabelScores), alpha, 0xFF8000);
    rows.Values(0, Txt(txt::VisualSystemBGSummaryReference), SummaryLine(s).c_str(), 0.8f * alpha, 0xFFFFFF);
    const char* heading = Txt(txt::VisualSystemBGScoresHeading);
    const std::string reference = Txt(txt::VisualSystemBGScoresReference);
    rows.Values(0, reference, heading, 1.0f, 0xFFFFFF);
    // The scores' lines follow the heading's as the pen leaves it, each difficulty a line lower.
    const int afterHeading = static_cast<int>(TextRows::Lines(heading).size()) - 1;
    for (int d = 0; d < SettingsView::kModes; ++d) {
        char text[64];
        std::snprintf(text, sizeof(text), Txt(txt::VisualSystemBGFirstScoreFormat),
                      static_cast<long long>(s.BestScoreAOf(d) / 100));
        const char* first = text;
        int line = afterHeading + d;
        for (; *first == '\n'; ++first) {
            ++line;
        }
        rows.Value(line, reference, {first, 0.8f * alpha, 0xFFFFFF});
        std::snprintf(text, sizeof(text), Txt(txt::VisualSystemBGScoreFormat),
                      static_cast<long long>(s.BestScoreBOf(d) / 100));
        rows.Value(line, reference, {text, 0.8f * alpha, 0xFFFFFF});
        std::snprintf(text, sizeof(text), Txt(txt::VisualSystemBGContinueFormat),
                      static_cast<long long>(s.BestScoreBOf(d) % 100));
        rows.Value(line, reference, {text, 0.7f * alpha, 0xFFFF00});
    }
    // Begins below the caption's band, whose height changes with the caption's scale.
    rows.Draw(sprites, y1 + CaptionBand() + 2.0f);
}

TweakTable* VisualSystemBG::Tuning() {
    // Looked up on first use and then kept. While the tables are not loaded this returns null and
    // the next call tries again, so callers must check the result.
    if (tuning_ == nullptr && TweakTables::IsLoaded()) {
        tuning_ = gTweakTables.ForSourceFile(Txt(txt::VisualSystemBGSourceKey));
    }
    return tuning_;
}

const ReplaySummary& VisualSystemBG::ShownReplay() {
    if (replayOverride != nullptr) {
        return *replayOverride;
    }
    // The summary is filled again on every call into one member, so a reference from an earlier
    // call then shows the new contents.
    TheAppView().ReplayScene().DescribeLoadedReplay(shownReplay_);
    return shownReplay_;
}

void VisualSystemBG::DrawReplayStages(SpriteBatch* sprites, TriangleBatch* triangles, LineBatch* lines,
                                      float x1, float y1, float x2, float y2) {
    DrawReplayStagesOf(ShownReplay(), sprites, triangles, lines, x1, y1, x2, y2);
}

void VisualSystemBG::DrawReplayStagesOf(const ReplaySummary& replay, SpriteBatch* sprites,
                                        TriangleBatch* triangles, LineBatch* lines, float x1, float y1,
                                        float x2, float y2) {
    // Sections are taken to be consecutive stages from the first one's stage: three sections
    // starting at stage 2 cover rows 2, 3 and 4. A replay without sections covers none.
    const int n = std::min(replay.SectionCount(), kGridRows);
    const int first = replay.SectionCount() > 0 ? replay.sections[0].stage : 0;
    DrawPanel(x1, y1, x2, y2, Txt(txt::VisualSystemBGStagePanelCaption), 1.0f, false);

    const float gx = x1 + 15.0f;
    for (int r = 0; r < kGridRows; ++r) {
        const bool covered = r >= first && r < first + n;
        const float top = GridRowTop(y1, r);
        for (int j = 0; j < 2; ++j) {
            const float left = gx + kGridColumns[j];
            const float right = gx + kGridColumns[j + 1] - 1.0f;
            const float bottom = top + kRowHeight - 1.0f;
            if (covered) {
                if (sprites != nullptr) {
                    // The grid picture starts at (150, 232) in the texture. The source columns are
                    // 150 to 299 and 300 to 499, giving cells 149 and 199 wide, the same as on
                    // screen, with one pixel left free between cells.
                    const float srcTop = kRowHeight * static_cast<float>(r) + 232.0f;
                    const TextureRegion cell = TextureRegion::FromEdges(
                        stageGridTexture, kGridColumns[j] + 150.0f, srcTop, kGridColumns[j + 1] + 149.0f,
                        srcTop + kRowHeight - 1.0f, 0, 0);
                    sprites->AddSprite(cell, left, top, 1.0f, 1.0f, 0.0f, 0.6f, kColorWhite, 0, 0.0f);
                }
            } else if (triangles != nullptr) {
                triangles->AddRect(left, top, right, bottom, 0xFF000000u | kBlue, 0.1f, 0.0f);
            }
            // Each cell draws just its top and left edges; the neighbour to the right and the one
            // below supply the others, so inner lines are not drawn twice.
            if (lines != nullptr) {
                lines->AddLine(left, top, right, top, 0xFF000000u | kBlue, 0.2f, 0xFFFFFFFFu, -1.0f, 0.0f,
                               0.0f);
                lines->AddLine(left, top, left, bottom, 0xFF000000u | kBlue, 0.2f, 0xFFFFFFFFu, -1.0f, 0.0f,
                               0.0f);
            }
        }
    }

    // For a replay with a header and outcome 3, the rows from index 3 on keep their pictures but
    // get no stage name or score.
    const bool clearedToResults = replay.hasHeader && replay.outcome == 3;
    for (int k = 0; k < n; ++k) {
        const int stage = first + k;
        if (clearedToResults && stage >= 3) {
            continue;
        }
        DrawSectionLine(stage, SectionEndScore(replay, k), x1, y1, sprites);
    }
}

void VisualSystemBG::DrawReplaySectionLine(int stage, int section, float x1, float y1, SpriteBatch* sprites) {
    // The stage picks the row and the section picks the score; the two are independent here.
    DrawSectionLine(stage, SectionEndScore(ShownReplay(), section), x1, y1, sprites);
}

void VisualSystemBG::DrawSectionLine(int stage, std::int64_t endScore, float x1, float y1,
                                     SpriteBatch* sprites) {
    if (sprites == nullptr) {
        return;
    }
    const float ry = y1 + kRowHeight * static_cast<float>(stage);
    const float lx = x1 + 29.0f;
    const float ly = ry + 29.0f;
    // The pictures hang from their top-left corners, so that the line stays inside its grid row
    // and the panel.
    const TextureRegion word = TextureRegion::FromEdges(stageIconTexture, 0, 160, 169, 198, 0.0f, 0.0f);
    float wx = lx;
    float wy = ly;
    if (gFontSet.NoteTextPicture(word, wx, wy, 0.55f, 0.55f, 1.0f, "STAGE")) {
        sprites->AddSprite(word, lx, ly, 0.55f, 0.55f, 0.0f, 1.0f, kColorWhite, 0, 0.0f);
    }
    // A stage outside the table gets no number or name, but its score line is still drawn.
    if (stage >= 0 && stage < kGridRows) {
        const TextureRegion name =
            TextureRegion::FromEdges(stageIconTexture, kNameLeft[stage], 309, kNameRight[stage], 382, 0.0f, 0.0f);
        // The offset is in texels, so it is scaled by the same 0.3 as the picture: for stage 0 it
        // adds 4.05 pixels.
        float nx = lx + 95.0f + 0.3f * kNameOffset[stage];
        float ny = ly;
        if (gFontSet.NoteTextPicture(name, nx, ny, 0.3f, 0.3f, 0.85f, "stage number")) {
            sprites->AddSprite(name, nx, ly, 0.3f, 0.3f, 0.0f, 0.85f, Tint(0xC04040), 0, 0.0f);
        }
        if (TweakTable* tuning = Tuning()) {
            // Gives the keys the digits 1 to 8 for stages 0 to 7; the range check above is what
            // keeps this to a single digit.
            const std::string key =
                std::string(Txt(txt::VisualSystemBGStageKey)) + static_cast<char>('1' + stage);
            const std::string text = tuning->GetString(key);
            const float width = gFontSet.GetTextWidth(text.c_str(), kStageNameFont, 1.0f);
            // An empty name (or a missing font) has no width to stretch to 110 pixels.
            if (width > 0.0f) {
                // Stretches or squeezes the name sideways to fill 110 pixels: a name 55 wide is
                // drawn at scale 2, one 220 wide at 0.5. The height does not depend on the width.
                gFontSet.DrawText(sprites, lx, ly + 23.0f, text.c_str(), kStageNameFont, 110.0f / width,
                                  ReadableScale(kStageNameFont), 0.0f, 0.85f, 0x8080FF, kNoLimit, kNoLimit);
            }
        }
    }

    char score[48];
    std::snprintf(score, sizeof(score), Txt(txt::VisualSystemBGSectionScoreFormat),
                  static_cast<long long>(endScore / 100));
    // The black copy, one pixel lower, goes first so that the white one lies over it as a shadowed
    // text.
    gFontSet.DrawText(sprites, x1 + 165.0f, ry + 32.0f, score, kScoreFont, 1.0f, 1.0f, 0.0f, 0.85f, 0x000000,
                      kNoLimit, kNoLimit);
    gFontSet.DrawText(sprites, x1 + 165.0f, ry + 31.0f, score, kScoreFont, 1.0f, 1.0f, 0.0f, 0.85f, 0xFFFFFF,
                      kNoLimit, kNoLimit);
    // An end score is packed like the best scores: 250002 is 2500 with 2 continues. A count of
    // zero draws nothing.
    const long long continues = static_cast<long long>(endScore % 100);
    if (continues != 0) {
        // The pen stands at the end of the white score text, so the count follows directly after
        // it. The value is read before the shadow below moves the pen, and both copies are placed
        // from it.
        const float p = std::trunc(gFontSet.PenX());
        char text[32];
        std::snprintf(text, sizeof(text), Txt(txt::VisualSystemBGSectionContinueFormat), continues);
        gFontSet.DrawText(sprites, p + 1.0f, ry + 32.0f, text, kContinueFont, 1.0f, 1.0f, 0.0f, 0.425f,
                          0x000000, kNoLimit, kNoLimit);
        gFontSet.DrawText(sprites, p, ry + 31.0f, text, kContinueFont, 1.0f, 1.0f, 0.0f, 0.425f, 0xFFFF00,
                          kNoLimit, kNoLimit);
    }
}
